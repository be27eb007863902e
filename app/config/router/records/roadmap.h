#pragma once
// The roadmap and the changelog that opens on it.
#include <string>
#include <vector>

#include "app/config/router/records/route_record.h"

namespace quorvane {

struct RoadmapPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "roadmap";
    QV_ROUTE_COMMON(RoadmapPageRoute);
};

struct RoadmapRouteNames {
    static constexpr const char* publicRoadmap = "public-roadmap";
    static constexpr const char* changelog = "changelog";
};

}  // namespace quorvane
