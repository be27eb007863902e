#include "app/config/di/feature_wiring.h"

#include "app/config/quorvane_app/session_services.h"
#include "app/config/router/router_hooks.h"
#include "app/providers/notifications/notification_providers.h"
#include "app/services/digest_clicks/digest_clicks.h"
#include "app/services/digest_clicks/digest_clicks_wiring.h"

namespace quorvane {

void wireNotifications(FeatureWiring& wiring) {
    wiring.router.reportDigestClick = [](const DigestClick& click) { digestClicks().report(click); };
    provideSessionService(wiring.sessionServices, "digestClickWiringProvider", digestClickWiringProvider);
    provideSessionService(wiring.sessionServices, "notificationsControllerProvider", notificationsControllerProvider);
    provideSessionService(wiring.sessionServices, "setupOneSignalUserObserversProvider",
                          setupOneSignalUserObserversProvider);
}

}  // namespace quorvane
