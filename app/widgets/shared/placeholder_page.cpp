#include "app/widgets/shared/placeholder_page.h"

#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "app/widgets/shared/page_bar.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"

namespace quorvane {

namespace {

// Inside the navigation shell's rail or the main page, the member's way on
// is beside the page.
bool besideARail(Gtk::Widget& page) {
    for (Gtk::Widget* w = page.get_parent(); w; w = w->get_parent()) {
        const std::string name = w->get_name();
        if (name == "app-nav-shell-desktop" || name == "app-nav-shell-mobile" || name == "main-page") return true;
    }
    return false;
}

}  // namespace

Gtk::Widget* placeholderPage(const std::string& pageName, const PageArguments& arguments) {
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    page->set_name("placeholder-page");
    page->set_hexpand(true);
    page->set_vexpand(true);
    auto* bar = Gtk::make_managed<PageBar>(
        "", PageBar::Leading{.icon = [] { return std::string("arrow_back"); },
                             .tooltip = [] { return std::string("Back"); },
                             .visible = [page] { return !besideARail(*page); },
                             .onPressed = [page] {
                                 if (routerGoBack(*page)) return;
                                 if (platform::Router* r = platform::routerOf(*page)) r->go("/");
                             }});
    bar->set_name("placeholder-bar");
    bar->leadingButton()->set_name(kPlaceholderBackName);
    bar->set_no_show_all(true);
    page->pack_start(*bar, Gtk::PACK_SHRINK);
    // Shown with the page, hidden again when it is beside a rail.
    page->signal_map().connect([page, bar] { bar->set_visible(!besideARail(*page)); });
    bar->show();

    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_hexpand(true);
    box->set_vexpand(true);
    page->pack_start(*box, Gtk::PACK_EXPAND_WIDGET);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_name("placeholder-title");
    title->set_markup("<span size=\"x-large\" weight=\"bold\">" + Glib::Markup::escape_text(pageName) + "</span>");
    box->pack_start(*title, Gtk::PACK_SHRINK);
    for (const auto& [name, value] : arguments) {
        auto* line = Gtk::make_managed<Gtk::Label>(name + ": " + value);
        line->set_selectable(true);
        box->pack_start(*line, Gtk::PACK_SHRINK);
    }
    box->show_all();
    page->show();
    return page;
}

std::string boolText(bool value) { return value ? "true" : "false"; }

}  // namespace quorvane
