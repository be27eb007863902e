#include "app/api/ai/ai_tools_api.h"

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "platform/http/vexo.h"
#include "platform/http/vexo_exception.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

platform::sentry::Hint toolsHint(const char* function, const std::string& tool) {
    platform::sentry::Hint hint;
    hint.set("name", "AiToolsApi");
    hint.set("function", function);
    hint.set("tool", tool);
    return hint;
}

}  // namespace

AiToolsApi::AiToolsApi(std::shared_ptr<VexoInstance> api, AiFailureReport report)
    : api_(std::move(api)), report_(std::move(report)) {}

platform::Future<std::optional<VeskaToolProposal>> AiToolsApi::preview(std::string tool, Json arguments) {
    if (tool.empty()) co_return std::nullopt;
    auto api = api_;
    auto report = report_;
    try {
        platform::Options options;
        // A refusal is an answer here, not a failure; 401 still refreshes.
        options.validateStatus = [](int status) { return status != 401; };
        auto pending = api->client()->post(Endpoints::aiToolPreview(tool),
                                           platform::RequestData::json(Json{{"arguments", arguments}}), {}, options);
        auto r = co_await std::move(pending);
        if (r.statusCode == 0 || r.statusCode > 299) co_return std::nullopt;
        const Json* data = r.data.json();
        if (data == nullptr || !data->is_object()) co_return std::nullopt;
        Json copy = *data;
        copy["tool"] = tool;
        copy["arguments"] = arguments;
        co_return VeskaToolProposal::fromServerPreview(copy);
    } catch (...) {
        if (report) report(std::current_exception(), toolsHint("preview()", tool));
    }
    co_return std::nullopt;
}

platform::Future<VeskaToolResult> AiToolsApi::execute(std::string tool, Json arguments,
                                                      std::optional<std::string> confirmationToken) {
    if (tool.empty()) co_return VeskaToolResult::requestFailed();
    auto api = api_;
    auto report = report_;
    std::exception_ptr failure;
    try {
        Json body{{"arguments", arguments}};
        if (confirmationToken) body["confirmation_token"] = *confirmationToken;
        auto pending = api->client()->post(Endpoints::aiToolExecute(tool), platform::RequestData::json(body));
        auto r = co_await std::move(pending);
        const Json* data = r.data.json();
        if (data != nullptr && data->is_object()) co_return VeskaToolResult::fromJson(*data);
        if (r.statusCode == 0 || r.statusCode > 299) co_return VeskaToolResult::requestFailed();
        co_return VeskaToolResult::plainSuccess();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        std::rethrow_exception(failure);
    } catch (const platform::VexoException& e) {
        if (e.response) {
            const Json* data = e.response->data.json();
            if (data != nullptr && data->is_object()) {
                try {
                    VeskaToolResult read = VeskaToolResult::fromJson(*data);
                    if (read.error || read.summary) {
                        read.ok = false;
                        co_return read;
                    }
                } catch (const VeskaUnreadableResult&) {
                }
            }
        }
        auto hint = toolsHint("execute()", tool);
        hint.set("status", e.response ? platform::sentry::Value(e.response->statusCode) : platform::sentry::Value(nullptr));
        if (report) report(failure, std::move(hint));
        co_return VeskaToolResult::requestFailed();
    } catch (...) {
    }
    if (report) report(failure, toolsHint("execute()", tool));
    co_return VeskaToolResult::requestFailed();
}

}  // namespace quorvane
