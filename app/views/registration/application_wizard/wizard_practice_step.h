#pragma once
// The practice side of the wizard: the choice of the location the profile
// map shows.
#include <gtkmm/box.h>
#include <gtkmm/radiobutton.h>

#include <optional>
#include <string>
#include <vector>

#include "app/views/registration/application_wizard/wizard_step_view.h"
#include "platform/async/lifetime.h"

namespace quorvane {

struct WizardPrimaryLocationOption {
    std::string id;  // "home" or "practice_" and the location's index
    std::string title;
    std::string addressLine;
    std::string icon;
    bool operator==(const WizardPrimaryLocationOption&) const = default;
};

// The selected practice locations that exist, in selection order, then the
// home address when one is stored.
std::vector<WizardPrimaryLocationOption> wizardPrimaryLocationOptions(const ApplicationState& state,
                                                                      const std::string& practiceName);
// The title of the location at `index`: its place name, else the practice
// name typed, else empty.
std::string wizardPracticeLocationTitle(const ApplicationState& state, int index, const std::string& practiceName);
// The practice index an option stands for; none for the home address.
std::optional<int> wizardPracticeIndexOf(const std::string& optionId);

class WizardPrimaryLocationRadio : public Gtk::RadioButton {
public:
    WizardPrimaryLocationRadio(Gtk::RadioButton::Group& group, const WizardPrimaryLocationOption& option, bool selected);
    const WizardPrimaryLocationOption& option() const { return option_; }

private:
    WizardPrimaryLocationOption option_;
};

class WizardPrimaryLocationSelector : public WizardStepView {
public:
    explicit WizardPrimaryLocationSelector(WizardStepContext& ctx);
    void update(const ApplicationState& state) override;
    std::vector<WizardPrimaryLocationRadio*> radios() const { return radios_; }
    // Runs what choosing the option's row runs.
    void choose(const WizardPrimaryLocationOption& option);

private:
    WizardStepContext& ctx_;
    Gtk::Box* rows_ = nullptr;
    std::vector<WizardPrimaryLocationRadio*> radios_;
    std::string shown_;
    bool syncing_ = false;
    bool singlePending_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
