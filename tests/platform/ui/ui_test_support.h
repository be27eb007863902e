#pragma once
// A real window under the test display, with an overlay host at its root,
// on the virtual-time loop.
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>

#include "platform/async/test_event_loop.h"
#include "platform/ui/overlay_host.h"
#include "tests/platform/ui/input_events.h"

class UiTest : public ::testing::Test {
protected:
    UiTest() {
        gtk_init_check(nullptr, nullptr);
        Gtk::Main::init_gtkmm_internals();
        window = new Gtk::Window();
        window->set_default_size(640, 480);
        host = Gtk::make_managed<platform::OverlayHost>();
        content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        below = Gtk::make_managed<Gtk::Button>("Below");
        content->pack_start(*below, Gtk::PACK_SHRINK);
        host->add(*content);
        window->add(*host);
        window->show_all();
        pump();
        giveWindowFocus();
    }
    ~UiTest() override {
        delete window;
        window = nullptr;
        pump();
    }

    // Lets GTK and the loop run until both are idle.
    void pump() {
        for (int round = 0; round < 50; ++round) {
            bool any = false;
            while (gtk_events_pending()) {
                gtk_main_iteration_do(FALSE);
                any = true;
            }
            loop.runUntilIdle();
            // Layout normally waits for the next frame; tests look at once.
            if (window && gtk_widget_get_visible(GTK_WIDGET(window->gobj())))
                gtk_container_check_resize(GTK_CONTAINER(window->gobj()));
            if (!any && !gtk_events_pending()) break;
        }
    }

    // Sends a key press (and release) to the window as the X server would.
    void key(guint keyval, GdkModifierType state = GdkModifierType(0)) {
        quorvane::testing::sendKeyEvent(GTK_WIDGET(window->gobj()), keyval, state);
        pump();
    }

    // There is no window manager on the test display to focus the window
    // (or to take its focus away).
    void giveWindowFocus(bool in = true) {
        GdkEvent* e = gdk_event_new(GDK_FOCUS_CHANGE);
        e->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window->gobj()))));
        e->focus_change.in = in ? TRUE : FALSE;
        gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_main_do_event(e);
        gdk_event_free(e);
        pump();
    }

    GtkWidget* focus() { return gtk_window_get_focus(window->gobj()); }

    platform::TestEventLoop loop;
    Gtk::Window* window = nullptr;
    platform::OverlayHost* host = nullptr;
    Gtk::Box* content = nullptr;
    Gtk::Button* below = nullptr;
};
