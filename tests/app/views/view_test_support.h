#pragma once
// GTK for the view tests: started once on the test display, events pumped
// together with the virtual loop, widgets found by name.
#include <gtest/gtest.h>

#include <atk/atk.h>
#include <gtk/gtk.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/async/test_event_loop.h"
#include "tests/platform/ui/input_events.h"

namespace quorvane::viewtest {

inline void startGtk() {
    static bool started = false;
    if (started) return;
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "the UI tests need a display (run them under xvfb-run)";
    Gtk::Main::init_gtkmm_internals();
    started = true;
}

inline void settle(platform::TestEventLoop& loop, int rounds = 6) {
    for (int i = 0; i < rounds; ++i) {
        loop.runUntilIdle();
        // A round trip to the display server, so its answers (configure
        // events of a resize) are queued before the events are run.
        gdk_display_sync(gdk_display_get_default());
        // Bounded: an animation whose frames take longer to draw than the
        // frame clock's interval (a loaded machine) always has one due.
        const gint64 until = g_get_monotonic_time() + 250 * 1000;
        while (gtk_events_pending() && g_get_monotonic_time() < until) gtk_main_iteration_do(false);
    }
}

// Presses `widget` as assistive technology does, through its accessible's
// first action. A button's action clicks only after its pressed look has
// shown, on a real-time timeout: this waits for the click itself, then
// settles `rounds` times.
inline void pressAccessibly(Gtk::Widget& widget, platform::TestEventLoop& loop, int rounds = 2) {
    AtkObject* accessible = gtk_widget_get_accessible(widget.gobj());
    ASSERT_TRUE(ATK_IS_ACTION(accessible));
    GtkWidget* button = GTK_IS_BUTTON(widget.gobj()) ? widget.gobj() : nullptr;
    bool clicked = button == nullptr;
    gulong watch = 0;
    if (button) {
        // The click may destroy the button.
        g_object_add_weak_pointer(G_OBJECT(button), reinterpret_cast<gpointer*>(&button));
        watch = g_signal_connect_swapped(button, "clicked", G_CALLBACK(+[](bool* c) { *c = true; }), &clicked);
    }
    const bool acted = atk_action_do_action(ATK_ACTION(accessible), 0);
    EXPECT_TRUE(acted);
    const gint64 until = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (acted && !clicked && g_get_monotonic_time() < until) g_main_context_iteration(nullptr, TRUE);
    if (button) {
        g_signal_handler_disconnect(button, watch);
        g_object_remove_weak_pointer(G_OBJECT(button), reinterpret_cast<gpointer*>(&button));
    }
    EXPECT_TRUE(clicked) << "the accessible action never clicked";
    settle(loop, rounds);
}

inline void collect(Gtk::Widget* w, const std::string& name, bool visibleOnly, std::vector<Gtk::Widget*>& out) {
    if (!w) return;
    if (visibleOnly && !w->get_visible()) return;
    if (w->get_name() == name) out.push_back(w);
    if (auto* c = dynamic_cast<Gtk::Container*>(w)) {
        if (visibleOnly) {
            if (auto* stack = dynamic_cast<Gtk::Stack*>(c)) {
                collect(stack->get_visible_child(), name, visibleOnly, out);
                return;
            }
        }
        for (Gtk::Widget* child : c->get_children()) collect(child, name, visibleOnly, out);
    }
}

// Runs the main loop until `done()` holds, waking at least every 20 ms so
// that the frame clock's work (a resize sent to the display server) gets
// its turn; at most about two seconds.
template <class P>
bool runUntil(platform::TestEventLoop& loop, P done) {
    guint wake = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool ok = false;
    for (int i = 0; i < 100 && !(ok = done()); ++i) {
        loop.runUntilIdle();
        gdk_display_sync(gdk_display_get_default());
        gtk_main_iteration_do(TRUE);
    }
    g_source_remove(wake);
    settle(loop);
    return ok || done();
}

// Lets the window's frame clock paint `n` frames: the theme's styles apply
// at a frame.
inline void paintFrames(Gtk::Window& window, platform::TestEventLoop& loop, int n) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    int painted = 0;
    gulong id = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](int* p) { ++*p; }), &painted);
    for (int i = 0; i < n; ++i) {
        gtk_widget_queue_draw(GTK_WIDGET(window.gobj()));
        runUntil(loop, [&]() { return painted > i; });
    }
    g_signal_handler_disconnect(clock, id);
}

// Widgets of that name under `root`; with visibleOnly, only what is on screen
// (the visible page of each stack).
inline std::vector<Gtk::Widget*> findAll(Gtk::Widget* root, const std::string& name, bool visibleOnly = true) {
    std::vector<Gtk::Widget*> out;
    collect(root, name, visibleOnly, out);
    return out;
}

// The text of every label under `root`, in order, icon glyphs left out.
// The first mapped widget of that name and type under `root`, or null.
template <class W>
W* mappedOf(Gtk::Widget* root, const std::string& name) {
    for (Gtk::Widget* w : findAll(root, name))
        if (auto* t = dynamic_cast<W*>(w); t && w->get_mapped()) return t;
    return nullptr;
}

inline std::vector<std::string> labelTextsUnder(Gtk::Widget* root) {
    std::vector<std::string> out;
    if (!root) return out;
    if (auto* l = dynamic_cast<Gtk::Label*>(root); l && !l->get_style_context()->has_class("m-icon"))
        out.push_back(l->get_text());
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            for (auto& t : labelTextsUnder(child)) out.push_back(t);
    return out;
}

// The headings of the placeholder pages on screen.
inline std::vector<std::string> visibleTitles(Gtk::Widget* root) {
    std::vector<std::string> out;
    for (Gtk::Widget* w : findAll(root, "placeholder-title"))
        if (auto* l = dynamic_cast<Gtk::Label*>(w)) out.push_back(l->get_text());
    return out;
}

// Writes what the window shows to a PNG for a person to look at.
inline void screenshot(Gtk::Window& window, const std::string& path) {
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window.gobj()));
    if (!gw) return;
    GdkPixbuf* pb = gdk_pixbuf_get_from_window(gw, 0, 0, gdk_window_get_width(gw), gdk_window_get_height(gw));
    if (!pb) return;
    gdk_pixbuf_save(pb, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(pb);
}

// The same into QUORVANE_SCREENSHOT_DIR as <name>.png, when that is set.
inline void screenshotIfAsked(Gtk::Window& window, const std::string& name) {
    const char* dir = std::getenv("QUORVANE_SCREENSHOT_DIR");
    if (!dir) return;
    g_mkdir_with_parents(dir, 0755);
    screenshot(window, std::string(dir) + "/" + name + ".png");
}

// Tells `window` it has the keyboard, as the X server would when it gave it
// the focus: on a display that other test programs share, their windows
// may have taken it, and no window manager hands it back.
inline void giveToplevelFocus(Gtk::Window& window) {
    if (gtk_window_has_toplevel_focus(window.gobj()) || !window.get_window()) return;
    GdkEvent* e = gdk_event_new(GDK_FOCUS_CHANGE);
    e->focus_change.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    e->focus_change.in = TRUE;
    gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(e);
    gdk_event_free(e);
}

// Sends a key press and release to `window`, then lets the loop settle.
inline void sendKey(Gtk::Window& window, platform::TestEventLoop& loop, guint keyval,
                    GdkModifierType state = GdkModifierType(0)) {
    quorvane::testing::sendKeyEvent(GTK_WIDGET(window.gobj()), keyval, state);
    settle(loop, 2);
}

}  // namespace quorvane::viewtest
