#include "app/views/onboarding/post_signup/post_signup_events.h"

#include <nlohmann/json.hpp>

#include "app/services/error_reporting/sentry_service.h"
#include "app/services/product_events/product_events_client.h"
#include "app/services/product_events/product_events_providers.h"
#include "platform/async/best_effort.h"
#include "platform/state/providers.h"

namespace quorvane {

void trackPostSignupStep(platform::ProviderContainer& container, const std::string& step) {
    platform::bestEffort("post-signup product event", [&] {
        if (auto events = platform::read(container, productEventsClientProvider))
            events->track("onboarding_step_completed", nlohmann::ordered_json{{"step", step}});
    });
}

void postSignupBreadcrumb(const std::string& event) {
    platform::bestEffort("ui event", [&] { SentryService::instance().captureUIEvent(event); });
}

}  // namespace quorvane
