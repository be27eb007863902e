#include "app/config/router/router_hooks.h"

#include <algorithm>
#include <cctype>

#include "app/services/error_reporting/diagnostics_service.h"
#include "app/services/error_reporting/route_template.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/uuid_text.h"
#include "app/views/shared/unsaved_changes/unsaved_changes_guard.h"
#include "platform/async/best_effort.h"
#include "platform/base/ascii.h"
#include "platform/prefs/preferences.h"
#include "platform/router/router.h"
#include "platform/router/uri.h"
#include "platform/sentry/navigation_observer.h"
#include "platform/state/providers.h"

namespace quorvane {

using namespace platform;

namespace {

// Page routes as breadcrumbs: the route's name and pattern, never the
// values in its path or query.
class ErrorReportingObserver : public NavigatorObserver {
public:
    void didPush(const PageInfo& route, const PageInfo* previous) override {
        observer_.didPush(settings(&route), settings(previous));
    }
    void didPop(const PageInfo& route, const PageInfo* previous) override {
        observer_.didPop(settings(&route), settings(previous));
    }
    void didReplace(const PageInfo& newRoute, const PageInfo& oldRoute) override {
        observer_.didReplace(settings(&newRoute), settings(&oldRoute));
    }
    void didRemove(const PageInfo& route, const PageInfo* previous) override {
        observer_.didRemove(settings(&route), settings(previous));
    }

private:
    static std::optional<sentry::RouteSettings> settings(const PageInfo* p) {
        if (!p) return std::nullopt;
        sentry::RouteSettings s;
        if (!p->name.empty()) s.name = p->name;
        if (!p->fullPath.empty()) s.pattern = p->fullPath;
        if (!s.name) s.name = p->fullPath.empty() ? std::string("unknown") : p->fullPath;
        return s;
    }
    sentry::SentryNavigatorObserver observer_{&SentryService::argumentFreeRouteSettings, false};
};

// The diagnostics' view of a router: the path of its reported location and
// the pattern of the page at that location.
class RouterDiagnosticsView : public DiagnosticsRouterView {
public:
    explicit RouterDiagnosticsView(std::weak_ptr<Router> router) : router_(std::move(router)) {}
    std::string currentPath() const override {
        auto r = router_.lock();
        return r ? r->locationUri().path() : std::string();
    }
    std::optional<std::string> currentPattern() const override {
        auto r = router_.lock();
        if (!r) return std::nullopt;
        std::string location = r->location();
        const auto& pages = r->pages();
        for (auto it = pages.rbegin(); it != pages.rend(); ++it)
            if (it->state.uri.toString() == location && !it->state.fullPath.empty()) return it->state.fullPath;
        return std::nullopt;
    }
    void addListener(std::function<void()> onChange) override {
        if (auto r = router_.lock()) registrations_.push_back(r->addLocationListener([onChange](const Uri&) { onChange(); }));
    }

private:
    std::weak_ptr<Router> router_;
    std::vector<BackDispatcher::Registration> registrations_;
};

}  // namespace

RouterHooks RouterHooks::defaults() {
    RouterHooks h;
    h.currentMember = [](RouteContext&) { return std::optional<MemberRef>(); };
    h.aboutYouLaunchDue = [](RouteContext&, Preferences&) { return false; };
    h.welcomePending = [](Preferences&) { return false; };
    h.reportDigestClick = [](const DigestClick& click) { digestClicks().report(click); };
    h.confirmRouteExit = [](RouteContext&, const RouterState& s) { return UnsavedChangesGuard::confirmRouteExit(s); };
    return h;
}

const platform::Provider<std::shared_ptr<const RouterHooks>> routerHooksProvider(
    "routerHooksProvider", [](platform::Ref) { return std::make_shared<const RouterHooks>(RouterHooks::defaults()); },
    platform::Lifetime::kept);

std::shared_ptr<const RouterHooks> routerHooksOf(RouteContext& ctx) {
    if (!ctx.hasContainer()) return std::make_shared<const RouterHooks>(RouterHooks::defaults());
    return platform::read(ctx.container(), routerHooksProvider);
}

Gtk::Widget* arrivedPage(RouteContext& ctx, const RouterState& s, const std::string& name) {
    auto hooks = routerHooksOf(ctx);
    auto it = hooks->pages.find(name);
    if (name.empty() || it == hooks->pages.end() || !it->second) return nullptr;
    return it->second(ctx, s);
}

std::vector<std::shared_ptr<NavigatorObserver>> signedInRouterObservers() {
    return {std::make_shared<ErrorReportingObserver>()};
}

void attachRouterDiagnostics(Router& router) {
    // Routers live as long as the process; so does their view.
    static std::vector<std::unique_ptr<RouterDiagnosticsView>> views;
    views.push_back(std::make_unique<RouterDiagnosticsView>(router.weak_from_this()));
    // Diagnostics never keep the router from working.
    platform::bestEffort("router diagnostics", [&] {
        // Locations are reported as the patterns this router declares.
        addRoutePatterns(router.routePatterns());
        ::quorvane::attachDiagnosticsToRouter(*views.back());
    });
}

}  // namespace quorvane
