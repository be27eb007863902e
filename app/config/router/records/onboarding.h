#pragma once
// The first launch's onboarding, on the signed-out router, and the welcome
// after signing up with its tour, on the signed-in one.
#include <string>
#include <vector>

#include "platform/router/route.h"
#include "platform/router/typed_route.h"

namespace quorvane {

struct OnboardingRouteNames {
    static constexpr const char* onboard = "onboard";
};

struct PostSignupRouteNames {
    static constexpr const char* welcome = "post-signup-welcome";
    static constexpr const char* tour = "post-signup-tour";
};

struct PostSignupWelcomePageRoute : platform::TypedRoute {
    static constexpr const char* kName = PostSignupRouteNames::welcome;
    std::string location() const override { return "/welcome"; }
};

struct PostSignupTourPageRoute : platform::TypedRoute {
    static constexpr const char* kName = PostSignupRouteNames::tour;
    std::string location() const override { return "/welcome-tour"; }
};

// The help guide at its section on case card export.
struct CaseCardExportGuideRoute : platform::TypedRoute {
    std::string location() const override { return "/help/guide?section=export-a-case-card"; }
};

}  // namespace quorvane
