#include "app/views/registration/application_wizard/wizard_faculty_section.h"

#include <gtkmm/label.h>

#include "app/views/registration/application_wizard/wizard_auto_fill.h"
#include "app/views/registration/application_wizard/wizard_helpers.h"
#include "app/widgets/dental_school/dental_school_selector_compact.h"
#include "app/widgets/profile/shared/academic_affiliation_form_fields.h"
#include "app/widgets/profile/shared/profile_form_fields.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/frame_callbacks.h"

namespace quorvane {

ApplicationController::ProfessionalProfile wizardFacultyTitleChange(std::optional<InviteFacultyTitle> current,
                                                                    std::optional<InviteFacultyTitle> picked) {
    ApplicationController::ProfessionalProfile p;
    p.facultyTitle = picked;
    if (isAdministrativeFacultyTitle(current) != isAdministrativeFacultyTitle(picked))
        p.department = std::optional<std::string>();
    return p;
}

std::vector<std::string> wizardFacultyLines(const ApplicationState& s) {
    std::vector<std::string> lines;
    if (s.facultyDentalSchool) lines.push_back("Academic Affiliation: " + s.facultyDentalSchool->name);
    if (s.facultyTitle) lines.push_back("Faculty Title: " + std::string(s.facultyTitle->label()));
    if (s.department && !s.department->empty()) lines.push_back("Department: " + *s.department);
    if (s.facultyIsPrimary) lines.push_back("Primary Affiliation: Yes");
    if (s.facultyStartDate) lines.push_back("Start Date: " + formatDateForReview(*s.facultyStartDate));
    if (s.facultyIsCurrent)
        lines.push_back("Status: Currently working here");
    else if (s.facultyEndDate)
        lines.push_back("End Date: " + formatDateForReview(*s.facultyEndDate));
    return lines;
}

// ---- Teaching school

WizardFacultySchoolSelector::WizardFacultySchoolSelector(WizardStepContext& ctx) : WizardStepView(Gtk::ORIENTATION_VERTICAL, 6), ctx_(ctx) {
    pickerSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    pack_start(*pickerSlot_, Gtk::PACK_SHRINK);
    lockNotice_ = wizardLockNotice("Teaching institution automatically detected", &lockDomain_);
    pack_start(*lockNotice_, Gtk::PACK_SHRINK);
    show_all();
}

void WizardFacultySchoolSelector::update(const ApplicationState& s) {
    std::optional<DentalSchoolModel> shown = s.facultyDentalSchool;
    const std::optional<std::string> name = s.facultyDentalSchool || !s.detectedDentalSchoolDomain
                                                ? std::nullopt
                                                : wizardSchoolNameForDomain(*ctx_.container, *s.detectedDentalSchoolDomain);
    detected_ = name.has_value();
    if (detected_) {
        const std::string& domain = *s.detectedDentalSchoolDomain;
        shown = wizardDetectedSchool("auto-select-faculty-", domain, *name);
        const std::string key = "faculty:" + domain;
        if (!ctx_.fetchedSchoolDomains->count(key)) {
            ctx_.fetchedSchoolDomains->insert(key);
            if (ctx_.autoFill) ctx_.autoFill->fetchAndUpdateFacultyDentalSchoolData(s.email, *name).ignore();
        }
        if (!placeholderPending_) {
            // Stored once drawn, never while building.
            placeholderPending_ = true;
            auto controller = ctx_.controller;
            DentalSchoolModel placeholder = *shown;
            platform::addPostFrameCallback(lifetime_.guard([controller, placeholder, this] {
                placeholderPending_ = false;
                if (controller->state().facultyDentalSchool) return;
                ApplicationController::ProfessionalProfile p;
                p.facultyDentalSchool = placeholder;
                controller->updateProfessionalProfile(p);
            }));
        }
        lockDomain_->set_text("From email domain: " + domain);
    }
    if (lockNotice_->get_visible() != detected_) lockNotice_->set_visible(detected_);
    const std::string showsId = (detected_ ? "locked|" : "open|") + (shown ? shown->id + "|" + shown->name : std::string());
    if (picker_ && showsId == pickerShows_) return;
    pickerShows_ = showsId;
    auto controller = ctx_.controller;
    const bool locked = detected_;
    auto onChosen = [controller, locked](const DentalSchoolModel& school) {
        if (locked) return;
        ApplicationController::ProfessionalProfile p;
        p.facultyDentalSchool = school;
        controller->updateProfessionalProfile(p);
    };
    wizardClearBox(*pickerSlot_);
    picker_ = ProfileFormFields::buildDentalSchoolSelector(*ctx_.container, !locked, s.isFaculty, onChosen, shown);
    a11y::setKey(*picker_, "applicationWizard.facultySchool");
    pickerSlot_->pack_start(*picker_, Gtk::PACK_SHRINK);
    pickerSlot_->show_all();
}

// ---- Section

bool WizardFacultyRoleSection::institutionLocked(const ApplicationState& s) {
    return s.detectedDentalSchoolDomain.has_value() && s.facultyDentalSchool.has_value();
}

WizardFacultyRoleSection::WizardFacultyRoleSection(WizardStepContext& ctx) : WizardStepView(Gtk::ORIENTATION_VERTICAL, 0), ctx_(ctx) {
    auto* card = wizardCard("Academic Affiliation", "school");
    a11y::setKey(*card, "applicationWizard.facultySection");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    box_.set_valign(Gtk::ALIGN_START);
    a11y::setKey(box_, "applicationWizard.isFaculty");
    a11y::setName(box_, "I am dental faculty");
    box_.signal_toggled().connect([this] {
        if (syncing_) return;
        ApplicationController::ProfessionalProfile p;
        p.isFaculty = box_.get_active();
        ctx_.controller->updateProfessionalProfile(p);
    });
    row->pack_start(box_, Gtk::PACK_SHRINK);
    auto* words = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    words->pack_start(*wizardText("I am dental faculty", "wizard-heading"), Gtk::PACK_SHRINK);
    words->pack_start(*wizardText("Teaching at a dental school or residency program", "wizard-muted"), Gtk::PACK_SHRINK);
    row->pack_start(*words, Gtk::PACK_EXPAND_WIDGET);
    card->pack_start(*row, Gtk::PACK_SHRINK);
    formSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    card->pack_start(*formSlot_, Gtk::PACK_SHRINK);
    pack_start(*card, Gtk::PACK_SHRINK);
    show_all();
}

AcademicAffiliationFormFields::Params WizardFacultyRoleSection::formParams(const ApplicationState& s) const {
    AcademicAffiliationFormFields::Params params;
    params.institutionDisplay = display_;
    params.lockInstitution = institutionLocked(s);
    params.selectedSchool = s.facultyDentalSchool;
    auto controller = ctx_.controller;
    params.onSchoolChanged = [controller](const DentalSchoolModel& school) {
        ApplicationController::ProfessionalProfile p;
        p.facultyDentalSchool = school;
        controller->updateProfessionalProfile(p);
    };
    params.onTitleChanged = [controller](std::optional<InviteFacultyTitle> title) {
        controller->updateProfessionalProfile(wizardFacultyTitleChange(controller->state().facultyTitle, title));
    };
    params.onDepartmentChanged = [controller](std::optional<std::string> department) {
        ApplicationController::ProfessionalProfile p;
        p.department = department;
        controller->updateProfessionalProfile(p);
    };
    params.onPrimaryChanged = [controller](bool on) {
        ApplicationController::ProfessionalProfile p;
        p.facultyIsPrimary = on;
        controller->updateProfessionalProfile(p);
    };
    params.onStartDateChanged = [controller](platform::DateTime day) {
        ApplicationController::ProfessionalProfile p;
        p.facultyStartDate = day;
        controller->updateProfessionalProfile(p);
    };
    params.onEndDateChanged = [controller](platform::DateTime day) {
        ApplicationController::ProfessionalProfile p;
        p.facultyEndDate = day;
        controller->updateProfessionalProfile(p);
    };
    params.onCurrentChanged = [controller](bool current) {
        // Ticking it drops the end date.
        ApplicationController::ProfessionalProfile p;
        p.facultyIsCurrent = current;
        p.clearFacultyEndDate = current;
        controller->updateProfessionalProfile(p);
    };
    params.selectedTitle = s.facultyTitle;
    params.department = s.department;
    params.isPrimary = s.facultyIsPrimary;
    params.startDate = s.facultyStartDate;
    params.endDate = s.facultyEndDate;
    params.isCurrent = s.facultyIsCurrent;
    return params;
}

void WizardFacultyRoleSection::rebuildForm(const ApplicationState& s) {
    wizardClearBox(*formSlot_);
    form_ = nullptr;
    selector_ = nullptr;
    if (institutionLocked(s)) {
        auto* shown = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        shown->get_style_context()->add_class("wizard-lock-notice");
        shown->pack_start(*Gtk::make_managed<MIcon>("school", 18), Gtk::PACK_SHRINK);
        auto* name = wizardText(s.facultyDentalSchool->name, "wizard-heading");
        a11y::setName(*name, s.facultyDentalSchool->name + ", locked");
        shown->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
        shown->pack_start(*Gtk::make_managed<MIcon>("lock", 16), Gtk::PACK_SHRINK);
        a11y::setKey(*shown, "applicationWizard.facultyInstitutionLocked");
        display_ = shown;
    } else {
        selector_ = Gtk::make_managed<WizardFacultySchoolSelector>(ctx_);
        selector_->update(s);
        display_ = selector_;
    }
    form_ = Gtk::make_managed<AcademicAffiliationFormFields>(*ctx_.container, formParams(s));
    formSlot_->pack_start(*form_, Gtk::PACK_SHRINK);
    formSlot_->show_all();
}

void WizardFacultyRoleSection::update(const ApplicationState& s) {
    if (box_.get_active() != s.isFaculty) {
        syncing_ = true;
        box_.set_active(s.isFaculty);
        syncing_ = false;
    }
    formSlot_->set_visible(s.isFaculty);
    if (!s.isFaculty) return;
    const std::string lockedTo = institutionLocked(s) ? "locked|" + s.facultyDentalSchool->name : "open";
    if (!form_ || formLockedTo_ != lockedTo) {
        formLockedTo_ = lockedTo;
        rebuildForm(s);
        return;
    }
    if (selector_) selector_->update(s);
    form_->update(formParams(s));
}

}  // namespace quorvane
