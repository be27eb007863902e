#include "app/api/ai/ai_api_providers.h"

#include "app/api/vexo_instance.h"
#include "platform/state/providers.h"

namespace quorvane {

std::shared_ptr<AiToolsApi> aiToolsApi(std::shared_ptr<VexoInstance> api, AiFailureReport report) {
    return std::make_shared<AiToolsApi>(std::move(api), std::move(report));
}

std::shared_ptr<AiPlansApi> aiPlansApi(std::shared_ptr<VexoInstance> api, AiFailureReport report) {
    return std::make_shared<AiPlansApi>(std::move(api), std::move(report));
}

const platform::Provider<std::shared_ptr<AiToolsApi>> aiToolsApiProvider(
    "aiToolsApiProvider", [](platform::Ref ref) { return aiToolsApi(ref.notifier(vexoInstanceProvider(std::nullopt))); },
    platform::Lifetime::kept);

const platform::Provider<std::shared_ptr<AiPlansApi>> aiPlansApiProvider(
    "aiPlansApiProvider", [](platform::Ref ref) { return aiPlansApi(ref.notifier(vexoInstanceProvider(std::nullopt))); },
    platform::Lifetime::kept);

}  // namespace quorvane
