#include "app/services/error_reporting/diagnostics_snapshot.h"

#include <nlohmann/json.hpp>

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

}  // namespace

Json DiagnosticsSnapshot::toJson() const {
    Json context = Json::object();
    context["currentRoute"] = currentRoute;
    if (!routeParams.empty()) context["routeParams"] = routeParams;
    Json history = Json::array();
    for (const auto& n : navigationHistory) history.push_back(n.toJson());
    context["navigationHistory"] = std::move(history);
    context["sessionDurationSeconds"] = sessionDurationSeconds;
    Json apiErrors = Json::array();
    for (const auto& a : recentApiErrors) apiErrors.push_back(a.toJson());
    Json providerErrors = Json::array();
    for (const auto& p : recentProviderErrors) providerErrors.push_back(p.toJson());
    Json j = Json::object();
    j["context"] = std::move(context);
    j["errors"] = Json{{"recentApiErrors", std::move(apiErrors)}, {"recentProviderErrors", std::move(providerErrors)}};
    j["environment"] = environment.toJson();
    return j;
}

}  // namespace quorvane
