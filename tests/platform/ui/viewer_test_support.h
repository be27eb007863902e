#pragma once
// Pixels, encoded images and pointer input for the image viewer and share
// dialog tests.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/container.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/image_decode.h"

namespace quorvane::testing {

// A w x h picture with a diagonal gradient and a grid, so a screenshot
// shows where it is scaled and cut.
inline platform::PixbufPtr testPicture(int w, int h) {
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
    const int stride = gdk_pixbuf_get_rowstride(pb);
    guchar* px = gdk_pixbuf_get_pixels(pb);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            guchar* p = px + y * stride + x * 3;
            const bool grid = x % 32 == 0 || y % 32 == 0;
            p[0] = grid ? 255 : guchar(40 + 180 * x / std::max(w - 1, 1));
            p[1] = grid ? 255 : guchar(90 + 120 * y / std::max(h - 1, 1));
            p[2] = grid ? 255 : 160;
        }
    return platform::adoptPixbuf(pb);
}

inline std::vector<std::uint8_t> encode(const platform::PixbufPtr& pixels, const char* type = "png") {
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixels.get(), &buffer, &size, type, nullptr, nullptr);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    g_free(buffer);
    return out;
}

inline void sendToWidget(GtkWidget* widget, GdkEvent* e) {
    e->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    gdk_event_set_device(e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(e);
    gdk_event_free(e);
}

inline void sendScroll(GtkWidget* widget, double x, double y, GdkScrollDirection direction, double dy = 0) {
    GdkEvent* e = gdk_event_new(GDK_SCROLL);
    e->scroll.x = x;
    e->scroll.y = y;
    e->scroll.direction = direction;
    e->scroll.delta_y = dy;
    e->scroll.time = GDK_CURRENT_TIME;
    sendToWidget(widget, e);
}

inline void sendMotion(GtkWidget* widget, double x, double y) {
    GdkEvent* e = gdk_event_new(GDK_MOTION_NOTIFY);
    e->motion.x = x;
    e->motion.y = y;
    e->motion.state = GDK_BUTTON1_MASK;
    e->motion.time = GDK_CURRENT_TIME;
    sendToWidget(widget, e);
}

inline void sendPinch(GtkWidget* widget, GdkTouchpadGesturePhase phase, double x, double y, double scale) {
    GdkEvent* e = gdk_event_new(GDK_TOUCHPAD_PINCH);
    e->touchpad_pinch.phase = phase;
    e->touchpad_pinch.x = x;
    e->touchpad_pinch.y = y;
    e->touchpad_pinch.scale = scale;
    e->touchpad_pinch.n_fingers = 2;
    e->touchpad_pinch.time = GDK_CURRENT_TIME;
    sendToWidget(widget, e);
}

// The button labelled `label` under `root` (visible or not), else null.
inline Gtk::Button* findButton(Gtk::Widget* root, const std::string& label) {
    if (auto* b = dynamic_cast<Gtk::Button*>(root); b && b->get_label() == label) return b;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (Gtk::Button* found = findButton(child, label)) return found;
    return nullptr;
}

}  // namespace quorvane::testing
