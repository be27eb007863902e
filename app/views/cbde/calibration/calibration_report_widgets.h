#pragma once
// Two displays of agreement that more than one calibration screen shows: the
// table of closed rounds over time and the pill of an item whose agreement
// fell below its threshold.
#include <gtkmm/box.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>

#include <string>
#include <vector>

#include "app/models/cbde/calibration_models.h"

namespace quorvane {

class CalibrationFlagBadge : public Gtk::Box {
public:
    CalibrationFlagBadge();
    std::string text() const { return label_.get_text(); }

private:
    Gtk::Label label_;
};

// Closed, Round, Exact, Alpha, Kappa and Flagged, one row per point in the
// given order, scrolling sideways when the window is narrow.
class CalibrationTrendTable : public Gtk::Box {
public:
    explicit CalibrationTrendTable(const std::vector<CalibrationTrendPoint>& trend);
    // The cell texts, the heading row first.
    std::vector<std::vector<std::string>> cells() const;
    Gtk::Grid& grid() { return grid_; }

private:
    Gtk::Grid grid_;
    int rows_ = 0;
};

}  // namespace quorvane
