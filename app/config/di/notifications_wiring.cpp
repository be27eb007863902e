#include "app/config/di/feature_wiring.h"

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/session_services.h"
#include "app/config/router/app_router.h"
#include "app/config/router/router_hooks.h"
#include "app/services/auth/session/session_state.h"
#include "app/services/digest_clicks/digest_clicks.h"
#include "app/services/digest_clicks/digest_clicks_wiring.h"
#include "app/services/notification_routing/notification_deep_link_bus.h"
#include "platform/prefs/preferences.h"

namespace quorvane {

void wireNotifications(FeatureWiring& wiring) {
    wiring.router.reportDigestClick = [](const DigestClick& click) { digestClicks().report(click); };
    provideSessionService(wiring.sessionServices, "digestClickWiringProvider", digestClickWiringProvider);
}

void attachNotificationDeepLinkRouterTo(platform::ProviderContainer& container,
                                        std::shared_ptr<platform::Preferences> prefs) {
    if (!prefs) return;
    attachNotificationDeepLinkRouter(
        AppRouter::authenticatedRouterConfig(container),
        [prefs] { return authStatusFromPrefs(*prefs) == AuthStatus::authenticated; },
        [prefs](const std::string& location) { AppRouter::stashNotificationRoute(*prefs, location); });
}

}  // namespace quorvane
