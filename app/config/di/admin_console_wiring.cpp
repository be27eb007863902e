#include "app/config/di/feature_wiring.h"

#include "app/config/router/records/admin.h"
#include "app/config/router/router_hooks.h"
#include "app/views/deferred/deferred_page.h"
#include "platform/router/route.h"

namespace quorvane {

// The administration console: the dashboard at "/admin" and the space
// directory, each loaded on first use and shown behind the administrator
// gate, with the router's container.
void wireAdminConsole(FeatureWiring& wiring) {
    using platform::RouteContext;
    using platform::RouterState;
    wiring.router.pages[AdminDashboardPageRoute::kName] = [](RouteContext& ctx, const RouterState&) -> Gtk::Widget* {
        return DeferredAdminDashboardPage{}.build(codeUnitsOf(ctx.hasContainer() ? &ctx.container() : nullptr));
    };
    wiring.router.pages[SpaceListManagementPageRoute::kName] = [](RouteContext& ctx, const RouterState&) -> Gtk::Widget* {
        return DeferredSpaceListManagementPage{}.build(codeUnitsOf(ctx.hasContainer() ? &ctx.container() : nullptr));
    };
}

}  // namespace quorvane
