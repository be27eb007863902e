#pragma once
// The route table: the first launch's onboarding, on the signed-out router.
// The records it builds pages for are in records/onboarding.h.
#include <vector>

#include "app/config/router/records/onboarding.h"
#include "platform/router/route.h"

namespace quorvane {

std::vector<platform::GoRoute> onboardingRoutes();

}  // namespace quorvane
