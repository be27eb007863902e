#pragma once
// The roadmap and the changelog that opens on it.
#include <string>
#include <vector>

#include "app/config/router/route_record.h"

namespace quorvane {

struct RoadmapPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "roadmap";
    QV_ROUTE_COMMON(RoadmapPageRoute);
};

struct RoadmapRouteNames {
    static constexpr const char* publicRoadmap = "public-roadmap";
    static constexpr const char* changelog = "changelog";
};

// The roadmap of the signed-out router.
std::vector<platform::GoRoute> publicRoadmapRoutes();
// "/changelog" opens the roadmap at its changelog.
std::vector<platform::GoRoute> changelogRoutes();

}  // namespace quorvane
