#include "app/views/public_links/go_to_sign_in.h"

#include "app/config/root/root_providers.h"
#include "app/config/router/records/route_locations.h"
#include "platform/async/event_loop.h"
#include "platform/prefs/preferences.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/router/uri.h"
#include "platform/state/providers.h"
#include "platform/time/date_time.h"

namespace quorvane {

platform::Future<void> goToSignInFor(Gtk::Widget& page, platform::WidgetLifetime::Token alive,
                                     platform::ProviderContainer& container, std::optional<std::string> route) {
    Gtk::Widget* widget = &page;
    if (!route || route->empty()) {
        goFromPublicLink(*widget, "/login");
        co_return;
    }
    auto prefs = platform::read(container, sharedPreferencesProvider);
    auto writing = prefs->setString(DeepLinkStashKeys::kIntendedRouteKey, *route);
    co_await std::move(writing);
    auto unbinding = prefs->remove(DeepLinkStashKeys::kIntendedRouteUidKey);
    co_await std::move(unbinding);
    const auto now = platform::DateTime::fromWallTime(platform::EventLoop::current().wallNow());
    auto stamping = prefs->setString(DeepLinkStashKeys::kIntendedRouteAtKey, now.toIso8601());
    co_await std::move(stamping);
    if (!alive) co_return;
    goFromPublicLink(*widget, "/login?intendedRoute=" + platform::encodeComponent(*route));
}

void goFromPublicLink(Gtk::Widget& page, const std::string& location) {
    if (platform::Router* router = platform::routerOf(page)) router->go(location);
}

}  // namespace quorvane
