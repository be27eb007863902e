#include "app/views/profile/widgets/specialty_picker.h"

#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>

#include <algorithm>

#include "app/widgets/profile/shared/profile_picker_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/ui/draggable_sheet.h"

namespace quorvane {

namespace {

using SheetHandlePtr = std::shared_ptr<platform::SheetHandle<SpecialtyChoice>>;

Gtk::ListBoxRow* specialtySheetHeading(const std::string& text) {
    auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
    row->set_activatable(false);
    row->set_selectable(false);
    auto* label = profilePickerLine(text, "interest-group-heading");
    a11y::setRole(*label, ATK_ROLE_HEADING);
    row->add(*label);
    return row;
}

Gtk::ListBoxRow* specialtySheetEntry(const std::string& key, const char* icon, bool iconPrimary,
                                     const std::string& title, const std::optional<std::string>& subtitle, bool checked) {
    auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
    row->set_size_request(-1, 48);
    a11y::setKey(*row, key);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    image->get_style_context()->add_class(iconPrimary ? "profile-picker-check" : "profile-picker-muted");
    line->pack_start(*image, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    text->pack_start(*profilePickerLine(title, "profile-picker-row-title"), Gtk::PACK_SHRINK);
    if (subtitle) text->pack_start(*profilePickerLine(*subtitle, "profile-picker-muted"), Gtk::PACK_SHRINK);
    line->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    if (checked) {
        auto* check = Gtk::make_managed<Gtk::Image>();
        check->set_from_icon_name("emblem-ok-symbolic", Gtk::ICON_SIZE_BUTTON);
        check->get_style_context()->add_class("profile-picker-check");
        line->pack_start(*check, Gtk::PACK_SHRINK);
        row->get_style_context()->add_class("marked");
    }
    row->add(*line);
    a11y::setName(*row, title + (subtitle ? ", " + *subtitle : std::string()) + (checked ? ", selected" : ""));
    return row;
}

}  // namespace

std::vector<JobPosition> SpecialtyPicker::npiSpecialties(const std::vector<DentalTaxonomy>& taxonomies) {
    std::vector<JobPosition> out;
    auto add = [&out](const DentalTaxonomy& t) {
        if (t.specialty && std::find(out.begin(), out.end(), *t.specialty) == out.end()) out.push_back(*t.specialty);
    };
    for (const auto& t : taxonomies)
        if (t.primary) add(t);
    for (const auto& t : taxonomies)
        if (!t.primary) add(t);
    return out;
}

std::optional<JobPosition> SpecialtyPicker::npiPrimarySpecialty(const std::vector<DentalTaxonomy>& taxonomies) {
    if (taxonomies.empty()) return std::nullopt;
    for (const auto& t : taxonomies)
        if (t.primary) return t.specialty;
    return taxonomies.front().specialty;
}

std::string SpecialtyPicker::optionKey(JobPosition specialty) {
    return "specialtyPicker.option." + std::string(specialty.name());
}

std::optional<JobPosition> SpecialtyPicker::effective() const {
    if (params_.value) return params_.value;
    return fallback();
}

std::optional<JobPosition> SpecialtyPicker::fallback() const {
    return params_.npiDefault ? params_.npiDefault : params_.positionDefault;
}

bool SpecialtyPicker::selectedIsSelfReported() const {
    if (!params_.value) return false;
    const auto npi = npiSpecialties(params_.npiTaxonomies);
    return std::find(npi.begin(), npi.end(), *params_.value) == npi.end();
}

SpecialtyPicker::SpecialtyPicker(Params params) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), params_(std::move(params)) {
    ensureProfilePickerStyles();
    set_name("specialty_picker");
    tile_ = Gtk::make_managed<Gtk::Button>();
    tile_->get_style_context()->add_class("profile-picker-header");
    tile_->get_style_context()->add_class("profile-picker-tile");
    a11y::setKey(*tile_, "specialtyPicker.tile");
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    text->pack_start(*profilePickerLine("Specialty shown on your profile", "profile-picker-heading"), Gtk::PACK_SHRINK);
    auto* valueRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    const auto shown = effective();
    valueLabel_ = profilePickerLine(shown ? std::string(shown->label()) : "Not set", nullptr);
    valueLabel_->set_line_wrap(false);
    valueLabel_->set_ellipsize(Pango::ELLIPSIZE_END);
    valueRow->pack_start(*valueLabel_, Gtk::PACK_SHRINK);
    const auto npi = npiSpecialties(params_.npiTaxonomies);
    const bool verified = shown && std::find(npi.begin(), npi.end(), *shown) != npi.end();
    if (verified) {
        auto* mark = Gtk::make_managed<Gtk::Image>();
        mark->set_from_icon_name("emblem-ok-symbolic", Gtk::ICON_SIZE_MENU);
        mark->get_style_context()->add_class("profile-picker-check");
        a11y::setName(*mark, "on your NPI record");
        valueRow->pack_start(*mark, Gtk::PACK_SHRINK);
    }
    text->pack_start(*valueRow, Gtk::PACK_SHRINK);
    line->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    auto* chevron = Gtk::make_managed<Gtk::Image>();
    chevron->set_from_icon_name("pan-down-symbolic", Gtk::ICON_SIZE_BUTTON);
    line->pack_start(*chevron, Gtk::PACK_SHRINK);
    tile_->add(*line);
    a11y::setName(*tile_, "Specialty shown on your profile: " + (shown ? std::string(shown->label()) : "Not set") +
                              (verified ? ", on your NPI record" : ""));
    tile_->signal_clicked().connect([this] { (void)open(); });
    pack_start(*tile_, Gtk::PACK_SHRINK);
    helper_ = profilePickerLine("This specialty isn't on your NPI record, so your profile will show it as self-reported.",
                                "profile-picker-muted");
    a11y::setKey(*helper_, "specialtyPicker.selfReportedHelper");
    helper_->set_no_show_all(true);
    pack_start(*helper_, Gtk::PACK_SHRINK);
    show_all();
    helper_->set_visible(selectedIsSelfReported());
}

SpecialtyPicker::~SpecialtyPicker() { lifetime_.end(); }

platform::Future<void> SpecialtyPicker::open() {
    auto alive = lifetime_.token();
    const auto npi = npiSpecialties(params_.npiTaxonomies);
    const auto primary = npiPrimarySpecialty(params_.npiTaxonomies);
    const bool hasTaxonomies = !params_.npiTaxonomies.empty();
    const auto explicitChoice = params_.value;
    const auto fallbackChoice = fallback();
    platform::DraggableSheetOptions options;
    options.title = "Specialty shown on your profile";
    options.snaps.initial = 0.85;
    options.snaps.lowest = 0.5;
    options.snaps.highest = 0.85;
    auto pending = platform::showDraggableSheet<SpecialtyChoice>(
        *this,
        [=](SheetHandlePtr handle) -> Gtk::Widget* {
            auto* list = Gtk::make_managed<Gtk::ListBox>();
            list->set_selection_mode(Gtk::SELECTION_NONE);
            a11y::setName(*list, "Specialties");
            std::vector<std::optional<JobPosition>> answers;
            auto addEntry = [&](Gtk::ListBoxRow* row, std::optional<JobPosition> answer) {
                list->append(*row);
                answers.resize(static_cast<std::size_t>(row->get_index()) + 1);
                answers[static_cast<std::size_t>(row->get_index())] = answer;
            };
            std::optional<std::string> resetSubtitle;
            if (fallbackChoice) resetSubtitle = "Shows " + std::string(fallbackChoice->label());
            addEntry(specialtySheetEntry("specialtyPicker.reset", "view-refresh-symbolic", true,
                                         hasTaxonomies ? "Use my NPI primary" : "Use my position", resetSubtitle,
                                         !explicitChoice),
                     std::nullopt);
            if (!npi.empty()) {
                list->append(*specialtySheetHeading("From your NPI record"));
                for (JobPosition s : npi) {
                    addEntry(specialtySheetEntry(optionKey(s), "emblem-ok-symbolic", true, std::string(s.label()),
                                                 std::string(primary && *primary == s ? "Primary on NPI" : "On your NPI record"),
                                                 explicitChoice && *explicitChoice == s),
                             s);
                }
            }
            list->append(*specialtySheetHeading("Other specialties"));
            for (JobPosition s : JobPosition::displaySpecialties()) {
                if (std::find(npi.begin(), npi.end(), s) != npi.end()) continue;
                addEntry(specialtySheetEntry(optionKey(s), "avatar-default-symbolic", false, std::string(s.label()),
                                             std::string("Self-reported"), explicitChoice && *explicitChoice == s),
                         s);
            }
            std::weak_ptr<platform::SheetHandle<SpecialtyChoice>> weak = handle;
            list->signal_row_activated().connect([weak, answers](Gtk::ListBoxRow* row) {
                const int i = row->get_index();
                if (i < 0 || static_cast<std::size_t>(i) >= answers.size()) return;
                // Headings answer nothing; every other row carries its answer.
                if (!row->get_activatable()) return;
                if (auto h = weak.lock()) h->close(SpecialtyChoice{answers[static_cast<std::size_t>(i)]});
            });
            list->show_all();
            return list;
        },
        options);
    auto closed = co_await std::move(pending);
    if (!alive || !closed) co_return;
    if (params_.onChanged) params_.onChanged(closed->specialty);
}

}  // namespace quorvane
