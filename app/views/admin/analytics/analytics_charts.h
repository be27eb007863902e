#pragma once
// The analytics pages' four charts, painted with cairo on a drawing area
// 200 px high: two growth lines (members and spaces created by month) and
// two donuts with their legends (members by role, spaces by member count).
// The series and slices are computed from the list each chart is given.
#include <cairomm/context.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>

#include <string>
#include <vector>

#include "app/views/admin/analytics/analytics_figures.h"

namespace quorvane {

// The line chart on a canvas of `width` by `height`: the grid, the area
// under the line, the line and a ringed dot at every point.
void paintGrowthChart(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                      const std::vector<double>& series, Color line, Color ring);
// The donut: its wedges outlined in white around a white centre, the total
// in the middle and `caption` under it. Nothing when the counts add up to 0.
void paintDonutChart(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                     const std::vector<ChartSlice>& slices, const std::string& caption);

// A growth line over twelve months.
class GrowthChart : public Gtk::Box {
public:
    explicit GrowthChart(std::vector<double> series);
    const std::vector<double>& series() const { return series_; }
    Gtk::DrawingArea& canvas() { return canvas_; }

private:
    std::vector<double> series_;
    Gtk::DrawingArea canvas_;
};

class UserGrowthChart : public GrowthChart {
public:
    UserGrowthChart(const std::vector<UserModel>& users, const platform::DateTime& now);
};

class SpaceGrowthChart : public GrowthChart {
public:
    SpaceGrowthChart(const std::vector<AdminSpaceModel>& spaces, const platform::DateTime& now);
};

// A donut on three fifths of the width, its legend on the other two.
class DonutChart : public Gtk::Box {
public:
    DonutChart(std::vector<ChartSlice> slices, std::string caption);
    const std::vector<ChartSlice>& slices() const { return slices_; }
    Gtk::DrawingArea& canvas() { return canvas_; }

    // One entry per slice: its dot, its label and "count (percent%)".
    static Gtk::Widget* _buildLegend(const std::vector<ChartSlice>& slices);
    // "3 (75%)".
    static std::string legendLine(const ChartSlice& slice, std::int64_t total);

private:
    std::vector<ChartSlice> slices_;
    std::string caption_;
    Gtk::DrawingArea canvas_;
};

class UserRoleDistributionChart : public DonutChart {
public:
    explicit UserRoleDistributionChart(const std::vector<UserModel>& users);
};

class SpaceActivityChart : public DonutChart {
public:
    explicit SpaceActivityChart(const std::vector<AdminSpaceModel>& spaces);
};

}  // namespace quorvane
