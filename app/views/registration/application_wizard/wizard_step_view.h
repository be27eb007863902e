#pragma once
// What every step of the application wizard is given by the page, and the
// base of its views: a step is built once and then told each new state, so
// it updates only what changed and never builds a text field again while the
// applicant types.
#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/views/registration/providers/application_state.h"
#include "platform/state/provider_types.h"

namespace Gtk {
class Label;
}
namespace platform {
class ProviderContainer;
}

namespace quorvane {

class ApplicationController;
class WizardAutoFill;
class WizardFormControllers;

class WizardStepView : public Gtk::Box {
public:
    explicit WizardStepView(Gtk::Orientation orientation = Gtk::ORIENTATION_VERTICAL, int spacing = 0)
        : Gtk::Box(orientation, spacing) {}
    virtual void update(const ApplicationState& state) = 0;
};

struct WizardStepContext {
    platform::ProviderContainer* container = nullptr;
    std::shared_ptr<ApplicationController> controller;
    WizardFormControllers* controllers = nullptr;
    WizardAutoFill* autoFill = nullptr;
    // The type the route asked for, when it names one.
    std::optional<ProfileType> routeProfileType;
    // The terms were not accepted before the wizard opened.
    bool showTerms = true;
    int currentYear = 2026;
    std::function<void()> showLoginModal;
    std::function<void()> updateBasicInfo;
    std::function<void(const std::string&)> onSecondaryEmailChanged;
    // "terms" or "privacy".
    std::function<void(const std::string&)> openLink;
    // Copies the page's practice fields into the state.
    std::function<void()> updatePracticeInfo;
    // The home address form is open; and an imported home address was
    // removed, so it is not imported again. Both live as long as the page.
    std::shared_ptr<bool> homeAddressFormOpen = std::make_shared<bool>(false);
    std::shared_ptr<bool> importedHomeAddressRemoved = std::make_shared<bool>(false);
    // The e-mail domains whose school was already fetched.
    std::shared_ptr<std::set<std::string>> fetchedSchoolDomains = std::make_shared<std::set<std::string>>();
};

// The blocks the NPI and practice parts of the wizard fill when they arrive;
// each empty one shows nothing.
struct WizardStepSlots {
    std::function<WizardStepView*(WizardStepContext&)> residentNpiSection;
    std::function<WizardStepView*(WizardStepContext&)> requiredNpiField;
    std::function<WizardStepView*(WizardStepContext&)> practiceInfoStep;
    std::function<WizardStepView*(WizardStepContext&)> primaryLocationSelector;
    // The review's "Faculty Information" lines.
    std::function<std::vector<std::string>(const ApplicationState&)> facultyLines;
};
extern const platform::Provider<WizardStepSlots> wizardStepSlotsProvider;

// A year drop-down with the hint "Year" while nothing is chosen; a stored
// year not offered shows as no selection.
class WizardYearDropDown : public Gtk::ComboBoxText {
public:
    WizardYearDropDown(std::string accessibleName, std::function<void(int)> onChosen);
    void show(const std::vector<int>& years, std::optional<int> selected);
    const std::vector<int>& years() const { return years_; }
    std::optional<int> shownYear() const;

private:
    std::vector<int> years_;
    std::function<void(int)> onChosen_;
    bool filling_ = false;
};

// Small shared pieces of the steps.
Gtk::Label* wizardText(const std::string& text, const char* styleClass = nullptr);
Gtk::Box* wizardCard(const std::string& title, const std::string& icon);
int wizardCurrentYear();
// A lock with `title` and a line under it for the e-mail domain; hidden
// until shown.
Gtk::Box* wizardLockNotice(const std::string& title, Gtk::Label** domainLine);
// Takes every child out of `box` for good.
void wizardClearBox(Gtk::Box& box);
// The school record shown while the real one for a detected e-mail domain
// is looked up: `idPrefix` and the domain make its id.
DentalSchoolModel wizardDetectedSchool(const std::string& idPrefix, const std::string& domain, const std::string& name);
// The school the known-domain table names for the domain, if any.
std::optional<std::string> wizardSchoolNameForDomain(platform::ProviderContainer& container, const std::string& domain);

}  // namespace quorvane
