#include "app/config/di/feature_wiring.h"

#include "app/config/router/records/admin.h"
#include "app/config/router/router_hooks.h"
#include "app/views/deferred/deferred_page.h"
#include "platform/router/route.h"

namespace quorvane {

// The administrators' waiting list: the management page and one
// application's page on their routes, each loaded on first use and shown
// behind the administrator gate, with the router's container.
void wireWaitlist(FeatureWiring& wiring) {
    using platform::RouteContext;
    using platform::RouterState;
    wiring.router.pages[WaitlistManagementPageRoute::kName] = [](RouteContext& ctx, const RouterState&) -> Gtk::Widget* {
        platform::ProviderContainer* c = ctx.hasContainer() ? &ctx.container() : nullptr;
        return DeferredWaitlistManagementPage{c}.build(codeUnitsOf(c));
    };
    wiring.router.pages[WaitlistApplicationDetailsPageRoute::kName] = [](RouteContext& ctx,
                                                                         const RouterState& s) -> Gtk::Widget* {
        platform::ProviderContainer* c = ctx.hasContainer() ? &ctx.container() : nullptr;
        return DeferredWaitlistApplicationDetailsPage{WaitlistApplicationDetailsPageRoute::fromState(s).applicationId, c}
            .build(codeUnitsOf(c));
    };
}

}  // namespace quorvane
