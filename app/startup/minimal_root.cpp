#include "app/startup/minimal_root.h"

#include <gtkmm/container.h>

#include "app/config/router/app_router.h"
#include "platform/router/gtk/navigator.h"

namespace quorvane {

GtkWidget* mountMinimalRoot(GtkWidget* view, platform::ProviderContainer& container) {
    Gtk::Container* host = Glib::wrap(GTK_CONTAINER(view));
    for (Gtk::Widget* child : host->get_children()) host->remove(*child);
    auto router = AppRouter::loginRouterConfig();
    router->attachContainer(&container);
    Gtk::Widget* navigator = platform::createNavigator(router);
    navigator->set_name("signed-out-router");
    host->add(*navigator);
    navigator->show();
    return navigator->gobj();
}

}  // namespace quorvane
