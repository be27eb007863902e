#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/async/call_context.h"
#include "platform/async/test_event_loop.h"

using namespace platform;

TEST(TestEventLoop, MicrotasksDrainBeforeNextTask) {
    TestEventLoop loop;
    std::vector<std::string> order;
    loop.post([&] {
        order.push_back("task1");
        loop.postMicrotask([&] {
            order.push_back("micro1");
            loop.postMicrotask([&] { order.push_back("micro2"); });
        });
    });
    loop.post([&] { order.push_back("task2"); });
    loop.runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"task1", "micro1", "micro2", "task2"}));
}

TEST(TestEventLoop, TimersFireInDueOrderAtTheirOwnTime) {
    TestEventLoop loop;
    std::vector<std::pair<int, long>> fired;
    auto start = loop.now();
    auto at = [&](int id) { return [&, id] { fired.emplace_back(id, (loop.now() - start).count() / 1000); }; };
    loop.postDelayed(300ms, at(3));
    loop.postDelayed(100ms, at(1));
    loop.postDelayed(100ms, at(2));  // same due time: posting order
    loop.advance(250ms);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0], std::make_pair(1, 100L));
    EXPECT_EQ(fired[1], std::make_pair(2, 100L));
    EXPECT_EQ((loop.now() - start), 250ms);
    loop.advance(50ms);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[2], std::make_pair(3, 300L));
}

TEST(TestEventLoop, TimerScheduledByTimerFiresWithinSameAdvance) {
    TestEventLoop loop;
    int count = 0;
    loop.postDelayed(100ms, [&] {
        ++count;
        loop.postDelayed(100ms, [&] { ++count; });
    });
    loop.advance(200ms);
    EXPECT_EQ(count, 2);
}

TEST(TestEventLoop, CancelledTimerNeverFires) {
    TestEventLoop loop;
    bool fired = false;
    auto h = loop.postDelayed(1s, [&] { fired = true; });
    EXPECT_TRUE(h.isActive());
    h.cancel();
    EXPECT_FALSE(h.isActive());
    loop.advance(2s);
    EXPECT_FALSE(fired);
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST(TestEventLoop, PeriodicTimerRepeatsUntilCancelled) {
    TestEventLoop loop;
    int ticks = 0;
    TimerHandle h = loop.postPeriodic(15s, [&] { ++ticks; });
    loop.advance(60s);
    EXPECT_EQ(ticks, 4);
    h.cancel();
    loop.advance(60s);
    EXPECT_EQ(ticks, 4);
}

TEST(TestEventLoop, PostFrameCallbacksRunAfterFrame) {
    TestEventLoop loop;
    loop.setAutoPumpFrames(false);
    std::vector<int> order;
    loop.addPostFrameCallback([&] {
        order.push_back(1);
        loop.addPostFrameCallback([&] { order.push_back(2); });  // next frame
    });
    EXPECT_TRUE(loop.frameRequested());
    loop.runUntilIdle();
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(loop.pumpFrame());
    EXPECT_EQ(order, std::vector<int>{1});
    EXPECT_TRUE(loop.pumpFrame());
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_FALSE(loop.pumpFrame());
}

TEST(TestEventLoop, ExceptionInCallbackIsReportedNotFatal) {
    static int reported = 0;
    reported = 0;
    setUnhandledErrorHook([](std::exception_ptr, const char*) { ++reported; });
    TestEventLoop loop;
    bool after = false;
    loop.post([] { throw std::runtime_error("boom"); });
    loop.post([&] { after = true; });
    loop.runUntilIdle();
    EXPECT_EQ(reported, 1);
    EXPECT_TRUE(after);
    setUnhandledErrorHook(nullptr);
}

TEST(TestEventLoop, ExternalWorkIsAwaitedByRunUntilIdle) {
    TestEventLoop loop;
    int got = 0;
    loop.beginExternalWork();
    std::thread t([&] {
        loop.postFromThread([&] { got = 42; });
        loop.endExternalWork();
    });
    loop.runUntilIdle();
    t.join();
    EXPECT_EQ(got, 42);
}

// An answer that ends its work in the same step, with the loop waiting on
// its condition (nothing watched) or in its poll (a descriptor watched).
TEST(TestEventLoop, AnAnswerThatEndsItsWorkRunsOnceAndLetsTheLoopIdle) {
    for (const bool watching : {false, true}) {
        SCOPED_TRACE(watching ? "polling" : "waiting");
        TestEventLoop loop;
        int fds[2] = {-1, -1};
        ASSERT_EQ(::pipe(fds), 0);
        std::unique_ptr<FdWatch> watch;
        if (watching) watch = loop.watchFd(fds[0], fdReadable, [](unsigned) {});
        int runs = 0;
        loop.beginExternalWork();
        loop.beginExternalWork();
        auto link = loop.threadLink();
        std::thread t([&] {
            EXPECT_TRUE(link->postEndingWork([&] { ++runs; }));
            EXPECT_TRUE(link->postEndingWork([&] { ++runs; }));
        });
        loop.runUntilIdle();
        t.join();
        EXPECT_EQ(runs, 2);
        watch.reset();
        ::close(fds[0]);
        ::close(fds[1]);
    }
}

TEST(TestEventLoop, AnAnswerThatEndsItsWorkAfterItsLoopIsGoneIsDropped) {
    auto loop = std::make_unique<TestEventLoop>();
    auto link = loop->threadLink();
    loop->beginExternalWork();
    loop.reset();
    bool ran = false;
    EXPECT_FALSE(link->postEndingWork([&] { ran = true; }));
    EXPECT_FALSE(ran);
}

TEST(CallContext, FollowsTasksTimersAndMicrotasks) {
    TestEventLoop loop;
    std::vector<bool> seen;
    {
        CallContext::Scope scope(CallContext::current().with("shadow"));
        loop.post([&] {
            seen.push_back(CallContext::current().has("shadow"));
            loop.postDelayed(10ms, [&] {
                seen.push_back(CallContext::current().has("shadow"));
                loop.postMicrotask([&] { seen.push_back(CallContext::current().has("shadow")); });
            });
        });
    }
    loop.post([&] { seen.push_back(CallContext::current().has("shadow")); });
    loop.advance(20ms);
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, true}));
    EXPECT_FALSE(CallContext::current().has("shadow"));
}

TEST(TestEventLoop, WallClockMovesWithVirtualTime) {
    TestEventLoop loop;
    auto w0 = loop.wallNow();
    loop.advance(90s);
    EXPECT_EQ(loop.wallNow() - w0, 90s);
}

// Timers due together all fire (queue their tasks) before any task runs, as
// on the GLib loop; a cancel made by an earlier task still stops a later one.
TEST(TestEventLoop, TimerCancelledAfterFiringButBeforeItsTaskRunsNeverRuns) {
    TestEventLoop loop;
    int oneShotRuns = 0;
    int periodicRuns = 0;
    TimerHandle later;
    TimerHandle periodic;
    loop.postDelayed(100ms, [&] {
        later.cancel();
        periodic.cancel();
    });
    later = loop.postDelayed(100ms, [&] { ++oneShotRuns; });
    periodic = loop.postPeriodic(100ms, [&] { ++periodicRuns; });
    loop.advance(100ms);
    EXPECT_EQ(oneShotRuns, 0);
    EXPECT_EQ(periodicRuns, 0);
    EXPECT_FALSE(later.isActive());
    loop.advance(500ms);
    EXPECT_EQ(periodicRuns, 0);
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

// A debounce that cancels and re-arms from a timer due at the same moment
// runs once, at the re-armed time.
TEST(TestEventLoop, DebounceRearmedBetweenFireAndDispatchRunsOnce) {
    TestEventLoop loop;
    std::vector<long> runs;
    auto start = loop.now();
    TimerHandle debounce;
    auto arm = [&] {
        debounce.cancel();
        debounce = loop.postDelayed(100ms, [&] { runs.push_back((loop.now() - start).count() / 1000); });
    };
    loop.postDelayed(100ms, arm);
    arm();
    loop.advance(300ms);
    EXPECT_EQ(runs, (std::vector<long>{200}));
}

// As on the GLib loop, a task that posts itself again runs once per turn,
// and a timer due meanwhile has its turn: polling and debouncing code sees
// its timers while other work keeps the loop busy.
TEST(TestEventLoop, ASelfRepostingTaskLetsADueTimerRun) {
    TestEventLoop loop;
    int reposts = 0;
    int repostsWhenTheTimerRan = -1;
    std::function<void()> again = [&] {
        if (repostsWhenTheTimerRan >= 0 || ++reposts >= 1000) return;
        loop.post(again);
    };
    loop.post(again);
    loop.postDelayed(0ms, [&] { repostsWhenTheTimerRan = reposts; });
    loop.runUntilIdle();
    EXPECT_GE(repostsWhenTheTimerRan, 0);
    EXPECT_LE(repostsWhenTheTimerRan, 2);

    // Also a timer that comes due while time moves on.
    reposts = 0;
    repostsWhenTheTimerRan = -1;
    loop.postDelayed(100ms, [&] {
        loop.post(again);
        loop.postDelayed(0ms, [&] { repostsWhenTheTimerRan = reposts; });
    });
    loop.advance(100ms);
    EXPECT_GE(repostsWhenTheTimerRan, 0);
    EXPECT_LE(repostsWhenTheTimerRan, 2);
}

// Loops destroyed out of creation order leave the newest live one current.
TEST(TestEventLoop, CurrentLoopSurvivesDestructionOutOfOrder) {
    auto outer = std::make_unique<TestEventLoop>();
    auto middle = std::make_unique<TestEventLoop>();
    auto inner = std::make_unique<TestEventLoop>();
    EXPECT_EQ(&EventLoop::current(), inner.get());
    middle.reset();
    EXPECT_EQ(&EventLoop::current(), inner.get());
    inner.reset();
    EXPECT_EQ(&EventLoop::current(), outer.get());
    outer.reset();
    EXPECT_EQ(EventLoop::currentOrNull(), nullptr);
}
