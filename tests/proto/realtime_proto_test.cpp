// Frames and requests of the realtime streams on the wire.
#include <gtest/gtest.h>

#include "tests/proto/wire_bytes.h"
#include "vorn/v1/realtime.pb.h"

namespace {

using namespace vorn::v1;

TEST(RealtimeProto, ErrorAndCursorTrackPresence) {
    StreamChatEventsResponse f;
    auto none = wire::roundTrip(f);
    EXPECT_FALSE(none.has_error());
    EXPECT_FALSE(none.has_cursor());

    f.set_error("");
    f.set_cursor("");
    auto back = wire::roundTrip(f);
    EXPECT_TRUE(back.has_error());
    EXPECT_TRUE(back.has_cursor());
}

TEST(RealtimeProto, AFrameMayCarryAnErrorBesideAMember) {
    StreamChatEventsResponse f;
    f.set_error("invalid_argument");
    f.mutable_snapshot()->add_rooms()->set_chat_id("c1");
    auto back = wire::roundTrip(f);
    EXPECT_EQ(back.error(), "invalid_argument");
    EXPECT_EQ(back.frame_case(), StreamChatEventsResponse::kSnapshot);
}

TEST(RealtimeProto, EveryChatFrameMemberComesBack) {
    using F = StreamChatEventsResponse;
    std::vector<std::pair<F, F::FrameCase>> cases;
    F f;
    f.mutable_snapshot();
    cases.push_back({f, F::kSnapshot});
    f.mutable_resumed()->set_replay_count(2);
    cases.push_back({f, F::kResumed});
    f.mutable_heartbeat();
    cases.push_back({f, F::kHeartbeat});
    f.mutable_message_created()->set_creator_id("u1");
    cases.push_back({f, F::kMessageCreated});
    f.mutable_message_edited()->set_chat_id("c1");
    cases.push_back({f, F::kMessageEdited});
    f.mutable_message_deleted()->set_chat_id("c1");
    cases.push_back({f, F::kMessageDeleted});
    f.mutable_messages_read()->mutable_read()->set_user_id("u2");
    cases.push_back({f, F::kMessagesRead});
    f.mutable_typing()->set_typing(true);
    cases.push_back({f, F::kTyping});
    f.mutable_room_joined()->mutable_room()->set_id("c2");
    cases.push_back({f, F::kRoomJoined});
    f.mutable_room_left()->set_chat_id("c3");
    cases.push_back({f, F::kRoomLeft});
    f.mutable_room_updated()->set_chat_id("c4");
    cases.push_back({f, F::kRoomUpdated});
    for (const auto& [frame, expected] : cases) EXPECT_EQ(wire::roundTrip(frame).frame_case(), expected) << expected;
    // Setting a member clears the one before.
    EXPECT_FALSE(f.has_snapshot());
    EXPECT_EQ(f.frame_case(), F::kRoomUpdated);
}

TEST(RealtimeProto, AnUnknownMemberNumberReadsAsNoneAndKeepsTheCursor) {
    bool ok = false;
    auto f = wire::decode<StreamChatEventsResponse>(wire::bytesField(2, "cur-9") + wire::bytesField(14, "future"), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(f.frame_case(), StreamChatEventsResponse::FRAME_NOT_SET);
    EXPECT_EQ(f.cursor(), "cur-9");
    EXPECT_FALSE(f.has_error());

    auto n = wire::decode<StreamNotificationsResponse>(wire::bytesField(9, ""));
    EXPECT_EQ(n.frame_case(), StreamNotificationsResponse::FRAME_NOT_SET);
    auto u = wire::decode<StreamUnreadCountsResponse>(wire::bytesField(5, ""));
    EXPECT_EQ(u.frame_case(), StreamUnreadCountsResponse::FRAME_NOT_SET);
    auto d = wire::decode<StreamFeedEventsResponse>(wire::bytesField(8, ""));
    EXPECT_EQ(d.frame_case(), StreamFeedEventsResponse::FRAME_NOT_SET);
}

TEST(RealtimeProto, RequestsSetTheCursorOnlyWhenGiven) {
    StreamChatEventsRequest r;
    r.set_include_typing(true);
    EXPECT_EQ(wire::fieldNumbers(r.SerializeAsString()), (std::set<int>{3}));
    r.set_cursor("");
    EXPECT_EQ(wire::fieldNumbers(r.SerializeAsString()), (std::set<int>{1, 3}));
    EXPECT_TRUE(wire::roundTrip(r).has_cursor());

    StreamFeedEventsRequest feed;
    EXPECT_EQ(feed.SerializeAsString(), "");
    feed.set_cursor("c");
    EXPECT_EQ(wire::roundTrip(feed).cursor(), "c");

    StreamNotificationsRequest n;
    EXPECT_FALSE(wire::roundTrip(n).has_cursor());
    EXPECT_EQ(StreamUnreadCountsRequest().SerializeAsString(), "");
}

TEST(RealtimeProto, UnreadCountsAndTheirRooms) {
    StreamUnreadCountsResponse f;
    auto* counts = f.mutable_update();
    counts->set_total(7);
    auto* room = counts->add_rooms();
    room->set_chat_id("c1");
    room->set_unread_count(4);
    counts->add_removed_chat_ids("c9");
    auto back = wire::roundTrip(f);
    EXPECT_EQ(back.frame_case(), StreamUnreadCountsResponse::kUpdate);
    EXPECT_EQ(back.update().total(), 7);
    EXPECT_EQ(back.update().rooms(0).unread_count(), 4);
    EXPECT_EQ(back.update().removed_chat_ids(0), "c9");
    EXPECT_FALSE(back.has_snapshot());
}

TEST(RealtimeProto, FeedSpaceStateTracksItsLatestPost) {
    FeedSpaceState s;
    s.set_space_id("s1");
    EXPECT_FALSE(wire::roundTrip(s).has_last_postable_id());
    s.set_last_postable_id("");
    EXPECT_TRUE(wire::roundTrip(s).has_last_postable_id());
}

TEST(RealtimeProto, TypingExpiryIsReadOnlyWhenPresent) {
    ChatTyping t;
    t.set_chat_id("c1");
    t.set_user_id("u1");
    t.set_typing(true);
    EXPECT_FALSE(wire::roundTrip(t).has_expires_at());
    t.mutable_expires_at()->set_seconds(0);
    auto back = wire::roundTrip(t);
    EXPECT_TRUE(back.has_expires_at());
    EXPECT_TRUE(back.typing());
}

TEST(RealtimeProto, NotificationFramesCarryTheirPayloads) {
    StreamNotificationsResponse f;
    f.set_cursor("n-3");
    auto* created = f.mutable_created();
    created->mutable_notification()->set_id("n1");
    created->set_unread_count(5);
    auto back = wire::roundTrip(f);
    EXPECT_EQ(back.frame_case(), StreamNotificationsResponse::kCreated);
    EXPECT_EQ(back.created().notification().id(), "n1");
    EXPECT_EQ(back.created().unread_count(), 5);

    f.mutable_read()->set_all(true);
    EXPECT_TRUE(wire::roundTrip(f).read().all());
}

TEST(RealtimeProto, UnknownFieldsAreSkipped) {
    StreamFeedEventsResponse f;
    f.mutable_postable_created()->set_space_id("s1");
    bool ok = false;
    auto back = wire::decode<StreamFeedEventsResponse>(f.SerializeAsString() + wire::unknownFields(), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back.frame_case(), StreamFeedEventsResponse::kPostableCreated);
    EXPECT_EQ(back.postable_created().space_id(), "s1");
}

}  // namespace
