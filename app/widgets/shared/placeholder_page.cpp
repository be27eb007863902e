#include "app/widgets/shared/placeholder_page.h"

#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

namespace quorvane {

Gtk::Widget* placeholderPage(const std::string& pageName, const PageArguments& arguments) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    box->set_name("placeholder-page");
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_hexpand(true);
    box->set_vexpand(true);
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
    return box;
}

std::string boolText(bool value) { return value ? "true" : "false"; }

}  // namespace quorvane
