#include "app/config/di/feature_wiring.h"

#include "app/config/router/router_hooks.h"
#include "app/views/settings/watermarks/watermarks_settings_page.h"

namespace quorvane {

// Case export, watermarks and saving: the Watermarks settings page so far.
void wireExport(FeatureWiring& wiring) { wiring.router.pages["settings-watermarks"] = buildWatermarksSettingsPage; }

}  // namespace quorvane
