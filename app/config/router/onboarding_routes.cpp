#include "app/config/router/onboarding_routes.h"

#include "app/config/router/route_builders.h"

namespace quorvane {

std::vector<platform::GoRoute> onboardingRoutes() {
    return {placeholderRoute("/onboard", OnboardingRouteNames::onboard, "OnboardPage")};
}

}  // namespace quorvane
