#pragma once
// The small pieces every calibration screen uses: dates as "Mar 5", a
// failure as the sentence shown for it, the centred message of empty,
// refused and failed states, the locations of the calibration pages, the
// round's status chip and the line naming a case's procedure categories.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/state/provider_container.h"
#include "platform/time/date_time.h"

namespace quorvane {

// The abbreviated month and the day in the current locale; "" for no date.
std::string calibrationShortDate(const std::optional<platform::DateTime>& when);
// What a failure reads as on a calibration screen.
std::string calibrationErrorText(std::exception_ptr failure);

// Small wrapping text, start-aligned.
Gtk::Label* calibrationSmallText(const std::string& text);
// A section heading in the small title style, read as a heading.
Gtk::Label* calibrationHeading(const std::string& text);
// Wrapping text in one of the theme's text styles.
Gtk::Label* calibrationStyledText(const std::string& text, const char* style, float xalign = 0);
// A button with a leading icon: filled, or outlined.
Gtk::Button* calibrationActionButton(const std::string& name, const std::string& icon, const std::string& label,
                                     bool filled);
// `widget` held at the top of what holds it, for a scrolled page shorter
// than the window.
Gtk::Widget* calibrationTopAligned(Gtk::Widget* widget);
// The centred spinner of a loading state.
Gtk::Widget* calibrationSpinner();

class CalibrationMessage : public Gtk::Box {
public:
    // With `retry`, an outlined "Retry" button runs it.
    CalibrationMessage(const std::string& icon, const std::string& message, std::function<void()> retry = {});
    std::string message() const { return message_.get_text(); }
    Gtk::Button* retryButton() const { return retry_; }

private:
    Gtk::Label message_;
    Gtk::Button* retry_ = nullptr;
};

struct CalibrationPaths {
    static std::string round(const std::string& roundId);
    static std::string report(const std::string& roundId);
    static std::string gradeCase(const std::string& roundId, const std::string& slotId);
    static std::string exemplars(const std::string& schoolSpaceId);
    static std::string newRound(const std::string& schoolSpaceId);
};

class CalibrationStatusChip : public Gtk::Box {
public:
    explicit CalibrationStatusChip(bool closed);
    std::string text() const { return label_.get_text(); }

private:
    Gtk::Label label_;
};

// The case's procedure categories by their names, in the case's order; an
// id the category list does not know stays as it is. Empty for no ids.
class CalibrationCategoryText : public Gtk::Box {
public:
    CalibrationCategoryText(platform::ProviderContainer& container, std::vector<std::string> categoryIds);
    std::string text() const { return label_.get_text(); }

private:
    std::vector<std::string> ids_;
    Gtk::Label label_;
};

}  // namespace quorvane
