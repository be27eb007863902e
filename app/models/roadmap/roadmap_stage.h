#pragma once
// Where a roadmap item stands. The declaration order is the order of the
// roadmap page's sections.
#include <array>
#include <string>
#include <string_view>

namespace quorvane {

enum class RoadmapStage { now, next, exploring, shipped };

inline constexpr std::array<RoadmapStage, 4> kRoadmapStages = {RoadmapStage::now, RoadmapStage::next,
                                                               RoadmapStage::exploring, RoadmapStage::shipped};

// "now", "next", "exploring" or "shipped".
std::string toJson(RoadmapStage stage);
// Any other value reads as exploring.
RoadmapStage roadmapStageFromWire(std::string_view wire);

}  // namespace quorvane
