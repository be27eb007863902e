#pragma once
// An event loop on virtual time, for tests: nothing waits on real time for a
// timer. Time moves only through advance(); frames are pumped on demand.
#include <poll.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/async/event_loop.h"

namespace platform {

class TestEventLoop final : public EventLoop {
public:
    TestEventLoop();
    ~TestEventLoop() override;

    void post(Task task) override;
    void postMicrotask(Task task) override;
    TimerHandle postDelayed(Duration delay, Task task) override;
    TimerHandle postPeriodic(Duration interval, std::function<void()> task) override;
    void addPostFrameCallback(Task task) override;
    void requestFrame() override;
    void postFromThread(Task task) override;
    MonoTime now() const override { return now_; }
    WallTime wallNow() const override { return wallBase_ + (now_ - MonoTime{}); }
    void beginExternalWork() override;
    void endExternalWork() override;
    void postFromThreadEndingWork(Task task) override;
    // Descriptors waited on for reading or writing are polled each turn;
    // every descriptor is waited on (with the real-clock timers) while
    // outside work is open, when one watched for nothing reports a hang-up.
    std::unique_ptr<FdWatch> watchFd(int fd, unsigned events, std::function<void(unsigned)> onReady) override;
    TimerHandle postDelayedOnRealClock(Duration delay, Task task) override;

    // Runs microtasks, tasks and (when autoPumpFrames) requested frames until
    // nothing is left that is due now. Waits for outstanding external work.
    // Turns as the GLib loop does: each turn, the timers due and the task
    // queue run in the order their sources were attached, and the task queue
    // runs only the tasks it held when its turn began, so a task that posts
    // another does not keep a due timer waiting.
    void runUntilIdle();
    // Moves virtual time forward by `d`, firing due timers in order, each at
    // its own due time, draining the queues after each. A timer that fires
    // queues its task on the task queue, as the GLib loop does; timers due at
    // the same time fire together before any of their tasks runs.
    void advance(Duration d);
    // For work that stays open (a server stream never ends on its own, so
    // runUntilIdle would wait for it): runs what is due now and the outside
    // answers that have arrived, waiting for more only while `done` is false,
    // for at most `bound` of real time. False when the bound ran out.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(20));
    // Like advance, without waiting for outside work still open.
    void advanceOpen(Duration d);
    // Draws one frame: runs the after-frame callbacks registered before it.
    // Returns false when no frame was requested.
    bool pumpFrame();

    void setAutoPumpFrames(bool on) { autoPumpFrames_ = on; }
    void setWallTime(WallTime t) { wallBase_ = t - (now_ - MonoTime{}); }
    bool frameRequested() const { return frameRequested_; }
    std::size_t pendingTimers() const;
    int framesDrawn() const { return framesDrawn_; }

private:
    struct TimerEntry {
        std::shared_ptr<TimerHandle::State> state;
        std::shared_ptr<Task> task;                           // one-shot
        std::shared_ptr<std::function<void()>> periodicTask;  // periodic
        Duration interval{};
    };
    using TimerKey = std::pair<MonoTime, std::uint64_t>;  // due time, attach order
    struct FdEntry {
        int fd;
        unsigned events;
        std::function<void(unsigned)> onReady;
        bool live = true;
    };
    class TestFdWatch;
    struct RealTimer {
        std::chrono::steady_clock::time_point due;
        std::shared_ptr<TimerHandle::State> state;
        std::shared_ptr<Task> task;
    };
    bool hasIo() const { return !fds_.empty() || !realTimers_.empty(); }
    // Polls the watched descriptors (and the wake descriptor when `wake`)
    // for at most `bound`, shortened to the next real-clock timer; runs the
    // callbacks of those ready and queues the timers due. True when any ran.
    // With `wake` it returns at once when outside answers wait, or, with
    // `whileWorkOpen`, when no outside work is open.
    bool serviceIo(std::optional<std::chrono::steady_clock::time_point> bound, bool wake, bool whileWorkOpen);
    void signalWake();
    // Outside work is open and none of its answers waits to be taken.
    bool outsideWorkOpen();
    bool runOneTask();
    void drainMicrotasks();
    void takeExternal(bool wait);
    // As the GLib loop's idle source: one dispatch of the task queue is
    // pending at a time, attached after the sources that came before it.
    void scheduleDispatch();
    void dispatchTasks();
    void fireTimer(const TimerKey& key);
    // One turn of the loop; false when nothing was due.
    bool runTurn();
    // Runs what is due now, waiting for outside work still open or not.
    void runQueues(bool waitForOutside);
    // The earliest timer due by `limit`, cancelled ones dropped on the way.
    std::optional<MonoTime> nextTimerDue(MonoTime limit);

    MonoTime now_{};
    WallTime wallBase_;
    std::deque<Task> microtasks_;
    std::deque<Task> tasks_;
    std::deque<Task> frameCallbacks_;
    bool frameRequested_ = false;
    bool autoPumpFrames_ = true;
    int framesDrawn_ = 0;
    std::multimap<TimerKey, TimerEntry> timers_;
    // Attach order shared by timers and the task queue's dispatch.
    std::uint64_t sourceSeq_ = 0;
    std::optional<std::uint64_t> dispatchSeq_;
    bool inDispatch_ = false;

    std::mutex externalMutex_;
    std::condition_variable externalCv_;
    std::deque<Task> external_;
    int externalPending_ = 0;

    std::vector<std::shared_ptr<FdEntry>> fds_;
    std::vector<RealTimer> realTimers_;
    std::vector<pollfd> polledScratch_;
    std::vector<std::pair<std::shared_ptr<FdEntry>, unsigned>> readyScratch_;
    // Written by other threads (under externalMutex_) while the loop polls.
    int wakeFd_ = -1;
    bool polling_ = false;
    bool wakeSent_ = false;
};

}  // namespace platform
