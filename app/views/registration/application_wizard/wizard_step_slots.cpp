// The wizard's NPI, practice and primary-location blocks, as the steps find
// them; a test may put others in their place.
#include "app/views/registration/application_wizard/wizard_faculty_section.h"
#include "app/views/registration/application_wizard/wizard_npi_sections.h"
#include "app/views/registration/application_wizard/wizard_practice_step.h"
#include "app/views/registration/application_wizard/wizard_step_view.h"

namespace quorvane {

namespace {
WizardStepSlots wizardBuiltSlots() {
    WizardStepSlots slots;
    slots.residentNpiSection = [](WizardStepContext& ctx) -> WizardStepView* {
        return Gtk::make_managed<WizardDentalResidentNpiSection>(ctx);
    };
    slots.requiredNpiField = [](WizardStepContext& ctx) -> WizardStepView* {
        return Gtk::make_managed<WizardRequiredNpiField>(ctx);
    };
    slots.practiceInfoStep = [](WizardStepContext& ctx) -> WizardStepView* {
        return Gtk::make_managed<WizardPracticeInfoStep>(ctx);
    };
    slots.primaryLocationSelector = [](WizardStepContext& ctx) -> WizardStepView* {
        return Gtk::make_managed<WizardPrimaryLocationSelector>(ctx);
    };
    slots.facultyLines = [](const ApplicationState& state) { return wizardFacultyLines(state); };
    return slots;
}
}  // namespace

const platform::Provider<WizardStepSlots> wizardStepSlotsProvider(
    "wizardStepSlotsProvider", [](platform::Ref) { return wizardBuiltSlots(); }, platform::Lifetime::kept);

}  // namespace quorvane
