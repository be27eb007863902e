#include "app/config/di/feature_wiring.h"

#include "app/config/router/router_hooks.h"
#include "app/views/settings/connected_apps/connected_apps_page.h"

namespace quorvane {

// Settings: privacy, notifications and connected apps: the connected apps
// page under its route name.
void wireSettings(FeatureWiring& wiring) { wiring.router.pages["connected-apps"] = buildConnectedAppsPage; }

}  // namespace quorvane
