#pragma once
// The first launch's onboarding, on the signed-out router.
#include <vector>

#include "platform/router/route.h"

namespace quorvane {

struct OnboardingRouteNames {
    static constexpr const char* onboard = "onboard";
};

}  // namespace quorvane
