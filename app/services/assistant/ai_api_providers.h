#pragma once
// The container's single tools API and plans API, over the API client,
// reporting through the error-reporting service.
#include <memory>

#include "app/api/ai/ai_plans_api.h"
#include "app/api/ai/ai_tools_api.h"
#include "platform/state/provider_types.h"

namespace quorvane {

std::shared_ptr<AiToolsApi> aiToolsApi(std::shared_ptr<VexoInstance> api);
std::shared_ptr<AiPlansApi> aiPlansApi(std::shared_ptr<VexoInstance> api);

extern const platform::Provider<std::shared_ptr<AiToolsApi>> aiToolsApiProvider;
extern const platform::Provider<std::shared_ptr<AiPlansApi>> aiPlansApiProvider;

}  // namespace quorvane
