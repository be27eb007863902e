// The listener under a real window: key presses reach the tracker at most
// once every 5 s and still reach the focused text field.
#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "app/services/activity/user_activity_listener.h"
#include "app/services/activity/user_activity_tracker.h"
#include "platform/async/test_event_loop.h"
#include "tests/platform/ui/input_events.h"

using namespace quorvane;

namespace {
void initGtk() {
    gtk_init_check(nullptr, nullptr);
    Gtk::Main::init_gtkmm_internals();
}
}  // namespace
using namespace std::chrono_literals;

TEST(UserActivityListenerTest, TenKeyPressesInFiveSecondsAreOneReportAndTheFieldStillGetsThem) {
    initGtk();
    platform::TestEventLoop loop;
    UserActivityTracker tracker(loop);
    Gtk::Window window;
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    auto* listener = Gtk::make_managed<UserActivityListener>(*entry, tracker);
    window.add(*listener);
    window.show_all();
    entry->grab_focus();
    loop.runUntilIdle();

    quorvane::testing::sendKeyEvent(GTK_WIDGET(window.gobj()), GDK_KEY_a);
    loop.runUntilIdle();
    EXPECT_EQ(tracker.currentActivityLevel(), UserActivityLevel::active);
    EXPECT_EQ(entry->get_text(), "a") << "the key is not taken from the field";
    // Back to viewing, so that a further report would show as `active`.
    tracker.recordActivity();
    loop.advance(4s);
    for (int i = 0; i < 9; ++i) quorvane::testing::sendKeyEvent(GTK_WIDGET(window.gobj()), GDK_KEY_b);
    loop.runUntilIdle();
    EXPECT_EQ(entry->get_text(), "abbbbbbbbb");
    EXPECT_EQ(tracker.currentActivityLevel(), UserActivityLevel::viewing) << "within 5 s of the last report";
    loop.advance(1s);
    quorvane::testing::sendKeyEvent(GTK_WIDGET(window.gobj()), GDK_KEY_c);
    loop.runUntilIdle();
    EXPECT_EQ(tracker.currentActivityLevel(), UserActivityLevel::active);
}
