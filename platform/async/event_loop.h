#pragma once
// The event loop every piece of application code runs on.
//
// Three queues, drained in this order: microtasks (drained completely after
// each task), tasks (post, timers), and after-frame callbacks (run after the
// next frame is drawn; asking for one requests a frame).
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/async/task.h"

namespace platform {

using Duration = std::chrono::microseconds;
// Monotonic time: elapsed time, deadlines, idle detection.
using MonoTime = std::chrono::time_point<std::chrono::steady_clock, Duration>;
// Wall time: what is stored or shown.
using WallTime = std::chrono::time_point<std::chrono::system_clock, Duration>;

using namespace std::chrono_literals;

class TimerHandle {
public:
    struct State;
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<State> s) : state_(std::move(s)) {}
    // Stops the timer; a no-op when it already ran (one-shot) or was cancelled.
    // A timer whose task is already queued but has not run yet does not run.
    void cancel();
    // True while a one-shot timer has not run and was not cancelled, and while
    // a periodic timer was not cancelled.
    bool isActive() const;

private:
    std::shared_ptr<State> state_;
};

struct TimerHandle::State {
    bool cancelled = false;
    bool fired = false;
    bool periodic = false;
    // Set by the loop so that cancelling releases its resources at once.
    std::function<void()> onCancel;
};

// What a watched file descriptor is ready for.
enum FdEvents : unsigned { fdReadable = 1, fdWritable = 2, fdFailed = 4 };

// A file descriptor the loop waits on beside its queues. Watching stops when
// it is destroyed, on the loop thread and before the loop.
class FdWatch {
public:
    virtual ~FdWatch();
    // fdReadable and/or fdWritable.
    virtual void setEvents(unsigned events) = 0;
};

class EventLoop {
public:
    virtual ~EventLoop();

    // The loop of the calling thread (the UI thread's loop); throws when none.
    static EventLoop& current();
    static EventLoop* currentOrNull();

    virtual void post(Task task) = 0;
    virtual void postMicrotask(Task task) = 0;
    virtual TimerHandle postDelayed(Duration delay, Task task) = 0;
    // Runs `task` every `interval` until the handle is cancelled.
    virtual TimerHandle postPeriodic(Duration interval, std::function<void()> task) = 0;
    // Runs after the next frame; requests a frame when none is pending.
    virtual void addPostFrameCallback(Task task) = 0;
    virtual void requestFrame() = 0;

    // Thread-safe: the only entry point other threads may call.
    virtual void postFromThread(Task task) = 0;

    virtual MonoTime now() const = 0;
    virtual WallTime wallNow() const = 0;

    // Work outside the loop (a worker job, an I/O transfer) that will answer
    // with postFromThread. Test loops wait for it in runUntilIdle.
    virtual void beginExternalWork() {}
    virtual void endExternalWork() {}
    // Thread-safe: postFromThread(task), then endExternalWork(), in one step
    // for work whose answer is its last act, so the loop wakes once for both.
    virtual void postFromThreadEndingWork(Task task);

    // Loop thread. Calls `onReady` with the FdEvents that hold each time `fd`
    // is ready for `events`; null when the loop cannot wait on descriptors.
    virtual std::unique_ptr<FdWatch> watchFd(int fd, unsigned events, std::function<void(unsigned)> onReady);
    bool watchesFds() const { return watchesFds_; }
    // A one-shot timer on the real clock whatever the loop's own clock is
    // (the test loop's is virtual): for the deadlines of real I/O.
    virtual TimerHandle postDelayedOnRealClock(Duration delay, Task task) { return postDelayed(delay, std::move(task)); }

    // State another layer keeps per loop (the HTTP wire that runs on it),
    // found by a key of that layer's. Destroyed first when the loop begins
    // to be destroyed, while the loop is still whole.
    class Attachment {
    public:
        virtual ~Attachment();
    };
    Attachment* attachment(const void* key) const;
    void attach(const void* key, std::unique_ptr<Attachment> attachment);

    // How another thread reaches this loop when it may outlive it: post()
    // and endWork() do nothing once the loop has begun to be destroyed.
    class ThreadLink {
    public:
        // False when the loop is gone and `task` was dropped.
        bool post(Task task);
        void endWork();
        // post(task) and endWork() together; false when the loop is gone.
        bool postEndingWork(Task task);

    private:
        friend class EventLoop;
        std::mutex mutex_;
        EventLoop* loop_ = nullptr;
    };
    const std::shared_ptr<ThreadLink>& threadLink() const { return link_; }

protected:
    EventLoop();
    void setWatchesFds() { watchesFds_ = true; }
    // Each loop calls this first in its destructor, while it is still whole:
    // a thread that posts after it reaches nothing.
    void closeThreadLink();
    // Wraps a task so that it runs under the call context current at scheduling
    // time and so that an escaping exception is reported, never terminating.
    static Task wrap(Task task);
    static void runGuarded(Task& task);
    // What a due timer queues on the task queue. Both loops queue timer tasks
    // this way, so a cancel between firing and dispatch is honoured the same.
    static Task oneShotTimerTask(const std::shared_ptr<TimerHandle::State>& state, std::shared_ptr<Task> task);
    static Task periodicTimerTask(const std::shared_ptr<TimerHandle::State>& state,
                                  const std::shared_ptr<std::function<void()>>& task);
    // The periodic task under the call context current now.
    static std::shared_ptr<std::function<void()>> wrapPeriodic(std::function<void()> task);

private:
    std::shared_ptr<ThreadLink> link_;
    std::vector<std::pair<const void*, std::unique_ptr<Attachment>>> attachments_;
    bool watchesFds_ = false;
};

// Called with every error nobody handled: an exception escaping a loop
// callback, a failed future that nobody observed. Defaults to a log line.
using UnhandledErrorHook = void (*)(std::exception_ptr, const char* where);
void setUnhandledErrorHook(UnhandledErrorHook hook);
void reportUnhandledError(std::exception_ptr error, const char* where);

}  // namespace platform
