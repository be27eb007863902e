#include "platform/async/test_event_loop.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/async/call_context.h"

namespace platform {

TestEventLoop::TestEventLoop()
    : wallBase_(std::chrono::time_point_cast<Duration>(
          std::chrono::system_clock::from_time_t(1767225600))) {}  // 2026-01-01T00:00:00Z

TestEventLoop::~TestEventLoop() {
    closeThreadLink();
    // Drop queued work without running it; owned coroutine frames unwind, and
    // their destructors may queue more, so repeat until nothing is left.
    for (int round = 0; round < 100; ++round) {
        auto micro = std::move(microtasks_);
        auto tasks = std::move(tasks_);
        auto frames = std::move(frameCallbacks_);
        auto timers = std::move(timers_);
        std::deque<Task> ext;
        {
            std::lock_guard<std::mutex> lock(externalMutex_);
            ext = std::move(external_);
        }
        microtasks_.clear();
        tasks_.clear();
        frameCallbacks_.clear();
        timers_.clear();
        if (micro.empty() && tasks.empty() && frames.empty() && timers.empty() && ext.empty()) break;
    }
}

void TestEventLoop::post(Task task) {
    tasks_.push_back(wrap(std::move(task)));
    scheduleDispatch();
}

void TestEventLoop::postMicrotask(Task task) { microtasks_.push_back(wrap(std::move(task))); }

TimerHandle TestEventLoop::postDelayed(Duration delay, Task task) {
    if (delay < Duration::zero()) delay = Duration::zero();
    auto state = std::make_shared<TimerHandle::State>();
    auto key = std::make_pair(now_ + delay, sourceSeq_++);
    TimerEntry entry{state, std::make_shared<Task>(wrap(std::move(task))), nullptr, {}};
    timers_.emplace(key, std::move(entry));
    return TimerHandle(state);
}

TimerHandle TestEventLoop::postPeriodic(Duration interval, std::function<void()> task) {
    if (interval < Duration(1)) interval = Duration(1);
    auto state = std::make_shared<TimerHandle::State>();
    state->periodic = true;
    auto fn = wrapPeriodic(std::move(task));
    auto key = std::make_pair(now_ + interval, sourceSeq_++);
    timers_.emplace(key, TimerEntry{state, nullptr, fn, interval});
    return TimerHandle(state);
}

void TestEventLoop::addPostFrameCallback(Task task) {
    frameCallbacks_.push_back(wrap(std::move(task)));
    requestFrame();
}

void TestEventLoop::requestFrame() { frameRequested_ = true; }

// Notify while holding the lock: once it is released the loop may return
// from runUntilIdle and be destroyed.
void TestEventLoop::postFromThread(Task task) {
    std::lock_guard<std::mutex> lock(externalMutex_);
    external_.push_back(std::move(task));
    externalCv_.notify_all();
}

void TestEventLoop::beginExternalWork() {
    std::lock_guard<std::mutex> lock(externalMutex_);
    ++externalPending_;
}

void TestEventLoop::endExternalWork() {
    std::lock_guard<std::mutex> lock(externalMutex_);
    --externalPending_;
    externalCv_.notify_all();
}

void TestEventLoop::takeExternal(bool wait) {
    std::unique_lock<std::mutex> lock(externalMutex_);
    if (wait) {
        externalCv_.wait(lock, [&] { return !external_.empty() || externalPending_ <= 0; });
    }
    while (!external_.empty()) {
        tasks_.push_back(std::move(external_.front()));
        external_.pop_front();
        scheduleDispatch();
    }
}

void TestEventLoop::drainMicrotasks() {
    while (!microtasks_.empty()) {
        Task t = std::move(microtasks_.front());
        microtasks_.pop_front();
        runGuarded(t);
    }
}

bool TestEventLoop::runOneTask() {
    if (tasks_.empty()) return false;
    Task t = std::move(tasks_.front());
    tasks_.pop_front();
    runGuarded(t);
    drainMicrotasks();
    return true;
}

bool TestEventLoop::pumpFrame() {
    drainMicrotasks();
    if (!frameRequested_) return false;
    frameRequested_ = false;
    ++framesDrawn_;
    std::deque<Task> callbacks;
    callbacks.swap(frameCallbacks_);
    for (auto& cb : callbacks) {
        runGuarded(cb);
        drainMicrotasks();
    }
    return true;
}

void TestEventLoop::scheduleDispatch() {
    if (inDispatch_ || dispatchSeq_) return;
    dispatchSeq_ = sourceSeq_++;
}

void TestEventLoop::dispatchTasks() {
    dispatchSeq_.reset();
    const bool outer = inDispatch_;
    inDispatch_ = true;
    drainMicrotasks();
    // What was queued when the turn began; what those tasks post waits for
    // the next turn, behind the timers that are due by then.
    std::size_t n = tasks_.size();
    for (std::size_t i = 0; i < n && runOneTask(); ++i) {
    }
    inDispatch_ = outer;
    if (!tasks_.empty() || !microtasks_.empty()) scheduleDispatch();
}

void TestEventLoop::fireTimer(const TimerKey& key) {
    // A task earlier in the turn may have cancelled it.
    auto it = timers_.find(key);
    if (it == timers_.end()) return;
    TimerEntry entry = std::move(it->second);
    timers_.erase(it);
    if (entry.state->cancelled) return;
    if (key.first > now_) now_ = key.first;
    if (entry.interval > Duration::zero()) {
        tasks_.push_back(periodicTimerTask(entry.state, entry.periodicTask));
        // A periodic source stays where it was attached.
        auto interval = entry.interval;
        timers_.emplace(std::make_pair(key.first + interval, key.second), std::move(entry));
    } else {
        tasks_.push_back(oneShotTimerTask(entry.state, entry.task));
    }
    scheduleDispatch();
}

bool TestEventLoop::runTurn() {
    drainMicrotasks();
    takeExternal(false);
    // Tasks queued by a task that runs the loop itself have no dispatch yet.
    if (!tasks_.empty() && !dispatchSeq_) dispatchSeq_ = sourceSeq_++;
    // Everything due as the turn begins (every timer due at the same time
    // fires in it, before any of their tasks runs), in attach order.
    std::vector<TimerKey> due;
    for (auto it = timers_.begin(); it != timers_.end() && it->first.first <= now_;) {
        if (it->second.state->cancelled) {
            it = timers_.erase(it);
            continue;
        }
        due.push_back(it->first);
        ++it;
    }
    std::sort(due.begin(), due.end(), [](const TimerKey& a, const TimerKey& b) { return a.second < b.second; });
    const std::optional<std::uint64_t> dispatch = dispatchSeq_;
    if (due.empty() && !dispatch) return false;
    std::size_t i = 0;
    for (; i < due.size() && (!dispatch || due[i].second < *dispatch); ++i) fireTimer(due[i]);
    if (dispatch) dispatchTasks();
    for (; i < due.size(); ++i) fireTimer(due[i]);
    return true;
}

void TestEventLoop::runQueues(bool waitForOutside) {
    // A callback that asks for a frame from every frame would never go idle.
    int framesLeft = 100;
    for (;;) {
        if (runTurn()) continue;
        if (autoPumpFrames_ && frameRequested_ && framesLeft-- > 0) {
            pumpFrame();
            continue;
        }
        if (!waitForOutside) return;
        bool pending;
        {
            std::lock_guard<std::mutex> lock(externalMutex_);
            pending = externalPending_ > 0 || !external_.empty();
        }
        if (!pending) return;
        takeExternal(true);
    }
}

void TestEventLoop::runUntilIdle() { runQueues(true); }

std::optional<MonoTime> TestEventLoop::nextTimerDue(MonoTime limit) {
    while (!timers_.empty()) {
        auto it = timers_.begin();
        if (it->second.state->cancelled) {
            timers_.erase(it);
            continue;
        }
        if (it->first.first > limit) break;
        return it->first.first;
    }
    return std::nullopt;
}

void TestEventLoop::advance(Duration d) {
    MonoTime target = now_ + d;
    runUntilIdle();
    while (auto due = nextTimerDue(target)) {
        now_ = std::max(now_, *due);
        runUntilIdle();
    }
    now_ = target;
    runUntilIdle();
}

bool TestEventLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        runQueues(false);
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return done();
        // In short slices: `done` may hang on another thread's state too.
        std::unique_lock<std::mutex> lock(externalMutex_);
        externalCv_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(10)),
                               [&] { return !external_.empty(); });
    }
}

void TestEventLoop::advanceOpen(Duration d) {
    MonoTime target = now_ + d;
    runQueues(false);
    while (auto due = nextTimerDue(target)) {
        now_ = std::max(now_, *due);
        runQueues(false);
    }
    now_ = target;
    runQueues(false);
}

std::size_t TestEventLoop::pendingTimers() const {
    std::size_t n = 0;
    for (const auto& [k, e] : timers_)
        if (!e.state->cancelled) ++n;
    return n;
}

}  // namespace platform
