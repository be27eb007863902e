#include "app/core/startup_trace/journey_trace.h"
#include "platform/async/best_effort.h"
#include "platform/base/ascii.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace quorvane {

using namespace std::chrono_literals;

namespace {
constexpr std::int64_t kCountingWindowMs = 15000;
constexpr platform::Duration kFinishAfterFeedRows = 30s;
}  // namespace

const char* journeyMarkName(JourneyMark mark) {
    switch (mark) {
        case JourneyMark::runApp: return "runApp";
        case JourneyMark::authRestoreStart: return "authRestoreStart";
        case JourneyMark::authRestoreEnd: return "authRestoreEnd";
        case JourneyMark::firstApiRequest: return "firstApiRequest";
        case JourneyMark::feedRows: return "feedRows";
        case JourneyMark::firstImage: return "firstImage";
    }
    return "";
}

JourneyTrace& JourneyTrace::instance() {
    static JourneyTrace trace;
    return trace;
}

void JourneyTrace::begin() {
    if (started_) return;
    started_ = true;
    platform::EventLoop& loop = platform::EventLoop::current();
    startMono_ = loop.now();
    startedAt_ = loop.wallNow();
}

std::int64_t JourneyTrace::elapsedMs() const {
    auto* loop = platform::EventLoop::currentOrNull();
    if (!loop || !started_) return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(loop->now() - startMono_).count();
}

void JourneyTrace::mark(JourneyMark mark) {
    if (mark == JourneyMark::feedRows) releaseStartupWork();
    if (!started_ || finished_) return;
    if (std::any_of(marks_.begin(), marks_.end(), [mark](const auto& m) { return m.first == mark; })) return;
    marks_.emplace_back(mark, elapsedMs());
    if (mark == JourneyMark::feedRows && !finishTimerStarted_) {
        finishTimerStarted_ = true;
        finishTimer_ = platform::EventLoop::current().postDelayed(kFinishAfterFeedRows, [this] { finish(); });
    }
    if (mark == JourneyMark::firstImage) finish();
}

bool JourneyTrace::counting() const {
    if (!started_ || finished_) return false;
    if (std::any_of(marks_.begin(), marks_.end(), [](const auto& m) { return m.first == JourneyMark::feedRows; }))
        return false;
    return elapsedMs() <= kCountingWindowMs;
}

void JourneyTrace::apiRequestStarted() {
    if (!counting()) return;
    ++requests_;
    mark(JourneyMark::firstApiRequest);
}

void JourneyTrace::apiBytesReceived(std::int64_t count) {
    if (!counting() || count <= 0) return;
    bytes_ += count;
}

void JourneyTrace::releaseStartupWork() {
    if (released_ || releaseScheduled_) return;
    releaseScheduled_ = true;
    platform::EventLoop::current().postMicrotask([this] {
        if (released_) return;
        released_ = true;
        auto listeners = releasedListeners_;
        for (auto& [id, f] : listeners) {
            try {
                f();
            } catch (...) {
                platform::reportUnhandledError(std::current_exception(), "start-up release listener");
            }
        }
    });
}

std::uint64_t JourneyTrace::addReleasedListener(std::function<void()> listener) {
    std::uint64_t id = nextListenerId_++;
    releasedListeners_.emplace_back(id, std::move(listener));
    return id;
}

void JourneyTrace::removeReleasedListener(std::uint64_t id) {
    std::erase_if(releasedListeners_, [id](const auto& p) { return p.first == id; });
}

void JourneyTrace::applyRemoteFlags(const nlohmann::ordered_json& flags) {
    enabled_ = true;
    if (!flags.is_object()) return;
    auto it = flags.find("perf_trace");
    if (it == flags.end() || !it->is_string()) return;
    enabled_ = platform::asciiLower(platform::asciiTrim(it->get<std::string>())) != "off";
}

void JourneyTrace::setReportSink(ReportSink sink) { sink_ = std::move(sink); }

void JourneyTrace::finish() {
    if (finished_) return;
    finished_ = true;
    finishTimer_.cancel();
    if (!enabled_ || !sink_) return;
    JourneyReport report{startedAt_, marks_, requests_, bytes_};
    // A failing sink never touches the application.
    platform::bestEffort("journey report sink", [&] { sink_(report); });
}

void JourneyTrace::reset() {
    finishTimer_.cancel();
    *this = JourneyTrace();
}

}  // namespace quorvane
