#include "app/utils/gtk_window_manager.h"

#include <gtk/gtk.h>

#include <cmath>

namespace quorvane {

using platform::Future;

namespace {
Future<void> done() { return Future<void>::ready({}); }
GdkWindowState stateOf(GtkWindow* w) {
    GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w));
    return g ? gdk_window_get_state(g) : static_cast<GdkWindowState>(0);
}
int px(double v) { return static_cast<int>(std::lround(v)); }
}  // namespace

GtkWindowManager::GtkWindowManager(GtkWindow* window) : window_(window) {}

Future<void> GtkWindowManager::ensureInitialized() { return done(); }

Future<void> GtkWindowManager::waitUntilReadyToShow(ShowOptions o) {
    gtk_window_set_default_size(window_, px(o.size.width), px(o.size.height));
    gtk_widget_realize(GTK_WIDGET(window_));
    return done();
}

Future<bool> GtkWindowManager::isFullScreen() {
    return Future<bool>::ready(fullscreen_ || (stateOf(window_) & GDK_WINDOW_STATE_FULLSCREEN));
}
Future<bool> GtkWindowManager::isMaximized() { return Future<bool>::ready(gtk_window_is_maximized(window_)); }
Future<bool> GtkWindowManager::isMinimized() {
    return Future<bool>::ready((stateOf(window_) & GDK_WINDOW_STATE_ICONIFIED) != 0);
}

Future<void> GtkWindowManager::setFullScreen(bool value) {
    fullscreen_ = value;
    if (value)
        gtk_window_fullscreen(window_);
    else
        gtk_window_unfullscreen(window_);
    return done();
}

Future<void> GtkWindowManager::unmaximize() {
    gtk_window_unmaximize(window_);
    return done();
}

Future<void> GtkWindowManager::restore() {
    gtk_window_deiconify(window_);
    return done();
}

Future<void> GtkWindowManager::setSize(WindowSize s) {
    gtk_window_resize(window_, px(s.width), px(s.height));
    return done();
}

Future<void> GtkWindowManager::center() {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window_));
    GdkMonitor* m = gw ? gdk_display_get_monitor_at_window(display, gw) : gdk_display_get_primary_monitor(display);
    if (!m) m = gdk_display_get_monitor(display, 0);
    if (!m) return done();
    GdkRectangle area;
    gdk_monitor_get_workarea(m, &area);
    int w = 0, h = 0;
    gtk_window_get_size(window_, &w, &h);
    gtk_window_move(window_, area.x + (area.width - w) / 2, area.y + (area.height - h) / 2);
    return done();
}

Future<void> GtkWindowManager::setMinimumSize(WindowSize s) {
    GdkGeometry hints{};
    hints.min_width = px(s.width);
    hints.min_height = px(s.height);
    gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
    return done();
}

Future<void> GtkWindowManager::setPosition(WindowPoint p) {
    gtk_window_move(window_, px(p.x), px(p.y));
    return done();
}

Future<void> GtkWindowManager::show() {
    gtk_window_present(window_);
    return done();
}

Future<void> GtkWindowManager::focus() {
    gtk_window_present(window_);
    gtk_widget_grab_focus(GTK_WIDGET(window_));
    return done();
}

Future<WindowRect> GtkWindowManager::getBounds() {
    int x = 0, y = 0, w = 0, h = 0;
    gtk_window_get_position(window_, &x, &y);
    gtk_window_get_size(window_, &w, &h);
    return Future<WindowRect>::ready(WindowRect{double(x), double(y), double(w), double(h)});
}

Future<std::vector<WindowRect>> GtkWindowManager::displays() {
    std::vector<WindowRect> out;
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    const int n = display ? gdk_display_get_n_monitors(display) : 0;
    for (int i = 0; i < n; ++i) {
        GdkRectangle r;
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &r);
        out.push_back(WindowRect{double(r.x), double(r.y), double(r.width), double(r.height)});
    }
    return Future<std::vector<WindowRect>>::ready(out);
}

}  // namespace quorvane
