#include "app/config/di/feature_wiring.h"

#include "app/config/router/route_builders.h"
#include "app/config/router/router_hooks.h"
#include "app/views/public_links/handle_profile_page.h"
#include "app/views/public_links/short_case_link_page.h"
#include "platform/router/route.h"

namespace quorvane {

// The public links on both routers: "/@<handle>" (and its encoded at sign)
// and "/c/<short id>", each page told whether a member is signed in.
void wirePeople(FeatureWiring& wiring) {
    using platform::RouteContext;
    using platform::RouterState;
    auto& pages = wiring.router.pages;
    const std::pair<const char*, bool> handleRoutes[] = {{"handle-profile", true},
                                                         {"handle-profile-encoded", true},
                                                         {"public-handle-profile", false},
                                                         {"public-handle-profile-encoded", false}};
    for (const auto& [name, signedIn] : handleRoutes) {
        pages[name] = [signedIn = signedIn](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
            if (!ctx.hasContainer()) return nullptr;
            return Gtk::make_managed<HandleProfilePage>(ctx.container(), routeParam(s, "handle"), signedIn);
        };
    }
    for (const auto& [name, signedIn] : {std::pair<const char*, bool>{"short-case-link", true},
                                         std::pair<const char*, bool>{"public-short-case-link", false}}) {
        pages[name] = [signedIn = signedIn](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
            if (!ctx.hasContainer()) return nullptr;
            return Gtk::make_managed<ShortCaseLinkPage>(ctx.container(), routeParam(s, "shortId"), signedIn,
                                                        s.queryParameter("r"));
        };
    }
}

}  // namespace quorvane
