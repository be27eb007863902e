#include "platform/async/event_loop.h"

#include <cstdio>
#include <stdexcept>
#include <typeinfo>
#include <vector>
#include <algorithm>

#include "platform/async/best_effort.h"
#include "platform/async/call_context.h"
#include "platform/async/errors.h"

namespace platform {
namespace {
// Loops of this thread in creation order; the newest alive one is current,
// whatever order they are destroyed in.
thread_local std::vector<EventLoop*> tLoops;

void defaultHook(std::exception_ptr error, const char* where) {
    // Only the type is printed: messages may carry member data.
    const std::exception* e = errorAs<std::exception>(error);
    const char* type = e ? typeid(*e).name() : "unknown";
    std::fprintf(stderr, "[async] unhandled error in %s: %s\n", where, type);
}

UnhandledErrorHook gHook = &defaultHook;
}  // namespace

void TimerHandle::cancel() {
    if (!state_ || state_->cancelled) return;
    state_->cancelled = true;
    if (state_->onCancel) {
        auto f = std::move(state_->onCancel);
        state_->onCancel = nullptr;
        f();
    }
}

bool TimerHandle::isActive() const {
    return state_ && !state_->cancelled && (state_->periodic || !state_->fired);
}

EventLoop::EventLoop() : link_(std::make_shared<ThreadLink>()) {
    link_->loop_ = this;
    tLoops.push_back(this);
}

EventLoop::~EventLoop() {
    closeThreadLink();
    auto it = std::find(tLoops.rbegin(), tLoops.rend(), this);
    if (it != tLoops.rend()) tLoops.erase(std::next(it).base());
}

FdWatch::~FdWatch() = default;
EventLoop::Attachment::~Attachment() = default;

std::unique_ptr<FdWatch> EventLoop::watchFd(int, unsigned, std::function<void(unsigned)>) { return nullptr; }

EventLoop::Attachment* EventLoop::attachment(const void* key) const {
    for (const auto& [k, a] : attachments_)
        if (k == key) return a.get();
    return nullptr;
}

void EventLoop::attach(const void* key, std::unique_ptr<Attachment> attachment) {
    attachments_.emplace_back(key, std::move(attachment));
}

void EventLoop::closeThreadLink() {
    // Newest first; what one's destructor attaches goes too.
    while (!attachments_.empty()) {
        auto last = std::move(attachments_.back().second);
        attachments_.pop_back();
        last.reset();
    }
    std::lock_guard<std::mutex> lock(link_->mutex_);
    link_->loop_ = nullptr;
}

bool EventLoop::ThreadLink::post(Task task) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!loop_) return false;
    loop_->postFromThread(std::move(task));
    return true;
}

void EventLoop::ThreadLink::endWork() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (loop_) loop_->endExternalWork();
}

bool EventLoop::ThreadLink::postEndingWork(Task task) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!loop_) return false;
    loop_->postFromThreadEndingWork(std::move(task));
    return true;
}

void EventLoop::postFromThreadEndingWork(Task task) {
    postFromThread(std::move(task));
    endExternalWork();
}

EventLoop& EventLoop::current() {
    if (tLoops.empty()) throw std::logic_error("no event loop on this thread");
    return *tLoops.back();
}

EventLoop* EventLoop::currentOrNull() { return tLoops.empty() ? nullptr : tLoops.back(); }

Task EventLoop::oneShotTimerTask(const std::shared_ptr<TimerHandle::State>& state, std::shared_ptr<Task> task) {
    return Task([state, task = std::move(task)]() {
        if (state->cancelled || state->fired) return;
        state->fired = true;
        state->onCancel = nullptr;
        Task run = std::move(*task);
        run();
    });
}

Task EventLoop::periodicTimerTask(const std::shared_ptr<TimerHandle::State>& state,
                                  const std::shared_ptr<std::function<void()>>& task) {
    return Task([state, task]() {
        if (state->cancelled) return;
        (*task)();
    });
}

std::shared_ptr<std::function<void()>> EventLoop::wrapPeriodic(std::function<void()> task) {
    CallContext ctx = CallContext::current();
    if (ctx.empty()) return std::make_shared<std::function<void()>>(std::move(task));
    return std::make_shared<std::function<void()>>([ctx = std::move(ctx), task = std::move(task)]() {
        CallContext::Scope scope(ctx);
        task();
    });
}

Task EventLoop::wrap(Task task) {
    CallContext ctx = CallContext::current();
    if (ctx.empty()) return task;
    return Task([ctx = std::move(ctx), task = std::move(task)]() mutable {
        CallContext::Scope scope(ctx);
        task();
    });
}

void EventLoop::runGuarded(Task& task) {
    try {
        task();
    } catch (...) {
        reportUnhandledError(std::current_exception(), "loop callback");
    }
}

void setUnhandledErrorHook(UnhandledErrorHook hook) { gHook = hook ? hook : &defaultHook; }

void reportUnhandledError(std::exception_ptr error, const char* where) {
    // A failing hook must not take the loop down.
    bestEffort("unhandled error hook", [&] { gHook(error, where); });
}

}  // namespace platform
