#include "platform/http/stream_flow.h"

namespace platform {

void StreamFlow::hold(bool held) {
    held_.store(held);
    if (!held) wakeIfWaiting();
}

void StreamFlow::consumed(std::size_t bytes) {
    outstanding_.fetch_sub(static_cast<std::int64_t>(bytes));
    wakeIfWaiting();
}

void StreamFlow::stop(const std::string& reason) {
    if (stopped_) return;
    stopped_ = true;
    stopReason_ = reason;
    if (auto f = std::move(stop_)) f(reason);
}

void StreamFlow::wakeIfWaiting() {
    // Pairs with the wire, which marks itself paused before it looks again
    // whether it must wait: one of the two always sees the other.
    if (wirePaused_.load() && !mustWait() && wake_) wake_();
}

}  // namespace platform
