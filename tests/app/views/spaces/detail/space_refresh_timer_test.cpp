// The space page's periodic refresh on the test loop's virtual clock: a
// tick every 20 seconds while the last lifecycle state is resumed, none in
// any other, again once resumed, and none after it is stopped or gone.
#include <gtest/gtest.h>

#include "app/views/spaces/detail/space_detail_view.h"
#include "platform/async/test_event_loop.h"

namespace quorvane {
namespace {

using platform::AppLifecycleState;

TEST(SpaceRefreshTimerTest, TicksEveryTwentySecondsOnlyWhileResumed) {
    platform::TestEventLoop loop;
    int ticks = 0;
    SpaceRefreshTimer timer([&] { ++ticks; });
    timer.start();
    loop.advance(std::chrono::seconds(19));
    EXPECT_EQ(ticks, 0);
    loop.advance(std::chrono::seconds(1));
    EXPECT_EQ(ticks, 1);
    for (AppLifecycleState away : {AppLifecycleState::inactive, AppLifecycleState::hidden, AppLifecycleState::paused,
                                   AppLifecycleState::detached}) {
        timer.setLifecycle(away);
        loop.advance(std::chrono::seconds(60));
        EXPECT_EQ(ticks, 1) << toString(away);
        EXPECT_TRUE(timer.running()) << "the timer keeps running";
    }
    // Back in front: the next tick, at most 20 seconds later, acts.
    timer.setLifecycle(AppLifecycleState::resumed);
    loop.advance(std::chrono::seconds(20));
    EXPECT_EQ(ticks, 2);
    // Starting again replaces the running timer rather than adding one.
    timer.start();
    loop.advance(std::chrono::seconds(20));
    EXPECT_EQ(ticks, 3);
    timer.stop();
    loop.advance(std::chrono::seconds(60));
    EXPECT_EQ(ticks, 3);
}

TEST(SpaceRefreshTimerTest, ATimerThatIsGoneNeverTicks) {
    platform::TestEventLoop loop;
    int ticks = 0;
    {
        SpaceRefreshTimer timer([&] { ++ticks; });
        timer.start();
        loop.advance(std::chrono::seconds(20));
    }
    loop.advance(std::chrono::seconds(60));
    EXPECT_EQ(ticks, 1);
}

}  // namespace
}  // namespace quorvane
