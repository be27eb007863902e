#pragma once
// Where the member has been and which calls failed, with the environment.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/services/error_reporting/api_error_entry.h"
#include "app/services/error_reporting/environment_info.h"
#include "app/services/error_reporting/nav_event.h"

namespace quorvane {

struct DiagnosticsSnapshot {
    std::string currentRoute;
    std::map<std::string, std::string> routeParams;
    std::vector<NavEvent> navigationHistory;
    std::int64_t sessionDurationSeconds = 0;
    std::vector<ApiErrorEntry> recentApiErrors;
    std::vector<ProviderErrorEntry> recentProviderErrors;
    EnvironmentInfo environment;

    nlohmann::ordered_json toJson() const;
};

}  // namespace quorvane
