// Chat records and the chat service's messages on the wire.
#include <gtest/gtest.h>

#include "tests/proto/wire_bytes.h"
#include "vorn/v1/chat.pb.h"
#include "vorn/v1/chat_service.pb.h"

namespace {

using namespace vorn::v1;

TEST(ChatProto, MessageFieldsSurviveARoundTrip) {
    Message m;
    m.set_id("m1");
    m.mutable_created_at()->set_seconds(1700000000);
    m.mutable_created_at()->set_nanos(250000000);
    m.set_chat_id("c1");
    m.set_creator_id("u1");
    m.set_message("hello");
    m.set_message_type("text");
    m.set_status("sent");
    m.set_read_by(R"([{"userId":"u2"}])");
    auto back = wire::roundTrip(m);
    EXPECT_EQ(back.id(), "m1");
    EXPECT_EQ(back.created_at().seconds(), 1700000000);
    EXPECT_EQ(back.created_at().nanos(), 250000000);
    EXPECT_EQ(back.message(), "hello");
    EXPECT_EQ(back.status(), "sent");
    EXPECT_TRUE(back.has_read_by());
    EXPECT_EQ(back.read_by(), R"([{"userId":"u2"}])");
    EXPECT_FALSE(back.has_read_at());
}

TEST(ChatProto, ReadByAndCaptionTrackPresence) {
    Message without;
    EXPECT_FALSE(wire::roundTrip(without).has_read_by());
    Message empty;
    empty.set_read_by("");
    auto back = wire::roundTrip(empty);
    EXPECT_TRUE(back.has_read_by());
    EXPECT_EQ(back.read_by(), "");

    ChatMessage cm;
    EXPECT_FALSE(wire::roundTrip(cm).has_caption());
    cm.set_caption("");
    EXPECT_TRUE(wire::roundTrip(cm).has_caption());
}

TEST(ChatProto, AMessageFieldSentEmptyIsPresent) {
    ChatMessage cm;
    cm.mutable_message();  // included, all defaults
    auto back = wire::roundTrip(cm);
    EXPECT_TRUE(back.has_message());
    EXPECT_EQ(back.message().id(), "");

    ChatMessage none;
    auto noneBack = wire::roundTrip(none);
    EXPECT_FALSE(noneBack.has_message());
    // An absent nested record reads as the shared empty default.
    EXPECT_EQ(&noneBack.message(), &Message::default_instance());
}

TEST(ChatProto, AttachmentTargetReportsItsMember) {
    ChatAttachment a;
    EXPECT_EQ(a.target_case(), ChatAttachment::TARGET_NOT_SET);
    a.set_photo_id("p1");
    EXPECT_EQ(wire::roundTrip(a).target_case(), ChatAttachment::kPhotoId);
    a.set_postable_id("post1");  // clears the photo
    auto back = wire::roundTrip(a);
    EXPECT_EQ(back.target_case(), ChatAttachment::kPostableId);
    EXPECT_EQ(back.postable_id(), "post1");
    EXPECT_EQ(back.photo_id(), "");
}

TEST(ChatProto, AnUnknownTargetMemberReadsAsNoneSet) {
    bool ok = false;
    auto a = wire::decode<ChatAttachment>(wire::bytesField(3, "video1"), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(a.target_case(), ChatAttachment::TARGET_NOT_SET);
}

TEST(ChatProto, AnAllDefaultListResponseDecodesToEmptyValues) {
    bool ok = false;
    auto r = wire::decode<ListChatRoomsResponse>("", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(r.error(), "");
    EXPECT_EQ(r.rooms_size(), 0);
    EXPECT_EQ(r.next_page_token(), "");
    EXPECT_EQ(r.total_unread(), 0);

    auto g = wire::decode<GetChatRoomResponse>("");
    EXPECT_FALSE(g.has_room());
    EXPECT_FALSE(g.room().has_room());
    EXPECT_EQ(g.room().room().id(), "");
}

TEST(ChatProto, UnknownFieldsAreSkipped) {
    ListChatRoomsResponse r;
    auto* s = r.add_rooms();
    s->mutable_room()->set_id("c1");
    s->add_member_user_ids("u1");
    s->add_member_user_ids("u2");
    r.set_next_page_token("t2");
    bool ok = false;
    auto back = wire::decode<ListChatRoomsResponse>(r.SerializeAsString() + wire::unknownFields(), &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(back.rooms_size(), 1);
    EXPECT_EQ(back.rooms(0).room().id(), "c1");
    EXPECT_EQ(back.rooms(0).member_user_ids_size(), 2);
    EXPECT_FALSE(back.rooms(0).has_last_message());
    EXPECT_EQ(back.next_page_token(), "t2");
}

TEST(ChatProto, ListRequestCarriesItsPaging) {
    ListChatRoomsRequest q;
    q.set_page_size(200);
    q.set_page_token("abc");
    auto back = wire::roundTrip(q);
    EXPECT_EQ(back.page_size(), 200);
    EXPECT_EQ(back.page_token(), "abc");
    EXPECT_FALSE(back.include_hidden());
    EXPECT_EQ(wire::fieldNumbers(q.SerializeAsString()), (std::set<int>{1, 2}));
}

TEST(ChatProto, ReadStateRecords) {
    MessageUnreadCount c;
    c.set_id(42);
    c.set_chat_id("c1");
    c.set_unread_count(3);
    auto back = wire::roundTrip(c);
    EXPECT_EQ(back.id(), 42);
    EXPECT_EQ(back.unread_count(), 3);

    MessageRead r;
    r.set_message_id("m1");
    r.mutable_read_at()->set_seconds(5);
    EXPECT_EQ(wire::roundTrip(r).read_at().seconds(), 5);
}

}  // namespace
