#include "app/views/roadmap/widgets/launcher_room.h"

#include <glibmm/main.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <cmath>

#include "app/views/launcher/floating_launcher.h"
#include "platform/ui/widget_watch.h"

namespace quorvane {

void keepLauncherRoom(Gtk::ScrolledWindow& scrolled, Gtk::Widget& content, int ownSpace) {
    content.set_margin_bottom(ownSpace);
    scrolled.signal_size_allocate().connect([&scrolled, &content, ownSpace](Gtk::Allocation&) {
        const double launcher =
            FloatingLauncher::reservedBottomExtent(scrolled, FloatingLauncher::routeLocationOf(scrolled));
        const int space = std::max(ownSpace, static_cast<int>(std::ceil(launcher)) + FloatingLauncher::kHalo);
        if (space == content.get_margin_bottom()) return;
        // Not inside the allocation that told the size.
        Glib::signal_idle().connect_once([watch = platform::WidgetWatch(content), space] {
            if (Gtk::Widget* alive = watch.get()) alive->set_margin_bottom(space);
        });
    });
}

}  // namespace quorvane
