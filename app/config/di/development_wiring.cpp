#include "app/config/di/feature_wiring.h"

#include "app/config/router/development_routes.h"
#include "app/config/router/router_hooks.h"
#include "app/flavors.h"
#include "app/views/cases/procedure/procedure_dev_page.h"
#include "app/views/design_system/design_system_gallery_page.h"
#include "app/views/feed/feed_dev_page.h"
#include "app/views/photo/case_photos_dev_page.h"
#include "app/views/photo/staging_dev_page.h"
#include "app/views/profile_photo/profile_photo_dev_page.h"
#include "app/views/shared/npi/npi_dev_page.h"
#include "platform/router/route.h"

namespace quorvane {

namespace {

// A page that takes no arguments.
template <class Page>
void addPlainDevelopmentPage(RouterHooks& hooks, const char* routeName) {
    hooks.pages[routeName] = [](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
        return Gtk::make_managed<Page>();
    };
}

}  // namespace

void wireDevelopmentPages(FeatureWiring& wiring) {
    using platform::RouteContext;
    using platform::RouterState;
    addPlainDevelopmentPage<DesignSystemGalleryPage>(wiring.router, DevelopmentRouteNames::designSystem);
    if (F::appFlavor == Flavor::prod) return;
    // The development pages, in a development build only.
    addPlainDevelopmentPage<ProcedureDevPage>(wiring.router, DevelopmentRouteNames::procedure);
    addPlainDevelopmentPage<ProfilePhotoDevPage>(wiring.router, DevelopmentRouteNames::profilePhoto);
    addPlainDevelopmentPage<NpiDevPage>(wiring.router, DevelopmentRouteNames::npi);
    wiring.router.pages[DevelopmentRouteNames::staging] = [](RouteContext& ctx, const RouterState&) -> Gtk::Widget* {
        return Gtk::make_managed<StagingDevPage>(ctx.hasContainer() ? &ctx.container() : nullptr);
    };
    addPlainDevelopmentPage<CasePhotosDevPage>(wiring.router, DevelopmentRouteNames::casePhotos);
    wiring.router.pages[DevelopmentRouteNames::feed] = [](RouteContext& ctx, const RouterState&) -> Gtk::Widget* {
        return Gtk::make_managed<FeedDevPage>(ctx.hasContainer() ? &ctx.container() : nullptr);
    };
}

}  // namespace quorvane
