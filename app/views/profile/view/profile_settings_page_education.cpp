// The Education tab: dental school and graduation year, the residencies
// and which one the years since residency count from, and the degrees.
#include "app/views/profile/view/profile_settings_page.h"

#include <gtkmm/comboboxtext.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include <utility>

#include "app/views/profile/view/profile_settings_page_parts.h"
#include "app/views/profile/widgets/credentials_section.h"
#include "app/widgets/dental_school/dental_school_selector_compact.h"
#include "app/widgets/profile/shared/graduation_year_pickers.h"
#include "app/widgets/residency/residency_program_selectors.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

Gtk::Widget* ProfileSettingsPage::buildEducationTab() {
    const UserModel& m = *member_;
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    col->pack_start(*profile_settings::sectionHeader("school", "Education & Training"), Gtk::PACK_SHRINK);
    auto* frame = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    frame->get_style_context()->add_class("profile-settings-education");
    auto* schoolHead = Gtk::make_managed<Gtk::Label>();
    schoolHead->set_markup("<b>Dental School</b>");
    schoolHead->set_xalign(0);
    frame->pack_start(*schoolHead, Gtk::PACK_SHRINK);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    DentalSchoolSelectorCompact::Params sp;
    sp.label = "Dental School";
    sp.hintText = "Select your dental school";
    sp.initialSchool = state_.pickedDentalSchool;
    sp.initialSchoolId = m.dentalSchoolId;
    sp.initialSchoolName = m.dentalSchool;
    sp.onSchoolSelected = [this](const DentalSchoolModel& school) {
        state_.pickDentalSchool(school);
        refreshBar();
    };
    auto* school = Gtk::make_managed<DentalSchoolSelectorCompact>(container_, std::move(sp));
    row->pack_start(*school, Gtk::PACK_EXPAND_WIDGET);
    std::optional<int> year;
    if (state_.pickedGraduationYear) year = static_cast<int>(*state_.pickedGraduationYear);
    else if (m.graduationYear) year = static_cast<int>(*m.graduationYear);
    auto* gradYear = Gtk::make_managed<GraduationYearPickerCompact>(
        year,
        [this](int y) {
            state_.pickGraduationYear(y);
            refreshBar();
        },
        state_.graduationYearLabel(), true);
    gradYear->set_size_request(120, -1);
    row->pack_start(*gradYear, Gtk::PACK_SHRINK);
    frame->pack_start(*row, Gtk::PACK_SHRINK);
    frame->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK, 16);
    residencyExtrasSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    frame->pack_start(*residencyExtrasSlot_, Gtk::PACK_SHRINK);
    refreshSection(residencyExtrasSlot_, &ProfileSettingsPage::buildResidencyExtras);
    col->pack_start(*frame, Gtk::PACK_SHRINK);
    degreesSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    degreesSlot_->set_name("profile-settings-degrees-slot");
    col->pack_start(*degreesSlot_, Gtk::PACK_SHRINK, 32);
    refreshSection(degreesSlot_, &ProfileSettingsPage::buildDegreesSection);
    return profile_settings::tabScroller(col, "profile-settings-education-scroll");
}

Gtk::Widget* ProfileSettingsPage::buildDegreesSection() {
    std::optional<std::string> credential;
    if (npiResult_ && npiResult_->providerInfo) credential = npiResult_->providerInfo->credential;
    return Gtk::make_managed<CredentialsSection>(container_, CredentialsSection::degrees(credential));
}

Gtk::Widget* ProfileSettingsPage::buildResidencyExtras() {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    auto* head = Gtk::make_managed<Gtk::Label>();
    head->set_markup("<b>Residency</b>");
    head->set_xalign(0);
    box->pack_start(*head, Gtk::PACK_SHRINK);
    auto yearOf = [](const std::optional<std::int64_t>& y) {
        return y ? std::optional<int>(static_cast<int>(*y)) : std::nullopt;
    };
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->pack_start(*Gtk::make_managed<ResidencyProgramSelectorCompact>(
                        state_.residencyProgram,
                        [this](ResidencyProgram p) {
                            state_.setResidency(p);
                            changed();
                        },
                        "Residency Program", std::string("Select your residency program")),
                    Gtk::PACK_EXPAND_WIDGET);
    auto* year = Gtk::make_managed<GraduationYearPickerCompact>(
        yearOf(state_.residencyGraduationYear),
        [this](int y) {
            state_.setResidencyYear(y);
            changed();
        },
        "Year", true);
    year->set_size_request(120, -1);
    row->pack_start(*year, Gtk::PACK_SHRINK);
    box->pack_start(*row, Gtk::PACK_SHRINK);

    const UserModel& m = *member_;
    const bool savedExtra = m.additionalResidencyProgram && !m.additionalResidencyProgram->empty();
    const bool expanded = state_.additionalResidencyProgram.has_value() || savedExtra;
    if (expanded || state_.residencyProgram) {
        box->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK, 16);
        auto* expander = Gtk::make_managed<Gtk::Expander>();
        expander->set_name("profile-settings-additional-residency");
        auto* title = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        title->pack_start(*Gtk::make_managed<MIcon>("add", 16), Gtk::PACK_SHRINK);
        auto* label = Gtk::make_managed<Gtk::Label>();
        label->set_markup("<b>Additional Residency</b>");
        title->pack_start(*label, Gtk::PACK_SHRINK);
        expander->set_label_widget(*title);
        expander->set_expanded(expanded);
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        body->set_margin_top(8);
        body->pack_start(*Gtk::make_managed<ResidencyProgramSelectorCompact>(
                             state_.additionalResidencyProgram,
                             [this](ResidencyProgram p) {
                                 state_.setAdditionalResidency(p);
                                 changed();
                             },
                             "Additional Residency", std::string("Select additional residency program (optional)")),
                         Gtk::PACK_EXPAND_WIDGET);
        auto* extraYear = Gtk::make_managed<GraduationYearPickerCompact>(
            yearOf(state_.additionalResidencyGraduationYear),
            [this](int y) {
                state_.setAdditionalResidencyYear(y);
                changed();
            },
            "Year", true);
        extraYear->set_size_request(120, -1);
        body->pack_start(*extraYear, Gtk::PACK_SHRINK);
        expander->add(*body);
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
        line->pack_start(*expander, Gtk::PACK_EXPAND_WIDGET);
        if (state_.additionalResidencyProgram) {
            auto* remove = Gtk::make_managed<MIconButton>(MIconButton::Params{
                .icon = "delete", .tooltip = "Remove additional residency", .onPressed = [this] {
                    state_.removeAdditionalResidency();
                    changed();
                }});
            a11y::setName(*remove, "Remove additional residency");
            line->pack_end(*remove, Gtk::PACK_SHRINK);
        }
        box->pack_start(*line, Gtk::PACK_SHRINK);
    }

    if (state_.residencyProgram && state_.additionalResidencyProgram) {
        auto* caption = Gtk::make_managed<Gtk::Label>("Count \"years since residency\" from");
        caption->set_xalign(0);
        caption->set_margin_top(12);
        box->pack_start(*caption, Gtk::PACK_SHRINK);
        auto* basis = Gtk::make_managed<Gtk::ComboBoxText>();
        basis->set_name("profile_settings_residency_years_basis");
        auto entry = [](ResidencyProgram p, const std::optional<std::int64_t>& y) {
            std::string s(p.label());
            if (y) s += " (" + std::to_string(*y) + ")";
            return s;
        };
        basis->append("latest", "Whichever residency I finished last");
        basis->append("primary", entry(*state_.residencyProgram, state_.residencyGraduationYear));
        basis->append("additional", entry(*state_.additionalResidencyProgram, state_.additionalResidencyGraduationYear));
        basis->set_active_id(state_.residencyYearsBasis.value_or("latest"));
        a11y::setName(*basis, caption->get_text());
        basis->signal_changed().connect([this, basis] {
            const std::string id = basis->get_active_id();
            state_.setResidencyYearsBasis(id == "latest" ? std::nullopt : std::optional<std::string>(id));
            refreshBar();
        });
        box->pack_start(*basis, Gtk::PACK_SHRINK);
    }
    return box;
}

}  // namespace quorvane
