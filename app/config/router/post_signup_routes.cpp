#include "app/config/router/post_signup_routes.h"

#include "app/config/router/records/onboarding.h"
#include "app/config/router/route_builders.h"

namespace quorvane {

using namespace platform;

std::vector<GoRoute> postSignupRoutes() {
    return {plainRoute(PostSignupWelcomePageRoute{}.location(), PostSignupRouteNames::welcome, "PostSignupWelcomePage"),
            plainRoute(PostSignupTourPageRoute{}.location(), PostSignupRouteNames::tour, "PostSignupTourPage")};
}

}  // namespace quorvane
