#include "app/views/shared/widgets/password_field.h"

#include <gtkmm/entry.h>
#include <gtkmm/stylecontext.h>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

namespace {

InputField::Params asPassword(InputField::Params params) {
    params.keyboardType = KeyboardType::password;
    params.minLines = 1;
    params.maxLines = 1;
    if (!params.prefixIcon) params.prefixIcon = "lock_outline";
    params.suffixIcon = nullptr;
    return params;
}

}  // namespace

PasswordField::PasswordField(Params params) : InputField(asPassword(std::move(params))) {
    Gtk::Entry& e = InputField::entry();
    e.set_visibility(false);
    e.set_invisible_char(U'\u2022');

    toggle_.get_style_context()->add_class("m-icon-button");
    toggle_.set_name(kToggleName);
    toggle_.set_relief(Gtk::RELIEF_NONE);
    toggle_.set_size_request(48, 48);
    toggleIcon_ = Gtk::make_managed<MIcon>("visibility_off", 20);
    a11y::exclude(*toggleIcon_);
    toggle_.add(*toggleIcon_);
    toggle_.signal_clicked().connect([this] {
        if (enabled_) setTextShown(!textShown());
    });
    setTrailing(&toggle_);
    toggle_.show_all();
    setTextShown(false);
}

void PasswordField::setTextShown(bool shown) {
    InputField::entry().set_visibility(shown);
    // The icon shows the state; the name says what a press will do.
    toggleIcon_->setIcon(shown ? "visibility" : "visibility_off");
    const char* name = shown ? "Hide password" : "Show password";
    a11y::setName(toggle_, name);
    toggle_.set_tooltip_text(name);
}

void PasswordField::setEnabled(bool enabled) {
    enabled_ = enabled;
    InputField::setEnabled(enabled);
    toggle_.set_sensitive(enabled);
}

}  // namespace quorvane
