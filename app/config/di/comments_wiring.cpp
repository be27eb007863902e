#include "app/config/di/feature_wiring.h"

#include "app/config/router/records/development.h"
#include "app/config/router/router_hooks.h"
#include "app/flavors.h"
#include "app/views/comments/comments_dev_page.h"
#include "platform/router/route.h"

namespace quorvane {

// The comment repositories and the report repository build from the API
// client by default; until the case and article pages host the section, a
// development page shows it for a seeded case.
void wireComments(FeatureWiring& wiring) {
    if (F::appFlavor == Flavor::prod) return;
    wiring.router.pages[DevelopmentRouteNames::comments] = [](platform::RouteContext&,
                                                              const platform::RouterState&) -> Gtk::Widget* {
        return Gtk::make_managed<CommentsDevPage>();
    };
}

}  // namespace quorvane
