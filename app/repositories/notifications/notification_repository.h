#pragma once
// The single data access for a member's in-app notifications: pages of the
// list, the unread count, marking read, deleting and creating. Every
// operation with a gRPC form runs through the dispatcher of the
// notifications area; a pagination keeps the member, page size and
// transport it started with.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/models/enums/notification_type.h"
#include "app/models/notification/notification_model.h"
#include "platform/async/future.h"

namespace vorn::v1 {
class DeleteNotificationRequest;
class DeleteNotificationResponse;
class DeleteNotificationsBetweenRequest;
class DeleteNotificationsBetweenResponse;
class DeleteNotificationsByReferenceRequest;
class DeleteNotificationsByReferenceResponse;
class GetNotificationUnreadCountRequest;
class GetNotificationUnreadCountResponse;
class ListNotificationsRequest;
class ListNotificationsResponse;
class MarkNotificationReadRequest;
class MarkNotificationReadResponse;
class MarkNotificationsReadRequest;
class MarkNotificationsReadResponse;
}  // namespace vorn::v1

namespace quorvane {

class RestFallback;
class VexoInstance;

enum class NotificationPageTransport { grpc, rest };

// The cursor of the next page; a value the caller owns.
struct NotificationPageContinuation {
    std::string userId;
    NotificationPageTransport transport = NotificationPageTransport::rest;
    std::int64_t pageSize = 0;
    std::optional<std::int64_t> offset;         // REST only
    std::optional<std::string> pageToken;       // gRPC only
    std::set<std::string> seenPageTokens;       // gRPC only: every token sent so far

    static NotificationPageContinuation rest(std::int64_t offset, std::int64_t pageSize, std::string userId);
    static NotificationPageContinuation grpc(std::int64_t pageSize, std::string nextToken,
                                             std::set<std::string> usedTokens, std::string userId);
    bool operator==(const NotificationPageContinuation&) const = default;
};

struct NotificationPage {
    std::vector<NotificationModel> items;
    std::optional<NotificationPageContinuation> continuation;
    // Items that came without a creation time: their time is the fallback.
    std::set<std::string> undatedIds;
};

// The stored session is not the member asked for, or a page held another
// member's notification. Never reported, never answered over REST instead.
class NotificationPageIdentityMismatch : public std::runtime_error {
public:
    NotificationPageIdentityMismatch() : std::runtime_error("Notification page identity mismatch") {}
};

class NotificationRepository {
public:
    virtual ~NotificationRepository() = default;
    // Throws the continuation state errors and NotificationPageIdentityMismatch
    // unreported; other failures are reported and thrown.
    virtual platform::Future<NotificationPage> getNotificationPage(
        std::string userId, std::int64_t pageSize, std::optional<NotificationPageContinuation> continuation) = 0;
    // Never fails: 0 after a reported failure.
    virtual platform::Future<std::int64_t> getUnreadCount(std::string userId) = 0;
    // Never fail: false after a reported failure.
    virtual platform::Future<bool> markAsRead(std::string notificationId) = 0;
    virtual platform::Future<bool> markAllAsRead(std::string userId) = 0;
    // Fails with the backend's refusal; the created notification otherwise.
    virtual platform::Future<NotificationModel> createNotification(std::string receiverId, std::string referenceId,
                                                                   std::string senderId, std::string senderName,
                                                                   NotificationType type,
                                                                   std::optional<std::string> secReferenceId = {}) = 0;
    // The deletes never fail: a failure is reported.
    virtual platform::Future<void> deleteNotification(std::string receiverId, std::string referenceId,
                                                      std::string senderId, NotificationType type) = 0;
    // True when the backend took it; false after a reported failure, so the
    // list can show the refusal.
    virtual platform::Future<bool> deleteNotificationById(std::string notificationId) = 0;
    // The answer says whether the backend took it, for callers that show
    // what was left behind.
    virtual platform::Future<bool> deleteNotificationsByReferenceId(std::string referenceId) = 0;
    // True when the backend took it; false after a reported failure.
    virtual platform::Future<bool> deleteNotificationsByUserId(std::string userId) = 0;
};

// The gRPC calls the repository makes, one per RPC; each answers the
// response or fails.
struct NotificationGrpcCalls {
    std::function<platform::Future<vorn::v1::GetNotificationUnreadCountResponse>(
        const vorn::v1::GetNotificationUnreadCountRequest&)>
        unreadCount;
    std::function<platform::Future<vorn::v1::ListNotificationsResponse>(const vorn::v1::ListNotificationsRequest&)>
        list;
    std::function<platform::Future<vorn::v1::MarkNotificationReadResponse>(const vorn::v1::MarkNotificationReadRequest&)>
        markRead;
    std::function<platform::Future<vorn::v1::MarkNotificationsReadResponse>(
        const vorn::v1::MarkNotificationsReadRequest&)>
        markAllRead;
    std::function<platform::Future<vorn::v1::DeleteNotificationResponse>(const vorn::v1::DeleteNotificationRequest&)>
        deleteOne;
    std::function<platform::Future<vorn::v1::DeleteNotificationsByReferenceResponse>(
        const vorn::v1::DeleteNotificationsByReferenceRequest&)>
        deleteByReference;
    std::function<platform::Future<vorn::v1::DeleteNotificationsBetweenResponse>(
        const vorn::v1::DeleteNotificationsBetweenRequest&)>
        deleteBetween;
};

class NotificationRepositoryImpl final : public NotificationRepository {
public:
    // The stored session's member; none while signed out or displaced.
    using SessionUid = std::function<std::optional<std::string>()>;
    // Without a dispatcher every operation goes over REST.
    explicit NotificationRepositoryImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> fallback = nullptr,
                                        NotificationGrpcCalls grpc = {}, SessionUid sessionUid = nullptr);

    platform::Future<NotificationPage> getNotificationPage(
        std::string userId, std::int64_t pageSize, std::optional<NotificationPageContinuation> continuation) override;
    platform::Future<std::int64_t> getUnreadCount(std::string userId) override;
    platform::Future<bool> markAsRead(std::string notificationId) override;
    platform::Future<bool> markAllAsRead(std::string userId) override;
    platform::Future<NotificationModel> createNotification(std::string receiverId, std::string referenceId,
                                                           std::string senderId, std::string senderName,
                                                           NotificationType type,
                                                           std::optional<std::string> secReferenceId = {}) override;
    platform::Future<void> deleteNotification(std::string receiverId, std::string referenceId, std::string senderId,
                                              NotificationType type) override;
    platform::Future<bool> deleteNotificationById(std::string notificationId) override;
    platform::Future<bool> deleteNotificationsByReferenceId(std::string referenceId) override;
    platform::Future<bool> deleteNotificationsByUserId(std::string userId) override;

    // What every call holds on to, so a call outlives the repository.
    struct Deps;

private:
    std::shared_ptr<const Deps> deps_;
};

}  // namespace quorvane
