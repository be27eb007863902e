#include "app/config/di/feature_wiring.h"

#include "app/config/router/records/development.h"
#include "app/config/router/records/spaces.h"
#include "app/config/router/router_hooks.h"
#include "app/flavors.h"
#include "app/views/main/main_page.h"
#include "app/views/spaces/details_form/space_details_form.h"
#include "app/views/spaces/views/spaces_dev_page.h"
#include "app/views/spaces/views/spaces_page.h"
#include "platform/router/route.h"

namespace quorvane {

// The spaces tab of the main page and the create-space page on its route
// (the console's space pages come with the deferred pages); until the case
// screens host them, a development page shows the share field and the
// space pickers.
void wireSpaces(FeatureWiring& wiring) {
    using platform::RouteContext;
    using platform::RouterState;
    wiring.mainPageSlots.spacesTabPage = [](platform::ProviderContainer*) -> Gtk::Widget* {
        return Gtk::make_managed<SpacesPage>();
    };
    wiring.router.pages[CreateSpacePageRoute::kName] = [](RouteContext& ctx, const RouterState&) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<CreateSpacePage>(ctx.container());
    };
    if (F::appFlavor == Flavor::prod) return;
    wiring.router.pages[DevelopmentRouteNames::spacePickers] = [](RouteContext&, const RouterState&) -> Gtk::Widget* {
        return Gtk::make_managed<SpacePickersDevPage>();
    };
}

}  // namespace quorvane
