#include "app/widgets/shared/share_origin.h"

#include <gtkmm/widget.h>

#include "platform/ui/widget_watch.h"

namespace quorvane {

namespace {

platform::ShareOrigin centredAt(int width, int height) {
    if (width <= 0 || height <= 0) return {0, 0, 1, 1};
    return {width / 2, height / 2, 1, 1};
}

}  // namespace

platform::ShareOrigin shareOriginFor(Gtk::Widget& context) {
    platform::WidgetWatch watch(context);
    if (watch.mounted() && context.get_realized() && context.get_mapped()) {
        const int w = context.get_allocated_width(), h = context.get_allocated_height();
        if (w > 1 && h > 1) {
            GtkWidget* top = gtk_widget_get_toplevel(context.gobj());
            int x = 0, y = 0;
            if (gtk_widget_translate_coordinates(context.gobj(), top, 0, 0, &x, &y)) return {x, y, w, h};
        }
    }
    return fallbackShareOrigin(&context);
}

platform::ShareOrigin fallbackShareOrigin(Gtk::Widget* context) {
    if (context) {
        platform::WidgetWatch watch(*context);
        if (watch.mounted()) {
            GtkWidget* top = gtk_widget_get_toplevel(context->gobj());
            const int w = gtk_widget_get_allocated_width(top), h = gtk_widget_get_allocated_height(top);
            if (w > 1 && h > 1) return centredAt(w, h);
        }
    }
    if (GdkDisplay* display = gdk_display_get_default()) {
        if (GdkMonitor* monitor = gdk_display_get_primary_monitor(display) ?: gdk_display_get_monitor(display, 0)) {
            GdkRectangle area{};
            gdk_monitor_get_geometry(monitor, &area);
            return centredAt(area.width, area.height);
        }
    }
    return {0, 0, 1, 1};
}

}  // namespace quorvane
