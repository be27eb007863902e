#pragma once
// The route table: the settings page and the settings areas of their own.
// The records it builds pages for are in records/settings.h.
#include <vector>

#include "app/config/router/records/settings.h"
#include "platform/router/route.h"

namespace quorvane {

// The settings areas of their own: connected apps, privacy and sign-in
// methods, and the watermarks.
std::vector<platform::GoRoute> connectedAppsRoutes();
std::vector<platform::GoRoute> watermarkRoutes();

}  // namespace quorvane
