#pragma once
// The two tool calls behind every write the assistant proposes: a preview,
// which returns the server's confirmation token, and the execution the
// member confirmed. Neither fails towards its caller.
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>

#include "app/api/ai/ai_failure_report.h"
#include "app/models/ai/veska_tool.h"
#include "platform/async/future.h"

namespace quorvane {

class VexoInstance;

class AiToolsApi {
public:
    AiToolsApi(std::shared_ptr<VexoInstance> api, AiFailureReport report);

    // None for an empty tool name, a refused or unreadable answer, or a failure.
    platform::Future<std::optional<VeskaToolProposal>> preview(std::string tool, nlohmann::ordered_json arguments);
    // The server's result; the request-failed result when there is none to read.
    platform::Future<VeskaToolResult> execute(std::string tool, nlohmann::ordered_json arguments,
                                              std::optional<std::string> confirmationToken);

private:
    std::shared_ptr<VexoInstance> api_;
    AiFailureReport report_;
};

}  // namespace quorvane
