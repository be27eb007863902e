#include "app/services/support/feature_request_service.h"

#include <nlohmann/json.hpp>

#include "platform/http/vexo.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

FeatureRequestService::FeatureRequestService(std::string userId, std::string userEmail, std::string bearerToken,
                                             ApiConfig config, std::shared_ptr<platform::Vexo> client)
    : userId_(std::move(userId)),
      userEmail_(std::move(userEmail)),
      bearerToken_(std::move(bearerToken)),
      config_(std::move(config)),
      client_(client ? std::move(client) : createSupportHttpClient()) {}

Json FeatureRequestService::requestBody(const std::optional<std::string>& currentWorkaround,
                                        const std::string& featureType, const std::string& goal,
                                        const std::string& importance, const std::string& priority,
                                        const std::optional<Json>& usageContext, const std::string& timestamp) const {
    Json body{{"goal", goal}};
    if (currentWorkaround && !currentWorkaround->empty()) body["currentWorkaround"] = *currentWorkaround;
    body["featureType"] = featureType;
    body["priority"] = priority;
    body["importance"] = importance;
    body["user"] = Json{{"id", userId_}, {"email", userEmail_}};
    body["app"] = Json{{"platform", "linux"}};
    body["timestamp"] = timestamp;
    if (usageContext) body["usageContext"] = *usageContext;
    return body;
}

platform::Future<SupportSubmissionResult> FeatureRequestService::submitFeatureRequest(
    std::optional<std::string> currentWorkaround, std::string featureType, std::string goal, std::string importance,
    std::string priority, std::optional<Json> usageContext) {
    Json body = requestBody(currentWorkaround, featureType, goal, importance, priority, usageContext,
                            supportTimestampNow());
    return sendSupportSubmission(client_, config_,
                                 {"/support/feature", "Failed to submit feature request: ",
                                  "Error submitting feature request: "},
                                 std::move(body), bearerToken_);
}

Json featureUsageContext(const DiagnosticsSnapshot& snapshot) {
    Json recent = Json::array();
    for (const NavEvent& e : snapshot.navigationHistory) recent.push_back(e.route);
    const EnvironmentInfo environment = withBuildVersion(snapshot.environment);
    return Json{{"currentRoute", snapshot.currentRoute},
                {"recentRoutes", std::move(recent)},
                {"appVersion", environment.appVersion},
                {"platform", environment.platform}};
}

}  // namespace quorvane
