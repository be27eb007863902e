#include "app/config/di/feature_wiring.h"

#include "app/api/ai/ai_api_providers.h"
#include "app/api/vexo_instance.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

AiFailureReport assistantFailuresToErrorReporting() {
    return [](std::exception_ptr error, platform::sentry::Hint hint) {
        SentryService::instance().captureException(std::move(error), std::move(hint));
    };
}

}  // namespace

// The tools and plans cells, reporting their failures to the error-reporting
// service.
void wireAssistant(FeatureWiring& wiring) {
    wiring.overrides.push_back(aiToolsApiProvider.overrideWith([](platform::Ref ref) {
        return aiToolsApi(ref.notifier(vexoInstanceProvider(std::nullopt)), assistantFailuresToErrorReporting());
    }));
    wiring.overrides.push_back(aiPlansApiProvider.overrideWith([](platform::Ref ref) {
        return aiPlansApi(ref.notifier(vexoInstanceProvider(std::nullopt)), assistantFailuresToErrorReporting());
    }));
}

}  // namespace quorvane
