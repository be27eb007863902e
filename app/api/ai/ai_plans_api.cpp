#include "app/api/ai/ai_plans_api.h"

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/models/ai/veska_json.h"
#include "platform/http/vexo.h"
#include "platform/http/vexo_exception.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

platform::sentry::Hint plansHint(const std::string& function, const std::string& planId) {
    platform::sentry::Hint hint;
    hint.set("name", "AiPlansApi");
    hint.set("function", function);
    hint.set("planId", planId);
    return hint;
}

const Json kCaseChatSurface{{"surface", "case_chat"}};

}  // namespace

AiPlansApi::AiPlansApi(std::shared_ptr<VexoInstance> api, AiFailureReport report)
    : api_(std::move(api)), report_(std::move(report)) {}

platform::Future<VeskaPlanOutcome> AiPlansApi::get(std::string planId) {
    return call("GET", Endpoints::aiPlanById(planId), std::nullopt, "get()", planId);
}

platform::Future<VeskaPlanOutcome> AiPlansApi::cancel(std::string planId) {
    return call("POST", Endpoints::aiPlanCancel(planId), std::nullopt, "cancel()", planId);
}

platform::Future<VeskaPlanOutcome> AiPlansApi::resume(std::string planId) {
    return call("POST", Endpoints::aiPlanResume(planId), kCaseChatSurface, "resume()", planId);
}

platform::Future<VeskaPlanOutcome> AiPlansApi::advance(std::string planId, std::optional<std::string> confirmationToken) {
    Json body = Json::object();
    if (confirmationToken) body["confirmation_token"] = *confirmationToken;
    body["surface"] = "case_chat";
    return call("POST", Endpoints::aiPlanAdvance(planId), body, "advance()", planId);
}

platform::Future<VeskaPlanOutcome> AiPlansApi::call(std::string method, std::string path, std::optional<Json> body,
                                                    std::string function, std::string planId) {
    auto api = api_;
    std::exception_ptr failure;
    try {
        platform::RequestData data;
        if (body) data = platform::RequestData::json(*body);
        auto pending = api->client()->request(method, path, data);
        auto r = co_await std::move(pending);
        const Json* json = r.data.json();
        if (r.statusCode < 300 && json != nullptr && json->is_object()) {
            if (auto plan = VeskaPlan::fromJson(Json(*json))) co_return VeskaPlanOk{std::move(*plan)};
        }
        co_return VeskaPlanRefused{kVeskaPlanUnreachable, false};
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        std::rethrow_exception(failure);
    } catch (const platform::VexoException& e) {
        co_return fromVexoException(e, function, planId);
    } catch (...) {
    }
    if (report_) report_(failure, plansHint(function, planId));
    co_return VeskaPlanRefused{kVeskaPlanUnreachable, false};
}

VeskaPlanOutcome AiPlansApi::fromVexoException(const platform::VexoException& error, const std::string& function,
                                               const std::string& planId) const {
    const std::optional<int> status = error.response ? std::optional<int>(error.response->statusCode) : std::nullopt;
    const Json* data = error.response ? error.response->data.json() : nullptr;
    if (data != nullptr && !data->is_object()) data = nullptr;
    switch (status.value_or(-1)) {
        case 400: return VeskaPlanRefused{"Veska couldn't run that plan.", false};
        case 401: return VeskaPlanRefused{"Your session expired. Sign in again to keep using Veska.", false};
        case 403: return VeskaPlanRefused{"You don't have access to do that.", false};
        case 404: return VeskaPlanDropped{"That plan is no longer available."};
        case 409: return VeskaPlanRefused{"That plan has already moved on.", true};
        case 410: return VeskaPlanDropped{"That plan expired. Ask Veska again to start a new one."};
        case 422: {
            if (data != nullptr) {
                const bool roundLimit =
                    veska::textOf(veska::field(*data, "code")) == std::optional<std::string>("plan_round_limit");
                if (auto plan = VeskaPlan::fromJson(*data, roundLimit)) return VeskaPlanOk{std::move(*plan)};
            }
            return VeskaPlanRefused{"Veska stopped part way through. Ask again to pick it back up.", false};
        }
        case 429: return VeskaPlanRefused{"Veska is busy right now. Try again in a minute.", false};
        case 503:
            return VeskaPlanRefused{
                "Veska can't make changes right now. You can confirm this step again in a moment.", false};
        default: break;
    }
    if (report_) {
        auto hint = plansHint(function, planId);
        hint.set("status", status ? platform::sentry::Value(*status) : platform::sentry::Value(nullptr));
        report_(std::make_exception_ptr(error), std::move(hint));
    }
    if (status && *status >= 500) return VeskaPlanRefused{"Veska had a problem on our side. Try again in a moment.", false};
    return VeskaPlanRefused{kVeskaPlanUnreachable, false};
}

}  // namespace quorvane
