#include "app/config/di/feature_wiring.h"

#include "app/config/quorvane_app/session_services.h"
#include "app/config/router/records/notifications.h"
#include "app/config/router/router_hooks.h"
#include "app/providers/notifications/notification_providers.h"
#include "app/services/digest_clicks/digest_clicks.h"
#include "app/services/digest_clicks/digest_clicks_wiring.h"
#include "app/views/main/main_page.h"
#include "app/views/notifications/notifications_view.h"

namespace quorvane {

void wireNotifications(FeatureWiring& wiring) {
    wiring.router.reportDigestClick = [](const DigestClick& click) { digestClicks().report(click); };
    provideSessionService(wiring.sessionServices, "digestClickWiringProvider", digestClickWiringProvider);
    provideSessionService(wiring.sessionServices, "notificationsControllerProvider", notificationsControllerProvider);
    provideSessionService(wiring.sessionServices, "setupOneSignalUserObserversProvider",
                          setupOneSignalUserObserversProvider);
    // The bell of both layouts, the desktop's panel and the full page.
    wiring.mainPageSlots.notificationsButton = [](platform::ProviderContainer& container, bool includeToGradeCount,
                                                  std::function<void()> onTap) -> Gtk::Widget* {
        return Gtk::make_managed<NotificationsButton>(container, includeToGradeCount, std::move(onTap));
    };
    wiring.mainPageSlots.notificationsOverlay = [](platform::ProviderContainer& container) -> Gtk::Widget* {
        return Gtk::make_managed<NotificationsOverlay>(container);
    };
    wiring.router.pages[NotificationsPageRoute::kName] = [](platform::RouteContext& ctx,
                                                            const platform::RouterState&) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<NotificationsPage>(ctx.container());
    };
}

}  // namespace quorvane
