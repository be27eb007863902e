#include "app/widgets/profile/shared/graduation_year_pickers.h"

#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>

#include <algorithm>

#include "app/widgets/profile/shared/profile_picker_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/async/event_loop.h"
#include "platform/time/date_time.h"

namespace quorvane {

namespace {

constexpr const char* kNoYearId = "none";

int deviceYear(std::optional<int> given) {
    if (given) return *given;
    return platform::DateTime::fromWallTime(platform::EventLoop::current().wallNow()).toLocal().year();
}

// Fills `combo` with the years; a chosen year outside the range is shown
// first so the member sees it; choosing an entry replaces it.
void fillYears(Gtk::ComboBoxText& combo, const std::vector<int>& years, std::optional<int> selected,
               std::optional<std::string> placeholder) {
    if (placeholder) combo.append(kNoYearId, *placeholder);
    if (selected && std::find(years.begin(), years.end(), *selected) == years.end())
        combo.append(std::to_string(*selected), std::to_string(*selected));
    for (int y : years) combo.append(std::to_string(y), std::to_string(y));
    if (selected) combo.set_active_id(std::to_string(*selected));
    else if (placeholder) combo.set_active_id(kNoYearId);
}

void reportYear(Gtk::ComboBoxText& combo, const OnGraduationYear& onChanged) {
    const std::string id = combo.get_active_id().raw();
    if (id.empty() || id == kNoYearId || !onChanged) return;
    onChanged(std::stoi(id));
}

}  // namespace

std::vector<int> graduationYearRange(int currentYear) {
    std::vector<int> out;
    for (int y = currentYear + 10; y >= currentYear - 50; --y) out.push_back(y);
    return out;
}

GraduationYearPicker::GraduationYearPicker(std::optional<int> selectedYear, OnGraduationYear onChanged,
                                           std::optional<int> currentYear)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), years_(graduationYearRange(deviceYear(currentYear))) {
    ensureProfilePickerStyles();
    get_style_context()->add_class("profile-picker-box");
    pack_start(*profilePickerLine("Graduation Year", "profile-picker-heading"), Gtk::PACK_SHRINK);
    dropDown_ = Gtk::make_managed<Gtk::ComboBoxText>();
    a11y::setName(*dropDown_, "Graduation Year");
    // Without a year the field shows its hint.
    fillYears(*dropDown_, years_, selectedYear,
              selectedYear ? std::nullopt : std::optional<std::string>("Select your graduation year"));
    dropDown_->signal_changed().connect([this, onChanged = std::move(onChanged)] { reportYear(*dropDown_, onChanged); });
    pack_start(*dropDown_, Gtk::PACK_SHRINK);
    show_all();
}

GraduationYearPickerCompact::GraduationYearPickerCompact(std::optional<int> selectedYear, OnGraduationYear onChanged,
                                                         std::string label, bool enabled,
                                                         std::optional<int> currentYear)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), years_(graduationYearRange(deviceYear(currentYear))) {
    ensureProfilePickerStyles();
    auto* heading = profilePickerLine(label, "profile-picker-heading");
    heading->set_line_wrap(false);
    heading->set_ellipsize(Pango::ELLIPSIZE_END);
    pack_start(*heading, Gtk::PACK_SHRINK);
    dropDown_ = Gtk::make_managed<Gtk::ComboBoxText>();
    dropDown_->set_size_request(-1, 48);
    a11y::setName(*dropDown_, label);
    fillYears(*dropDown_, years_, selectedYear, selectedYear ? std::nullopt : std::optional<std::string>("—"));
    dropDown_->set_sensitive(enabled);
    dropDown_->signal_changed().connect([this, onChanged = std::move(onChanged)] { reportYear(*dropDown_, onChanged); });
    pack_start(*dropDown_, Gtk::PACK_SHRINK);
    show_all();
}

std::string GraduationYearPickerCompact::shownText() const { return dropDown_->get_active_text().raw(); }

}  // namespace quorvane
