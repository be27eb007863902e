#include "app/config/di/feature_wiring.h"

#include "app/config/router/records/development.h"
#include "app/config/router/router_hooks.h"
#include "app/flavors.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/views/education_dev_page.h"
#include "platform/router/route.h"

namespace quorvane {

void wireEducation(FeatureWiring& wiring) {
    // The navigation and the home feed read these seams unchanged.
    wiring.overrides.push_back(gradingQueueSummaryOverride());
    wiring.overrides.push_back(isCbdeStudentOverride());
    if (F::appFlavor == Flavor::prod) return;
    wiring.router.pages[DevelopmentRouteNames::education] = [](platform::RouteContext&,
                                                               const platform::RouterState&) -> Gtk::Widget* {
        return Gtk::make_managed<EducationDevPage>();
    };
}

}  // namespace quorvane
