#pragma once
// The academic affiliation of a practising applicant who also teaches: the
// faculty box, the affiliation form, and the teaching school found from the
// e-mail, locked once stored.
#include <gtkmm/checkbutton.h>

#include <optional>
#include <string>
#include <vector>

#include "app/views/registration/application_wizard/wizard_step_view.h"
#include "app/views/registration/providers/application_controller.h"
#include "app/widgets/profile/shared/academic_affiliation_form_fields.h"
#include "platform/async/lifetime.h"

namespace quorvane {

class DentalSchoolSelectorCompact;

// The change a title pick makes: the title, and the department cleared when
// the title moves between administrative and academic.
ApplicationController::ProfessionalProfile wizardFacultyTitleChange(std::optional<InviteFacultyTitle> current,
                                                                    std::optional<InviteFacultyTitle> picked);
// The review's "Faculty Information" lines.
std::vector<std::string> wizardFacultyLines(const ApplicationState& state);

class WizardFacultySchoolSelector : public WizardStepView {
public:
    explicit WizardFacultySchoolSelector(WizardStepContext& ctx);
    void update(const ApplicationState& state) override;
    bool detected() const { return detected_; }
    DentalSchoolSelectorCompact* picker() const { return picker_; }

private:
    WizardStepContext& ctx_;
    Gtk::Box* pickerSlot_ = nullptr;
    DentalSchoolSelectorCompact* picker_ = nullptr;
    Gtk::Box* lockNotice_ = nullptr;
    Gtk::Label* lockDomain_ = nullptr;
    std::string pickerShows_;
    bool detected_ = false;
    bool placeholderPending_ = false;
    platform::WidgetLifetime lifetime_;
};

class WizardFacultyRoleSection : public WizardStepView {
public:
    explicit WizardFacultyRoleSection(WizardStepContext& ctx);
    void update(const ApplicationState& state) override;
    Gtk::CheckButton& facultyBox() { return box_; }
    AcademicAffiliationFormFields* form() const { return form_; }
    WizardFacultySchoolSelector* schoolSelector() const { return selector_; }
    // The institution shows locked: a detected domain and a stored school.
    static bool institutionLocked(const ApplicationState& state);

private:
    void rebuildForm(const ApplicationState& state);
    AcademicAffiliationFormFields::Params formParams(const ApplicationState& state) const;
    WizardStepContext& ctx_;
    Gtk::CheckButton box_;
    Gtk::Box* formSlot_ = nullptr;
    AcademicAffiliationFormFields* form_ = nullptr;
    WizardFacultySchoolSelector* selector_ = nullptr;
    Gtk::Widget* display_ = nullptr;
    std::optional<std::string> formLockedTo_;
    bool syncing_ = false;
};

}  // namespace quorvane
