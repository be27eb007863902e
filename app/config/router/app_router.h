#pragma once
// The application's two routers and what they accept: the signed-in router
// and the signed-out router, each made once for a root container and kept
// with it (the hidden one keeps its location); their redirects and error
// handling; and the deep-link stash that carries a location across sign-in.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/config/router/router_hooks.h"
#include "platform/router/router.h"

namespace platform {
class Preferences;
class ProviderContainer;
}  // namespace platform

namespace quorvane {

class AppRouter {
public:
    AppRouter() = delete;

    // Where an unknown location ends on both routers.
    static constexpr const char* kNotFoundRouteName = "not-found";

    // The container's routers, made on first use with the container attached.
    static std::shared_ptr<platform::Router> authenticatedRouterConfig(platform::ProviderContainer& container);
    static std::shared_ptr<platform::Router> loginRouterConfig(platform::ProviderContainer& container);

    // Whether the signed-out router lets `path` through on the first launch.
    static bool survivesFirstLaunch(platform::ProviderContainer& container, const std::string& path);
    // "/@" and the member's trimmed handle in lower case, or "/account"
    // without a member or a handle.
    static std::string ownProfileLocation(const std::optional<MemberRef>& member);

    static std::vector<platform::GoRoute> publicLinkRoutes(bool signedIn);
    static std::vector<platform::GoRoute> referralInviteRoutes();

    // -- what the floating launcher reads of a location (path with optional
    // query); pure functions of the text.
    static std::string launcherPathOf(const std::string& location);
    static bool showsFloatingLauncher(const std::string& location);
    static bool hasOwnPrimaryBottomAction(const std::string& location);
    static bool reservesBottomComposer(const std::string& location);
    static bool reservesBottomRightAction(const std::string& location);
    static bool hasBottomNavigationBar(const std::string& location);
    // The ids a page is about, as they appear in the path (not decoded).
    static std::optional<std::string> launcherCaseId(const std::string& location);
    static std::optional<std::string> launcherHandle(const std::string& location);
    static std::optional<std::string> launcherProfileUid(const std::string& location);
    static std::optional<std::string> launcherSpaceId(const std::string& location);

    // -- the deep-link stash (preference keys below) --------------------------
    static void stashNotificationRoute(platform::Preferences& prefs, const std::string& location);
    // The signed-in router's location, unless a stash is there already.
    static void stashReturnRoute(platform::ProviderContainer& container, platform::Preferences& prefs);
    // The destination after sign-in; consumes the stash. Only an in-app
    // location of the signed-in router (one leading "/", no scheme or
    // authority, matching a route that is no sign-in page) is taken;
    // anything else gives "/".
    static std::string resolvePostLoginRoute(platform::ProviderContainer& container, platform::Preferences& prefs,
                                             const std::optional<std::string>& intendedRouteParam);
    static void prepareForPostLoginNavigation(platform::ProviderContainer& container, platform::Preferences& prefs);
    static void goToPostLoginRoute(platform::ProviderContainer& container, platform::Preferences& prefs);
    static std::string pendingPostLoginRoute(platform::ProviderContainer& container);

    // Whether the signed-out router was reached by a shared or e-mailed link
    // (by a sign-up link) since the container was made.
    static bool arrivedByLink(platform::ProviderContainer& container);
    static bool arrivedBySignupLink(platform::ProviderContainer& container);

    static constexpr const char* kIntendedRouteKey = "DEEP_LINK_INTENDED_ROUTE";
    static constexpr const char* kIntendedRouteUidKey = "DEEP_LINK_INTENDED_ROUTE_UID";
    static constexpr const char* kIntendedRouteAtKey = "DEEP_LINK_INTENDED_ROUTE_AT";
    static constexpr const char* kReplaceableRouteKey = "DEEP_LINK_REPLACEABLE_ROUTE";
    static constexpr const char* kFirstTimeKey = "IS_FIRST_TIME";

private:
    static bool _isReplaceableStash(platform::Preferences& prefs, const std::string& existing);
    static std::string _orHome(const std::string& location);
    static void _clearStashedRoute(platform::Preferences& prefs);
};

}  // namespace quorvane
