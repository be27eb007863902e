#include <gtest/gtest.h>

#include <glib.h>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

#include "platform/async/combinators.h"
#include "platform/async/glib_event_loop.h"
#include "platform/async/test_event_loop.h"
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

// The production loop counts no outside work: the answer that ends it is an
// answer like any other, run on the loop's thread.
TEST(GLibEventLoop, AnAnswerThatEndsItsWorkRunsOnTheLoop) {
    GLibEventLoop loop;
    const auto loopThread = std::this_thread::get_id();
    std::thread::id ranOn;
    auto link = loop.threadLink();
    loop.beginExternalWork();
    std::thread worker([&] {
        EXPECT_TRUE(link->postEndingWork([&] {
            ranOn = std::this_thread::get_id();
            loop.quit();
        }));
    });
    // Only so that a lost answer fails instead of hanging.
    auto lost = loop.postDelayed(5s, [&] { loop.quit(); });
    loop.run();
    worker.join();
    lost.cancel();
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

namespace {

// Runs `onDrop` when the task holding it is dropped, as the frame of a
// coroutine that posts from its destructor would.
struct PostsWhenDropped {
    std::function<void()> onDrop;
    ~PostsWhenDropped() {
        if (onDrop) onDrop();
    }
};

}  // namespace

// Queued work dropped by the destructor may queue more; nothing of it may be
// attached to the context, where it would call into the freed loop.
TEST(GLibEventLoop, WorkQueuedWhileTheLoopIsDestroyedAttachesNoSource) {
    struct Case {
        const char* name;
        std::function<void(GLibEventLoop&, bool&)> queue;
    };
    const std::vector<Case> cases = {
        {"post", [](GLibEventLoop& l, bool& ran) { l.post([&ran] { ran = true; }); }},
        {"microtask", [](GLibEventLoop& l, bool& ran) { l.postMicrotask([&ran] { ran = true; }); }},
        {"timer", [](GLibEventLoop& l, bool& ran) { l.postDelayed(0ms, [&ran] { ran = true; }); }},
        {"periodic", [](GLibEventLoop& l, bool& ran) { l.postPeriodic(1ms, [&ran] { ran = true; }); }},
        {"frame", [](GLibEventLoop& l, bool& ran) { l.addPostFrameCallback([&ran] { ran = true; }); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateContext ctx;
        bool ran = false;
        TimerHandle refused;
        {
            GLibEventLoop loop;
            auto dropped = std::make_shared<PostsWhenDropped>();
            dropped->onDrop = [&loop, &ran, &c] { c.queue(loop, ran); };
            // Held by a timer that never came due: dropped with its source.
            loop.postDelayed(1h, [dropped] {});
            dropped.reset();
        }
        g_usleep(3000);  // a timer asked for then would be due by now
        EXPECT_FALSE(g_main_context_pending(ctx.get()));
        ctx.drain();
        EXPECT_FALSE(ran);
    }
}

// A task that turns the main context itself (a shutdown waiting for its
// steps) still sees what it waits for: posted tasks, continuations, timers
// and answers from other threads.
TEST(GLibEventLoop, AnIterationNestedInATaskRunsTheWorkItWaitsFor) {
    PrivateContext ctx;
    GLibEventLoop loop;
    WorkerPool pool(1);
    // Wakes the nested iteration now and then, so that a fault shows as a
    // failed expectation rather than a test that never ends.
    GSource* tick = g_timeout_source_new(20);
    g_source_set_callback(tick, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
    g_source_attach(tick, ctx.get());
    bool posted = false, continued = false, timer = false, answered = false, finished = false;
    loop.post([&] {
        loop.post([&] { posted = true; });
        Promise<void> settled(loop);
        auto continuation = settled.future().then([&] { continued = true; });
        loop.post([settled]() mutable { settled.setValue(); });
        loop.postDelayed(1ms, [&] { timer = true; });
        auto answer = pool.run([] { return 1; }).then([&](int) { answered = true; });
        const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
        while (!(posted && continued && timer && answered) && g_get_monotonic_time() < deadline)
            g_main_context_iteration(ctx.get(), TRUE);
        continuation.ignore();
        answer.ignore();
        finished = true;
    });
    while (!finished) g_main_context_iteration(ctx.get(), TRUE);
    g_source_destroy(tick);
    g_source_unref(tick);
    EXPECT_TRUE(posted);
    EXPECT_TRUE(continued);
    EXPECT_TRUE(timer);
    EXPECT_TRUE(answered);
}

// The test loop interleaves tasks and due timers as the GLib loop does: the
// same work, run on each, comes out in the same order.
TEST(GLibEventLoop, TheTestLoopRunsTasksAndDueTimersInTheSameOrder) {
    using Order = std::vector<std::string>;
    struct Case {
        const char* name;
        std::function<void(EventLoop&, Order&)> start;
    };
    // A task that posts itself again `times` times, noting each run.
    auto reposting = [](EventLoop& loop, Order& order, std::string name, int times) {
        auto self = std::make_shared<std::function<void(int)>>();
        *self = [&loop, &order, name, times, weak = std::weak_ptr<std::function<void(int)>>(self)](int run) {
            order.push_back(name + std::to_string(run));
            auto next = weak.lock();
            if (next && run < times) loop.post([next, run] { (*next)(run + 1); });
        };
        loop.post([self] { (*self)(1); });
    };
    const std::vector<Case> cases = {
        {"a timer due before a reposting task",
         [&](EventLoop& l, Order& o) {
             l.postDelayed(0ms, [&o] { o.push_back("T"); });
             reposting(l, o, "A", 3);
         }},
        {"a timer posted by a reposting task",
         [&](EventLoop& l, Order& o) {
             l.post([&l, &o, reposting] {
                 o.push_back("first");
                 l.postDelayed(0ms, [&o] { o.push_back("T"); });
                 reposting(l, o, "A", 3);
             });
         }},
        {"timers due together behind a task that posts",
         [](EventLoop& l, Order& o) {
             l.post([&l, &o] {
                 o.push_back("A");
                 l.post([&o] { o.push_back("B"); });
             });
             l.postDelayed(0ms, [&o] { o.push_back("T1"); });
             l.postDelayed(0ms, [&o] { o.push_back("T2"); });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Order onGLib, onTest;
        {
            PrivateContext ctx;
            GLibEventLoop loop;
            c.start(loop, onGLib);
            ctx.drain();
        }
        {
            TestEventLoop loop;
            c.start(loop, onTest);
            loop.runUntilIdle();
        }
        EXPECT_EQ(onTest, onGLib);
        EXPECT_FALSE(onGLib.empty());
    }
}
