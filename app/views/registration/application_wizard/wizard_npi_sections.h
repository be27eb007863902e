#pragma once
// The NPI part of the professional step for practising applicants: the
// required NPI field of dentists and specialists, the resident's three
// blocks, the registry card with the locked names, and the contact fields
// under it.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <optional>
#include <string>
#include <vector>

#include "app/views/registration/application_wizard/wizard_step_view.h"
#include "platform/async/lifetime.h"

namespace quorvane {

class EmailField;
class InputField;
class NPIVerificationCard;
class NpiLockedNameField;
class WizardAutoFill;
class WizardFacultyRoleSection;

// Which block the NPI part shows under the NPI entry (dentists) or instead
// of it (residents).
enum class WizardNpiBlock { none, professionalInfo, manualEntry, npiEntry };

// The registry record holds something the card shows: credentials or a
// licence, and for a resident also a name.
bool wizardRecordCountsAsShownData(const ApplicationState& state, const std::string& firstName,
                                   const std::string& lastName);
// A verified record that shows data, or one that left a name or the phone
// empty (`contactLeftEmpty`): those fields must be on the step, since the
// step asks for them.
WizardNpiBlock wizardNpiBlockFor(const ApplicationState& state, const std::string& firstName,
                                 const std::string& lastName, bool contactLeftEmpty);
// Whether the registry fill left a name or the phone to the applicant.
bool wizardContactLeftEmpty(const WizardAutoFill* fill);

// "Don't know your NPI? Look it up here".
class WizardNpiLookupHelp : public Gtk::Box {
public:
    WizardNpiLookupHelp();
    Gtk::Button& link() { return link_; }
    // The registry's search page, as the link opens it.
    static std::string searchPage();

private:
    void open();
    Gtk::Button link_;
    platform::WidgetLifetime lifetime_;
};

class WizardNpiProfessionalCard : public WizardStepView {
public:
    explicit WizardNpiProfessionalCard(WizardStepContext& ctx);
    void update(const ApplicationState& state) override;
    NpiLockedNameField* firstName() const { return first_; }
    NpiLockedNameField* lastName() const { return last_; }
    Gtk::Button& nppesLink() { return *nppes_; }

private:
    void rebuildNames(bool lockFirst, bool lockLast, const std::string& npi);
    void rebuildRecord(const ApplicationState& state);
    WizardStepContext& ctx_;
    Gtk::Box* names_ = nullptr;
    Gtk::Box* record_ = nullptr;
    Gtk::Button* nppes_ = nullptr;
    NpiLockedNameField* first_ = nullptr;
    NpiLockedNameField* last_ = nullptr;
    std::string namesShown_;
    std::string recordShown_;
};

class WizardProfessionalInfoFields : public WizardStepView {
public:
    explicit WizardProfessionalInfoFields(WizardStepContext& ctx);
    void update(const ApplicationState& state) override;
    WizardNpiProfessionalCard& card() { return *card_; }
    EmailField& email() { return *email_; }
    InputField& phone() { return *phone_; }
    WizardFacultyRoleSection& faculty() { return *faculty_; }

private:
    WizardStepContext& ctx_;
    WizardNpiProfessionalCard* card_ = nullptr;
    EmailField* email_ = nullptr;
    Gtk::Spinner* checking_ = nullptr;
    Gtk::Box* errorPanel_ = nullptr;
    Gtk::Label* errorText_ = nullptr;
    InputField* phone_ = nullptr;
    WizardStepView* secondary_ = nullptr;
    WizardFacultyRoleSection* faculty_ = nullptr;
    std::vector<WizardStepView*> parts_;
};

class WizardRequiredNpiField : public WizardStepView {
public:
    explicit WizardRequiredNpiField(WizardStepContext& ctx);
    void update(const ApplicationState& state) override;
    NPIVerificationCard& npiCard() { return *npiCard_; }
    WizardProfessionalInfoFields* info() const { return info_; }

private:
    WizardStepContext& ctx_;
    NPIVerificationCard* npiCard_ = nullptr;
    Gtk::Box* infoSlot_ = nullptr;
    WizardProfessionalInfoFields* info_ = nullptr;
};

class WizardDentalResidentNpiSection : public WizardStepView {
public:
    explicit WizardDentalResidentNpiSection(WizardStepContext& ctx);
    void update(const ApplicationState& state) override;
    WizardNpiBlock shownBlock() const { return shown_; }
    WizardProfessionalInfoFields* info() const { return info_; }
    Gtk::Button& noNpiButton() { return *noNpi_; }
    Gtk::Button& haveNpiButton() { return *haveNpi_; }
    EmailField& manualEmail() { return *manualEmail_; }
    InputField& manualPhone() { return *manualPhone_; }

private:
    WizardStepContext& ctx_;
    WizardNpiBlock shown_ = WizardNpiBlock::none;
    Gtk::Box* entry_ = nullptr;
    Gtk::Box* manual_ = nullptr;
    Gtk::Box* infoSlot_ = nullptr;
    WizardProfessionalInfoFields* info_ = nullptr;
    Gtk::Button* noNpi_ = nullptr;
    Gtk::Button* haveNpi_ = nullptr;
    EmailField* manualEmail_ = nullptr;
    InputField* manualPhone_ = nullptr;
    Gtk::Spinner* manualChecking_ = nullptr;
    WizardStepView* manualSecondary_ = nullptr;
};

}  // namespace quorvane
