// The main start-up of the application library. Until the real start-up
// lands it mounts a plain placeholder page into the view.
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>

#include "embedding/app/app_host.h"

namespace quorvane {

void main() {
    GtkWidget* view = embedding::AppHost::instance().view();
    if (!view) return;
    Gtk::Container* container = Glib::wrap(GTK_CONTAINER(view));

    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    page->set_halign(Gtk::ALIGN_CENTER);
    page->set_valign(Gtk::ALIGN_CENTER);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_markup("<span size=\"xx-large\" weight=\"bold\">Quorvane</span>");
    auto* subtitle = Gtk::make_managed<Gtk::Label>("Starting up");
    subtitle->get_style_context()->add_class("dim-label");
    page->pack_start(*title, Gtk::PACK_SHRINK);
    page->pack_start(*subtitle, Gtk::PACK_SHRINK);
    container->add(*page);
    page->show_all();
}

}  // namespace quorvane
