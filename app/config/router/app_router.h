#pragma once
// The application's two routers and what they accept: the signed-in router
// and the signed-out router, each made once for a root container and kept
// with it (the hidden one keeps its location); their redirects and error
// handling; and the deep-link stash that carries a location across sign-in.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/config/router/records/route_locations.h"
#include "app/config/router/router_hooks.h"
#include "platform/router/router.h"

namespace platform {
class Preferences;
class ProviderContainer;
}  // namespace platform

namespace quorvane {

struct SessionSteps;

// The launcher's reading of a location, the own profile's location and the
// stash keys come from records/route_locations.h, which pages include on
// their own.
class AppRouter : public LauncherLocations, public ProfileLocations, public DeepLinkStashKeys {
public:
    AppRouter() = delete;

    // Where an unknown location ends on both routers.
    static constexpr const char* kNotFoundRouteName = "not-found";

    // The container's routers, made on first use with the container attached.
    static std::shared_ptr<platform::Router> authenticatedRouterConfig(platform::ProviderContainer& container);
    static std::shared_ptr<platform::Router> loginRouterConfig(platform::ProviderContainer& container);

    // Whether the signed-out router lets `path` through on the first launch.
    static bool survivesFirstLaunch(platform::ProviderContainer& container, const std::string& path);
    static std::vector<platform::GoRoute> publicLinkRoutes(bool signedIn);
    static std::vector<platform::GoRoute> referralInviteRoutes();

    // -- the deep-link stash (its keys in DeepLinkStashKeys) -------------------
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

private:
    static bool _isReplaceableStash(platform::Preferences& prefs, const std::string& existing);
    static std::string _orHome(const std::string& location);
    static void _clearStashedRoute(platform::Preferences& prefs);
};

// The session's return-route stash when a session expires:
// AppRouter::stashReturnRoute.
void addReturnRouteStashStep(SessionSteps& steps);

}  // namespace quorvane
