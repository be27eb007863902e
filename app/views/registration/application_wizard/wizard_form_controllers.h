#pragma once
// The wizard's twelve text fields, made together when the page opens and let
// go together when it closes. Writes that copy the application state into
// the fields are not told to the page's listeners, so a listener's push into
// the controller never comes back to it as an edit.
#include <gtkmm/entrybuffer.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sigc++/connection.h>

namespace quorvane {

struct ApplicationState;

class WizardFormControllers {
public:
    WizardFormControllers();
    ~WizardFormControllers();
    WizardFormControllers(const WizardFormControllers&) = delete;
    WizardFormControllers& operator=(const WizardFormControllers&) = delete;

    Glib::RefPtr<Gtk::EntryBuffer> emailController;
    Glib::RefPtr<Gtk::EntryBuffer> secondaryEmailController;
    Glib::RefPtr<Gtk::EntryBuffer> firstNameController;
    Glib::RefPtr<Gtk::EntryBuffer> lastNameController;
    Glib::RefPtr<Gtk::EntryBuffer> preferredFirstNameController;
    Glib::RefPtr<Gtk::EntryBuffer> phoneController;
    Glib::RefPtr<Gtk::EntryBuffer> npiController;
    Glib::RefPtr<Gtk::EntryBuffer> practiceNameController;
    Glib::RefPtr<Gtk::EntryBuffer> practiceLocationController;
    Glib::RefPtr<Gtk::EntryBuffer> yearsInPracticeController;
    Glib::RefPtr<Gtk::EntryBuffer> cityController;
    Glib::RefPtr<Gtk::EntryBuffer> stateController;

    // In the order above.
    std::vector<Glib::RefPtr<Gtk::EntryBuffer>> all() const;

    // `onChanged` runs once for each change of the field's text, except
    // the ones `syncFromState` makes. Disconnected when these go.
    void listen(const Glib::RefPtr<Gtk::EntryBuffer>& field, std::function<void()> onChanged);

    // Puts the state's values into the fields whose text differs; a field
    // that already holds the value is left alone (its cursor stays).
    void syncFromState(const ApplicationState& state);

    // Replaces the field's text when it differs, telling listeners once.
    static void setText(const Glib::RefPtr<Gtk::EntryBuffer>& field, const std::string& text);
    static std::string text(const Glib::RefPtr<Gtk::EntryBuffer>& field);

private:
    std::shared_ptr<int> syncing_ = std::make_shared<int>(0);
    std::vector<sigc::connection> connections_;
};

}  // namespace quorvane
