#pragma once
// What a roadmap item is: something to build, or a problem being fixed.
#include <string>
#include <string_view>

namespace quorvane {

enum class RoadmapKind { feature, knownIssue };

// "feature" or "known_issue".
std::string toJson(RoadmapKind kind);
// Any value but "known_issue" reads as a feature.
RoadmapKind roadmapKindFromWire(std::string_view wire);

}  // namespace quorvane
