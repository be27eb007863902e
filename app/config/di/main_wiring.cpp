#include "app/config/di/feature_wiring.h"

#include "app/config/router/app_router.h"
#include "app/config/router/records/feature_locations.h"
#include "app/config/router/main_routes.h"
#include "app/config/router/router_hooks.h"
#include "app/views/main/main_page.h"
#include "app/views/main/me_hub/me_hub_page.h"
#include "app/views/main/shell/app_nav_shell.h"
#include "app/widgets/shared/shared_screens.h"

namespace quorvane {

void wireMain(FeatureWiring& wiring) {
    auto& pages = wiring.router.pages;
    pages[MainPageRoute::kName] = buildMainPage;
    pages[AppRouter::kNotFoundRouteName] = [](platform::RouteContext&, const platform::RouterState&) {
        return makeNotFoundPage();
    };
    addMeHubPage(wiring.mainPageSlots);
    wiring.overrides.push_back(pageShellWrapperProvider.overrideWithValue(appNavShellWrapper()));
}

}  // namespace quorvane
