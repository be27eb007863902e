#include "app/views/auth/widgets/auth_link_error_view.h"

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/views/auth/widgets/auth_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

namespace {

Gtk::Label* wrappedLabel(const std::string& text, const char* styleClass) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_max_width_chars(48);
    label->get_style_context()->add_class(styleClass);
    return label;
}

Gtk::Button* actionButton(const std::string& label, const std::string& icon, const char* variant,
                          const std::function<void()>& action, const char* name) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    auto style = button->get_style_context();
    style->add_class("m-button");
    style->add_class(variant);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_halign(Gtk::ALIGN_CENTER);
    if (!icon.empty()) {
        auto* glyph = Gtk::make_managed<MIcon>(icon, 20);
        a11y::exclude(*glyph);
        row->pack_start(*glyph, Gtk::PACK_SHRINK);
    }
    auto* text = Gtk::make_managed<Gtk::Label>(label);
    a11y::exclude(*text);
    row->pack_start(*text, Gtk::PACK_SHRINK);
    button->add(*row);
    button->set_size_request(-1, 48);
    a11y::setName(*button, label);
    button->signal_clicked().connect([action] {
        if (action) action();
    });
    return button;
}

}  // namespace

AuthLinkErrorView::AuthLinkErrorView(Params params)
    : Glib::ObjectBase("QuorvaneAuthLinkErrorView"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), params_(std::move(params)) {
    ensureAuthStyles();
    set_name("auth.linkError");
    get_style_context()->add_class("q-page");

    auto* bar = Gtk::make_managed<Gtk::Label>(params_.barTitle);
    bar->set_name("auth.linkError.bar");
    bar->get_style_context()->add_class("text-title-large");
    bar->set_xalign(0);
    bar->set_margin_start(16);
    bar->set_margin_top(12);
    bar->set_margin_bottom(12);
    a11y::setRole(*bar, ATK_ROLE_HEADING);
    pack_start(*bar, Gtk::PACK_SHRINK);

    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    body->set_valign(Gtk::ALIGN_CENTER);
    body->set_halign(Gtk::ALIGN_CENTER);
    body->set_vexpand(true);
    body->set_margin_start(24);
    body->set_margin_end(24);

    auto* icon = Gtk::make_managed<MIcon>(params_.icon, 64);
    icon->set_name("auth.linkError.icon");
    auto css = Gtk::CssProvider::create();
    css->load_from_data("label { color: " + (params_.iconColor.empty() ? std::string("@error") : params_.iconColor) +
                        "; }");
    icon->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    a11y::exclude(*icon);
    body->pack_start(*icon, Gtk::PACK_SHRINK);

    auto* title = wrappedLabel(params_.title, "text-title-large");
    title->set_name("auth.linkError.title");
    title->set_markup("<b>" + Glib::Markup::escape_text(params_.title) + "</b>");
    a11y::setRole(*title, ATK_ROLE_HEADING);
    body->pack_start(*title, Gtk::PACK_SHRINK);
    auto* message = wrappedLabel(params_.message, "text-body-large");
    message->set_name("auth.linkError.message");
    body->pack_start(*message, Gtk::PACK_SHRINK);

    body->pack_start(*actionButton(params_.primaryLabel, params_.primaryIcon, "primary", params_.primaryAction,
                                   "auth.linkError.primary"),
                     Gtk::PACK_SHRINK);
    if (params_.secondaryLabel && params_.secondaryAction) {
        body->pack_start(*actionButton(*params_.secondaryLabel, "", "tertiary", params_.secondaryAction,
                                       "auth.linkError.secondary"),
                         Gtk::PACK_SHRINK);
    }
    pack_start(*body, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
}

}  // namespace quorvane
