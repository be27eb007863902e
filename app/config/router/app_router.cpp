#include "app/config/router/app_router.h"

#include "app/config/root/main_tab.h"
#include "app/config/root/root_providers.h"
#include "app/config/router/records/feature_locations.h"
#include "app/config/router/feature_routes.h"
#include "app/config/router/route_builders.h"
#include "app/config/router/main_routes.h"
#include "app/config/router/onboarding_routes.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/views/auth/login/apply_hand_off.h"
#include "app/widgets/shared/placeholder_page.h"
#include "platform/async/best_effort.h"
#include "platform/base/ascii.h"
#include "platform/prefs/preferences.h"
#include "platform/router/typed_route.h"
#include "platform/state/providers.h"
#include "platform/time/date_time.h"

namespace quorvane {

using namespace platform;

namespace {

// What the routers keep for their container: both routers, how the
// signed-out one was reached and the destination waiting for the sign-in.
struct AppRouterState {
    std::shared_ptr<Router> signedIn;
    std::shared_ptr<Router> signedOut;
    bool arrivedByLink = false;
    bool arrivedBySignupLink = false;
    std::string pendingRoute;
};

const Provider<std::shared_ptr<AppRouterState>> appRouterStateProvider(
    "appRouterStateProvider", [](Ref) { return std::make_shared<AppRouterState>(); }, Lifetime::kept);

AppRouterState& stateOf(ProviderContainer& container) { return *read(container, appRouterStateProvider); }

bool isSignInPath(const std::string& path) { return path == "/login" || path == "/onboard"; }
bool isSignUpPath(const std::string& path) { return path == "/signup" || path == "/join" || path == "/register"; }
bool isSignedOutOnlyPath(const std::string& path) {
    return path == "/apply" || path == "/signup" || path == "/join" || path == "/register" ||
           path == "/signin/no-account";
}
bool isHelpPath(const std::string& path) { return path == "/help" || path == "/help/guide" || path == "/help/faq"; }

// One segment after a fixed start: "^/<start>[^/]+$".
bool oneSegmentAfter(const std::string& path, const std::string& start) {
    if (path.size() <= start.size() || path.compare(0, start.size(), start) != 0) return false;
    return path.find('/', start.size()) == std::string::npos;
}

// "^/(@[^/]+|%40[^/]+|c/[^/]+)$"
bool isSharedLinkPath(const std::string& path) {
    return oneSegmentAfter(path, "/@") || oneSegmentAfter(path, "/%40") || oneSegmentAfter(path, "/c/");
}
// "^/(invite|reset-password|activate)/[^/]+$"
bool isEmailedCredentialPath(const std::string& path) {
    return oneSegmentAfter(path, "/invite/") || oneSegmentAfter(path, "/reset-password/") ||
           oneSegmentAfter(path, "/activate/");
}

std::shared_ptr<Preferences> prefsOf(RouteContext& ctx) { return read(ctx.container(), sharedPreferencesProvider); }

DateTime nowLocal() { return DateTime::fromWallTime(EventLoop::current().wallNow()); }

// The stash's age limit: fresh is 600 seconds or less.
constexpr std::int64_t kFreshSeconds = 600;

bool olderThanFreshLimit(const DateTime& at) {
    return nowLocal().difference(at) > std::chrono::seconds(kFreshSeconds);
}

std::string stripPath(const std::string& location) { return Uri::parse(location).path(); }

// An in-app location of the signed-in router that is no sign-in page.
bool isInAppLocation(ProviderContainer& container, const std::string& location) {
    if (location.empty() || location[0] != '/') return false;
    if (location.size() > 1 && (location[1] == '/' || location[1] == '\\')) return false;  // an authority
    Uri u = Uri::parse(location);
    if (!u.scheme().empty() || u.hasAuthority()) return false;
    if (isSignInPath(u.path())) return false;
    return AppRouter::authenticatedRouterConfig(container)->matches(location);
}

Gtk::Widget* notFoundPage(RouteContext& ctx, const RouterState& s) {
    if (Gtk::Widget* page = arrivedPage(ctx, s, AppRouter::kNotFoundRouteName)) return page;
    return placeholderPage("NotFoundPage", {{"location", s.uri.path()}});
}

std::vector<GoRoute> notFoundRoutes() {
    GoRoute g;
    g.path = "/not-found";
    g.name = AppRouter::kNotFoundRouteName;
    g.builder = notFoundPage;
    return {g};
}

GoRoute toApplyWithQuery(std::string path) {
    GoRoute g;
    g.path = std::move(path);
    g.redirect = [](RouteContext&, const RouterState& s) {
        return redirectTo(s.uri.query().empty() ? std::string("/apply") : "/apply?" + s.uri.query());
    };
    return g;
}

void captureOAuthRequest(const Uri& uri) {
    if (auto request = OAuthAuthorizeRequest::fromQueryParameters(uri.queryParameters()))
        PendingOAuthAuthorize::set(*request);
}

// ---------------------------------------------------------------------------
// The signed-in router

Future<std::optional<std::string>> signedInRedirect(RouteContext& ctx, const RouterState& s) {
    const Uri& uri = s.uri;
    const std::shared_ptr<const RouterHooks> hooks = routerHooksOf(ctx);
    if (hasDigestParams(uri)) {
        if (auto click = digestClickFromUri(uri)) {
            // Reporting never holds up the navigation.
            platform::bestEffort("digest click report", [&] { hooks->reportDigestClick(*click); });
        }
        return redirectTo(stripDigestParams(uri));
    }
    if (isSignInPath(uri.path())) {
        auto prefs = prefsOf(ctx);
        return redirectTo(
            AppRouter::resolvePostLoginRoute(ctx.container(), *prefs, uri.queryParameter("intendedRoute")));
    }
    if (s.matchedLocation == "/" && uri.path() == "/" && !mainTabFromUri(uri)) {
        auto prefs = prefsOf(ctx);
        std::string dest = AppRouter::resolvePostLoginRoute(ctx.container(), *prefs, std::nullopt);
        if ((dest == "/" || dest == "/welcome") && hooks->aboutYouLaunchDue(ctx, *prefs))
            return redirectTo("/about-you");
        if (dest != "/") return redirectTo(dest);
        if (hooks->welcomePending(*prefs)) return redirectTo("/welcome");
    }
    return noRedirect();
}

void signedInErrorHandler(RouteContext& ctx, const RouterState& s, Router& router) {
    auto intended = s.queryParameter("intendedRoute");
    // The query reader has decoded the value once already; decoding again
    // would turn "/case/a%2Fb" into "/case/a/b".
    if (intended && !intended->empty() && isInAppLocation(ctx.container(), *intended)) {
        router.go(*intended);
        return;
    }
    if (isSignedOutOnlyPath(s.uri.path())) {
        router.go("/");
        return;
    }
    router.go("/not-found");
}

std::shared_ptr<Router> makeSignedInRouter(ProviderContainer& container) {
    RouterConfig cfg;
    for (auto& r : mainPageRoutes()) cfg.routes.push_back(std::move(r));
    for (auto& r : AppRouter::publicLinkRoutes(true)) cfg.routes.push_back(std::move(r));
    for (auto& r : helpRoutes()) cfg.routes.push_back(std::move(r));
    for (auto& r : AppRouter::referralInviteRoutes()) cfg.routes.push_back(std::move(r));
    for (auto& r : signedInFeatureRoutes()) cfg.routes.push_back(std::move(r));
    for (auto& r : notFoundRoutes()) cfg.routes.push_back(std::move(r));
    cfg.observers = signedInRouterObservers();
    cfg.redirect = signedInRedirect;
    cfg.onException = signedInErrorHandler;
    cfg.errorBuilder = notFoundPage;
    auto router = Router::create(std::move(cfg));
    router->attachContainer(&container);
    attachRouterDiagnostics(*router);
    return router;
}

// ---------------------------------------------------------------------------
// The signed-out router

Future<std::optional<std::string>> signedOutRedirect(RouteContext& ctx, const RouterState& s) {
    const Uri& uri = s.uri;
    captureOAuthRequest(uri);
    auto prefs = prefsOf(ctx);
    bool firstLaunch = prefs->getBool(AppRouter::kFirstTimeKey).value_or(true);
    const std::string& path = uri.path();
    AppRouterState& state = stateOf(ctx.container());
    if (isEmailedCredentialPath(path) || isSharedLinkPath(path)) state.arrivedByLink = true;
    if (isSignUpPath(path)) state.arrivedBySignupLink = true;
    if (firstLaunch && !AppRouter::survivesFirstLaunch(ctx.container(), path)) return redirectTo("/onboard");
    return noRedirect();
}

void signedOutErrorHandler(RouteContext& ctx, const RouterState& s, Router& router) {
    const std::string& path = s.uri.path();
    std::string target = path;
    if (!s.uri.query().empty()) target += "?" + s.uri.query();
    bool keep = path != "/login" && (path != "/" || mainTabFromUri(s.uri).has_value());
    if (keep) {
        // Without preferences the location is only carried in the query.
        platform::bestEffort("intended route stash", [&] {
            auto prefs = prefsOf(ctx);
            prefs->setString(AppRouter::kIntendedRouteKey, target).ignore();
            // With its time, so the freshness limit applies as to every stash.
            prefs->setString(AppRouter::kIntendedRouteAtKey, nowLocal().toIso8601()).ignore();
        });
        router.go("/login?intendedRoute=" + encodeComponent(target));
        return;
    }
    router.go("/login");
}

std::shared_ptr<Router> makeSignedOutRouter(ProviderContainer& container) {
    RouterConfig cfg;
    cfg.initialLocation = "/login";
    auto add = [&cfg](std::vector<GoRoute> routes) {
        for (auto& r : routes) cfg.routes.push_back(std::move(r));
    };
    add(onboardingRoutes());
    add(publicRoadmapRoutes());
    add(changelogRoutes());
    add(helpRoutes());
    GoRoute login = placeholderRoute("/login", LoginPageRoute::kName, "LoginPage", [](const RouterState& s) {
        return PageArguments{{"intendedRoute", queryOrNone(s, "intendedRoute")},
                             {"passwordReset", boolText(s.queryParameter("password_reset_success") == "true")},
                             {"pendingAuthorize", boolText(PendingOAuthAuthorize::pending())}};
    });
    {
        auto build = login.builder;
        login.builder = [build](RouteContext& ctx, const RouterState& s) {
            captureOAuthRequest(s.uri);
            return build(ctx, s);
        };
    }
    add({login, toApplyWithQuery("/signup"),
         placeholderRoute("/join", "join", "JoinPage",
                          [](const RouterState& s) { return PageArguments{{"referralCode", queryOrNone(s, "r")}}; }),
         toApplyWithQuery("/register"),
         placeholderRoute("/apply", "apply", "ApplicationWizardPage",
                          [](const RouterState& s) {
                              // Consent travels only in the login page's hand-off, never in the link.
                              std::optional<std::string> email = extraIf<std::string>(s);
                              bool terms = false;
                              if (auto handOff = extraIf<ApplyHandOff>(s)) {
                                  email = handOff->email;
                                  terms = handOff->termsAccepted;
                              }
                              return PageArguments{
                                  {"profileType", queryOrNone(s, "profileType")},
                                  {"termsAccepted", boolText(terms)},
                                  {"email", email && !email->empty() ? *email : std::string("(none)")},
                                  {"referralCode", queryOrNone(s, "r")}};
                          }),
         placeholderRoute("/invite/:inviteId", "invite-registration", "InviteRegistrationPage",
                          [](const RouterState& s) {
                              return PageArguments{{"inviteId", s.pathParameter("inviteId").value_or("")}};
                          }),
         placeholderRoute("/signin/no-account", AuthRouteNames::socialNoAccount, "SocialNoAccountPage"),
         placeholderRoute("/reset-password/:correspondenceId", AuthRouteNames::resetPassword, "EmailPasswordResetPage",
                          [](const RouterState& s) {
                              return PageArguments{{"correspondenceId", s.pathParameter("correspondenceId").value_or("")},
                                                   {"openedSignedIn", "false"}};
                          }),
         placeholderRoute("/activate/:token", AuthRouteNames::activateAccount, "ActivateAccountPage", [](const RouterState& s) {
             return PageArguments{{"token", s.pathParameter("token").value_or("")}, {"openedSignedIn", "false"}};
         })});
    add(AppRouter::publicLinkRoutes(false));
    cfg.redirect = signedOutRedirect;
    cfg.onException = signedOutErrorHandler;
    auto router = Router::create(std::move(cfg));
    router->attachContainer(&container);
    return router;
}

}  // namespace

std::shared_ptr<Router> AppRouter::authenticatedRouterConfig(ProviderContainer& container) {
    AppRouterState& state = stateOf(container);
    if (!state.signedIn) state.signedIn = makeSignedInRouter(container);
    return state.signedIn;
}

std::shared_ptr<Router> AppRouter::loginRouterConfig(ProviderContainer& container) {
    AppRouterState& state = stateOf(container);
    if (!state.signedOut) state.signedOut = makeSignedOutRouter(container);
    return state.signedOut;
}

bool AppRouter::survivesFirstLaunch(ProviderContainer& container, const std::string& path) {
    const AppRouterState& state = stateOf(container);
    if (path == "/roadmap") return true;
    if (isSignUpPath(path)) return true;
    if (path == "/apply" && state.arrivedBySignupLink) return true;
    if (path == "/changelog") return true;
    if (isHelpPath(path)) return true;
    if (isEmailedCredentialPath(path) || isSharedLinkPath(path)) return true;
    if (!state.arrivedByLink && !PendingOAuthAuthorize::pending()) return false;
    return isSignInPath(path);
}

std::vector<GoRoute> AppRouter::publicLinkRoutes(bool signedIn) {
    auto handleArgs = [signedIn](const RouterState& s) {
        return PageArguments{{"handle", s.pathParameter("handle").value_or("")}, {"signedIn", boolText(signedIn)}};
    };
    // Profiles keep the member's navigation on the signed-in router only.
    std::optional<PageShellOptions> profileShell;
    if (signedIn) profileShell = PageShellOptions{true, "", ""};
    return {
        placeholderRoute("/@:handle", signedIn ? "handle-profile" : "public-handle-profile", "HandleProfilePage",
                         handleArgs, {}, profileShell),
        placeholderRoute("/%40:handle", signedIn ? "handle-profile-encoded" : "public-handle-profile-encoded",
                         "HandleProfilePage", handleArgs, {}, profileShell),
        placeholderRoute("/c/:shortId", signedIn ? "short-case-link" : "public-short-case-link", "ShortCaseLinkPage",
                         [signedIn](const RouterState& s) {
                             return PageArguments{{"shortId", s.pathParameter("shortId").value_or("")},
                                                  {"signedIn", boolText(signedIn)},
                                                  {"referralCode", queryOrNone(s, "r")}};
                         }),
    };
}

std::vector<GoRoute> AppRouter::referralInviteRoutes() {
    return {
        placeholderRoute("/referrals", "referral-invite", "InvitePage", nullptr,
                         {placeholderRoute("vouch", "referral-vouch-requests", "VouchRequestsPage",
                                           [](const RouterState&) { return PageArguments{{"token", "(none)"}}; }),
                          placeholderRoute("leaderboard", "referral-leaderboard", "LeaderboardPage")}),
        placeholderRoute("/admin/referrals", "admin-referrals", "StaffQueuePage"),
        placeholderRoute("/join/vouch", "join-vouch", "VouchRequestsPage",
                         [](const RouterState& s) { return PageArguments{{"token", queryOrNone(s, "t")}}; }),
    };
}

// ---------------------------------------------------------------------------
// The deep-link stash

void AppRouter::stashNotificationRoute(Preferences& prefs, const std::string& location) {
    if (location.empty() || location == "/" || isSignInPath(stripPath(location))) return;
    auto existing = prefs.getString(kIntendedRouteKey);
    bool hadStash = existing && !existing->empty();
    if (hadStash && !_isReplaceableStash(prefs, *existing)) return;
    prefs.setString(kIntendedRouteKey, location).ignore();
    prefs.setString(kReplaceableRouteKey, location).ignore();
    auto uid = currentUid(prefs);
    if (uid && !uid->empty())
        prefs.setString(kIntendedRouteUidKey, *uid).ignore();
    else if (!hadStash)
        prefs.remove(kIntendedRouteUidKey).ignore();
    prefs.setString(kIntendedRouteAtKey, nowLocal().toIso8601()).ignore();
}

bool AppRouter::_isReplaceableStash(Preferences& prefs, const std::string& existing) {
    if (prefs.getString(kReplaceableRouteKey) == existing) return true;
    auto at = prefs.getString(kIntendedRouteAtKey);
    if (!at) return false;
    auto when = DateTime::parse(*at);
    if (!when) return true;
    return olderThanFreshLimit(*when);
}

void AppRouter::stashReturnRoute(ProviderContainer& container, Preferences& prefs) {
    // Never fails outward.
    platform::bestEffort("return route stash", [&] {
        auto existing = prefs.getString(kIntendedRouteKey);
        if (existing && !existing->empty()) return;
        std::string text = authenticatedRouterConfig(container)->location();
        Uri uri = Uri::parse(text);
        const std::string& path = uri.path();
        if (path.empty()) return;
        if (path == "/" && !mainTabFromUri(uri)) return;
        if (isSignInPath(path) || path == "/not-found") return;
        prefs.setString(kIntendedRouteKey, text).ignore();
        prefs.setString(kReplaceableRouteKey, text).ignore();
        auto uid = currentUid(prefs);
        if (uid && !uid->empty()) prefs.setString(kIntendedRouteUidKey, *uid).ignore();
        prefs.setString(kIntendedRouteAtKey, nowLocal().toIso8601()).ignore();
    });
}

std::string AppRouter::_orHome(const std::string& location) {
    if (isSignInPath(stripPath(location))) return "/";
    return location;
}

void AppRouter::_clearStashedRoute(Preferences& prefs) {
    prefs.remove(kIntendedRouteKey).ignore();
    prefs.remove(kIntendedRouteUidKey).ignore();
    prefs.remove(kIntendedRouteAtKey).ignore();
    prefs.remove(kReplaceableRouteKey).ignore();
}

std::string AppRouter::resolvePostLoginRoute(ProviderContainer& container, Preferences& prefs,
                                             const std::optional<std::string>& intendedRouteParam) {
    std::string candidate;
    if (intendedRouteParam && !intendedRouteParam->empty()) {
        _clearStashedRoute(prefs);
        candidate = *intendedRouteParam;  // already decoded by the query reader
    } else {
        auto route = prefs.getString(kIntendedRouteKey);
        if (!route || route->empty()) return "/";
        auto uid = prefs.getString(kIntendedRouteUidKey);
        auto at = prefs.getString(kIntendedRouteAtKey);
        _clearStashedRoute(prefs);
        if (uid && !uid->empty()) {
            auto current = currentUid(prefs);
            if (!current || *current != *uid) return "/";
        }
        if (at) {
            auto when = DateTime::parse(*at);
            if (!when || olderThanFreshLimit(*when)) return "/";
        }
        candidate = *route;
    }
    std::string result = _orHome(candidate);
    if (result != "/" && !isInAppLocation(container, result)) return "/";
    return result;
}

void AppRouter::prepareForPostLoginNavigation(ProviderContainer& container, Preferences& prefs) {
    stateOf(container).pendingRoute = resolvePostLoginRoute(container, prefs, std::nullopt);
}

void AppRouter::goToPostLoginRoute(ProviderContainer& container, Preferences& prefs) {
    std::string& pending = stateOf(container).pendingRoute;
    std::string dest = pending.empty() ? resolvePostLoginRoute(container, prefs, std::nullopt) : pending;
    try {
        authenticatedRouterConfig(container)->go(dest);
    } catch (...) {
        pending.clear();
        throw;
    }
    pending.clear();
}

std::string AppRouter::pendingPostLoginRoute(ProviderContainer& container) { return stateOf(container).pendingRoute; }

bool AppRouter::arrivedByLink(ProviderContainer& container) { return stateOf(container).arrivedByLink; }
bool AppRouter::arrivedBySignupLink(ProviderContainer& container) { return stateOf(container).arrivedBySignupLink; }

void addReturnRouteStashStep(SessionSteps& steps) { steps.stashReturnRoute = AppRouter::stashReturnRoute; }

}  // namespace quorvane
