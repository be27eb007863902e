#pragma once
// Notifications one member sends another: creating one, and deleting the
// notifications of a type between two members (a withdrawn or declined
// connect request takes its notification along).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/enums/notification_type.h"
#include "platform/async/future.h"
#include "platform/time/date_time.h"

namespace quorvane {

class RestFallback;
class SpaceServiceClient;
class VexoInstance;

struct NotificationModel {
    std::string id;
    std::string senderId;
    std::string receiverId;
    NotificationType type = NotificationType::connectRequest;
    std::string referenceId;
    std::optional<std::string> secReferenceId;
    std::string senderName;
    platform::DateTime createdAt;
    bool read = false;
};

class NotificationRepository {
public:
    virtual ~NotificationRepository() = default;
    // Fails with the backend's refusal; the created notification otherwise.
    virtual platform::Future<NotificationModel> createNotification(std::string receiverId, std::string referenceId,
                                                                   std::string senderId, std::string senderName,
                                                                   NotificationType type,
                                                                   std::optional<std::string> secReferenceId = {}) = 0;
    // Never fails: a failure is reported.
    virtual platform::Future<void> deleteNotification(std::string receiverId, std::string referenceId,
                                                      std::string senderId, NotificationType type) = 0;
    // Every notification about the post. Never fails: a failure is
    // reported; the answer says whether the backend took it.
    virtual platform::Future<bool> deleteNotificationsByReferenceId(std::string referenceId) {
        (void)referenceId;
        return platform::Future<bool>::ready(true);
    }
};

// Over REST on the API client; deleting goes through the dispatcher of the
// notifications area when one is given.
class NotificationRepositoryImpl final : public NotificationRepository {
public:
    using SpaceClientSupplier = std::function<std::shared_ptr<SpaceServiceClient>()>;
    explicit NotificationRepositoryImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> dispatch = nullptr,
                                        SpaceClientSupplier space = nullptr);

    platform::Future<NotificationModel> createNotification(std::string receiverId, std::string referenceId,
                                                           std::string senderId, std::string senderName,
                                                           NotificationType type,
                                                           std::optional<std::string> secReferenceId = {}) override;
    platform::Future<void> deleteNotification(std::string receiverId, std::string referenceId, std::string senderId,
                                              NotificationType type) override;
    platform::Future<bool> deleteNotificationsByReferenceId(std::string referenceId) override;

private:
    std::shared_ptr<VexoInstance> api_;
    std::shared_ptr<RestFallback> dispatch_;
    SpaceClientSupplier space_;
};

}  // namespace quorvane
