#pragma once
// What the post-signup screens send and leave behind: the product event of a
// finished screen and the breadcrumb of a member's action. Neither fails.
#include <string>

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// "onboarding_step_completed" with {"step": step}.
void trackPostSignupStep(platform::ProviderContainer& container, const std::string& step);
void postSignupBreadcrumb(const std::string& event);

}  // namespace quorvane
