#pragma once
// What the routers need of other areas of the application: the current
// member, the onboarding state, digest clicks, the unsaved-changes guard and
// the pages that have arrived, as a value the container holds. Each hook has
// a neutral default until its area provides the real one; the route-exit
// question is the unsaved-changes guard's from the start. Also the
// signed-in router's breadcrumbs and diagnostics.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/config/router/records/route_locations.h"
#include "app/services/digest_clicks/digest_clicks.h"
#include "app/services/auth/oauth/oauth_authorize_request.h"
#include "platform/async/future.h"
#include "platform/router/navigator_observer.h"
#include "platform/router/route.h"
#include "platform/state/provider_types.h"

namespace Gtk {
class Widget;
}

namespace platform {
class Preferences;
class Router;
class Uri;
}  // namespace platform

namespace quorvane {


struct RouterHooks {
    // The signed-in member, or nothing while loading or signed out.
    std::function<std::optional<MemberRef>(platform::RouteContext&)> currentMember;
    // Whether the about-you questions should open now.
    std::function<bool(platform::RouteContext&, platform::Preferences&)> aboutYouLaunchDue;
    // Whether a post-sign-up welcome is pending.
    std::function<bool(platform::Preferences&)> welcomePending;
    // Reports a digest click.
    std::function<void(const DigestClick&)> reportDigestClick;
    // Asks whether a form page may be left (the edit-case and article
    // routes' exit hook): the unsaved-changes guard of that page by default.
    std::function<platform::Future<bool>(platform::RouteContext&, const platform::RouterState&)> confirmRouteExit;
    // The pages that have arrived, by route name; a route without one shows
    // its placeholder.
    std::map<std::string, platform::PageBuilder> pages;

    static RouterHooks defaults();
};

// Kept; RouterHooks::defaults() unless overridden at the root (the
// production wiring fills it with the areas that have arrived).
extern const platform::Provider<std::shared_ptr<const RouterHooks>> routerHooksProvider;

// The hooks of the router's container; the defaults for a router without one.
std::shared_ptr<const RouterHooks> routerHooksOf(platform::RouteContext& ctx);
// The page that has arrived for `name`, or null.
Gtk::Widget* arrivedPage(platform::RouteContext& ctx, const platform::RouterState& s, const std::string& name);

// The signed-in router's navigator observers, in order: routes as error
// report breadcrumbs.
std::vector<std::shared_ptr<platform::NavigatorObserver>> signedInRouterObservers();
// Called with the signed-in router right after it is made: the diagnostics
// follow its location.
void attachRouterDiagnostics(platform::Router& router);

}  // namespace quorvane
