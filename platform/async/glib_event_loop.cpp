#include "platform/async/glib_event_loop.h"

#include <glib.h>

#include "platform/async/call_context.h"

namespace platform {
namespace {

struct TimerData {
    GLibEventLoop* loop;
    std::shared_ptr<TimerHandle::State> state;
    // A due timer queues this on the task queue; it checks the state when it runs.
    std::function<Task()> makeTask;
    bool periodic;
    GSource* source = nullptr;
};

gboolean onTimer(gpointer data) {
    auto* td = static_cast<TimerData*>(data);
    if (td->state->cancelled) return G_SOURCE_REMOVE;
    td->loop->timerFired(td->makeTask());
    return td->periodic ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void destroyTimer(gpointer data) {
    auto* td = static_cast<TimerData*>(data);
    td->state->onCancel = nullptr;
    td->loop->timerGone(td->source);
    delete td;
}

struct ExternalData {
    std::shared_ptr<GLibEventLoop*> self;
};

// A watched descriptor: a source of its own, so GLib polls it with the rest.
struct FdSource {
    GSource source;
    gpointer tag;
    // Freed with the source, after a dispatch that dropped its own watch.
    std::function<void(unsigned)>* onReady;
};

GIOCondition conditionOf(unsigned events) {
    unsigned c = 0;
    if (events & fdReadable) c |= G_IO_IN;
    if (events & fdWritable) c |= G_IO_OUT;
    return static_cast<GIOCondition>(c);
}

gboolean dispatchFd(GSource* source, GSourceFunc, gpointer) {
    auto* fs = reinterpret_cast<FdSource*>(source);
    const unsigned got = g_source_query_unix_fd(source, fs->tag);
    unsigned ready = 0;
    if (got & (G_IO_IN | G_IO_HUP)) ready |= fdReadable;
    if (got & G_IO_OUT) ready |= fdWritable;
    if (got & (G_IO_ERR | G_IO_NVAL)) ready |= fdFailed;
    if (ready) {
        try {
            (*fs->onReady)(ready);
        } catch (...) {
            reportUnhandledError(std::current_exception(), "descriptor watch");
        }
    }
    return G_SOURCE_CONTINUE;
}

void finalizeFd(GSource* source) { delete reinterpret_cast<FdSource*>(source)->onReady; }

GSourceFuncs fdSourceFuncs = {nullptr, nullptr, &dispatchFd, &finalizeFd, nullptr, nullptr};

class GLibFdWatch final : public FdWatch {
public:
    explicit GLibFdWatch(GSource* source) : source_(source) {}
    ~GLibFdWatch() override {
        g_source_destroy(source_);
        g_source_unref(source_);
    }
    void setEvents(unsigned events) override {
        g_source_modify_unix_fd(source_, reinterpret_cast<FdSource*>(source_)->tag, conditionOf(events));
    }

private:
    GSource* source_;
};

// A timer asked for while the loop is being destroyed: it never runs.
TimerHandle refusedTimer(std::shared_ptr<TimerHandle::State> state) {
    state->cancelled = true;
    return TimerHandle(std::move(state));
}

}  // namespace

GLibEventLoop::GLibEventLoop() : self_(std::make_shared<GLibEventLoop*>(this)) {
    context_ = g_main_context_ref_thread_default();
    setWatchesFds();
}

std::unique_ptr<FdWatch> GLibEventLoop::watchFd(int fd, unsigned events, std::function<void(unsigned)> onReady) {
    if (destroying_) return nullptr;
    GSource* source = g_source_new(&fdSourceFuncs, sizeof(FdSource));
    auto* fs = reinterpret_cast<FdSource*>(source);
    fs->onReady = new std::function<void(unsigned)>(std::move(onReady));
    fs->tag = g_source_add_unix_fd(source, fd, conditionOf(events));
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_attach(source, context_);
    return std::make_unique<GLibFdWatch>(source);
}

GLibEventLoop::~GLibEventLoop() {
    // What the queued work's destructors post below must not attach a source
    // that would call into this loop once it is freed.
    destroying_ = true;
    closeThreadLink();
    {
        std::lock_guard<std::mutex> lock(externalMutex_);
        *self_ = nullptr;
    }
    // Nothing attached to the context may point here once the loop is gone.
    if (dispatchSource_) g_source_destroy(dispatchSource_);
    if (frameSource_) g_source_destroy(frameSource_);
    dispatchSource_ = frameSource_ = nullptr;
    auto timers = std::move(timers_);
    timers_.clear();
    for (GSource* t : timers) g_source_destroy(t);
    for (GSource* t : timers) g_source_unref(t);
    // Queued work is dropped without running; coroutine frames it owns unwind
    // and may queue more, so repeat until nothing is left.
    for (int round = 0; round < 100; ++round) {
        auto tasks = std::move(tasks_);
        auto micro = std::move(microtasks_);
        auto frames = std::move(frameCallbacks_);
        std::deque<Task> ext;
        {
            std::lock_guard<std::mutex> lock(externalMutex_);
            ext = std::move(external_);
        }
        tasks_.clear();
        microtasks_.clear();
        frameCallbacks_.clear();
        if (tasks.empty() && micro.empty() && frames.empty() && ext.empty()) break;
    }
    g_main_context_unref(context_);
}

void GLibEventLoop::timerFired(Task queued) {
    tasks_.push_back(std::move(queued));
    scheduleDispatch();
}

void GLibEventLoop::timerGone(GSource* source) {
    if (timers_.erase(source)) g_source_unref(source);
}

GSource* GLibEventLoop::attachTimer(unsigned ms, void* data) {
    auto* td = static_cast<TimerData*>(data);
    GSource* src = g_timeout_source_new(ms);
    td->source = src;
    g_source_set_callback(src, &onTimer, td, &destroyTimer);
    // The loop keeps a reference until the source is gone, so a cancel or the
    // destructor never touches a freed source.
    timers_.insert(src);
    g_source_attach(src, context_);
    td->state->onCancel = [this, src]() {
        if (timers_.count(src)) g_source_destroy(src);
    };
    return src;
}

void GLibEventLoop::scheduleDispatch() {
    if (dispatchScheduled_ || destroying_) return;
    // Work queued by the running task is drained when it returns, unless the
    // task turns the main context itself (a shutdown waiting for its steps):
    // what that nested iteration queues needs a source of its own.
    if (inDispatch_ && g_main_depth() <= dispatchDepth_) return;
    attachDispatch();
}

void GLibEventLoop::attachDispatch() {
    dispatchScheduled_ = true;
    GSource* src = g_idle_source_new();
    g_source_set_priority(src, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        src,
        [](gpointer p) -> gboolean {
            auto* loop = static_cast<GLibEventLoop*>(p);
            loop->dispatchSource_ = nullptr;
            loop->dispatchTasks();
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
    g_source_attach(src, context_);
    dispatchSource_ = src;
    g_source_unref(src);
}

void GLibEventLoop::drainMicrotasks() {
    while (!microtasks_.empty()) {
        Task t = std::move(microtasks_.front());
        microtasks_.pop_front();
        runGuarded(t);
    }
}

void GLibEventLoop::dispatchTasks() {
    dispatchScheduled_ = false;
    // Also entered from an iteration nested in a task: the outer dispatch
    // goes on with what is left once this one returns.
    const bool outerInDispatch = inDispatch_;
    const int outerDepth = dispatchDepth_;
    inDispatch_ = true;
    dispatchDepth_ = g_main_depth();
    drainMicrotasks();
    // Run what is queued now; tasks posted meanwhile wait for the next turn so
    // input and drawing are not starved.
    std::size_t n = tasks_.size();
    for (std::size_t i = 0; i < n && !tasks_.empty(); ++i) {
        Task t = std::move(tasks_.front());
        tasks_.pop_front();
        runGuarded(t);
        drainMicrotasks();
    }
    inDispatch_ = outerInDispatch;
    dispatchDepth_ = outerDepth;
    if (!tasks_.empty() || !microtasks_.empty()) scheduleDispatch();
}

void GLibEventLoop::post(Task task) {
    tasks_.push_back(wrap(std::move(task)));
    scheduleDispatch();
}

void GLibEventLoop::postMicrotask(Task task) {
    microtasks_.push_back(wrap(std::move(task)));
    // Drained after the current task, or on the next turn when outside one.
    scheduleDispatch();
}

TimerHandle GLibEventLoop::postDelayed(Duration delay, Task task) {
    auto state = std::make_shared<TimerHandle::State>();
    if (destroying_) return refusedTimer(std::move(state));
    auto shared = std::make_shared<Task>(wrap(std::move(task)));
    auto* td = new TimerData{this, state, [state, shared]() { return oneShotTimerTask(state, shared); }, false};
    guint ms = delay.count() <= 0 ? 0 : static_cast<guint>((delay.count() + 999) / 1000);
    attachTimer(ms, td);
    return TimerHandle(state);
}

TimerHandle GLibEventLoop::postPeriodic(Duration interval, std::function<void()> task) {
    auto state = std::make_shared<TimerHandle::State>();
    state->periodic = true;
    if (destroying_) return refusedTimer(std::move(state));
    auto fn = wrapPeriodic(std::move(task));
    auto* td = new TimerData{this, state, [state, fn]() { return periodicTimerTask(state, fn); }, true};
    guint ms = interval.count() <= 1000 ? 1 : static_cast<guint>(interval.count() / 1000);
    attachTimer(ms, td);
    return TimerHandle(state);
}

void GLibEventLoop::addPostFrameCallback(Task task) {
    frameCallbacks_.push_back(wrap(std::move(task)));
    requestFrame();
}

void GLibEventLoop::requestFrame() {
    if (frameRequested_ || destroying_) return;
    frameRequested_ = true;
    if (frameRequester_) {
        frameRequester_();
        return;
    }
    GSource* src = g_idle_source_new();
    g_source_set_priority(src, G_PRIORITY_LOW);
    g_source_set_callback(
        src,
        [](gpointer p) -> gboolean {
            auto* loop = static_cast<GLibEventLoop*>(p);
            loop->frameSource_ = nullptr;
            loop->frameDrawn();
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
    g_source_attach(src, context_);
    frameSource_ = src;
    g_source_unref(src);
}

void GLibEventLoop::setFrameRequester(std::function<void()> requester) {
    frameRequester_ = std::move(requester);
}

void GLibEventLoop::frameDrawn() {
    if (!frameRequested_) return;
    frameRequested_ = false;
    std::deque<Task> callbacks;
    callbacks.swap(frameCallbacks_);
    for (auto& cb : callbacks) {
        runGuarded(cb);
        drainMicrotasks();
    }
}

void GLibEventLoop::postFromThread(Task task) {
    std::lock_guard<std::mutex> lock(externalMutex_);
    external_.push_back(std::move(task));
    if (externalScheduled_) return;
    externalScheduled_ = true;
    auto* data = new ExternalData{self_};
    // Always through a source: g_main_context_invoke would run the batch on
    // this thread whenever it can acquire the context, under the lock above.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer p) -> gboolean {
            auto* d = static_cast<ExternalData*>(p);
            if (GLibEventLoop* loop = *d->self) loop->dispatchExternal();
            return G_SOURCE_REMOVE;
        },
        data, [](gpointer p) { delete static_cast<ExternalData*>(p); });
    g_source_attach(source, context_);
    g_source_unref(source);
}

void GLibEventLoop::dispatchExternal() {
    std::deque<Task> batch;
    {
        std::lock_guard<std::mutex> lock(externalMutex_);
        batch.swap(external_);
        externalScheduled_ = false;
    }
    for (auto& t : batch) post(std::move(t));
}

MonoTime GLibEventLoop::now() const { return MonoTime(Duration(g_get_monotonic_time())); }

WallTime GLibEventLoop::wallNow() const {
    return std::chrono::time_point_cast<Duration>(std::chrono::system_clock::now());
}

void GLibEventLoop::iterate() {
    // From inside a task, what it queued before turning the context has no
    // source yet: it would wait for the task, which waits for it.
    if (inDispatch_ && !dispatchScheduled_ && !destroying_ && (!tasks_.empty() || !microtasks_.empty()))
        attachDispatch();
    g_main_context_iteration(context_, TRUE);
}

void GLibEventLoop::run() {
    running_ = true;
    while (running_) g_main_context_iteration(context_, TRUE);
}

void GLibEventLoop::quit() {
    running_ = false;
    g_main_context_wakeup(context_);
}

}  // namespace platform
