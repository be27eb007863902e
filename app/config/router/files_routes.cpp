#include "app/config/router/files_routes.h"

#include "app/config/router/records/feature_locations.h"
#include "app/config/router/route_builders.h"

namespace quorvane {

using namespace platform;

std::vector<GoRoute> filesRoutes() {
    return {placeholderRoute(FeatureLocations::files(), "files", "FilesPage", nullptr, {},
                             PageShellOptions{false, "", FeatureLocations::files()})};
}

}  // namespace quorvane
