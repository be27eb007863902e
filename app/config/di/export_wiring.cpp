#include "app/config/di/feature_wiring.h"

#include "app/config/router/app_router.h"
#include "app/config/router/router_hooks.h"
#include "app/views/settings/watermarks/watermarks_settings_page.h"
#include "app/widgets/save/save_artifact_sheet.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"

namespace quorvane {

// Case export, watermarks and saving: the Watermarks settings page, and the
// Save-to sheet opening what it saved (a note in Files opens "/files") on the
// signed-in router.
void wireExport(FeatureWiring& wiring) {
    wiring.router.pages["settings-watermarks"] = buildWatermarksSettingsPage;
    wiring.overrides.push_back(saveRouteOpenerProvider.overrideWith([](platform::Ref ref) -> SaveRouteOpener {
        platform::ProviderContainer* container = &ref.container();
        return [container](const std::string& location) {
            AppRouter::authenticatedRouterConfig(*container)->push(location).ignore();
        };
    }));
}

}  // namespace quorvane
