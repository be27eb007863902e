#include "platform/async/event_loop.h"

#include <cstdio>
#include <stdexcept>
#include <typeinfo>

#include "platform/async/call_context.h"

namespace platform {
namespace {
thread_local EventLoop* tCurrentLoop = nullptr;

void defaultHook(std::exception_ptr error, const char* where) {
    // Only the type is printed: messages may carry member data.
    const char* type = "unknown";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        type = typeid(e).name();
    } catch (...) {
    }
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

EventLoop::EventLoop() : previous_(tCurrentLoop) { tCurrentLoop = this; }

EventLoop::~EventLoop() {
    if (tCurrentLoop == this) tCurrentLoop = previous_;
}

EventLoop& EventLoop::current() {
    if (!tCurrentLoop) throw std::logic_error("no event loop on this thread");
    return *tCurrentLoop;
}

EventLoop* EventLoop::currentOrNull() { return tCurrentLoop; }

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
    try {
        gHook(error, where);
    } catch (...) {
        // A failing hook must not take the loop down.
    }
}

}  // namespace platform
