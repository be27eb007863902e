#pragma once
// The production loop: the GLib main context of the UI thread.
#include <deque>
#include <mutex>
#include <set>

#include "platform/async/event_loop.h"

typedef struct _GMainContext GMainContext;
typedef struct _GSource GSource;

namespace platform {

class GLibEventLoop final : public EventLoop {
public:
    // Uses the thread-default main context (the global default when none).
    GLibEventLoop();
    ~GLibEventLoop() override;

    void post(Task task) override;
    void postMicrotask(Task task) override;
    TimerHandle postDelayed(Duration delay, Task task) override;
    TimerHandle postPeriodic(Duration interval, std::function<void()> task) override;
    void addPostFrameCallback(Task task) override;
    void requestFrame() override;
    void postFromThread(Task task) override;
    std::unique_ptr<FdWatch> watchFd(int fd, unsigned events, std::function<void(unsigned)> onReady) override;
    MonoTime now() const override;
    WallTime wallNow() const override;

    // The UI layer installs how a frame is requested from the toolkit, and
    // calls frameDrawn() after each paint. Without one, an idle stands in.
    void setFrameRequester(std::function<void()> requester);
    void frameDrawn();

    // Runs the GLib main context until quit() (for programs without GTK's own loop).
    void run();
    void quit();
    // Turns the main context once, waiting until something is due, from any
    // context, a running task included (a shutdown waiting for its steps):
    // the work queued so far then runs in it.
    void iterate();
    GMainContext* context() const { return context_; }

    // Internal: called by GLib sources.
    void dispatchTasks();
    void dispatchExternal();
    void timerFired(Task queued);
    void timerGone(GSource* source);

private:
    void scheduleDispatch();
    void attachDispatch();
    void drainMicrotasks();
    GSource* attachTimer(unsigned ms, void* data);

    GMainContext* context_ = nullptr;
    std::deque<Task> tasks_;
    std::deque<Task> microtasks_;
    std::deque<Task> frameCallbacks_;
    bool dispatchScheduled_ = false;
    // Sources that point at this loop; removed when it is destroyed.
    GSource* dispatchSource_ = nullptr;
    GSource* frameSource_ = nullptr;
    std::set<GSource*> timers_;
    bool inDispatch_ = false;
    // The main-context depth the running dispatch was called at: a source
    // dispatched deeper runs in an iteration nested inside a task.
    int dispatchDepth_ = 0;
    // Set first thing in the destructor: no source may be attached after it.
    bool destroying_ = false;
    bool frameRequested_ = false;
    std::function<void()> frameRequester_;
    bool running_ = false;

    std::mutex externalMutex_;
    std::deque<Task> external_;
    bool externalScheduled_ = false;
    // Shared with sources posted from other threads so a late one is harmless.
    std::shared_ptr<GLibEventLoop*> self_;
};

}  // namespace platform
