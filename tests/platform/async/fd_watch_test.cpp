#include <gtest/gtest.h>

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/async/glib_event_loop.h"
#include "platform/async/test_event_loop.h"

using namespace platform;

namespace {

struct WatchedPipe {
    int read = -1;
    int write = -1;
    WatchedPipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~WatchedPipe() {
        if (read >= 0) ::close(read);
        if (write >= 0) ::close(write);
    }
    void put() const { [[maybe_unused]] auto n = ::write(write, "x", 1); }
    void take() const {
        char c;
        while (::read(read, &c, 1) > 0) {
        }
    }
};

// Runs the thread-default context of a private GLib context for a test.
class FdTestGLibContext {
public:
    FdTestGLibContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
    ~FdTestGLibContext() {
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }

private:
    GMainContext* context_;
};

}  // namespace

TEST(TestLoopFdWatch, RunUntilIdleWaitsOnTheDescriptorWhileWorkIsOpen) {
    TestEventLoop loop;
    WatchedPipe pipe;
    ASSERT_GE(pipe.read, 0);
    std::vector<unsigned> seen;
    std::thread::id ranOn;
    std::unique_ptr<FdWatch> watch = loop.watchFd(pipe.read, fdReadable, [&](unsigned ready) {
        seen.push_back(ready);
        ranOn = std::this_thread::get_id();
        pipe.take();
        loop.endExternalWork();
    });
    ASSERT_TRUE(watch);
    EXPECT_TRUE(loop.watchesFds());
    loop.beginExternalWork();
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pipe.put();
    });
    loop.runUntilIdle();
    writer.join();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0] & fdReadable, fdReadable);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    // Nothing is ready any more: a turn runs nothing.
    loop.runUntilIdle();
    EXPECT_EQ(seen.size(), 1u);
}

TEST(TestLoopFdWatch, AnAnswerFromAThreadEndsTheWaitOnDescriptors) {
    TestEventLoop loop;
    WatchedPipe pipe;
    auto watch = loop.watchFd(pipe.read, fdReadable, [](unsigned) {});
    bool answered = false;
    loop.beginExternalWork();
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        loop.postFromThread([&] { answered = true; });
        loop.endExternalWork();
    });
    loop.runUntilIdle();
    worker.join();
    EXPECT_TRUE(answered);
}

TEST(TestLoopFdWatch, AWatchDroppedByAnotherCallbackOfTheSameTurnIsNotCalled) {
    TestEventLoop loop;
    WatchedPipe first, second;
    first.put();
    second.put();
    std::unique_ptr<FdWatch> a, b;
    int calls = 0;
    a = loop.watchFd(first.read, fdReadable, [&](unsigned) {
        ++calls;
        a.reset();  // its own watch, from inside its callback
        b.reset();
    });
    b = loop.watchFd(second.read, fdReadable, [&](unsigned) {
        ++calls;
        a.reset();
        b.reset();
    });
    loop.runUntilIdle();
    EXPECT_EQ(calls, 1);
    loop.runUntilIdle();
    EXPECT_EQ(calls, 1);
}

TEST(TestLoopFdWatch, ChangedEventsAreWhatIsWaitedFor) {
    TestEventLoop loop;
    WatchedPipe pipe;
    std::vector<unsigned> seen;
    std::unique_ptr<FdWatch> watch;
    watch = loop.watchFd(pipe.write, 0, [&](unsigned ready) {
        seen.push_back(ready);
        watch->setEvents(0);  // a pipe stays writable
    });
    loop.runUntilIdle();
    EXPECT_TRUE(seen.empty());
    watch->setEvents(fdWritable);
    loop.runUntilIdle();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0] & fdWritable, fdWritable);
}

// A descriptor watched for nothing (a kept connection between requests)
// costs an idle turn no poll: its hang-up comes with the next wait, as does
// what a watched descriptor is ready for in the same turn.
TEST(TestLoopFdWatch, AHangUpOfADescriptorWatchedForNothingComesWithTheNextWait) {
    TestEventLoop loop;
    WatchedPipe idle;
    WatchedPipe busy;
    std::vector<unsigned> idleSeen;
    bool busyRead = false;
    std::unique_ptr<FdWatch> idleWatch;
    // As a wire does with a kept connection that hung up: the watch goes.
    idleWatch = loop.watchFd(idle.read, 0, [&](unsigned ready) {
        idleSeen.push_back(ready);
        idleWatch.reset();
    });
    ::close(idle.write);
    idle.write = -1;
    loop.runUntilIdle();
    EXPECT_TRUE(idleSeen.empty());

    // Work opens and the loop waits on a descriptor: the hang-up is told then.
    auto busyWatch = loop.watchFd(busy.read, fdReadable, [&](unsigned) {
        busy.take();
        busyRead = true;
        loop.endExternalWork();
    });
    loop.beginExternalWork();
    busy.put();
    loop.runUntilIdle();
    EXPECT_TRUE(busyRead);
    ASSERT_EQ(idleSeen.size(), 1u);
    EXPECT_EQ(idleSeen[0] & fdReadable, fdReadable);
}

TEST(TestLoopRealClockTimer, FiresOnRealTimeWhileVirtualTimeStands) {
    TestEventLoop loop;
    const MonoTime before = loop.now();
    bool fired = false, cancelledFired = false;
    auto cancelled = loop.postDelayedOnRealClock(Duration(1000), [&] { cancelledFired = true; });
    auto timer = loop.postDelayedOnRealClock(Duration(5000), [&] {
        fired = true;
        loop.endExternalWork();
    });
    cancelled.cancel();
    loop.beginExternalWork();
    const auto start = std::chrono::steady_clock::now();
    loop.runUntilIdle();
    EXPECT_TRUE(fired);
    EXPECT_FALSE(cancelledFired);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5));
    EXPECT_EQ(loop.now(), before);
    EXPECT_FALSE(timer.isActive());
}

namespace {

// Records what it could still reach of its loop when destroyed.
class AttachmentProbe final : public EventLoop::Attachment {
public:
    AttachmentProbe(EventLoop& loop, WatchedPipe& pipe, bool& destroyedWhole)
        : destroyedWhole_(destroyedWhole), watch_(loop.watchFd(pipe.read, fdReadable, [](unsigned) {})) {}
    ~AttachmentProbe() override {
        // The watch goes while its loop is whole.
        watch_.reset();
        destroyedWhole_ = EventLoop::currentOrNull() != nullptr;
    }

private:
    bool& destroyedWhole_;
    std::unique_ptr<FdWatch> watch_;
};

}  // namespace

TEST(LoopAttachment, FoundByKeyAndDestroyedFirstWithEachLoop) {
    static const char key = 0;
    WatchedPipe pipe;
    bool testLoopWhole = false, glibLoopWhole = false;
    {
        TestEventLoop loop;
        EXPECT_EQ(loop.attachment(&key), nullptr);
        auto probe = std::make_unique<AttachmentProbe>(loop, pipe, testLoopWhole);
        AttachmentProbe* raw = probe.get();
        loop.attach(&key, std::move(probe));
        EXPECT_EQ(loop.attachment(&key), raw);
    }
    EXPECT_TRUE(testLoopWhole);
    {
        FdTestGLibContext context;
        GLibEventLoop loop;
        loop.attach(&key, std::make_unique<AttachmentProbe>(loop, pipe, glibLoopWhole));
    }
    EXPECT_TRUE(glibLoopWhole);
}

TEST(GLibLoopFdWatch, ADescriptorReadyFromAnotherThreadIsServedOnTheLoop) {
    FdTestGLibContext context;
    GLibEventLoop loop;
    EXPECT_TRUE(loop.watchesFds());
    WatchedPipe pipe;
    std::vector<unsigned> seen;
    std::thread::id ranOn;
    std::unique_ptr<FdWatch> watch;
    watch = loop.watchFd(pipe.read, fdReadable, [&](unsigned ready) {
        seen.push_back(ready);
        ranOn = std::this_thread::get_id();
        pipe.take();
        watch.reset();  // from inside its own callback
        loop.quit();
    });
    ASSERT_TRUE(watch);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pipe.put();
    });
    loop.run();
    writer.join();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0] & fdReadable, fdReadable);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_FALSE(watch);
}

TEST(GLibLoopFdWatch, ChangedEventsAreWhatIsWaitedFor) {
    FdTestGLibContext context;
    GLibEventLoop loop;
    WatchedPipe pipe;
    std::vector<unsigned> seen;
    auto watch = loop.watchFd(pipe.write, fdReadable, [&](unsigned ready) {
        seen.push_back(ready);
        loop.quit();
    });
    watch->setEvents(fdWritable);
    loop.run();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0] & fdWritable, fdWritable);
}
