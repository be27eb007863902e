#include "app/models/roadmap/roadmap_kind.h"

namespace quorvane {

std::string toJson(RoadmapKind kind) { return kind == RoadmapKind::knownIssue ? "known_issue" : "feature"; }

RoadmapKind roadmapKindFromWire(std::string_view wire) {
    return wire == "known_issue" ? RoadmapKind::knownIssue : RoadmapKind::feature;
}

}  // namespace quorvane
