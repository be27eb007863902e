#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/async/combinators.h"
#include "platform/async/glib_event_loop.h"
#include "platform/async/worker_pool.h"

using namespace platform;

// The production loop on a real GLib context; short real timers only.
TEST(GLibEventLoop, RunsTasksMicrotasksTimersAndWorkerAnswers) {
    GLibEventLoop loop;
    std::vector<std::string> order;
    WorkerPool pool(1);
    loop.post([&] {
        order.push_back("task");
        loop.postMicrotask([&] { order.push_back("micro"); });
    });
    loop.post([&] { order.push_back("task2"); });
    auto work = pool.run([] { return 5; }).then([&](int v) { order.push_back("worker" + std::to_string(v)); });
    loop.postDelayed(5ms, [&] {
        order.push_back("timer");
        loop.addPostFrameCallback([&] {
            order.push_back("frame");
            loop.quit();
        });
    });
    loop.run();
    ASSERT_GE(order.size(), 5u);
    EXPECT_EQ(order[0], "task");
    EXPECT_EQ(order[1], "micro");
    EXPECT_EQ(order[2], "task2");
    EXPECT_EQ(order.back(), "frame");
    EXPECT_NE(std::find(order.begin(), order.end(), "worker5"), order.end());
    work.ignore();
}

TEST(GLibEventLoop, CancelledTimerDoesNotFire) {
    GLibEventLoop loop;
    bool fired = false;
    auto h = loop.postDelayed(1ms, [&] { fired = true; });
    h.cancel();
    loop.postDelayed(20ms, [&] { loop.quit(); });
    loop.run();
    EXPECT_FALSE(fired);
}

// A worker that answers while the loop's thread is not iterating must not
// take the context over: the answer waits for the loop and runs on its thread.
TEST(GLibEventLoop, AnswerFromAThreadWhileTheLoopIsIdleRunsLaterOnTheLoop) {
    GLibEventLoop loop;
    const auto loopThread = std::this_thread::get_id();
    std::atomic<bool> posted{false};
    std::thread::id ranOn;
    bool ran = false;
    std::thread worker([&] {
        loop.postFromThread([&] {
            ran = true;
            ranOn = std::this_thread::get_id();
        });
        posted = true;
    });
    worker.join();
    ASSERT_TRUE(posted);
    EXPECT_FALSE(ran);
    loop.postDelayed(20ms, [&] { loop.quit(); });
    loop.run();
    EXPECT_TRUE(ran);
    EXPECT_EQ(ranOn, loopThread);
}
