#pragma once
// GrpcStatsObserver: the call statistics. Call events are grouped in memory
// by area, operation, outcome and status code with counts and latency
// histograms, and each group is reported as one product event
// "grpc_call_stats": 600 seconds after the first event that follows a
// report, and at once when the application goes to the background or closes.
// Areas whose transport mode is off are not measured.
#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/api/grpc_remote_flags.h"
#include "app/services/grpc/dispatch/grpc_call_event.h"
#include "platform/async/event_loop.h"
#include "platform/async/lifetime.h"
#include "platform/ui/app_lifecycle.h"

namespace quorvane {

inline constexpr const char* kGrpcCallStatsEvent = "grpc_call_stats";

// Upper bounds of the latency buckets in milliseconds; a tenth bucket "inf"
// takes everything above the last.
inline constexpr std::array<std::int64_t, 9> kGrpcLatencyBucketBounds{25, 50, 100, 200, 400, 800, 1600, 3200, 6400};
inline constexpr std::size_t kGrpcLatencyBucketCount = kGrpcLatencyBucketBounds.size() + 1;

// The property keys of "grpc_call_stats" that the product events client lets through.
inline constexpr std::array<std::string_view, 28> kGrpcCallStatsPropKeys{
    "area",       "operation",  "outcome",     "code",        "platform",    "count",      "app_version",
    "flavor",     "bkt_25",     "bkt_50",      "bkt_100",     "bkt_200",     "bkt_400",    "bkt_800",
    "bkt_1600",   "bkt_3200",   "bkt_6400",    "bkt_inf",     "sbkt_25",     "sbkt_50",    "sbkt_100",
    "sbkt_200",   "sbkt_400",   "sbkt_800",    "sbkt_1600",   "sbkt_3200",   "sbkt_6400",  "sbkt_inf",
};

// The bucket a latency falls in: the first whose bound is at least `ms`,
// else the last ("inf"). Negative latencies have none.
std::optional<std::size_t> grpcLatencyBucket(std::int64_t ms);

// Only ASCII letters, digits and "_" survive (every other character, counted
// in UTF-16 code units, becomes "_"); empty gives "unknown"; at most 64.
std::string grpcStatsSlug(std::string_view text);

class GrpcStatsObserver : public GrpcCallObserver {
public:
    using ModeReader = std::function<GrpcMode(GrpcArea)>;
    using EventSink = std::function<void(const std::string& name, const nlohmann::ordered_json& props)>;
    using SendNow = std::function<void()>;
    using TextSource = std::function<std::string()>;

    struct Settings {
        // The area's flag mode (not the endpoint-dependent read mode).
        ModeReader modeReader;
        EventSink eventSink;
        // Asks the product events client to send its queue at once.
        SendNow sendNow;
        std::string platform = "linux";
        // The app version, "unknown" while none is loaded.
        TextSource appVersion;
        // The build flavour's name, "" while unset.
        TextSource flavor;
        platform::Duration reportInterval = std::chrono::seconds(600);
    };

    GrpcStatsObserver(platform::EventLoop& loop, Settings settings);
    ~GrpcStatsObserver() override;
    GrpcStatsObserver(const GrpcStatsObserver&) = delete;
    GrpcStatsObserver& operator=(const GrpcStatsObserver&) = delete;

    void record(const GrpcCallEvent& event) override;
    // Reports the groups of areas that are not off now, then forgets all.
    void flush();
    // Detached, hidden or paused: report now and ask for sending.
    void didChangeAppLifecycleState(platform::AppLifecycleState state);
    // Cancels the report and drops unreported groups; later events are
    // ignored, so nothing reaches a released container.
    void dispose();

    std::size_t groupCount() const { return groups_.size(); }
    bool reportPending() const { return timer_.isActive(); }

private:
    struct Group {
        GrpcArea area = GrpcArea::chat;
        std::string operation;
        GrpcCallOutcome outcome = GrpcCallOutcome::rest;
        std::optional<int> code;
        std::int64_t count = 0;
        std::array<std::int64_t, kGrpcLatencyBucketCount> buckets{};
        std::array<std::int64_t, kGrpcLatencyBucketCount> shadowBuckets{};
        bool hasShadow = false;
    };

    nlohmann::ordered_json props(const Group& group) const;

    platform::EventLoop& loop_;
    Settings settings_;
    std::vector<Group> groups_;  // in insertion order
    std::unordered_map<std::string, std::size_t> index_;
    platform::TimerHandle timer_;
    // Ends at dispose(): later calls and state changes do nothing.
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
