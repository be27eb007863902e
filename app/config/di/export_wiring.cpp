#include "app/config/di/feature_wiring.h"

#include "app/config/router/app_router.h"
#include "app/widgets/save/save_artifact_sheet.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"

namespace quorvane {

// Saving and exporting: the Save-to sheet opens what it saved (a note in
// Files opens "/files") on the signed-in router.
void wireExport(FeatureWiring& wiring) {
    wiring.overrides.push_back(saveRouteOpenerProvider.overrideWith([](platform::Ref ref) -> SaveRouteOpener {
        platform::ProviderContainer* container = &ref.container();
        return [container](const std::string& location) {
            AppRouter::authenticatedRouterConfig(*container)->push(location).ignore();
        };
    }));
}

}  // namespace quorvane
