#pragma once
// One answer's thinking: the text so far, when it began and, once over,
// when it ended. Never changed: each operation gives a new trace.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/async/event_loop.h"

namespace quorvane {

class VeskaThinkingTrace {
public:
    VeskaThinkingTrace(std::string text, platform::WallTime start, std::optional<platform::WallTime> end = {})
        : text_(std::move(text)), start_(start), end_(end) {}

    const std::string& text() const { return text_; }
    platform::WallTime startTime() const { return start_; }
    const std::optional<platform::WallTime>& endTime() const { return end_; }
    bool isClosed() const { return end_.has_value(); }

    VeskaThinkingTrace append(const std::string& piece) const;
    // The first close wins.
    VeskaThinkingTrace close(platform::WallTime time) const;
    // Whole seconds, rounded half away from zero, at least 1; an open trace
    // is measured to `now` (the loop's wall clock when none is given).
    std::int64_t seconds(std::optional<platform::WallTime> now = {}) const;

    bool operator==(const VeskaThinkingTrace&) const = default;

private:
    std::string text_;
    platform::WallTime start_;
    std::optional<platform::WallTime> end_;
};

}  // namespace quorvane
