#include "app/services/grpc/contract/chat_room_list_reader.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using vorn::v1::ChatRoomSummary;
using vorn::v1::ListChatRoomsResponse;

ChatRoomSummary summary(const std::string& id, std::vector<std::string> members = {"me", "other"}) {
    ChatRoomSummary s;
    s.mutable_room()->set_id(id);
    for (auto& m : members) s.add_member_user_ids(m);
    return s;
}

ListChatRoomsResponse page(std::vector<ChatRoomSummary> rooms, const std::string& next) {
    ListChatRoomsResponse p;
    for (auto& r : rooms) *p.add_rooms() = r;
    p.set_next_page_token(next);
    return p;
}

TEST(ChatRoomListReader, RequestsPagesOfTwoHundred) {
    ChatRoomListReader reader("me");
    auto first = reader.nextRequest();
    EXPECT_EQ(first.page_size(), 200);
    EXPECT_EQ(first.page_token(), "");
    EXPECT_FALSE(first.include_hidden());
    EXPECT_FALSE(reader.accept(page({summary("c1")}, "t1")));
    EXPECT_EQ(reader.nextRequest().page_token(), "t1");
    EXPECT_FALSE(reader.finished());
}

TEST(ChatRoomListReader, AFirstPageWithoutTokenEndsTheListing) {
    ChatRoomListReader reader("me");
    EXPECT_FALSE(reader.accept(page({summary("c1"), summary("c2")}, "")));
    EXPECT_TRUE(reader.finished());
    EXPECT_EQ(reader.rooms().size(), 2u);
}

TEST(ChatRoomListReader, TheFirstSummaryOfARoomIsKept) {
    ChatRoomListReader reader("me");
    auto a = summary("c1");
    a.set_unread_count(1);
    auto b = summary("c1");
    b.set_unread_count(2);
    EXPECT_FALSE(reader.accept(page({a, summary("c2")}, "t1")));
    EXPECT_FALSE(reader.accept(page({b}, "")));
    auto rooms = reader.takeRooms();
    ASSERT_EQ(rooms.size(), 2u);
    EXPECT_EQ(rooms[0].room().id(), "c1");
    EXPECT_EQ(rooms[0].unread_count(), 1);
}

TEST(ChatRoomListReader, ARoomWithoutLastMessageIsFine) {
    ChatRoomListReader reader("me");
    EXPECT_FALSE(reader.accept(page({summary("c1")}, "")));
    EXPECT_FALSE(reader.rooms()[0].has_last_message());
}

TEST(ChatRoomListReader, SummaryFaultsFailTheListing) {
    struct Case {
        const char* name;
        ChatRoomSummary summary;
        ChatListFault fault;
    };
    ChatRoomSummary noRoom;
    noRoom.add_member_user_ids("me");
    auto noId = summary("");
    auto notMember = summary("c1", {"a", "b"});
    auto incomplete = summary("c1");
    incomplete.mutable_last_message()->set_caption("x");
    auto badStatus = summary("c1");
    badStatus.mutable_last_message()->mutable_message()->set_status("delivered");
    auto emptyStatus = summary("c1");
    emptyStatus.mutable_last_message()->mutable_message();
    std::vector<Case> cases = {
        {"no room", noRoom, ChatListFault::summaryWithoutRoom},
        {"no room id", noId, ChatListFault::roomWithoutId},
        {"member missing", notMember, ChatListFault::memberNotInRoom},
        {"last message without message", incomplete, ChatListFault::lastMessageIncomplete},
        {"unsupported status", badStatus, ChatListFault::unsupportedStatus},
        {"empty status", emptyStatus, ChatListFault::unsupportedStatus},
    };
    for (const auto& c : cases) {
        ChatRoomListReader reader("me");
        auto failure = reader.accept(page({summary("ok"), c.summary}, ""));
        ASSERT_TRUE(failure.has_value()) << c.name;
        EXPECT_EQ(failure->fault, c.fault) << c.name;
        EXPECT_FALSE(failure->inBandError.has_value()) << c.name;
        EXPECT_TRUE(reader.rooms().empty()) << c.name;
    }
}

TEST(ChatRoomListReader, DeliveryStatusesAreAccepted) {
    for (const char* status : {"sending", "sent", "failed"}) {
        auto s = summary("c1");
        s.mutable_last_message()->mutable_message()->set_status(status);
        EXPECT_FALSE(checkChatRoomSummary(s, "me").has_value()) << status;
    }
}

TEST(ChatRoomListReader, TokenFaultsFailTheListing) {
    {
        ChatRoomListReader reader("me");
        auto failure = reader.accept(page({summary("c1")}, ""));
        EXPECT_FALSE(failure);
    }
    {
        ChatRoomListReader reader("me");
        ASSERT_FALSE(reader.accept(page({summary("c1")}, "t1")));
        auto failure = reader.accept(page({summary("c2")}, "t1"));  // the token it was sent
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->pageFault, PageFault::repeatedToken);
    }
    {
        ChatRoomListReader reader("me");
        auto failure = reader.accept(page({}, "t1"));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->pageFault, PageFault::emptyPageWithToken);
    }
}

TEST(ChatRoomListReader, AtMostOneHundredPages) {
    ChatRoomListReader reader("me");
    std::optional<ChatListFailure> failure;
    int pages = 0;
    while (!failure && !reader.finished() && pages < 200) {
        failure = reader.accept(page({summary("c" + std::to_string(pages))}, "t" + std::to_string(pages + 1)));
        ++pages;
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->pageFault, PageFault::tooManyPages);
    EXPECT_EQ(pages, 100);
}

TEST(ChatRoomListReader, AnInBandErrorEndsTheListingWithIt) {
    ChatRoomListReader reader("me");
    auto p = page({summary("c1")}, "t1");
    p.set_error("permission_denied: suspended");
    auto failure = reader.accept(p);
    ASSERT_TRUE(failure);
    ASSERT_TRUE(failure->inBandError);
    EXPECT_EQ(failure->inBandError->canonical, CanonicalReason::permissionDenied);
    EXPECT_TRUE(reader.rooms().empty());
}

TEST(ReadChatRoom, Outcomes) {
    vorn::v1::GetChatRoomResponse found;
    found.mutable_room()->mutable_room()->set_id("c1");
    auto room = readChatRoom(found);
    ASSERT_TRUE(std::holds_alternative<vorn::v1::ChatRoom>(room));
    EXPECT_EQ(std::get<vorn::v1::ChatRoom>(room).id(), "c1");

    for (const char* miss : {"not_found", "permission_denied", "NOT FOUND: gone"}) {
        vorn::v1::GetChatRoomResponse r;
        r.set_error(miss);
        EXPECT_TRUE(std::holds_alternative<NoChatRoom>(readChatRoom(r))) << miss;
    }
    vorn::v1::GetChatRoomResponse failed;
    failed.set_error("invalid_argument");
    EXPECT_TRUE(std::holds_alternative<InBandError>(readChatRoom(failed)));

    EXPECT_TRUE(std::holds_alternative<NoChatRoom>(readChatRoom(vorn::v1::GetChatRoomResponse())));
    vorn::v1::GetChatRoomResponse summaryOnly;
    summaryOnly.mutable_room()->add_member_user_ids("me");
    EXPECT_TRUE(std::holds_alternative<NoChatRoom>(readChatRoom(summaryOnly)));
}

}  // namespace
}  // namespace quorvane
