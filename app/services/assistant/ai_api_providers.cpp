#include "app/services/assistant/ai_api_providers.h"

#include "app/api/vexo_instance.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

AiFailureReport toErrorReporting() {
    return [](std::exception_ptr error, platform::sentry::Hint hint) {
        SentryService::instance().captureException(std::move(error), std::move(hint));
    };
}

}  // namespace

std::shared_ptr<AiToolsApi> aiToolsApi(std::shared_ptr<VexoInstance> api) {
    return std::make_shared<AiToolsApi>(std::move(api), toErrorReporting());
}

std::shared_ptr<AiPlansApi> aiPlansApi(std::shared_ptr<VexoInstance> api) {
    return std::make_shared<AiPlansApi>(std::move(api), toErrorReporting());
}

const platform::Provider<std::shared_ptr<AiToolsApi>> aiToolsApiProvider(
    "aiToolsApiProvider",
    [](platform::Ref ref) { return aiToolsApi(ref.notifier(vexoInstanceProvider(std::nullopt))); },
    platform::Lifetime::kept);

const platform::Provider<std::shared_ptr<AiPlansApi>> aiPlansApiProvider(
    "aiPlansApiProvider",
    [](platform::Ref ref) { return aiPlansApi(ref.notifier(vexoInstanceProvider(std::nullopt))); },
    platform::Lifetime::kept);

}  // namespace quorvane
