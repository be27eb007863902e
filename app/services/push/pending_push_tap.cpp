#include "app/services/push/pending_push_tap.h"

#include <memory>
#include <optional>

#include "app/services/notification_routing/notification_routing.h"
#include "app/services/push/direct_push_registrar.h"

namespace quorvane {

platform::Future<void> resolvePendingPushTap(DirectPushRegistrar& registrar, std::string accessToken,
                                             std::function<std::uint64_t()> generation,
                                             std::function<void(const std::string& route)> stash) {
    if (!registrar.hasPendingTap()) co_return;
    std::shared_ptr<DirectPushRegistrar> held = registrar.shared_from_this();
    const std::uint64_t startedUnder = generation();
    auto taken = held->takePendingTapData(std::move(accessToken));
    std::optional<NotificationPayload> data = co_await std::move(taken);
    if (!data || generation() != startedUnder) co_return;
    if (auto route = notificationRouteForData(data)) stash(*route);
}

}  // namespace quorvane
