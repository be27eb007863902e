#pragma once
// What the procedure widgets' UI tests share: a real window on the test
// display, the virtual loop, widgets found by name, and keys sent the way
// the X server sends them.
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/test_event_loop.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/ui/input_events.h"

namespace quorvane::proceduretest {

// The one visible widget of that name under `root`; fails the test when
// there is none or several.
inline Gtk::Widget* named(Gtk::Widget& root, const std::string& name) {
    auto found = viewtest::findAll(&root, name);
    EXPECT_EQ(found.size(), 1u) << name;
    return found.size() == 1 ? found[0] : nullptr;
}

inline bool shows(Gtk::Widget& root, const std::string& name) { return !viewtest::findAll(&root, name).empty(); }

inline bool hasState(Gtk::Widget& w, AtkStateType type) {
    AtkStateSet* set = atk_object_ref_state_set(gtk_widget_get_accessible(w.gobj()));
    const bool has = atk_state_set_contains_state(set, type);
    g_object_unref(set);
    return has;
}

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { uitest::ensureGtk(); }

    // Shows `content` alone in the window at that width.
    void present(Gtk::Widget& content, int width, int height = -1) {
        window.set_default_size(width, height > 0 ? height : 400);
        window.resize(width, height > 0 ? height : 400);
        window.add(content);
        window.show_all();
        viewtest::runUntil(loop, [&] { return content.get_allocated_width() == width; });
        settle();
    }
    void settle() { viewtest::settle(loop); }
    // The key goes to the focused widget, as typing would.
    void key(guint keyval) {
        quorvane::testing::sendKeyEvent(GTK_WIDGET(window.gobj()), keyval);
        settle();
    }
    // Focuses `w` and presses Enter on it.
    void press(Gtk::Widget& w) {
        w.grab_focus();
        EXPECT_TRUE(w.is_focus()) << w.get_name();
        key(GDK_KEY_Return);
    }
    // The widget of that name once it is on screen (list rows are built
    // once the list is laid out).
    Gtk::Widget& await(Gtk::Widget& root, const std::string& name) {
        viewtest::runUntil(loop, [&] { return shows(root, name); });
        Gtk::Widget* w = named(root, name);
        if (!w) throw std::runtime_error("not on screen: " + name);
        return *w;
    }
    // Lets a frame be drawn: its after-frame callbacks run.
    void frame() {
        loop.pumpFrame();
        settle();
    }

    platform::TestEventLoop loop;
    Gtk::Window window;
};

}  // namespace quorvane::proceduretest
