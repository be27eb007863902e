#pragma once
// Pointer drags and touchpad scrolling delivered as the X server would: to
// one GdkWindow, in its coordinates.
#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <functional>

#include "tests/platform/ui/input_events.h"

namespace quorvane::testing {

inline GdkDevice* testPointer() {
    return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
}

// Motion with the first button held, at (`x`, `y`) of `target`.
inline void sendDragMotion(GdkWindow* target, double x, double y) {
    GdkEvent* e = gdk_event_new(GDK_MOTION_NOTIFY);
    e->motion.window = GDK_WINDOW(g_object_ref(target));
    e->motion.x = x;
    e->motion.y = y;
    e->motion.state = GDK_BUTTON1_MASK;
    e->motion.time = GDK_CURRENT_TIME;
    gdk_event_set_device(e, testPointer());
    gtk_main_do_event(e);
    gdk_event_free(e);
}

// Presses at (`x`, `y`) of `target`, moves by `dy` in a few steps, releases.
inline void sendVerticalDrag(GdkWindow* target, double x, double y, double dy) {
    sendButtonEvent(target, GDK_BUTTON_PRESS, x, y);
    constexpr int kSteps = 4;
    for (int i = 1; i <= kSteps; ++i) sendDragMotion(target, x, y + dy * i / kSteps);
    sendButtonEvent(target, GDK_BUTTON_RELEASE, x, y + dy);
}

// A touchpad for the events to come from: the test display has none.
inline GdkDevice* testTouchpad() {
    static GdkDevice* touchpad = [] {
        GdkDisplay* display = gdk_display_get_default();
        GObject* manager = nullptr;
        g_object_get(testPointer(), "device-manager", &manager, nullptr);
        // The display is X11; its device class is looked up by name so that
        // X11 headers stay out of the tests.
        auto* device = GDK_DEVICE(g_object_new(g_type_from_name("GdkX11DeviceXI2"), "name", "Test touchpad", "type",
                                               GDK_DEVICE_TYPE_SLAVE, "input-source", GDK_SOURCE_TOUCHPAD, "input-mode",
                                               GDK_MODE_SCREEN, "has-cursor", FALSE, "display", display,
                                               "device-manager", manager, "device-id", 9999, nullptr));
        if (manager) g_object_unref(manager);
        return device;
    }();
    return touchpad;
}

// One smooth-scroll event of a touchpad (or of a mouse wheel, which sends
// smooth deltas too); `stop` marks the fingers lifting.
inline void sendSmoothScroll(GdkWindow* target, double dy, bool stop = false, bool touchpad = true) {
    GdkEvent* e = gdk_event_new(GDK_SCROLL);
    e->scroll.window = GDK_WINDOW(g_object_ref(target));
    e->scroll.direction = GDK_SCROLL_SMOOTH;
    e->scroll.delta_y = dy;
    e->scroll.x = 20;
    e->scroll.y = 20;
    e->scroll.is_stop = stop ? 1 : 0;
    e->scroll.time = GDK_CURRENT_TIME;
    gdk_event_set_device(e, testPointer());
    gdk_event_set_source_device(e, touchpad ? testTouchpad() : testPointer());
    gtk_main_do_event(e);
    gdk_event_free(e);
}

// Resizes `window` and lets `settle` run until the server's answer arrived:
// GTK asks for the size on its next layout, the server answers with an event.
inline void resizeWindow(Gtk::Window& window, int width, int height, const std::function<void()>& settle) {
    window.resize(width, height);
    settle();
    gdk_display_sync(gdk_display_get_default());
    settle();
}

}  // namespace quorvane::testing
