#pragma once
// One item of the public roadmap. Read strictly: a value of the wrong JSON
// type fails the reading (std::invalid_argument), and with it the whole
// fetch; absent or null values take their defaults.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "app/models/roadmap/roadmap_kind.h"
#include "app/models/roadmap/roadmap_stage.h"
#include "platform/time/date_time.h"

namespace quorvane {

struct RoadmapItem {
    std::string id;
    std::string title;
    RoadmapKind kind = RoadmapKind::feature;
    std::string description;
    std::optional<std::string> publicSummary;
    RoadmapStage stage = RoadmapStage::exploring;
    std::int64_t sortOrder = 0;
    std::int64_t votes = 0;
    bool viewerVoted = false;
    // Carried, shown nowhere.
    std::optional<std::string> linearIdentifier;
    std::optional<platform::DateTime> shippedAt;

    static RoadmapItem fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    // The public summary when it holds more than blanks (as stored), else
    // the description.
    const std::string& summary() const;
    RoadmapItem copyWith(bool viewerVoted, std::int64_t votes) const;
    // The item as it looks once the viewer's vote is `voted`: itself when it
    // already is, else with the count moved by one (never below 0).
    RoadmapItem withOptimisticVote(bool voted) const;

    std::string toString() const;
    bool operator==(const RoadmapItem&) const = default;
};

// The name the text form uses ("feature", "knownIssue").
const char* nameOf(RoadmapKind kind);

}  // namespace quorvane
