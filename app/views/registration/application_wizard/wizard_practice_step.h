#pragma once
// The practice side of the wizard: the registry's mailing address and
// practice locations with the applicant's role and status at each, the home
// address, and the choice of the location the profile map shows.
#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/radiobutton.h>

#include <optional>
#include <string>
#include <vector>

#include "app/views/registration/application_wizard/wizard_step_view.h"
#include "app/widgets/quorvane/m_chip.h"
#include "app/views/registration/providers/application_controller.h"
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

class HomeAddressFormWidget;

// The relation types a location's role offers, in the order shown.
const std::vector<PracticeRelationType>& wizardLocationRoles();

// The selection toggled at `index`, with its role and status kept in step:
// an unselected location loses both; a new one starts as current.
ApplicationController::PracticeInfo wizardToggledLocation(const ApplicationState& state, int index);

class WizardMailingAddressCard : public Gtk::Box {
public:
    WizardMailingAddressCard(WizardStepContext& ctx, const ApplicationState& state);
    Gtk::Button* useAsPrimary() const { return useAsPrimary_; }

private:
    Gtk::Button* useAsPrimary_ = nullptr;
};

class WizardPracticeLocationCard : public Gtk::Box {
public:
    WizardPracticeLocationCard(WizardStepContext& ctx, const ApplicationState& state, int index,
                               const NPIPracticeLocation& location);
    Gtk::CheckButton& checkbox() { return check_; }
    Gtk::ComboBoxText* role() const { return role_; }
    MSegmentedControl* status() const { return status_; }
    void toggle();

private:
    WizardStepContext& ctx_;
    int index_;
    Gtk::CheckButton check_;
    Gtk::ComboBoxText* role_ = nullptr;
    MSegmentedControl* status_ = nullptr;
};

class WizardPracticeLocationSelector : public WizardStepView {
public:
    explicit WizardPracticeLocationSelector(WizardStepContext& ctx);
    void update(const ApplicationState& state) override;
    std::vector<WizardPracticeLocationCard*> cards() const { return cards_; }

private:
    WizardStepContext& ctx_;
    Gtk::Box* list_ = nullptr;
    std::vector<WizardPracticeLocationCard*> cards_;
    std::string shown_;
};

class WizardSavedHomeAddressCard : public Gtk::Box {
public:
    WizardSavedHomeAddressCard(WizardStepContext& ctx, const ApplicationState& state, std::function<void()> onEdit);
    Gtk::Button& edit() { return *edit_; }
    Gtk::Button& remove() { return *remove_; }

private:
    Gtk::Button* edit_ = nullptr;
    Gtk::Button* remove_ = nullptr;
};

class WizardHomeAddressSection : public WizardStepView {
public:
    explicit WizardHomeAddressSection(WizardStepContext& ctx);
    void update(const ApplicationState& state) override;
    void setFormOpen(bool open);
    HomeAddressFormWidget* form() const { return form_; }
    WizardSavedHomeAddressCard* saved() const { return saved_; }
    Gtk::Button* addButton() const { return add_; }

private:
    WizardStepContext& ctx_;
    Gtk::Label* line_ = nullptr;
    Gtk::Box* body_ = nullptr;
    HomeAddressFormWidget* form_ = nullptr;
    WizardSavedHomeAddressCard* saved_ = nullptr;
    Gtk::Button* add_ = nullptr;
    std::string shown_;
    bool importPending_ = false;
    platform::WidgetLifetime lifetime_;
};

class WizardPracticeInfoStep : public WizardStepView {
public:
    explicit WizardPracticeInfoStep(WizardStepContext& ctx);
    void update(const ApplicationState& state) override;
    WizardPracticeLocationSelector& locations() { return *locations_; }
    WizardHomeAddressSection& home() { return *home_; }
    WizardMailingAddressCard* mailing() const { return mailing_; }

private:
    WizardStepContext& ctx_;
    Gtk::Box* mailingSlot_ = nullptr;
    WizardMailingAddressCard* mailing_ = nullptr;
    Gtk::Box* noteSlot_ = nullptr;
    WizardPracticeLocationSelector* locations_ = nullptr;
    WizardHomeAddressSection* home_ = nullptr;
    std::string mailingShown_;
    std::string noteShown_;
};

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
