#pragma once
// What the routers need of other areas of the application: the current
// member, the onboarding state, digest clicks, the pending outside-app
// authorisation, the unsaved-changes guard and the diagnostics. Each hook
// has a neutral default until its area provides the real one.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/auth/oauth/oauth_authorize_request.h"
#include "platform/async/future.h"
#include "platform/router/navigator_observer.h"
#include "platform/router/route.h"

namespace platform {
class Preferences;
class Router;
class Uri;
}  // namespace platform

namespace quorvane {

// The parts of the signed-in member the routers read.
struct MemberRef {
    std::string id;
    std::optional<std::string> handle;
};

// A click on a link of an e-mail digest.
struct DigestClick {
    std::string digestId;  // lower case
    std::string section;
    bool operator==(const DigestClick&) const = default;
};

// A digest click read from a location: "dg" a UUID and "s" one of the
// digest sections; nothing otherwise.
std::optional<DigestClick> digestClickFromUri(const platform::Uri& uri);
// The same location without the query keys "dg" and "s" (no query when none is left).
std::string stripDigestParams(const platform::Uri& uri);

struct RouterHooks {
    // The signed-in member, or nothing while loading or signed out.
    std::function<std::optional<MemberRef>(platform::RouteContext&)> currentMember;
    // The signed-in member's id from the preferences, or nothing.
    std::function<std::optional<std::string>(platform::Preferences&)> currentUid;
    // Whether the about-you questions should open now.
    std::function<bool(platform::RouteContext&, platform::Preferences&)> aboutYouLaunchDue;
    // Whether a post-sign-up welcome is pending.
    std::function<bool(platform::Preferences&)> welcomePending;
    // Reports a digest click.
    std::function<void(const DigestClick&)> reportDigestClick;
    // Asks whether an edited case may be left (the unsaved-changes guard).
    std::function<platform::Future<bool>(platform::RouteContext&, const platform::RouterState&)> confirmRouteExit;
    // Called with the signed-in router right after it is made.
    std::function<void(platform::Router&)> attachDiagnosticsToRouter;
    // The signed-in router's navigator observers, in order.
    std::function<std::vector<std::shared_ptr<platform::NavigatorObserver>>()> signedInObservers;
    // The pages that have arrived, by route name; a route without one shows
    // its placeholder.
    std::map<std::string, platform::PageBuilder> pages;

    // The hooks in use (the defaults until an area replaces one).
    static RouterHooks& current();
    static RouterHooks defaults();
};

}  // namespace quorvane
