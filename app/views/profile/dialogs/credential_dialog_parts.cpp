#include "app/views/profile/dialogs/credential_dialog_parts.h"

#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include "app/views/profile/view/profile_page/profile_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

Gtk::Box* credentialDialogHeader(const std::string& icon, const std::string& title, Gtk::Button** closeOut) {
    ensureProfileSectionStyles();
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 24);
    profileAddClass(*glyph, "pf-primary");
    row->pack_start(*glyph, Gtk::PACK_SHRINK);
    auto* heading = Gtk::make_managed<Gtk::Label>();
    heading->set_markup("<span weight=\"600\">" + Glib::Markup::escape_text(title) + "</span>");
    heading->set_xalign(0);
    heading->get_style_context()->add_class("text-title-medium");
    row->pack_start(*heading, Gtk::PACK_EXPAND_WIDGET);
    auto* close = Gtk::make_managed<Gtk::Button>();
    close->set_relief(Gtk::RELIEF_NONE);
    close->set_tooltip_text("Close");
    close->add(*Gtk::make_managed<MIcon>("close", 20));
    a11y::setName(*close, "Close");
    row->pack_end(*close, Gtk::PACK_SHRINK);
    *closeOut = close;
    return row;
}

void credentialDialogBusy(Gtk::Button& cancel, Gtk::Button& confirm, const std::string& label, bool busy) {
    cancel.set_sensitive(!busy);
    confirm.set_sensitive(!busy);
    if (Gtk::Widget* old = confirm.get_child()) platform::discardChild(confirm, *old);
    if (busy) {
        auto* ring = Gtk::make_managed<Gtk::Spinner>();
        ring->set_size_request(16, 16);
        ring->start();
        confirm.add(*ring);
    } else {
        confirm.add(*Gtk::make_managed<Gtk::Label>(label));
    }
    a11y::merge(confirm, label);
    confirm.show_all();
}

void credentialDialogSnack(Gtk::Widget& dialog, const std::string& message, const std::string& colorRole) {
    platform::SnackbarHost* host = platform::SnackbarHost::of(dialog);
    if (host == nullptr) host = platform::SnackbarHost::root();
    if (host == nullptr) return;
    platform::SnackbarOptions options;
    options.message = message;
    options.colorRole = colorRole;
    host->showSnackbar(std::move(options));
}

Gtk::Widget* credentialDialogScroller(Gtk::Widget& content) {
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(560);
    scroller->add(content);
    return scroller;
}

}  // namespace quorvane
