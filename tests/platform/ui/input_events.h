#pragma once
// Input delivered to a window as the X server would, so handlers on the way
// (not only the focus machinery) see it.
#include <gtk/gtk.h>

namespace quorvane::testing {

inline void sendKeyEvent(GtkWidget* window, guint keyval, GdkModifierType state = GdkModifierType(0)) {
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* e = gdk_event_new(type);
        e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
        e->key.keyval = keyval;
        e->key.state = state;
        e->key.time = GDK_CURRENT_TIME;
        gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
        GdkKeymapKey* keys = nullptr;
        gint n = 0;
        if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys,
                                              &n) &&
            n > 0)
            e->key.hardware_keycode = keys[0].keycode;
        g_free(keys);
        gtk_main_do_event(e);
        gdk_event_free(e);
    }
}

// A press or release of the first mouse button at (`x`, `y`) of `target`.
inline void sendButtonEvent(GdkWindow* target, GdkEventType type, double x, double y) {
    GdkEvent* e = gdk_event_new(type);
    e->button.window = GDK_WINDOW(g_object_ref(target));
    e->button.button = 1;
    e->button.x = x;
    e->button.y = y;
    e->button.time = GDK_CURRENT_TIME;
    gdk_event_set_device(e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(e);
    gdk_event_free(e);
}

}  // namespace quorvane::testing
