#pragma once
// The start-up journey trace: marks from process start to the first feed
// rows and the first feed image, the API traffic of that window, and the
// moment deferred start-up work may begin.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/async/event_loop.h"

namespace quorvane {

enum class JourneyMark { runApp, authRestoreStart, authRestoreEnd, firstApiRequest, feedRows, firstImage };

const char* journeyMarkName(JourneyMark mark);

using JourneyMarks = std::vector<std::pair<JourneyMark, std::int64_t>>;  // in the order recorded

struct JourneyReport {
    platform::WallTime startedAt;
    JourneyMarks marks;
    std::int64_t apiRequests = 0;
    std::int64_t apiBytes = 0;
};

class JourneyTrace {
public:
    static JourneyTrace& instance();

    // Starts the trace once; later calls do nothing.
    void begin();
    void mark(JourneyMark mark);
    JourneyMarks marks() const { return marks_; }
    bool started() const { return started_; }
    bool finished() const { return finished_; }
    bool enabled() const { return enabled_; }

    // While started, not finished, without feed rows and within 15,000 ms.
    bool counting() const;
    void apiRequestStarted();
    void apiBytesReceived(std::int64_t count);
    std::int64_t apiRequests() const { return requests_; }
    std::int64_t apiBytes() const { return bytes_; }

    // Releases the deferred work once, in a microtask.
    void releaseStartupWork();
    bool deferringStartupWork() const { return started_ && !released_; }
    bool released() const { return released_; }
    // Hears the released flag turn true; the returned id removes it.
    std::uint64_t addReleasedListener(std::function<void()> listener);
    void removeReleasedListener(std::uint64_t id);

    // Disabled only when "perf_trace" is text whose trimmed, lower-cased
    // form is "off"; a disabled trace records marks but reports nothing.
    void applyRemoteFlags(const nlohmann::ordered_json& flags);

    using ReportSink = std::function<void(const JourneyReport&)>;
    void setReportSink(ReportSink sink);

    // Tests: a fresh trace on the current loop.
    void reset();

private:
    JourneyTrace() = default;
    std::int64_t elapsedMs() const;
    void finish();

    bool started_ = false;
    bool finished_ = false;
    bool enabled_ = true;
    bool released_ = false;
    bool releaseScheduled_ = false;
    platform::MonoTime startMono_{};
    platform::WallTime startedAt_{};
    JourneyMarks marks_;
    std::int64_t requests_ = 0;
    std::int64_t bytes_ = 0;
    platform::TimerHandle finishTimer_;
    bool finishTimerStarted_ = false;
    ReportSink sink_;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> releasedListeners_;
    std::uint64_t nextListenerId_ = 1;
};

}  // namespace quorvane
