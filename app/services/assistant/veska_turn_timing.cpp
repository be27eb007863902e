#include "app/services/assistant/veska_turn_timing.h"

#include <chrono>

#include "platform/async/best_effort.h"
#include "platform/sentry/sentry.h"

namespace quorvane {

VeskaTurnTiming::VeskaTurnTiming(VeskaSurface surface, FrameHook frameHook)
    : surface_(surface), frameHook_(std::move(frameHook)) {
    start(surface);
}

void VeskaTurnTiming::start(VeskaSurface surface) {
    surface_ = surface;
    state_ = std::make_shared<State>();
    auto& loop = platform::EventLoop::current();
    state_->startWall = loop.wallNow();
    state_->startMono = loop.now();
    startedAt_ = state_->startWall;
    platform::bestEffort("turn transaction", [&] {
        auto t = platform::sentry::Sentry::startTransaction("veska.turn", "veska.send");
        t.setStartTimestamp(state_->startWall);
        t.setTag("surface", surface == VeskaSurface::general ? "general" : "case");
        t.setTag("platform", "native");
        t.setTag("transport", "sse");
        state_->transaction = t;
    });
}

void VeskaTurnTiming::State::mark(const std::string& name) {
    if (finished || marks.count(name) != 0) return;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             platform::EventLoop::current().now() - startMono)
                             .count();
    marks[name] = elapsed;
    // A transaction that is not sampled does nothing: no span, no measurement.
    if (!transaction.valid() || !transaction.isSampled()) return;
    platform::bestEffort("turn mark", [&] {
        auto span = transaction.startChildAt(name, startWall);
        span.finish();
        transaction.setMeasurement(name, static_cast<double>(elapsed), "millisecond");
    });
}

void VeskaTurnTiming::mark(const std::string& name) { state_->mark(name); }

void VeskaTurnTiming::markFirstFeedbackAfterFrame() {
    if (state_->finished) return;
    std::weak_ptr<State> weak = state_;
    auto afterFrame = [weak]() {
        if (auto s = weak.lock()) s->mark(kVeskaFirstFeedback);
    };
    if (frameHook_ && frameHook_(afterFrame)) return;
    state_->mark(kVeskaFirstFeedback);
}

void VeskaTurnTiming::finish(bool ok) {
    if (state_->finished) return;
    state_->mark(kVeskaDone);
    state_->finished = true;
    if (!state_->transaction.valid()) return;
    platform::bestEffort("turn finish", [&] {
        state_->transaction.setStatus(ok ? "ok" : "unknown_error");
        state_->transaction.finish();
    });
}

}  // namespace quorvane
