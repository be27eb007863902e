#include "app/config/di/feature_wiring.h"

#include "app/config/router/records/development.h"
#include "app/config/router/router_hooks.h"
#include "app/flavors.h"
#include "app/views/spaces/polls/composer_sheets_dev_page.h"
#include "platform/router/route.h"

namespace quorvane {

// Until the space page hosts polls, a development page shows a space's polls
// and the composer's sheets.
void wirePolls(FeatureWiring& wiring) {
    if (F::appFlavor == Flavor::prod) return;
    wiring.router.pages[DevelopmentRouteNames::composerSheets] = [](platform::RouteContext&,
                                                                    const platform::RouterState&) -> Gtk::Widget* {
        return Gtk::make_managed<ComposerSheetsDevPage>();
    };
}

}  // namespace quorvane
