#include "app/config/router/grading_routes.h"

#include "app/config/router/records/feature_locations.h"
#include "app/config/router/route_builders.h"

namespace quorvane {

using namespace platform;

std::vector<GoRoute> gradingRoutes() {
    return {placeholderRoute(FeatureLocations::grading(), "grading", "GradingQueuePage", nullptr, {},
                             PageShellOptions{false, "", FeatureLocations::grading()})};
}

}  // namespace quorvane
