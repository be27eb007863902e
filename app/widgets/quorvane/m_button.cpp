#include "app/widgets/quorvane/m_button.h"

#include <gtkmm/stylecontext.h>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

namespace {
const char* variantClass(MButtonVariant v) {
    switch (v) {
        case MButtonVariant::primary: return "primary";
        case MButtonVariant::secondary: return "secondary";
        case MButtonVariant::tertiary: return "tertiary";
        case MButtonVariant::destructive: return "destructive";
    }
    return "primary";
}
}  // namespace

MButton::MButton(Params p) : Glib::ObjectBase("QuorvaneMButton"), params_(std::move(p)) {
    auto style = get_style_context();
    style->add_class("m-button");
    style->add_class(variantClass(params_.variant));
    if (params_.size == MButtonSize::large) style->add_class("large");
    if (!params_.key.empty()) set_name(params_.key);
    set_relief(Gtk::RELIEF_NORMAL);

    const int minHeight = params_.size == MButtonSize::large ? 56 : 48;
    const int minWidth = params_.expand ? -1 : (params_.variant == MButtonVariant::tertiary ? 48 : 64);
    set_size_request(minWidth, minHeight);
    if (params_.expand) {
        style->add_class("expand");
        set_hexpand(true);
        set_halign(Gtk::ALIGN_FILL);
    }

    row_.set_halign(Gtk::ALIGN_CENTER);
    row_.set_valign(Gtk::ALIGN_CENTER);
    if (params_.loading) {
        spinner_.set_size_request(20, 20);
        spinner_.start();
        row_.pack_start(spinner_, Gtk::PACK_SHRINK);
        a11y::exclude(spinner_);
    } else {
        if (params_.icon) {
            icon_ = Gtk::make_managed<MIcon>(*params_.icon, 20);
            row_.pack_start(*icon_, Gtk::PACK_SHRINK);
        }
        label_.set_text(params_.label);
        label_.set_ellipsize(Pango::ELLIPSIZE_END);
        label_.set_single_line_mode(true);
        label_.set_lines(1);
        row_.pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
        a11y::exclude(label_);
    }
    if (params_.expand) row_.set_halign(Gtk::ALIGN_CENTER);
    add(row_);
    a11y::exclude(row_);
    row_.show_all();

    set_sensitive(enabled());
    a11y::setRole(*this, ATK_ROLE_PUSH_BUTTON);
    a11y::setName(*this, params_.loading ? params_.label + ", loading" : params_.label);
}

void MButton::on_clicked() {
    if (enabled()) params_.onPressed();
}

MIconButton::MIconButton(Params p) : Glib::ObjectBase("QuorvaneMIconButton"), params_(std::move(p)) {
    auto style = get_style_context();
    style->add_class("m-icon-button");
    if (params_.selected) style->add_class("selected");
    set_size_request(48, 48);
    set_tooltip_text(params_.tooltip);
    icon_ = Gtk::make_managed<MIcon>(params_.icon, 24);
    add(*icon_);
    icon_->show();
    set_sensitive(static_cast<bool>(params_.onPressed));
    a11y::setRole(*this, ATK_ROLE_PUSH_BUTTON);
    a11y::setName(*this, params_.tooltip);
    a11y::setSelection(*this, true, params_.selected);
}

void MIconButton::on_clicked() {
    if (params_.onPressed) params_.onPressed();
}

}  // namespace quorvane
