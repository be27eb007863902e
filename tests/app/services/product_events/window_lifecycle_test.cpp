#include <gtest/gtest.h>

#include "app/services/product_events/app_lifecycle_source.h"
#include "app/services/product_events/app_opened_tracker.h"
#include "tests/platform/ui/ui_test_support.h"

using platform::AppLifecycleState;
using namespace quorvane;

class WindowLifecycleTest : public UiTest {
protected:
    void loseFocus() { giveWindowFocus(false); }
};

TEST_F(WindowLifecycleTest, ShowingAgainIsAnOpeningAndFocusAloneIsNot) {
    EXPECT_EQ(windowLifecycleSource(nullptr), nullptr);
    auto source = windowLifecycleSource(GTK_WIDGET(below->gobj()));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->state(), AppLifecycleState::resumed);

    int openings = 0;
    auto tracker = std::make_shared<AppOpenedTracker>(source->state(), [&] { ++openings; });
    auto sub = source->changes().listen(
        [tracker](const AppLifecycleState& s) { tracker->didChangeAppLifecycleState(s); });
    EXPECT_EQ(openings, 1);

    loseFocus();
    EXPECT_EQ(source->state(), AppLifecycleState::inactive);
    giveWindowFocus();
    EXPECT_EQ(source->state(), AppLifecycleState::resumed);
    EXPECT_EQ(openings, 1);

    window->hide();
    pump();
    EXPECT_EQ(source->state(), AppLifecycleState::paused);
    EXPECT_FALSE(tracker->inForeground());
    window->show();
    pump();
    giveWindowFocus();
    EXPECT_EQ(source->state(), AppLifecycleState::resumed);
    // A display without a window manager may map the window more than once.
    EXPECT_GE(openings, 2);
    int shown = openings;
    loseFocus();
    giveWindowFocus();
    EXPECT_EQ(openings, shown);
    sub.cancel();
}
