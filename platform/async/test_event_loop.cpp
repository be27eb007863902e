#include "platform/async/test_event_loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "platform/async/call_context.h"

namespace platform {

TestEventLoop::TestEventLoop()
    : wallBase_(std::chrono::time_point_cast<Duration>(
          std::chrono::system_clock::from_time_t(1767225600))) {  // 2026-01-01T00:00:00Z
    setWatchesFds();
}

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
    for (auto& t : realTimers_) t.state->onCancel = nullptr;
    realTimers_.clear();
    for (auto& e : fds_) e->live = false;
    fds_.clear();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

class TestEventLoop::TestFdWatch final : public FdWatch {
public:
    TestFdWatch(TestEventLoop* loop, std::shared_ptr<FdEntry> entry) : loop_(loop), entry_(std::move(entry)) {}
    ~TestFdWatch() override {
        entry_->live = false;
        auto& fds = loop_->fds_;
        fds.erase(std::remove(fds.begin(), fds.end(), entry_), fds.end());
    }
    void setEvents(unsigned events) override { entry_->events = events; }

private:
    TestEventLoop* loop_;
    std::shared_ptr<FdEntry> entry_;
};

void TestEventLoop::signalWake() {
    if (wakeFd_ < 0 || !polling_ || wakeSent_) return;
    wakeSent_ = true;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

std::unique_ptr<FdWatch> TestEventLoop::watchFd(int fd, unsigned events, std::function<void(unsigned)> onReady) {
    {
        std::lock_guard<std::mutex> lock(externalMutex_);
        if (wakeFd_ < 0) wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wakeFd_ < 0) return nullptr;
    }
    auto entry = std::make_shared<FdEntry>(FdEntry{fd, events, std::move(onReady)});
    fds_.push_back(entry);
    return std::make_unique<TestFdWatch>(this, std::move(entry));
}

TimerHandle TestEventLoop::postDelayedOnRealClock(Duration delay, Task task) {
    {
        std::lock_guard<std::mutex> lock(externalMutex_);
        if (wakeFd_ < 0) wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
    auto state = std::make_shared<TimerHandle::State>();
    if (delay < Duration::zero()) delay = Duration::zero();
    realTimers_.push_back(
        RealTimer{std::chrono::steady_clock::now() + delay, state, std::make_shared<Task>(wrap(std::move(task)))});
    TimerHandle::State* raw = state.get();
    state->onCancel = [this, raw] {
        realTimers_.erase(std::remove_if(realTimers_.begin(), realTimers_.end(),
                                         [raw](const RealTimer& t) { return t.state.get() == raw; }),
                          realTimers_.end());
    };
    return TimerHandle(state);
}

bool TestEventLoop::serviceIo(std::optional<std::chrono::steady_clock::time_point> bound, bool wake,
                              bool whileWorkOpen) {
    using SteadyClock = std::chrono::steady_clock;
    if (wake) {
        std::lock_guard<std::mutex> lock(externalMutex_);
        if (!external_.empty() || (whileWorkOpen && externalPending_ <= 0)) return false;
        // From here another thread's answer or end of work writes the wake
        // descriptor, once, so the poll below returns.
        polling_ = true;
    }
    std::optional<SteadyClock::time_point> until = bound;
    for (const auto& t : realTimers_)
        if (!until || t.due < *until) until = t.due;
    int timeoutMs = -1;
    if (until) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - SteadyClock::now()).count();
        timeoutMs = static_cast<int>(std::clamp<long long>(left, 0, 60 * 60 * 1000));
    }
    // The scratch lists are the loop's own, taken for this call (a callback
    // may run the loop again) and handed back after.
    std::vector<pollfd> polled = std::move(polledScratch_);
    std::vector<std::pair<std::shared_ptr<FdEntry>, unsigned>> ready = std::move(readyScratch_);
    polled.clear();
    ready.clear();
    polled.reserve(fds_.size() + 1);
    // A look that does not wait is made only for a descriptor someone waits
    // to read or write: one watched for nothing (a kept connection between
    // its requests) reports a hang-up with the next wait instead, sparing
    // every idle turn a poll.
    bool wanted = wake;
    for (const auto& e : fds_) {
        short ev = 0;
        if (e->events & fdReadable) ev |= POLLIN;
        if (e->events & fdWritable) ev |= POLLOUT;
        wanted = wanted || ev != 0;
        polled.push_back(pollfd{e->fd, ev, 0});
    }
    if (wake) polled.push_back(pollfd{wakeFd_, POLLIN, 0});
    bool ran = false;
    if ((!polled.empty() && wanted) || timeoutMs > 0) {
        int n = ::poll(polled.data(), polled.size(), timeoutMs);
        if (wake) {
            std::lock_guard<std::mutex> lock(externalMutex_);
            polling_ = false;
            if (wakeSent_) {
                std::uint64_t drained = 0;
                [[maybe_unused]] ssize_t r = ::read(wakeFd_, &drained, sizeof drained);
                wakeSent_ = false;
            }
        }
        if (n > 0) {
            // Taken before any runs: a callback may drop or add watches.
            for (std::size_t i = 0; i < fds_.size() && i < polled.size(); ++i) {
                const short r = polled[i].revents;
                unsigned got = 0;
                if (r & (POLLIN | POLLHUP)) got |= fdReadable;
                if (r & POLLOUT) got |= fdWritable;
                if (r & (POLLERR | POLLNVAL)) got |= fdFailed;
                if (got) ready.emplace_back(fds_[i], got);
            }
            for (auto& [entry, got] : ready) {
                if (!entry->live) continue;
                ran = true;
                // The entry is held in `ready`, and its callback is never
                // replaced: called in place, not through a copy.
                try {
                    entry->onReady(got);
                } catch (...) {
                    reportUnhandledError(std::current_exception(), "descriptor watch");
                }
                drainMicrotasks();
            }
        }
    }
    ready.clear();
    polledScratch_ = std::move(polled);
    readyScratch_ = std::move(ready);
    const auto now = SteadyClock::now();
    for (std::size_t i = 0; i < realTimers_.size();) {
        if (realTimers_[i].due > now) {
            ++i;
            continue;
        }
        RealTimer t = std::move(realTimers_[i]);
        realTimers_.erase(realTimers_.begin() + static_cast<std::ptrdiff_t>(i));
        t.state->onCancel = nullptr;
        if (t.state->cancelled) continue;
        tasks_.push_back(oneShotTimerTask(t.state, t.task));
        scheduleDispatch();
        ran = true;
    }
    return ran;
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
    signalWake();
}

void TestEventLoop::beginExternalWork() {
    std::lock_guard<std::mutex> lock(externalMutex_);
    ++externalPending_;
}

void TestEventLoop::endExternalWork() {
    std::lock_guard<std::mutex> lock(externalMutex_);
    --externalPending_;
    externalCv_.notify_all();
    signalWake();
}

// One wake for both: woken by the answer alone, the loop would find the
// work still open and sleep again until its end.
void TestEventLoop::postFromThreadEndingWork(Task task) {
    std::lock_guard<std::mutex> lock(externalMutex_);
    external_.push_back(std::move(task));
    --externalPending_;
    externalCv_.notify_all();
    signalWake();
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
        // Descriptors are looked at once the queues are through, as GLib
        // polls once per iteration rather than once per task. While outside
        // work is open and no frame is due, that look is the poll that waits
        // for it: a look of its own first would find the same and cost a
        // poll more on every answer.
        if (hasIo()) {
            const bool frameDue = autoPumpFrames_ && frameRequested_ && framesLeft > 0;
            if (waitForOutside && !frameDue && outsideWorkOpen()) {
                serviceIo(std::nullopt, true, true);
                continue;
            }
            if (serviceIo(std::chrono::steady_clock::now(), false, false)) continue;
        }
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
        if (hasIo())
            serviceIo(std::nullopt, true, true);
        else
            takeExternal(true);
    }
}

bool TestEventLoop::outsideWorkOpen() {
    std::lock_guard<std::mutex> lock(externalMutex_);
    return externalPending_ > 0 && external_.empty();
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
        if (hasIo()) {
            serviceIo(std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(10)), true, false);
            continue;
        }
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
