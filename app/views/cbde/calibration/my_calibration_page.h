#pragma once
// The member's own calibration rounds ("/calibration"): what still needs
// their grades under "To do", the rest under "Submitted and closed".
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/stack.h>

#include <string>
#include <vector>

#include "app/models/cbde/calibration_models.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace platform {
class PullToRefresh;
}

namespace quorvane {

// "1 of 4 graded · due Sep 5", "Submitted", "Closed Sep 9".
std::string myCalibrationStatusLine(const CalibrationRoundSummary& round);
// The school's name on a line of its own when known, then the status line.
std::string myCalibrationSubtitle(const CalibrationRoundSummary& round);

class MyCalibrationRoundTile : public Gtk::Button {
public:
    explicit MyCalibrationRoundTile(const CalibrationRoundSummary& round);
    const std::string& roundId() const { return id_; }
    std::string subtitle() const { return subtitle_.get_text(); }

private:
    std::string id_;
    Gtk::Label subtitle_;
};

class MyCalibrationPage : public Gtk::Box {
public:
    explicit MyCalibrationPage(platform::ProviderContainer& container);
    ~MyCalibrationPage() override;

    // "loading", "error", "empty" or "list".
    std::string shownState() const { return state_; }
    std::vector<MyCalibrationRoundTile*> tiles(const std::string& section) const;
    std::vector<std::string> sectionTitles() const;
    // The message of the empty and failed states.
    std::string messageText() const;
    platform::PullToRefresh& pull() const { return *pull_; }

private:
    void render();
    void open(const std::string& roundId);
    platform::ProviderContainer& container_;
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 12};
    platform::PullToRefresh* pull_ = nullptr;
    std::string state_ = "loading";
    std::vector<std::pair<std::string, std::vector<MyCalibrationRoundTile*>>> sections_;
    Gtk::Widget* message_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
