#include <gtest/gtest.h>

#include <glib.h>

#include <array>
#include <atomic>
#include <mutex>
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
    // The worker may answer before or after the timer on a busy machine: the
    // loop stops once both it and the frame after the timer have run.
    bool answered = false, framed = false;
    auto quitWhenBothRan = [&] {
        if (answered && framed) loop.quit();
    };
    loop.post([&] {
        order.push_back("task");
        loop.postMicrotask([&] { order.push_back("micro"); });
    });
    loop.post([&] { order.push_back("task2"); });
    auto work = pool.run([] { return 5; }).then([&](int v) {
        order.push_back("worker" + std::to_string(v));
        answered = true;
        quitWhenBothRan();
    });
    loop.postDelayed(5ms, [&] {
        order.push_back("timer");
        loop.addPostFrameCallback([&] {
            order.push_back("frame");
            framed = true;
            quitWhenBothRan();
        });
    });
    loop.run();
    ASSERT_GE(order.size(), 6u);
    EXPECT_EQ(order[0], "task");
    EXPECT_EQ(order[1], "micro");
    EXPECT_EQ(order[2], "task2");
    auto at = [&](const char* name) { return std::find(order.begin(), order.end(), name); };
    ASSERT_NE(at("timer"), order.end());
    ASSERT_NE(at("frame"), order.end());
    EXPECT_LT(at("timer"), at("frame"));
    EXPECT_NE(at("worker5"), order.end());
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

namespace {

// A private main context with nothing else attached, so one blocking
// iteration dispatches exactly the timer that became due.
class PrivateContext {
public:
    PrivateContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
    ~PrivateContext() {
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }
    GMainContext* get() const { return context_; }
    void drain() {
        while (g_main_context_iteration(context_, FALSE)) {
        }
    }

private:
    GMainContext* context_;
};

}  // namespace

TEST(GLibEventLoop, TimerCancelledAfterFiringButBeforeItsTaskRunsNeverRuns) {
    for (bool periodic : {false, true}) {
        SCOPED_TRACE(periodic ? "periodic" : "one-shot");
        PrivateContext ctx;
        GLibEventLoop loop;
        int runs = 0;
        TimerHandle h = periodic ? loop.postPeriodic(1ms, [&] { ++runs; }) : loop.postDelayed(1ms, [&] { ++runs; });
        // The real GLib timer fires and queues its task; nothing has run it yet.
        g_main_context_iteration(ctx.get(), TRUE);
        EXPECT_EQ(runs, 0);
        h.cancel();
        ctx.drain();
        EXPECT_EQ(runs, 0);
        EXPECT_FALSE(h.isActive());
    }
}

// The loop removes its sources when destroyed: a timer, a queued dispatch and
// a frame request left behind must not call into the freed loop.
TEST(GLibEventLoop, DestroyedLoopLeavesNoSourcesBehind) {
    PrivateContext ctx;
    bool ran = false;
    TimerHandle timer;
    {
        GLibEventLoop loop;
        timer = loop.postDelayed(1ms, [&] { ran = true; });
        loop.post([&] { ran = true; });
        loop.addPostFrameCallback([&] { ran = true; });
        loop.postPeriodic(1ms, [&] { ran = true; }).isActive();
    }
    // Any source left in the context would dispatch into freed memory.
    GSource* wait = g_timeout_source_new(20);
    bool waited = false;
    g_source_set_callback(
        wait, [](gpointer p) -> gboolean { *static_cast<bool*>(p) = true; return G_SOURCE_REMOVE; }, &waited, nullptr);
    g_source_attach(wait, ctx.get());
    g_source_unref(wait);
    while (!waited) g_main_context_iteration(ctx.get(), TRUE);
    ctx.drain();
    EXPECT_FALSE(ran);
    timer.cancel();  // after the loop is gone: harmless
}

TEST(GLibEventLoop, CurrentLoopSurvivesDestructionOutOfOrder) {
    auto first = std::make_unique<GLibEventLoop>();
    auto second = std::make_unique<GLibEventLoop>();
    first.reset();
    EXPECT_EQ(&EventLoop::current(), second.get());
    second.reset();
    EXPECT_EQ(EventLoop::currentOrNull(), nullptr);
}

// A job still running when its loop is destroyed answers into nothing: the
// preferences' file thread outlives the loops of a test program this way.
TEST(GLibEventLoop, AWorkerJobThatOutlivesItsLoopDoesNotReachIt) {
    std::mutex gate;
    std::unique_lock<std::mutex> held(gate);
    bool ran = false;
    auto pool = std::make_unique<WorkerPool>(1);
    auto loop = std::make_unique<GLibEventLoop>();
    pool->run([&] {
            std::lock_guard<std::mutex> wait(gate);
            ran = true;
            return 1;
        })
        .ignore();
    loop.reset();
    // Something else takes the freed memory, as it would in a program.
    auto filler = std::make_unique<std::array<char, sizeof(GLibEventLoop)>>();
    filler->fill('\x5a');
    held.unlock();
    pool.reset();  // joins once the job has answered
    EXPECT_TRUE(ran);
}
