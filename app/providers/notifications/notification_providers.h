#pragma once
// The state of the member's in-app notifications: the list controller with
// its paging, polling and optimistic marks and clears, and the providers the
// list, the badge and the tiles read beside it.
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "app/models/chat/chat_records.h"
#include "app/models/enums/notification_type.h"
#include "app/models/enums/state_status.h"
#include "app/models/notification/notification_model.h"
#include "app/repositories/notifications/notification_repository.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "platform/state/async_notifier_provider.h"
#include "platform/state/provider_family.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class SimplifiedPollingService;

struct NotificationsState {
    StateStatus status = StateStatus::idle;
    std::vector<NotificationModel> notifications;
    bool hasMore = false;
    bool isLoadingMore = false;

    struct Changes {
        std::optional<StateStatus> status;
        std::optional<std::vector<NotificationModel>> notifications;
        std::optional<bool> hasMore;
        std::optional<bool> isLoadingMore;
    };
    NotificationsState copyWith(Changes c) const;
    bool hasUnreadNotifications() const;

    static NotificationsState idleState() { return {}; }
    static NotificationsState loadingState() { return {StateStatus::loading, {}, false, false}; }

    bool operator==(const NotificationsState&) const = default;
};

// The texts the controller fails with.
inline constexpr const char* kMarkAllReadFailed = "Failed to mark all notifications as read";
inline constexpr const char* kDeleteNotificationFailed = "Failed to delete notification";
inline constexpr const char* kClearNotificationsFailed = "Failed to clear notifications";
inline constexpr const char* kNoSignedInMember = "No member is signed in";
inline constexpr const char* kRefreshPageBoundExceeded = "Notification refresh exceeded the page bound";

class NotificationsController : public platform::AsyncNotifier<NotificationsState>,
                                public std::enable_shared_from_this<NotificationsController> {
public:
    static constexpr std::int64_t kPageSize = 50;
    static constexpr int kMaxRefreshPages = 100;

    platform::Future<NotificationsState> build() override;

    // Never fails.
    platform::Future<void> loadMoreNotifications();
    // Never fails.
    platform::Future<void> markNotificationAsRead(std::string notificationId);
    // Fails with kMarkAllReadFailed when the server refuses (the flags come
    // back), or without a signed-in member (nothing changes).
    platform::Future<void> markAllNotificationsAsRead();
    // A refusal brings the row back and fails with kDeleteNotificationFailed.
    platform::Future<void> clearNotification(std::string notificationId);
    // A refusal brings the rows back and fails with kClearNotificationsFailed;
    // without a signed-in member nothing changes and it fails.
    platform::Future<void> clearAllNotifications();

    // The poll callback the polling service runs.
    platform::Future<void> pollForNotificationUpdates();
    // An explicit refresh (poll false) or a poll's re-read.
    platform::Future<void> fetchNotifications(bool poll = false);

    const std::optional<NotificationPageContinuation>& continuation() const { return continuation_; }

    // Newest first by creation time, as a copy.
    static std::vector<NotificationModel> sortedForDisplay(std::vector<NotificationModel> list);

private:
    platform::Future<NotificationPage> getNotificationPage(std::string userId, std::int64_t pageSize = kPageSize,
                                                           std::optional<NotificationPageContinuation> c = {});
    void startNotificationsPolling();
    void stopNotificationsPolling();
    void teardown();
    bool isCurrentUser(const std::optional<std::string>& userId) const;
    std::optional<std::string> currentUserId() const;
    std::optional<NotificationsState> present() const;
    // The state held now, without a copy; null without one.
    const NotificationsState* presentState() const;
    void publish(NotificationsState s);
    void invalidateUnreadCount();
    platform::Future<void> withMutationGuard(std::function<platform::Future<void>()> action);
    platform::Future<void> recoverAfterFailedMutation(std::exception_ptr failure);

    std::shared_ptr<NotificationRepository> repository_;
    std::shared_ptr<SimplifiedPollingService> pollingService_;
    bool pollingRegistered_ = false;
    bool disposed_ = false;
    std::optional<NotificationPageContinuation> continuation_;
    std::optional<std::string> loadedUserId_;
    std::uint64_t generation_ = 0;
    std::uint64_t mutationEpoch_ = 0;
    std::uint64_t fetchesInFlight_ = 0;
    std::uint64_t mutationsInFlight_ = 0;
};

// Kept alive; the session reset drops it.
extern const platform::AsyncNotifierProvider<NotificationsController> notificationsControllerProvider;
// The signed-in member's unread count; 0 without a member and on failures.
extern const platform::FutureProvider<std::int64_t> unreadNotificationsCountProvider;

// What the list, the settings and the observers read of the push service.
// The desktop build has none; notificationsPushClientProvider then answers
// null and every reader falls back (false, no observers).
struct NotificationPushObservers {
    std::function<void()> userStateChanged;
    std::function<void(bool previousOptedIn, bool optedIn)> pushSubscriptionChanged;
    std::function<void()> permissionChanged;
};
class NotificationPushClient {
public:
    virtual ~NotificationPushClient() = default;
    // A map holding "isEnabled".
    virtual platform::Future<nlohmann::json> getNotificationStatus() = 0;
    virtual platform::Stream<nlohmann::json> statusChangeStream() = 0;
    // Adds the three observers; the answer removes them.
    virtual std::function<void()> addObservers(NotificationPushObservers observers) = 0;
};
extern const platform::Provider<std::shared_ptr<NotificationPushClient>> notificationsPushClientProvider;

// Whether push notifications are on for this device, as the push service says.
class NotificationSettings : public platform::AsyncNotifier<bool>,
                             public std::enable_shared_from_this<NotificationSettings> {
public:
    static constexpr std::chrono::milliseconds kDebounce{300};
    platform::Future<bool> build() override;
    bool isEnabled = false;

private:
    void debounceStateUpdate(bool value);
    platform::StreamSubscription statusSubscription_;
    platform::TimerHandle debounceTimer_;
};
extern const platform::AsyncNotifierProvider<NotificationSettings> notificationSettingsProvider;

struct NotificationSubtitleKey {
    std::string referenceId;
    std::optional<std::string> secReferenceId;
    std::string senderName;
    NotificationType type = NotificationType::unknown;

    bool operator==(const NotificationSubtitleKey&) const = default;
    bool operator<(const NotificationSubtitleKey& o) const {
        const NotificationType::Value a = type, b = o.type;
        return std::tie(referenceId, secReferenceId, senderName, a) <
               std::tie(o.referenceId, o.secReferenceId, o.senderName, b);
    }
};
std::string toProviderArgText(const NotificationSubtitleKey& key);

// The second line of a tile; empty text on every failure.
extern const platform::FutureProviderFamily<std::string, NotificationSubtitleKey> notificationSubtitleProvider;
// The latest message of a room, re-read every 30 seconds while watched;
// none on failure. Kept until the session reset.
extern const platform::FutureProviderFamily<std::optional<Message>, std::string> chatLatestMessageProvider;
// Adds the push service's observers once for the session and removes them
// when the session's state goes.
extern const platform::FutureProvider<std::monostate> setupOneSignalUserObserversProvider;

// White space runs as one space, trimmed; past 120 characters the first 120
// (trailing space removed) and "...".
std::string truncateNotificationText(const std::string& text);

}  // namespace quorvane
