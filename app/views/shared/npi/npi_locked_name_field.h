#pragma once
// A name field of a form that locks to the name of the member's NPI record:
// read-only, greyed, with a lock and a note, and without autofill; editable
// with its autofill hint otherwise.
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

#include "app/widgets/quorvane/m_text_field.h"

namespace quorvane {

class NpiLockedNameField : public Gtk::Box {
public:
    struct Params {
        Glib::RefPtr<Gtk::EntryBuffer> controller;
        std::string label;
        bool locked = false;
        bool enabled = true;
        std::optional<std::string> autofillHint;  // "givenName", "familyName"
        std::function<std::optional<std::string>(const std::string&)> validator;
        TextInputAction textInputAction = TextInputAction::next;
        std::string lockedNote = "From the NPI record";
    };
    explicit NpiLockedNameField(Params params);

    Gtk::Entry& entry() { return entry_; }
    bool locked() const { return params_.locked; }
    // The autofill hint in force: none while locked.
    std::optional<std::string> activeAutofillHint() const;
    Gtk::Label& note() { return note_; }
    // The validator's message for the current text, shown under the field.
    std::optional<std::string> validate();

private:
    Params params_;
    Gtk::Label label_;
    Gtk::Entry entry_;
    Gtk::Label note_;
    Gtk::Label error_;
};

// The trimmed text, or none when nothing is left.
std::optional<std::string> _nonEmpty(const std::optional<std::string>& text);

}  // namespace quorvane
