#include "app/services/grpc/contract/realtime_frames.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using namespace vorn::v1;

TEST(RealtimeFrames, AnErrorWinsOverAnyMember) {
    StreamChatEventsResponse f;
    f.mutable_snapshot();
    f.set_error("internal");
    EXPECT_EQ(classifyFrame(f), FrameKind::error);
    f.set_error("");  // present, even empty
    EXPECT_EQ(classifyFrame(f), FrameKind::error);
    f.clear_error();
    EXPECT_EQ(classifyFrame(f), FrameKind::snapshot);
}

TEST(RealtimeFrames, ChatMembers) {
    StreamChatEventsResponse f;
    EXPECT_EQ(classifyFrame(f), FrameKind::unknown);
    f.mutable_resumed();
    EXPECT_EQ(classifyFrame(f), FrameKind::resumed);
    f.mutable_heartbeat();
    EXPECT_EQ(classifyFrame(f), FrameKind::heartbeat);
    f.mutable_message_created();
    EXPECT_EQ(classifyFrame(f), FrameKind::event);
    f.mutable_typing();
    EXPECT_EQ(classifyFrame(f), FrameKind::event);
    f.mutable_room_updated();
    EXPECT_EQ(classifyFrame(f), FrameKind::event);
    // A member number this client does not know.
    StreamChatEventsResponse future;
    future.ParseFromString(std::string("\x72\x00", 2));  // field 14, empty
    EXPECT_EQ(classifyFrame(future), FrameKind::unknown);
}

TEST(RealtimeFrames, OtherStreams) {
    StreamNotificationsResponse n;
    n.mutable_read();
    EXPECT_EQ(classifyFrame(n), FrameKind::event);
    n.mutable_snapshot();
    EXPECT_EQ(classifyFrame(n), FrameKind::snapshot);
    StreamFeedEventsResponse feed;
    feed.mutable_postable_removed();
    EXPECT_EQ(classifyFrame(feed), FrameKind::event);
    StreamUnreadCountsResponse u;
    u.mutable_update();
    EXPECT_EQ(classifyFrame(u), FrameKind::event);
    u.mutable_snapshot();
    EXPECT_EQ(classifyFrame(u), FrameKind::snapshot);
    u.mutable_heartbeat();
    EXPECT_EQ(classifyFrame(u), FrameKind::heartbeat);
    u.set_error("x");
    EXPECT_EQ(classifyFrame(u), FrameKind::error);
}

TEST(RealtimeFrames, CursorIsTakenFromEveryFrameButErrorFrames) {
    StreamChatEventsResponse f;
    f.set_cursor("c7");  // no member set
    EXPECT_EQ(frameCursor(f), "c7");
    f.set_cursor("");
    EXPECT_FALSE(frameCursor(f).has_value());
    f.set_cursor("c8");
    f.set_error("permission_denied");
    EXPECT_FALSE(frameCursor(f).has_value());

    StreamFeedEventsResponse feed;
    feed.mutable_heartbeat();
    feed.set_cursor("f1");
    EXPECT_EQ(frameCursor(feed), "f1");
    StreamNotificationsResponse n;
    EXPECT_FALSE(frameCursor(n).has_value());
}

TEST(RealtimeFrames, OnlyInvalidArgumentForgetsTheCursor) {
    EXPECT_TRUE(errorFrameClearsCursor("invalid_argument"));
    EXPECT_FALSE(errorFrameClearsCursor("permission_denied"));
    EXPECT_FALSE(errorFrameClearsCursor("INVALID_ARGUMENT"));
    EXPECT_FALSE(errorFrameClearsCursor("invalid_argument:cursor"));
}

TEST(RealtimeFrames, ALaterCountForTheSameRoomWins) {
    ChatUnreadCounts counts;
    auto add = [&](const std::string& chat, int n) {
        auto* r = counts.add_rooms();
        r->set_chat_id(chat);
        r->set_unread_count(n);
    };
    add("c1", 3);
    add("", 9);
    add("c2", 1);
    add("c1", 5);
    EXPECT_EQ(unreadCountsByRoom(counts), (std::map<std::string, int>{{"c1", 5}, {"c2", 1}}));
}

TEST(RealtimeFrames, RequestsCarryTheCursorOnlyWhenGiven) {
    auto none = makeStreamChatEventsRequest(std::nullopt, false);
    EXPECT_FALSE(none.has_cursor());
    EXPECT_EQ(none.chat_ids_size(), 0);
    EXPECT_EQ(none.SerializeAsString(), "");
    auto some = makeStreamChatEventsRequest("c1", true);
    EXPECT_EQ(some.cursor(), "c1");
    EXPECT_TRUE(some.include_typing());
    EXPECT_FALSE(makeStreamNotificationsRequest(std::nullopt).has_cursor());
    EXPECT_EQ(makeStreamNotificationsRequest("n").cursor(), "n");
    auto feed = makeStreamFeedEventsRequest("f");
    EXPECT_EQ(feed.cursor(), "f");
    EXPECT_EQ(feed.space_ids_size(), 0);
}

}  // namespace
}  // namespace quorvane
