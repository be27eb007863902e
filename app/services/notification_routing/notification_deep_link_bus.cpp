#include "app/services/notification_routing/notification_deep_link_bus.h"

#include <utility>
#include <vector>

#include "app/services/digest_clicks/digest_clicks.h"
#include "platform/async/best_effort.h"
#include "platform/router/router.h"
#include "platform/router/uri.h"
#include "platform/ui/frame_callbacks.h"

namespace quorvane {

void NotificationDeepLinkBus::set(std::optional<NotificationDeepLink> link) {
    if (link == value_) return;
    value_ = std::move(link);
    // Over a copy: a listener may add or remove listeners.
    std::vector<Listener> toCall;
    for (const auto& [id, l] : listeners_) toCall.push_back(l);
    for (const Listener& l : toCall) l();
}

std::uint64_t NotificationDeepLinkBus::addListener(Listener listener) {
    const std::uint64_t id = nextId_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void NotificationDeepLinkBus::removeListener(std::uint64_t id) { listeners_.erase(id); }

bool NotificationDeepLinkBus::claimAdapter() {
    if (adapterAttached_) return false;
    adapterAttached_ = true;
    return true;
}

NotificationDeepLinkBus& notificationDeepLinkBus() {
    static NotificationDeepLinkBus bus;
    return bus;
}

namespace {

void reportDigestPushTap(const NotificationPayload& payload) {
    if (!payload.is_object()) return;
    auto type = payload.find("type");
    if (type == payload.end() || !type->is_string() || type->get<std::string>() != "weeklyDigest") return;
    auto id = payload.find("digestId");
    std::string digest = "null";
    if (id != payload.end() && !id->is_null()) digest = id->is_string() ? id->get<std::string>() : id->dump();
    const auto click = digestClickFromUri(platform::Uri::fromParts("/", {{"dg", digest}, {"s", "push"}}));
    if (click) platform::bestEffort("digest push tap", [&] { digestClicks().report(*click); });
}

}  // namespace

void publishNotificationClick(const std::optional<NotificationPayload>& payload, NotificationDeepLinkBus& bus) {
    if (!payload) return;
    reportDigestPushTap(*payload);
    if (auto link = resolveNotificationDeepLink(payload)) bus.set(std::move(*link));
}

void attachNotificationDeepLinkRouter(std::shared_ptr<platform::Router> router, NotificationSignedIn isSignedIn,
                                      NotificationStash stashForLater, NotificationDeepLinkBus& bus) {
    if (!bus.claimAdapter()) return;
    std::weak_ptr<platform::Router> weakRouter = router;
    auto deliver = [&bus, weakRouter, isSignedIn = std::move(isSignedIn), stash = std::move(stashForLater)] {
        if (!bus.value()) return;
        const NotificationDeepLink link = *bus.value();
        bus.set(std::nullopt);
        const std::string location = _pathFor(link);
        platform::bestEffort("notification deep link", [&] {
            if (isSignedIn && isSignedIn()) {
                if (auto r = weakRouter.lock()) r->go(location);
            } else if (stash) {
                stash(location);
            }
        });
    };
    bus.addListener(deliver);
    platform::addPostFrameCallback(deliver);
}

}  // namespace quorvane
