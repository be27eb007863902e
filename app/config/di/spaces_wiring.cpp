#include "app/config/di/feature_wiring.h"

#include "app/config/router/records/development.h"
#include "app/config/router/router_hooks.h"
#include "app/flavors.h"
#include "app/views/main/main_page.h"
#include "app/views/spaces/views/spaces_dev_page.h"
#include "app/views/spaces/views/spaces_page.h"
#include "platform/router/route.h"

namespace quorvane {

// The spaces tab of the main page; until the case screens host them, a
// development page shows the share field and the space pickers.
void wireSpaces(FeatureWiring& wiring) {
    wiring.mainPageSlots.spacesTabPage = [](platform::ProviderContainer*) -> Gtk::Widget* {
        return Gtk::make_managed<SpacesPage>();
    };
    if (F::appFlavor == Flavor::prod) return;
    wiring.router.pages[DevelopmentRouteNames::spacePickers] = [](platform::RouteContext&,
                                                                  const platform::RouterState&) -> Gtk::Widget* {
        return Gtk::make_managed<SpacePickersDevPage>();
    };
}

}  // namespace quorvane
