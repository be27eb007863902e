#include "app/models/roadmap/roadmap_stage.h"

namespace quorvane {

std::string toJson(RoadmapStage stage) {
    switch (stage) {
        case RoadmapStage::now: return "now";
        case RoadmapStage::next: return "next";
        case RoadmapStage::shipped: return "shipped";
        case RoadmapStage::exploring: break;
    }
    return "exploring";
}

RoadmapStage roadmapStageFromWire(std::string_view wire) {
    for (RoadmapStage stage : kRoadmapStages)
        if (toJson(stage) == wire) return stage;
    return RoadmapStage::exploring;
}

}  // namespace quorvane
