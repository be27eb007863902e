#pragma once
// The notification repository of the container, over the API client.
#include <memory>

#include "app/repositories/notifications/notification_repository.h"
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::Provider<std::shared_ptr<NotificationRepository>> notificationRepositoryProvider;

}  // namespace quorvane
