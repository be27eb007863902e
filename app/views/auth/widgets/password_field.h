#pragma once
// A password field: the text starts hidden behind "•"; a toggle at its end,
// announced "Show password" or "Hide password", shows or hides it (inactive
// while the field is disabled).
#include <gtkmm/button.h>

#include "app/views/auth/widgets/input_field.h"

namespace quorvane {

class MIcon;

class PasswordField : public InputField {
public:
    explicit PasswordField(Params params);

    bool textShown() const { return entry().get_visibility(); }
    void setTextShown(bool shown);
    Gtk::Button& toggle() { return toggle_; }
    void setEnabled(bool enabled);

private:
    Gtk::Button toggle_;
    MIcon* toggleIcon_ = nullptr;
};

}  // namespace quorvane
