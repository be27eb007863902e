#include "app/config/router/about_you_routes.h"

#include "app/config/router/route_builders.h"

namespace quorvane {

using namespace platform;

std::vector<GoRoute> aboutYouRoutes() {
    return {placeholderRoute("/about-you", "about-you", "AboutYouPage",
                             [](const RouterState&) { return PageArguments{{"mode", "normal"}}; }),
            placeholderRoute("/rebuilt", "rebuilt", "AboutYouPage",
                             [](const RouterState&) { return PageArguments{{"mode", "reengagement"}}; })};
}

}  // namespace quorvane
