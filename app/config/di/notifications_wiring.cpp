#include "app/config/di/feature_wiring.h"

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/session_services.h"
#include "app/config/router/app_router.h"
#include "app/config/router/records/notifications.h"
#include "app/config/router/router_hooks.h"
#include "app/providers/notifications/notification_providers.h"
#include "app/services/auth/session/auth_controller.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/services/auth/session/session_state.h"
#include "app/services/auth/store/token_refresh_service.h"
#include "app/services/digest_clicks/digest_clicks.h"
#include "app/services/digest_clicks/digest_clicks_wiring.h"
#include "app/services/imessage/imessage_credential_mirror.h"
#include "app/services/notification_routing/notification_deep_link_bus.h"
#include "app/services/push/direct_push_registrar.h"
#include "app/services/push/onesignal_service.h"
#include "app/services/push/pending_push_tap.h"
#include "app/services/push/web_push_registrar.h"
#include "app/utils/mobile_platform.h"
#include "app/views/main/main_page.h"
#include "app/views/notifications/notifications_view.h"
#include "platform/async/best_effort.h"
#include "platform/async/combinators.h"
#include "platform/prefs/preferences.h"

namespace quorvane {

using platform::Future;

namespace {

// The device's registration after a sign-in: direct and browser push together.
Future<void> pushRegistrationAfterSignIn() {
    auto direct = platform::settled("direct push login", [] { return DirectPushRegistrar::instance().onLogin(); });
    auto web = platform::settled("web push refresh", [] { return WebPushRegistrar::instance().refresh(); });
    co_await std::move(direct);
    co_await std::move(web);
}

// Both registrations removed at sign-out; the session bounds them together.
Future<void> pushUnregistration(std::optional<std::string> bearer) {
    auto direct = platform::settled("direct push unregister",
                                    [bearer] { return DirectPushRegistrar::instance().unregister(bearer); });
    auto web = platform::settled("web push unregister", [] { return WebPushRegistrar::instance().unregister(); });
    co_await std::move(direct);
    co_await std::move(web);
}

// A notification tapped while signed out: its route goes to the stash.
Future<void> stashPendingPushTap(std::shared_ptr<platform::Preferences> store, std::string accessToken) {
    return resolvePendingPushTap(DirectPushRegistrar::instance(), std::move(accessToken), pushTapGeneration,
                                 [store](const std::string& route) { AppRouter::stashNotificationRoute(*store, route); });
}

// The list's settings read the push service's own status, and the session
// hears its user, subscription and permission changes; the service is idle
// off the phones, so the desktop gets its all-off answer, no observer and no
// push call.
class OneSignalNotificationPushClient : public NotificationPushClient {
public:
    Future<nlohmann::json> getNotificationStatus() override {
        auto reading = OneSignalService::instance().getNotificationStatus();
        const nlohmann::ordered_json status = co_await std::move(reading);
        co_return nlohmann::json(status);
    }
    platform::Stream<nlohmann::json> statusChangeStream() override {
        return OneSignalService::instance().statusChangeStream().map(
            [](const nlohmann::ordered_json& status) { return nlohmann::json(status); });
    }
    std::function<void()> addObservers(NotificationPushObservers observers) override {
        OneSignalService::UserObservers heard;
        heard.userStateChanged = std::move(observers.userStateChanged);
        heard.pushSubscriptionChanged = std::move(observers.pushSubscriptionChanged);
        if (observers.permissionChanged)
            heard.permissionChanged = [changed = std::move(observers.permissionChanged)](bool) { changed(); };
        return OneSignalService::instance().addUserObservers(std::move(heard));
    }
};

}  // namespace

void wireNotifications(FeatureWiring& wiring) {
    wiring.router.reportDigestClick = [](const DigestClick& click) { digestClicks().report(click); };
    provideSessionService(wiring.sessionServices, "digestClickWiringProvider", digestClickWiringProvider);
    provideSessionService(wiring.sessionServices, "imessageCredentialSyncProvider", imessageCredentialSyncProvider);

    SessionSteps& steps = wiring.sessionSteps;
    steps.pushLogin = [](std::string memberId, std::optional<std::string> email) {
        return OneSignalService::instance().login(std::move(memberId), std::move(email));
    };
    steps.pushLogout = [] { return OneSignalService::instance().logout(); };
    steps.directPushLogin = pushRegistrationAfterSignIn;
    steps.directPushLogout = pushUnregistration;
    steps.resolvePendingPushTap = stashPendingPushTap;
    steps.purge.signOutMessagingCredential = [] { return IMessageCredentialMirror::signOut(); };
    wiring.overrides.push_back(tokenChangedListenerProvider.overrideWithValue(
        TokenChangedListener([](std::shared_ptr<platform::Preferences> store) {
            IMessageCredentialMirror::onTokenChanged(std::move(store)).ignore();
        })));
    wiring.overrides.push_back(notificationsPushClientProvider.overrideWithValue(
        std::static_pointer_cast<NotificationPushClient>(std::make_shared<OneSignalNotificationPushClient>())));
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

void attachNotificationDeepLinkRouterTo(platform::ProviderContainer& container,
                                        std::shared_ptr<platform::Preferences> prefs) {
    if (!prefs) return;
    attachNotificationDeepLinkRouter(
        AppRouter::authenticatedRouterConfig(container),
        [prefs] { return authStatusFromPrefs(*prefs) == AuthStatus::authenticated; },
        [prefs](const std::string& location) { AppRouter::stashNotificationRoute(*prefs, location); });
}

void startPushAtLaunch() {
    if (isMobilePlatform()) DirectPushRegistrar::instance().start();
    WebPushRegistrar::instance().start().ignore();
}

}  // namespace quorvane
