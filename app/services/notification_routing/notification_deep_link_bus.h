#pragma once
// Carries a resolved push payload from whoever received the tap to the
// signed-in router: the process-wide bus, the click entry point that
// publishes on it, and the router adapter start-up attaches once.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/services/notification_routing/notification_routing.h"

namespace platform {
class Router;
}  // namespace platform

namespace quorvane {

// A value holder that tells its listeners when the value changes; setting
// the value it holds already tells nobody.
class NotificationDeepLinkBus {
public:
    using Listener = std::function<void()>;

    const std::optional<NotificationDeepLink>& value() const { return value_; }
    void set(std::optional<NotificationDeepLink> link);
    std::uint64_t addListener(Listener listener);
    void removeListener(std::uint64_t id);

    // One router adapter per bus; false when one was attached before.
    bool claimAdapter();

private:
    std::optional<NotificationDeepLink> value_;
    std::map<std::uint64_t, Listener> listeners_;
    std::uint64_t nextId_ = 1;
    bool adapterAttached_ = false;
};

// The process-wide bus, empty at first use.
NotificationDeepLinkBus& notificationDeepLinkBus();

// A tapped notification's data: a weekly-digest tap is reported as a digest
// click of section "push", then the payload's link is set on `bus`.
void publishNotificationClick(const std::optional<NotificationPayload>& payload,
                              NotificationDeepLinkBus& bus = notificationDeepLinkBus());

using NotificationSignedIn = std::function<bool()>;
using NotificationStash = std::function<void(const std::string& location)>;

// Takes each link off `bus` (and, after the next frame, one published
// before it existed): goes to its location on `router` while signed in,
// else hands the location to `stashForLater`. Failures of either are
// swallowed. Once per bus; a later call is ignored.
void attachNotificationDeepLinkRouter(std::shared_ptr<platform::Router> router, NotificationSignedIn isSignedIn,
                                      NotificationStash stashForLater,
                                      NotificationDeepLinkBus& bus = notificationDeepLinkBus());

}  // namespace quorvane
