#pragma once
// Two drop-downs of a year (graduation, programme completion): the full
// form field and the labelled compact one that can be disabled. Both offer
// ten years ahead down to fifty years back from the device's date; the
// caller keeps the chosen year.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class ComboBoxText;
class Label;
}  // namespace Gtk

namespace quorvane {

// currentYear + 10 down to currentYear - 50: 61 years, newest first.
std::vector<int> graduationYearRange(int currentYear);

using OnGraduationYear = std::function<void(int)>;

class GraduationYearPicker : public Gtk::Box {
public:
    // `currentYear` none: the year of the loop's clock, local time.
    GraduationYearPicker(std::optional<int> selectedYear, OnGraduationYear onChanged,
                         std::optional<int> currentYear = std::nullopt);
    Gtk::ComboBoxText* dropDown() const { return dropDown_; }
    const std::vector<int>& years() const { return years_; }

private:
    Gtk::ComboBoxText* dropDown_ = nullptr;
    std::vector<int> years_;
};

class GraduationYearPickerCompact : public Gtk::Box {
public:
    GraduationYearPickerCompact(std::optional<int> selectedYear, OnGraduationYear onChanged, std::string label,
                                bool enabled, std::optional<int> currentYear = std::nullopt);
    Gtk::ComboBoxText* dropDown() const { return dropDown_; }
    const std::vector<int>& years() const { return years_; }
    // The text the closed drop-down shows: the year, or "—".
    std::string shownText() const;

private:
    Gtk::ComboBoxText* dropDown_ = nullptr;
    std::vector<int> years_;
};

}  // namespace quorvane
