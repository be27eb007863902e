#include "app/services/support/bug_report_service.h"

#include <nlohmann/json.hpp>

#include "app/services/error_reporting/environment_info.h"
#include "platform/http/vexo.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

BugReportService::BugReportService(std::string userId, std::string userEmail, std::string bearerToken,
                                   ApiConfig config, std::shared_ptr<platform::Vexo> client)
    : userId_(std::move(userId)),
      userEmail_(std::move(userEmail)),
      bearerToken_(std::move(bearerToken)),
      config_(std::move(config)),
      client_(client ? std::move(client) : createSupportHttpClient()) {}

Json BugReportService::requestBody(const Json& attachments, const DiagnosticsSnapshot& snapshot,
                                   const std::string& severity, const std::string& whatHappened,
                                   const std::string& whatTrying, const std::string& timestamp) const {
    const EnvironmentInfo device = EnvironmentInfo::capture();
    Json deviceJson{{"platform", device.platform}};
    if (!device.platformVersion.empty()) deviceJson["version"] = device.platformVersion;
    DiagnosticsSnapshot sent = snapshot;
    sent.environment = withBuildVersion(sent.environment);
    Json body{{"whatHappened", whatHappened},
              {"whatTrying", whatTrying},
              {"severity", severity},
              {"user", Json{{"id", userId_}, {"email", userEmail_}}},
              {"app", Json{{"platform", "linux"}}},
              {"device", std::move(deviceJson)},
              {"timestamp", timestamp},
              {"autoCapture", sent.toJson()}};
    if (attachments.is_array() && !attachments.empty()) body["attachments"] = attachments;
    return body;
}

platform::Future<SupportSubmissionResult> BugReportService::submitBugReport(Json attachments,
                                                                            DiagnosticsSnapshot snapshot,
                                                                            std::string severity,
                                                                            std::string whatHappened,
                                                                            std::string whatTrying) {
    Json body = requestBody(attachments, snapshot, severity, whatHappened, whatTrying, supportTimestampNow());
    return sendSupportSubmission(client_, config_,
                                 {"/support/bug", "Failed to submit bug report: ", "Error submitting bug report: "},
                                 std::move(body), bearerToken_);
}

}  // namespace quorvane
