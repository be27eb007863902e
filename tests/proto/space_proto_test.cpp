// Notifications, follows and the space service's messages on the wire.
#include <gtest/gtest.h>

#include "tests/proto/wire_bytes.h"
#include "vorn/v1/notifications.pb.h"
#include "vorn/v1/profiles.pb.h"
#include "vorn/v1/space_service.pb.h"

namespace {

using namespace vorn::v1;

TEST(SpaceProto, NotificationTracksIdentityAndReferencePresence) {
    Notification n;
    auto empty = wire::roundTrip(n);
    EXPECT_FALSE(empty.has_id());
    EXPECT_FALSE(empty.has_receiver_id());
    EXPECT_FALSE(empty.has_sec_reference_id());
    EXPECT_FALSE(empty.has_created_at());

    n.set_id("");
    n.set_receiver_id("u1");
    n.set_sec_reference_id("");
    n.set_type("comment");
    n.set_is_read(true);
    n.mutable_created_at()->set_seconds(10);
    auto back = wire::roundTrip(n);
    EXPECT_TRUE(back.has_id());
    EXPECT_EQ(back.id(), "");
    EXPECT_EQ(back.receiver_id(), "u1");
    EXPECT_TRUE(back.has_sec_reference_id());
    EXPECT_TRUE(back.is_read());
    EXPECT_EQ(back.created_at().seconds(), 10);
}

TEST(SpaceProto, FollowKindIsReadOnlyWhenPresent) {
    Follow f;
    f.set_follower_id("u1");
    f.set_following_id("u2");
    EXPECT_FALSE(wire::roundTrip(f).has_follow_type());
    f.set_follow_type("connect");
    auto back = wire::roundTrip(f);
    EXPECT_TRUE(back.has_follow_type());
    EXPECT_EQ(back.follow_type(), "connect");
}

TEST(SpaceProto, NotificationPagesSendTheTokenOnlyWhenContinuing) {
    ListNotificationsRequest r;
    r.set_page_size(20);
    EXPECT_EQ(wire::fieldNumbers(r.SerializeAsString()), (std::set<int>{1}));
    r.set_page_token("p2");
    EXPECT_EQ(wire::fieldNumbers(r.SerializeAsString()), (std::set<int>{1, 2}));
    EXPECT_FALSE(wire::roundTrip(r).has_is_read());
}

TEST(SpaceProto, EmptyRequestsEncodeToNothing) {
    EXPECT_EQ(GetNotificationUnreadCountRequest().SerializeAsString(), "");
    auto r = wire::decode<GetNotificationUnreadCountResponse>(wire::varintField(2, 12));
    EXPECT_EQ(r.error(), "");
    EXPECT_EQ(r.unread_count(), 12);
}

TEST(SpaceProto, BatchFollowersCarryOneListPerIdentifier) {
    BatchListFollowersResponse r;
    auto* a = r.add_lists();
    a->set_following_id("u1");
    a->add_follows()->set_following_id("u1");
    r.add_lists()->set_following_id("u2");
    bool ok = false;
    auto back = wire::decode<BatchListFollowersResponse>(r.SerializeAsString() + wire::unknownFields(), &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(back.lists_size(), 2);
    EXPECT_EQ(back.lists(0).follows_size(), 1);
    EXPECT_EQ(back.lists(1).follows_size(), 0);
}

TEST(SpaceProto, WritesAndTheirCounts) {
    MarkNotificationsReadRequest all;
    all.set_all(true);
    EXPECT_EQ(wire::fieldNumbers(all.SerializeAsString()), (std::set<int>{2}));
    MarkNotificationsReadResponse r;
    r.set_error("invalid_argument");
    r.set_count(3);
    r.add_failed_ids("n1");
    auto back = wire::roundTrip(r);
    EXPECT_EQ(back.error(), "invalid_argument");
    EXPECT_EQ(back.count(), 3);

    DeleteNotificationsBetweenRequest between;
    between.set_sender_id("a");
    between.set_receiver_id("b");
    between.set_type("favorite");
    between.set_reference_id("case1");
    EXPECT_EQ(wire::roundTrip(between).type(), "favorite");

    AcceptConnectResponse accepted;
    accepted.add_created_follow_ids("f1");
    EXPECT_EQ(wire::roundTrip(accepted).created_follow_ids(0), "f1");
}

}  // namespace
