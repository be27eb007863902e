#pragma once
// The password input of every password prompt: the text starts hidden
// behind "•"; a toggle at its end, announced "Show password" while hidden
// and "Hide password" while shown, flips it (inactive while the field is
// disabled).
#include <gtkmm/button.h>

#include "app/views/shared/widgets/input_field.h"

namespace quorvane {

class MIcon;

class PasswordField : public InputField {
public:
    static constexpr const char* kToggleName = "password_field_toggle";
    // A one-line field with a lock icon at its start; the toggle takes the
    // place of any suffix.
    explicit PasswordField(Params params);

    bool textShown() const { return entry().get_visibility(); }
    void setTextShown(bool shown);
    Gtk::Button& toggle() { return toggle_; }
    void setEnabled(bool enabled);
    bool enabled() const { return enabled_; }

private:
    Gtk::Button toggle_;
    MIcon* toggleIcon_ = nullptr;
    bool enabled_ = true;
};

}  // namespace quorvane
