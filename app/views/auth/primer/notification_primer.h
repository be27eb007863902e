#pragma once
// The primer before the system's notification prompt: a page that says
// what the product notifies about, shown at most once per device (or once a
// week in the second variant), only on mobile platforms, after the first
// feed. The gate around the main view raises "settled" once its work is
// done; on the desktop that is right after its first frame.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/services/push/push_permission.h"
#include "app/utils/mobile_platform.h"
#include "platform/async/future.h"
#include "platform/state/notifier_provider.h"
#include "platform/time/date_time.h"
#include "platform/async/lifetime.h"

namespace platform {
class Preferences;
}

namespace quorvane {

struct MainPageSlots;

inline constexpr const char* kNotificationSoftPromptShownKey = "NOTIFICATION_SOFT_PROMPT_SHOWN";
inline constexpr const char* kNotificationPromptDeniedKey = "NOTIFICATION_PROMPT_DENIED";
inline constexpr const char* kNotificationPromptSnoozedUntilKey = "NOTIFICATION_PROMPT_SNOOZED_UNTIL";
inline constexpr const char* kPushDeviceOptedOutKey = "PUSH_DEVICE_OPTED_OUT";

// True once the gate finished its primer work for the signed-in member;
// back to false when the member changes or signs out.
class NotificationPrimerSettled : public platform::Notifier<bool> {
public:
    bool build() override;
    void markSettled();
};
extern const platform::NotifierProvider<NotificationPrimerSettled> notificationPrimerSettledProvider;
// True once the member's first feed has loaded; the feed sets it.
extern const platform::StateProvider<bool> firstFeedLoadedProvider;

struct NotificationPrimerOptions {
    // The system prompt; true when granted. Default: not granted.
    std::function<platform::Future<bool>()> requestPermission;
    // Whether the system prompt can still be shown. Default: no.
    std::function<platform::Future<bool>()> osPromptStillAvailable;
    // Default: registerPushAfterPermissionGranted.
    std::function<platform::Future<void>()> onPermissionGranted;
    bool isWeb = false;
    bool permissionV2 = false;
    // Default: nativePushPermissionService(), on the push channel.
    std::shared_ptr<PushPermissionService> permissionService;
    // Default: the loop's wall clock.
    std::function<platform::DateTime()> now;
};

// Completes with true when the primer page was shown. Never fails.
platform::Future<bool> maybeAskForNotificationPermission(Gtk::Widget& context, platform::Preferences& preferences,
                                                         NotificationPrimerOptions options = {});
// Re-runs push registration after a grant; nothing to do on the desktop.
platform::Future<void> registerPushAfterPermissionGranted();

using NotificationPrimerLauncher = std::function<platform::Future<bool>(Gtk::Widget&, platform::Preferences&)>;
extern const platform::Provider<NotificationPrimerLauncher> notificationPrimerLauncherProvider;

// The primer: "Turn on notifications" closes it with true, "Not now" with
// false; Escape dismisses it (no value).
class NotificationPrimerPage : public Gtk::Box {
public:
    explicit NotificationPrimerPage(std::function<void(std::optional<bool>)> onClose);
    static constexpr const char* kName = "notificationPrimer";
    // Over the whole window of `context`.
    static platform::Future<std::optional<bool>> show(Gtk::Widget& context);
    Gtk::Button& acceptButton() { return accept_; }
    Gtk::Button& declineButton() { return decline_; }

private:
    std::function<void(std::optional<bool>)> onClose_;
    Gtk::Button accept_{"Turn on notifications"};
    Gtk::Button decline_{"Not now"};
};

// Around the main view; renders its child unchanged.
class NotificationPrimerGate : public Gtk::Box {
public:
    NotificationPrimerGate(Gtk::Widget& child, platform::ProviderContainer& container,
                           bool mobile = isMobilePlatform());
    ~NotificationPrimerGate() override;
    bool launched() const { return launched_; }

private:
    void onFeedLoaded(bool loaded);
    platform::Future<void> launchThenSettle(NotificationPrimerLauncher launch);
    void settle();

    platform::ProviderContainer& container_;
    platform::ProviderSubscription feed_;
    bool launched_ = false;
    platform::WidgetLifetime lifetime_;
};

// The main page's gate slot, filled with the gate.
void addNotificationPrimerGate(MainPageSlots& slots);

}  // namespace quorvane
