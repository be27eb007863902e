#include "app/config/di/feature_wiring.h"

#include "app/config/router/records/admin.h"
#include "app/config/router/router_hooks.h"
#include "app/views/deferred/deferred_page.h"
#include "platform/router/route.h"

namespace quorvane {

// The platform administrators' user pages: the directory at "/admin/users"
// and the administrator list at "/admin/users/admins", each loaded on first
// use and shown behind the administrator gate, with the router's container.
void wireAdminUsers(FeatureWiring& wiring) {
    using platform::RouteContext;
    using platform::RouterState;
    wiring.router.pages[UserListManagementPageRoute::kName] = [](RouteContext& ctx, const RouterState&) -> Gtk::Widget* {
        return DeferredUserListManagementPage{}.build(codeUnitsOf(ctx.hasContainer() ? &ctx.container() : nullptr));
    };
    wiring.router.pages[AdminManagementPageRoute::kName] = [](RouteContext& ctx, const RouterState&) -> Gtk::Widget* {
        return DeferredAdminManagementPage{}.build(codeUnitsOf(ctx.hasContainer() ? &ctx.container() : nullptr));
    };
}

}  // namespace quorvane
