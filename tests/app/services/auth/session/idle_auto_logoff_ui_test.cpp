#include <gtest/gtest.h>

#include <functional>

#include "app/services/auth/session/idle_auto_logoff.h"
#include "tests/platform/ui/ui_test_support.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;

class IdleLogoffWindowTest : public UiTest {
protected:
    IdleAutoLogoffConfig config() {
        IdleAutoLogoffConfig c;
        c.signedIn = [] { return true; };
        c.idleAction = [this] {
            ++actions;
            return platform::makeReadyFuture();
        };
        return c;
    }
    // A pointer event over the button, as the X server would send it.
    void pointer(GdkEventType type) {
        GdkEvent* e = gdk_event_new(type);
        GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(below->gobj()));
        if (type == GDK_MOTION_NOTIFY) {
            e->motion.window = GDK_WINDOW(g_object_ref(target));
            e->motion.x = 4;
            e->motion.y = 4;
            e->motion.time = GDK_CURRENT_TIME;
        } else {
            e->scroll.window = GDK_WINDOW(g_object_ref(target));
            e->scroll.direction = GDK_SCROLL_DOWN;
            e->scroll.x = 4;
            e->scroll.y = 4;
            e->scroll.time = GDK_CURRENT_TIME;
        }
        gdk_event_set_device(e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_main_do_event(e);
        gdk_event_free(e);
        pump();
    }
    int actions = 0;
};

TEST_F(IdleLogoffWindowTest, HoveringScrollingAndTypingCountAsActivity) {
    const std::vector<std::pair<const char*, std::function<void()>>> inputs = {
        {"hover", [this] { pointer(GDK_MOTION_NOTIFY); }},
        {"scroll", [this] { pointer(GDK_SCROLL); }},
        {"key", [this] { key(GDK_KEY_a); }},
    };
    for (const auto& [name, input] : inputs) {
        SCOPED_TRACE(name);
        actions = 0;
        IdleAutoLogoff idle(*window, config());
        loop.advance(600s);
        input();
        loop.advance(899s);
        EXPECT_EQ(actions, 0);
        loop.advance(16s);
        EXPECT_EQ(actions, 1);
    }
}

TEST_F(IdleLogoffWindowTest, WithoutInputTheMemberIsSignedOut) {
    IdleAutoLogoff idle(*window, config());
    loop.advance(915s);
    EXPECT_EQ(actions, 1);
}

}  // namespace
}  // namespace quorvane
