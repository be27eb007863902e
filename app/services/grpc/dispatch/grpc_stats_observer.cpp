#include "app/services/grpc/dispatch/grpc_stats_observer.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace quorvane {

using json = nlohmann::ordered_json;

namespace {

constexpr std::int64_t kMaxReported = 10000;
constexpr std::size_t kMaxOperationLength = 64;
constexpr std::size_t kMaxSlugLength = 64;

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isSlugChar(char c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == '_'; }

// ^[A-Za-z][A-Za-z0-9_]{0,63}$
bool isReportableOperation(const std::string& op) {
    if (op.empty() || op.size() > kMaxOperationLength || !isAsciiLetter(op.front())) return false;
    return std::all_of(op.begin(), op.end(), isSlugChar);
}

std::int64_t clampReported(std::int64_t n) { return std::clamp<std::int64_t>(n, 0, kMaxReported); }

std::string bucketKey(std::size_t i) {
    if (i < kGrpcLatencyBucketBounds.size()) return "bkt_" + std::to_string(kGrpcLatencyBucketBounds[i]);
    return "bkt_inf";
}

std::string groupKey(GrpcArea area, const std::string& operation, GrpcCallOutcome outcome, std::optional<int> code) {
    std::string key = grpcAreaName(area);
    key += "|";
    key += operation;
    key += "|";
    key += grpcCallOutcomeName(outcome);
    key += "|";
    key += code ? std::to_string(*code) : "null";
    return key;
}

// Length of the UTF-8 sequence that starts at `s[i]`, 0 when it is not one.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char lead = byte(i);
    std::size_t len = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (len == 0 || lead >= 0xF5 || i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    return len;
}

}  // namespace

std::optional<std::size_t> grpcLatencyBucket(std::int64_t ms) {
    if (ms < 0) return std::nullopt;
    for (std::size_t i = 0; i < kGrpcLatencyBucketBounds.size(); ++i)
        if (kGrpcLatencyBucketBounds[i] >= ms) return i;
    return kGrpcLatencyBucketBounds.size();
}

std::string grpcStatsSlug(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size() && out.size() < kMaxSlugLength;) {
        char c = text[i];
        if (isSlugChar(c)) {
            out.push_back(c);
            ++i;
            continue;
        }
        std::size_t len = static_cast<unsigned char>(c) < 0x80 ? 1 : utf8SequenceLength(text, i);
        // A character outside the basic plane is two UTF-16 code units.
        out.append(len == 4 ? 2 : 1, '_');
        i += len == 0 ? 1 : len;
    }
    if (out.size() > kMaxSlugLength) out.resize(kMaxSlugLength);
    if (out.empty()) return "unknown";
    return out;
}

GrpcStatsObserver::GrpcStatsObserver(platform::EventLoop& loop, Settings settings)
    : loop_(loop), settings_(std::move(settings)) {}

GrpcStatsObserver::~GrpcStatsObserver() { timer_.cancel(); }

void GrpcStatsObserver::record(const GrpcCallEvent& event) {
    if (!lifetime_.alive()) return;
    if (!settings_.modeReader || settings_.modeReader(event.area) == GrpcMode::off) return;
    std::string operation = isReportableOperation(event.operation) ? event.operation : "other";
    std::string key = groupKey(event.area, operation, event.outcome, event.code);
    auto found = index_.find(key);
    if (found == index_.end()) {
        Group g;
        g.area = event.area;
        g.operation = std::move(operation);
        g.outcome = event.outcome;
        g.code = event.code;
        found = index_.emplace(std::move(key), groups_.size()).first;
        groups_.push_back(std::move(g));
    }
    Group& group = groups_[found->second];
    ++group.count;
    if (event.durationMs)
        if (auto b = grpcLatencyBucket(*event.durationMs)) ++group.buckets[*b];
    if (event.shadowDurationMs)
        if (auto b = grpcLatencyBucket(*event.shadowDurationMs)) {
            group.hasShadow = true;
            ++group.shadowBuckets[*b];
        }
    if (!timer_.isActive()) timer_ = loop_.postDelayed(settings_.reportInterval, [this]() { flush(); });
}

void GrpcStatsObserver::flush() {
    timer_.cancel();
    timer_ = {};
    if (groups_.empty()) return;
    std::vector<Group> taken = std::move(groups_);
    groups_.clear();
    index_.clear();
    for (const Group& group : taken) {
        // An area switched off since its calls were counted loses them.
        if (!settings_.modeReader || settings_.modeReader(group.area) == GrpcMode::off) continue;
        if (settings_.eventSink) settings_.eventSink(kGrpcCallStatsEvent, props(group));
    }
}

void GrpcStatsObserver::dispose() {
    lifetime_.end();
    timer_.cancel();
    groups_.clear();
    index_.clear();
}

void GrpcStatsObserver::didChangeAppLifecycleState(platform::AppLifecycleState state) {
    if (!lifetime_.alive()) return;
    switch (state) {
        case platform::AppLifecycleState::detached:
        case platform::AppLifecycleState::hidden:
        case platform::AppLifecycleState::paused:
            // The process may stop soon: let the aggregates leave now.
            flush();
            if (settings_.sendNow) settings_.sendNow();
            break;
        case platform::AppLifecycleState::resumed:
        case platform::AppLifecycleState::inactive:
            break;
    }
}

json GrpcStatsObserver::props(const Group& group) const {
    json p = json::object();
    p["area"] = grpcAreaName(group.area);
    p["operation"] = group.operation;
    p["outcome"] = grpcCallOutcomeName(group.outcome);
    if (group.code) p["code"] = *group.code >= 0 && *group.code <= 16 ? *group.code : 2;
    p["platform"] = settings_.platform;
    p["count"] = clampReported(group.count);
    for (std::size_t i = 0; i < kGrpcLatencyBucketCount; ++i) p[bucketKey(i)] = clampReported(group.buckets[i]);
    if (group.hasShadow)
        for (std::size_t i = 0; i < kGrpcLatencyBucketCount; ++i)
            p["s" + bucketKey(i)] = clampReported(group.shadowBuckets[i]);
    p["app_version"] = grpcStatsSlug(settings_.appVersion ? settings_.appVersion() : std::string());
    p["flavor"] = grpcStatsSlug(settings_.flavor ? settings_.flavor() : std::string());
    return p;
}

}  // namespace quorvane
