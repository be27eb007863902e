#include "app/views/registration/application_wizard/wizard_form_controllers.h"

#include "app/utils/unicode_text.h"
#include "app/views/registration/providers/application_state.h"

namespace quorvane {

WizardFormControllers::WizardFormControllers()
    : emailController(Gtk::EntryBuffer::create()),
      secondaryEmailController(Gtk::EntryBuffer::create()),
      firstNameController(Gtk::EntryBuffer::create()),
      lastNameController(Gtk::EntryBuffer::create()),
      preferredFirstNameController(Gtk::EntryBuffer::create()),
      phoneController(Gtk::EntryBuffer::create()),
      npiController(Gtk::EntryBuffer::create()),
      practiceNameController(Gtk::EntryBuffer::create()),
      practiceLocationController(Gtk::EntryBuffer::create()),
      yearsInPracticeController(Gtk::EntryBuffer::create()),
      cityController(Gtk::EntryBuffer::create()),
      stateController(Gtk::EntryBuffer::create()) {}

WizardFormControllers::~WizardFormControllers() {
    for (sigc::connection& c : connections_) c.disconnect();
}

std::vector<Glib::RefPtr<Gtk::EntryBuffer>> WizardFormControllers::all() const {
    return {emailController,          secondaryEmailController,   firstNameController,
            lastNameController,       preferredFirstNameController, phoneController,
            npiController,            practiceNameController,     practiceLocationController,
            yearsInPracticeController, cityController,            stateController};
}

void WizardFormControllers::listen(const Glib::RefPtr<Gtk::EntryBuffer>& field, std::function<void()> onChanged) {
    std::weak_ptr<int> syncing = syncing_;
    connections_.push_back(field->property_text().signal_changed().connect(
        [syncing, onChanged = std::move(onChanged)] {
            auto count = syncing.lock();
            if (!count || *count > 0) return;
            onChanged();
        }));
}

std::string WizardFormControllers::text(const Glib::RefPtr<Gtk::EntryBuffer>& field) {
    return field->get_text();
}

void WizardFormControllers::setText(const Glib::RefPtr<Gtk::EntryBuffer>& field, const std::string& value) {
    if (field->get_text() == value) return;
    // Deleting and inserting would tell listeners twice.
    field->freeze_notify();
    field->set_text(value);
    field->thaw_notify();
}

namespace {

// The page pushes trimmed text, so a field that differs only by its blanks
// is what the applicant is typing and stays as it is.
void syncWizardField(const Glib::RefPtr<Gtk::EntryBuffer>& field, const std::string& value) {
    if (text::trim(std::string(field->get_text())) == text::trim(value)) return;
    WizardFormControllers::setText(field, value);
}

}  // namespace

void WizardFormControllers::syncFromState(const ApplicationState& s) {
    ++*syncing_;
    const auto setText = syncWizardField;
    setText(emailController, s.email);
    setText(secondaryEmailController, s.secondaryEmail);
    setText(firstNameController, s.firstName);
    setText(lastNameController, s.lastName);
    setText(preferredFirstNameController, s.preferredFirstName);
    setText(phoneController, s.phone);
    setText(npiController, s.npiNumber);
    setText(practiceNameController, s.practiceName);
    setText(practiceLocationController, s.practiceLocation);
    setText(yearsInPracticeController, s.yearsInPractice);
    setText(cityController, s.city);
    setText(stateController, s.state);
    --*syncing_;
}

}  // namespace quorvane
