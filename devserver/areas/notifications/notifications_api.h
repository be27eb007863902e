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

    void recordChangesIn(UndoLog& undo) { notifications.recordChangesIn(undo); }
};

class NotificationsApi : public Area {
public:
    explicit NotificationsApi(AreaContext& context);
    std::string name() const override { return "notifications"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

private:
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
