#pragma once
// The settings page and the settings areas of their own.
#include <string>
#include <vector>

#include "app/config/router/records/route_record.h"

namespace quorvane {

struct SettingsRouteNames {
    // The consent page of an app asking to connect to the account.
    static constexpr const char* oauthConsent = "oauth-consent";
};

struct SettingsPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "settings";
    QV_ROUTE_COMMON(SettingsPageRoute);
};

}  // namespace quorvane
