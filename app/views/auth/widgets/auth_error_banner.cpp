#include "app/views/auth/widgets/auth_error_banner.h"

#include <gtkmm/stylecontext.h>

#include "app/views/auth/widgets/auth_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/discard_child.h"

namespace quorvane {

AuthErrorBanner::AuthErrorBanner(const std::string& message)
    : Glib::ObjectBase("QuorvaneAuthErrorBanner"), Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12) {
    ensureAuthStyles();
    get_style_context()->add_class("auth-error-banner");
    set_name("auth.errorBanner");
    auto* icon = Gtk::make_managed<MIcon>("error_outline", 20);
    icon->set_valign(Gtk::ALIGN_START);
    a11y::exclude(*icon);
    pack_start(*icon, Gtk::PACK_SHRINK);
    label_.set_xalign(0);
    label_.set_line_wrap(true);
    // A realistic width range: sized at its narrowest, a one-word-per-line
    // message would ask for far more height than it ends up using.
    label_.set_width_chars(24);
    label_.set_max_width_chars(60);
    label_.set_hexpand(true);
    label_.set_selectable(false);
    pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
    a11y::exclude(label_);
    a11y::setRole(*this, ATK_ROLE_ALERT);
    a11y::setLiveRegion(*this);
    setMessage(message);
    show_all_children();
}

void AuthErrorBanner::setMessage(const std::string& message) {
    label_.set_text(message);
    a11y::setName(*this, message);
}

AuthErrorSlot::AuthErrorSlot(std::string name)
    : Glib::ObjectBase("QuorvaneAuthErrorSlot"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), name_(std::move(name)) {}

void AuthErrorSlot::setMessage(const std::optional<std::string>& message) {
    if (!message) {
        if (banner_) platform::discardChild(*this, *banner_);
        banner_ = nullptr;
        return;
    }
    if (banner_) {
        banner_->setMessage(*message);
        return;
    }
    banner_ = Gtk::make_managed<AuthErrorBanner>(*message);
    banner_->set_name(name_);
    pack_start(*banner_, Gtk::PACK_SHRINK);
    banner_->show_all();
}

}  // namespace quorvane
