#include "app/config/router/about_you_routes.h"

#include "app/config/router/route_builders.h"

namespace quorvane {

using namespace platform;

// Both open the about-you page; "/rebuilt" in its re-engage mode.
std::vector<GoRoute> aboutYouRoutes() {
    return {plainRoute("/about-you", "about-you", "AboutYouPage"), plainRoute("/rebuilt", "rebuilt", "AboutYouPage")};
}

}  // namespace quorvane
