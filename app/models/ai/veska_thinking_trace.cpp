#include "app/models/ai/veska_thinking_trace.h"

#include <chrono>
#include <cstdlib>

namespace quorvane {

VeskaThinkingTrace VeskaThinkingTrace::append(const std::string& piece) const {
    return VeskaThinkingTrace(text_ + piece, start_, end_);
}

VeskaThinkingTrace VeskaThinkingTrace::close(platform::WallTime time) const {
    if (end_) return *this;
    return VeskaThinkingTrace(text_, start_, time);
}

std::int64_t VeskaThinkingTrace::seconds(std::optional<platform::WallTime> now) const {
    const platform::WallTime until = end_ ? *end_ : (now ? *now : platform::EventLoop::current().wallNow());
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - start_).count();
    // Half away from zero, in integers.
    const std::int64_t rounded = ms >= 0 ? (ms + 500) / 1000 : -((-ms + 500) / 1000);
    return rounded < 1 ? 1 : rounded;
}

}  // namespace quorvane
