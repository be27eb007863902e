#pragma once
// One feature request, sent once: made afresh for each request.
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>

#include "app/api/api_config.h"
#include "app/services/support/support_config.h"
#include "app/services/support/support_submission.h"
#include "platform/async/future.h"

namespace quorvane {

class FeatureRequestService {
public:
    FeatureRequestService(std::string userId, std::string userEmail, std::string bearerToken,
                          ApiConfig config = apiConfig(), std::shared_ptr<platform::Vexo> client = nullptr);

    // `usageContext`: {"currentRoute", "recentRoutes", "appVersion", "platform"} or none.
    platform::Future<SupportSubmissionResult> submitFeatureRequest(std::optional<std::string> currentWorkaround,
                                                                   std::string featureType, std::string goal,
                                                                   std::string importance, std::string priority,
                                                                   std::optional<nlohmann::ordered_json> usageContext);

    nlohmann::ordered_json requestBody(const std::optional<std::string>& currentWorkaround,
                                       const std::string& featureType, const std::string& goal,
                                       const std::string& importance, const std::string& priority,
                                       const std::optional<nlohmann::ordered_json>& usageContext,
                                       const std::string& timestamp) const;

private:
    std::string userId_;
    std::string userEmail_;
    std::string bearerToken_;
    ApiConfig config_;
    std::shared_ptr<platform::Vexo> client_;
};

// The usage context of a snapshot: the current route, the routes visited
// (oldest first), this build's version and the platform.
nlohmann::ordered_json featureUsageContext(const DiagnosticsSnapshot& snapshot);

}  // namespace quorvane
