#pragma once
// One bug report, sent once: made afresh for each submission.
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>

#include "app/services/error_reporting/diagnostics_snapshot.h"
#include "app/api/api_config.h"
#include "app/services/support/support_config.h"
#include "app/services/support/support_submission.h"
#include "platform/async/future.h"

namespace quorvane {

class BugReportService {
public:
    // `bearerToken` is empty when there is none; no client: a fresh plain one.
    BugReportService(std::string userId, std::string userEmail, std::string bearerToken,
                     ApiConfig config = apiConfig(), std::shared_ptr<platform::Vexo> client = nullptr);

    // `attachments`: {"objectPath", "filename", "contentType"} each.
    platform::Future<SupportSubmissionResult> submitBugReport(nlohmann::ordered_json attachments,
                                                              DiagnosticsSnapshot snapshot, std::string severity,
                                                              std::string whatHappened, std::string whatTrying);

    // The body sent, keys in their order; no "attachments" key without any.
    nlohmann::ordered_json requestBody(const nlohmann::ordered_json& attachments, const DiagnosticsSnapshot& snapshot,
                                       const std::string& severity, const std::string& whatHappened,
                                       const std::string& whatTrying, const std::string& timestamp) const;

private:
    std::string userId_;
    std::string userEmail_;
    std::string bearerToken_;
    ApiConfig config_;
    std::shared_ptr<platform::Vexo> client_;
};

}  // namespace quorvane
