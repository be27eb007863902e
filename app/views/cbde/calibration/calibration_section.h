#pragma once
// A school's way into calibration: the "Calibration" tab of its
// administration page (the school's rounds for a calibration administrator,
// a short faculty view, or a notice where calibration is not offered) and
// the school's exemplar library ("/calibration/schools/:schoolId/exemplars").
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <string>
#include <vector>

#include "app/models/cbde/calibration_models.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace quorvane {

class PageBar;

// "Endo rubric v2".
std::string calibrationRoundTileFirstLine(const CalibrationRoundSummary& round);
// "3/5 submitted · 4 cases · due Mar 5", or "... · 2 flagged items" once closed.
std::string calibrationRoundTileSecondLine(const CalibrationRoundSummary& round);

class CalibrationSection : public Gtk::Box {
public:
    CalibrationSection(platform::ProviderContainer& container, std::string schoolSpaceId);
    ~CalibrationSection() override;
    // "loading", "error", "unavailable", "admin" or "faculty".
    std::string shownState() const { return state_; }
    std::string messageText() const;

private:
    void render();
    platform::ProviderContainer& container_;
    std::string schoolId_;
    Gtk::Widget* shown_ = nullptr;
    Gtk::Widget* message_ = nullptr;
    std::string state_ = "loading";
    platform::WidgetLifetime lifetime_;
};

class CalibrationExemplarsPage : public Gtk::Box {
public:
    CalibrationExemplarsPage(platform::ProviderContainer& container, std::string schoolSpaceId);
    ~CalibrationExemplarsPage() override;
    // "loading", "error", "empty" or "library".
    std::string shownState() const { return state_; }
    std::string title() const;
    std::string messageText() const;

private:
    void render();
    platform::ProviderContainer& container_;
    std::string schoolId_;
    PageBar* bar_ = nullptr;
    Gtk::Box frame_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Widget* shown_ = nullptr;
    Gtk::Widget* message_ = nullptr;
    std::string state_ = "loading";
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
