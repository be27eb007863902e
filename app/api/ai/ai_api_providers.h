#pragma once
// The container's single tools API and plans API, over the API client. The
// cells built here report nothing; the production wiring registers them with
// the error-reporting service as their reporter.
#include <memory>

#include "app/api/ai/ai_failure_report.h"
#include "app/api/ai/ai_plans_api.h"
#include "app/api/ai/ai_tools_api.h"
#include "platform/state/provider_types.h"

namespace quorvane {

std::shared_ptr<AiToolsApi> aiToolsApi(std::shared_ptr<VexoInstance> api, AiFailureReport report = {});
std::shared_ptr<AiPlansApi> aiPlansApi(std::shared_ptr<VexoInstance> api, AiFailureReport report = {});

extern const platform::Provider<std::shared_ptr<AiToolsApi>> aiToolsApiProvider;
extern const platform::Provider<std::shared_ptr<AiPlansApi>> aiPlansApiProvider;

}  // namespace quorvane
