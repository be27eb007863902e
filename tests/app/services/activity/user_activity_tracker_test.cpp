// The tracker's levels and window states on the virtual clock.
#include <gtest/gtest.h>

#include "app/services/activity/user_activity_tracker.h"
#include "platform/async/test_event_loop.h"

using platform::TestEventLoop;
using platform::StreamSubscription;
using namespace std::chrono_literals;
using namespace quorvane;

namespace {

struct Seen {
    std::vector<std::string> events;
    StreamSubscription a, b;
    explicit Seen(UserActivityTracker& t) {
        a = t.appLifecycleStream().listen([this](AppLifecycleState s) { events.push_back(std::string("app:") + toString(s)); });
        b = t.userActivityStream().listen([this](UserActivityLevel l) { events.push_back(std::string("level:") + toString(l)); });
    }
};

}  // namespace

TEST(UserActivityTrackerTest, TypingOnceThenReadingFallsBackToViewingThenIdle) {
    TestEventLoop loop;
    UserActivityTracker tracker(loop);
    EXPECT_EQ(tracker.currentAppState(), AppLifecycleState::active);
    EXPECT_EQ(tracker.currentActivityLevel(), UserActivityLevel::viewing);
    Seen seen(tracker);
    loop.advance(10s);
    tracker.recordActiveInteraction();
    EXPECT_TRUE(seen.events.empty()) << "delivered in a later microtask, not inside the call";
    loop.runUntilIdle();
    EXPECT_EQ(seen.events, (std::vector<std::string>{"level:active"}));
    // Checks at 30 s (20 s after the input) and 60 s (50 s): still active.
    loop.advance(50s);
    EXPECT_EQ(tracker.currentActivityLevel(), UserActivityLevel::active);
    // The check at 90 s finds 80 s without input.
    loop.advance(30s);
    EXPECT_EQ(tracker.currentActivityLevel(), UserActivityLevel::viewing);
    // Idle at the first check 300 s or more after the input: 330 s.
    loop.advance(210s);  // t = 300
    EXPECT_EQ(tracker.currentActivityLevel(), UserActivityLevel::viewing);
    loop.advance(30s);  // t = 330, 320 s after the input
    EXPECT_EQ(tracker.currentActivityLevel(), UserActivityLevel::idle);
    EXPECT_EQ(seen.events, (std::vector<std::string>{"level:active", "level:viewing", "level:idle"}));
}

// Only the check that changes the level waits on the loop, on the same 30 s
// beat: none while the member is idle or the window is away.
TEST(UserActivityTrackerTest, OnlyTheCheckThatChangesTheLevelIsArmed) {
    TestEventLoop loop;
    UserActivityTracker tracker(loop);
    EXPECT_EQ(loop.pendingTimers(), 1u);
    loop.advance(95s);
    tracker.recordActiveInteraction();
    EXPECT_EQ(loop.pendingTimers(), 1u);
    // 60 s after the input is 155 s: the beat after it is 180 s.
    loop.advance(84s);  // t = 179
    EXPECT_EQ(tracker.currentActivityLevel(), UserActivityLevel::active);
    loop.advance(1s);
    EXPECT_EQ(tracker.currentActivityLevel(), UserActivityLevel::viewing);
    // 300 s after the input is 395 s: the beat after it is 420 s.
    loop.advance(239s);  // t = 419
    EXPECT_EQ(tracker.currentActivityLevel(), UserActivityLevel::viewing);
    loop.advance(1s);
    EXPECT_EQ(tracker.currentActivityLevel(), UserActivityLevel::idle);
    EXPECT_EQ(loop.pendingTimers(), 0u);
    tracker.recordActivity();
    EXPECT_EQ(loop.pendingTimers(), 1u);
    tracker.didChangeAppLifecycleState(platform::AppLifecycleState::hidden);
    EXPECT_EQ(loop.pendingTimers(), 0u);
    loop.advance(std::chrono::hours(1));
    EXPECT_EQ(tracker.currentActivityLevel(), UserActivityLevel::viewing);
}

TEST(UserActivityTrackerTest, HiddenWindowFreezesTheLevelAndResumeMakesItViewingFirst) {
    TestEventLoop loop;
    UserActivityTracker tracker(loop);
    tracker.recordActiveInteraction();
    Seen seen(tracker);
    tracker.didChangeAppLifecycleState(platform::AppLifecycleState::inactive);
    tracker.didChangeAppLifecycleState(platform::AppLifecycleState::hidden);
    loop.advance(std::chrono::hours(2));
    EXPECT_EQ(tracker.currentAppState(), AppLifecycleState::background);
    EXPECT_EQ(tracker.currentActivityLevel(), UserActivityLevel::active);
    tracker.didChangeAppLifecycleState(platform::AppLifecycleState::resumed);
    EXPECT_EQ(tracker.currentAppState(), AppLifecycleState::active);
    EXPECT_EQ(tracker.currentActivityLevel(), UserActivityLevel::viewing);
    loop.runUntilIdle();
    EXPECT_EQ(seen.events, (std::vector<std::string>{"app:inactive", "app:background", "level:viewing", "app:active"}));
}

TEST(UserActivityTrackerTest, LifecycleMappingAndNoRepeats) {
    TestEventLoop loop;
    UserActivityTracker tracker(loop);
    const std::vector<std::pair<platform::AppLifecycleState, AppLifecycleState>> table = {
        {platform::AppLifecycleState::inactive, AppLifecycleState::inactive},
        {platform::AppLifecycleState::hidden, AppLifecycleState::background},
        {platform::AppLifecycleState::paused, AppLifecycleState::paused},
        {platform::AppLifecycleState::detached, AppLifecycleState::detached},
        {platform::AppLifecycleState::resumed, AppLifecycleState::active},
    };
    for (const auto& [toolkit, mine] : table) {
        tracker.didChangeAppLifecycleState(toolkit);
        EXPECT_EQ(tracker.currentAppState(), mine) << int(toolkit);
    }
    Seen seen(tracker);
    tracker.didChangeAppLifecycleState(platform::AppLifecycleState::resumed);
    tracker.recordActivity();
    loop.runUntilIdle();
    EXPECT_TRUE(seen.events.empty()) << "an unchanged state is not emitted";
}

TEST(UserActivityTrackerTest, LateListenerDoesNotGetTheCurrentValue) {
    TestEventLoop loop;
    UserActivityTracker tracker(loop);
    tracker.recordActiveInteraction();
    loop.runUntilIdle();
    Seen seen(tracker);
    loop.runUntilIdle();
    EXPECT_TRUE(seen.events.empty());
    EXPECT_EQ(tracker.currentActivityLevel(), UserActivityLevel::active);
}
