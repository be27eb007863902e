#include "app/config/router/post_signup_routes.h"

#include "app/config/router/route_builders.h"

namespace quorvane {

using namespace platform;

std::vector<GoRoute> postSignupRoutes() {
    return {plainRoute("/welcome", "post-signup-welcome", "PostSignupWelcomePage"),
            plainRoute("/welcome-tour", "post-signup-tour", "PostSignupTourPage")};
}

}  // namespace quorvane
