#include "app/config/di/feature_wiring.h"

#include "app/config/router/roadmap_routes.h"
#include "app/config/router/router_hooks.h"
#include "app/views/roadmap/roadmap_page.h"

namespace quorvane {

void wireRoadmap(FeatureWiring& wiring) {
    auto& pages = wiring.router.pages;
    pages[RoadmapPageRoute::kName] = buildRoadmapPage;
    pages[RoadmapRouteNames::publicRoadmap] = buildRoadmapPage;
}

}  // namespace quorvane
