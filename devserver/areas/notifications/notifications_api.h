#pragma once
// The notifications area, sending side: one member notifies another (a
// connect request, ...) and takes the notifications of a type back. Only
// the sender may send; the sender or the receiver may take them back (a
// declined request removes the requester's notification). A notice of a new
// post goes only to a follower of the sender, a like notice only to the
// liked post's owner; a post's owner (or an administrator) clears every
// notification about the post. Seeded with the notifications of the seeded
// pending connect requests, and the demo member's unread ones.
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devserver/server/area.h"
#include "devserver/server/store.h"
#include "devserver/areas/follow/follow_store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/areas/postable/post_store.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

// The notifications sent, in order.
struct NotificationStore {
    RecordedList<nlohmann::ordered_json> notifications;
    // The digest links members followed, in order: member, digest, section.
    RecordedList<nlohmann::ordered_json> digestClicks;
    // Ids stay unique after deletes.
    RecordedValue<std::int64_t> created;

    void recordChangesIn(UndoLog& undo) {
        notifications.recordChangesIn(undo);
        digestClicks.recordChangesIn(undo);
        created.recordChangesIn(undo);
    }
};

// The member's notifications, newest first.
std::vector<const nlohmann::ordered_json*> notificationsReceivedBy(const NotificationStore& store,
                                                                   const std::string& member);
std::optional<std::size_t> notificationPlace(const NotificationStore& store, const std::string& id);
// Marks every unread notification of the member read: the ids marked.
std::vector<std::string> markAllRead(NotificationStore& store, const std::string& member);
// Deletes the notifications `which` picks and tells their receivers' streams:
// how many went.
std::size_t eraseNotificationsIf(Store& store, const std::function<bool(const nlohmann::ordered_json&)>& which);

namespace notification_methods {
inline constexpr const char* kSpaceService = "vorn.v1.SpaceService";
inline constexpr const char* kListNotifications = "/vorn.v1.SpaceService/ListNotifications";
inline constexpr const char* kGetNotificationUnreadCount = "/vorn.v1.SpaceService/GetNotificationUnreadCount";
inline constexpr const char* kMarkNotificationRead = "/vorn.v1.SpaceService/MarkNotificationRead";
inline constexpr const char* kMarkNotificationsRead = "/vorn.v1.SpaceService/MarkNotificationsRead";
inline constexpr const char* kDeleteNotification = "/vorn.v1.SpaceService/DeleteNotification";
inline constexpr const char* kDeleteNotificationsByReference = "/vorn.v1.SpaceService/DeleteNotificationsByReference";
inline constexpr const char* kDeleteNotificationsBetween = "/vorn.v1.SpaceService/DeleteNotificationsBetween";
}  // namespace notification_methods

class NotificationsApi : public Area {
public:
    explicit NotificationsApi(AreaContext& context);
    std::string name() const override { return "notifications"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;
    void addGrpc(GrpcServices& services) override;
    std::vector<std::string> requestHeaders() const override { return {"if-none-match"}; }

private:
    void seedHistory(const std::string& dana, std::int64_t now);
    ApiReply listOf(const ApiRequest& request) const;
    ApiReply unreadCount(const ApiRequest& request) const;
    ApiReply markOne(const ApiRequest& request);
    ApiReply markAll(const ApiRequest& request);
    ApiReply removeOne(const ApiRequest& request);
    ApiReply removeAllOf(const ApiRequest& request);
    ApiReply digestClicked(const ApiRequest& request);
    ApiReply create(const ApiRequest& request);
    ApiReply removeBetween(const ApiRequest& request);
    ApiReply removeAbout(const ApiRequest& request);

    Store& whole_;
    NotificationStore& store_;
    const MemberStore& members_;
    const PostStore& posts_;
    const FollowStore& follows_;
    Clock clock_;
};

}  // namespace quorvane::devserver
