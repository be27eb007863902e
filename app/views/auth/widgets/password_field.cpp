#include "app/views/auth/widgets/password_field.h"

#include <gtkmm/stylecontext.h>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

namespace {

InputField::Params asPassword(InputField::Params params) {
    params.keyboardType = KeyboardType::password;
    return params;
}

}  // namespace

PasswordField::PasswordField(Params params) : InputField(asPassword(std::move(params))) {
    Gtk::Entry& e = InputField::entry();
    e.set_visibility(false);
    e.set_invisible_char(U'\u2022');
    e.set_icon_from_pixbuf(MIcon::pixbuf("lock_outline", 20, MIcon::colorFor(e)), Gtk::ENTRY_ICON_PRIMARY);

    toggle_.get_style_context()->add_class("m-icon-button");
    toggle_.set_name(e.get_name() + ".toggle");
    toggle_.set_relief(Gtk::RELIEF_NONE);
    toggle_.set_valign(Gtk::ALIGN_CENTER);
    toggleIcon_ = Gtk::manage(new MIcon("visibility", 22));
    a11y::exclude(*toggleIcon_);
    toggle_.add(*toggleIcon_);
    toggle_.signal_clicked().connect([this] { setTextShown(!textShown()); });
    setTrailing(&toggle_);
    toggle_.show_all();
    setTextShown(false);
}

void PasswordField::setTextShown(bool shown) {
    InputField::entry().set_visibility(shown);
    toggleIcon_->setIcon(shown ? "visibility_off" : "visibility");
    const char* name = shown ? "Hide password" : "Show password";
    a11y::setName(toggle_, name);
    toggle_.set_tooltip_text(name);
}

void PasswordField::setEnabled(bool enabled) {
    InputField::setEnabled(enabled);
    toggle_.set_sensitive(enabled);
}

}  // namespace quorvane
