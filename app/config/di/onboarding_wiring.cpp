#include "app/config/di/feature_wiring.h"

#include "app/config/router/onboarding_routes.h"
#include "app/config/router/router_hooks.h"
#include "app/views/onboarding/onboard_page.h"

namespace quorvane {

void wireOnboarding(FeatureWiring& wiring) { wiring.router.pages[OnboardingRouteNames::onboard] = buildOnboardPage; }

}  // namespace quorvane
