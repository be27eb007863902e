// The chat records read and written as JSON, and their equality and order.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/chat/chat_records.h"
#include "app/models/enums/enum_text.h"
#include "app/utils/json_fields.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

const platform::FixedClock kClock(platform::DateTime::utc(2026, 3, 20, 12));

Json room() {
    return Json{{"id", "r1"}, {"roomName", "Crowns"}, {"adminId", "u1"}, {"roomType", "group"},
                {"createdAt", "2026-03-01T09:00:00.000Z"}, {"memberUIDs", {"u1", "u2"}}};
}

Json message() {
    return Json{{"id", "m1"}, {"chatId", "r1"}, {"creatorId", "u1"}, {"message", "hi"}, {"messageType", "text"},
                {"createdAt", "2026-03-01T10:00:00.000Z"}, {"status", "sent"}};
}

TEST(ChatJson, ReadsAndWritesTheRoom) {
    const Chat c = Chat::fromJson(room(), kClock);
    EXPECT_EQ(c.id, "r1");
    EXPECT_EQ(c.roomName, "Crowns");
    EXPECT_EQ(c.roomType, ChatType(ChatType::group));
    EXPECT_EQ(c.memberUIDs, (std::vector<std::string>{"u1", "u2"}));
    EXPECT_TRUE(c.memberFollowModelIds.empty());
    EXPECT_EQ(c.toJson(), (Json{{"id", "r1"}, {"roomName", "Crowns"}, {"adminId", "u1"}, {"roomType", "group"},
                                {"createdAt", "2026-03-01T09:00:00.000Z"}}));
}

TEST(ChatJson, EdgeCasesOfTheRoom) {
    Json j = room();
    j.erase("memberUIDs");
    j["roomType"] = "triangle";
    j["lastMessage"] = message();
    j.erase("createdAt");
    const Chat c = Chat::fromJson(j, kClock);
    EXPECT_TRUE(c.memberUIDs.empty());
    EXPECT_FALSE(c.roomType.has_value());
    EXPECT_FALSE(c.lastMessage.has_value());
    EXPECT_EQ(c.toJson()["roomType"], "oneToOne");
    EXPECT_TRUE(c.createdAt.isAtSameMomentAs(platform::DateTime::utc(2026, 3, 5, 12)));

    struct Bad {
        const char* key;
        Json value;
    };
    for (const Bad& bad : {Bad{"id", nullptr}, Bad{"id", 4}, Bad{"memberUIDs", Json{"u1", 2}}, Bad{"roomName", 3}}) {
        Json broken = room();
        broken[bad.key] = bad.value;
        EXPECT_THROW(Chat::fromJson(broken, kClock), json_fields::JsonTypeError) << bad.key;
    }
}

TEST(ChatJson, CopyKeepsWhatIsNotGiven) {
    const Chat c = Chat::fromJson(room(), kClock);
    const Chat renamed = c.copyWith({.roomName = "Bridges"});
    EXPECT_EQ(renamed.roomName, "Bridges");
    EXPECT_EQ(renamed.memberUIDs, c.memberUIDs);
    const Chat withLast = c.copyWith({.lastMessage = Message::fromJson(message(), kClock)});
    EXPECT_EQ(withLast.lastMessage->id, "m1");
    EXPECT_EQ(withLast.roomName, "Crowns");
    EXPECT_NE(withLast, c);
}

TEST(ChatJson, MembersInAnotherOrderAreAnotherRoom) {
    Json swapped = room();
    swapped["memberUIDs"] = {"u2", "u1"};
    EXPECT_EQ(Chat::fromJson(room(), kClock), Chat::fromJson(room(), kClock));
    EXPECT_NE(Chat::fromJson(room(), kClock), Chat::fromJson(swapped, kClock));
}

TEST(MessageJson, FieldRulesTable) {
    struct Case {
        const char* name;
        const char* key;
        Json value;
        std::function<void(const Message&)> check;
    };
    const std::vector<Case> cases = {
        {"status null reads as sent", "status", nullptr, [](const Message& m) { EXPECT_EQ(m.status, MessageStatus::sent); }},
        {"missing text is empty", "message", nullptr, [](const Message& m) { EXPECT_EQ(m.message, ""); }},
        {"unknown type", "messageType", "hologram", [](const Message& m) { EXPECT_EQ(m.messageType, MessageType::unknown); }},
        {"empty caption", "caption", "", [](const Message& m) {
             EXPECT_FALSE(m.caption.has_value());
             EXPECT_FALSE(m.toJson().contains("caption"));
         }},
        {"caption kept", "caption", "a molar", [](const Message& m) {
             EXPECT_TRUE(m.hasCaption());
             EXPECT_EQ(m.toJson()["caption"], "a molar");
         }},
        {"one receipt object", "readBy", Json{{"u2", "2026-03-01"}}, [](const Message& m) {
             ASSERT_TRUE(m.readBy);
             EXPECT_EQ(*m.readBy, Json::array({Json{{"u2", "2026-03-01"}}}));
         }},
        {"receipts as a number", "readBy", 3, [](const Message& m) { EXPECT_FALSE(m.readBy); }},
        {"receipts list taken over", "readBy", Json{"u2", 7}, [](const Message& m) {
             EXPECT_EQ(m.toJson()["readBy"], (Json{"u2", 7}));
         }},
        {"two photos give the first", "photos", Json{{{"id", "p1"}}, {{"id", "p2"}}},
         [](const Message& m) { EXPECT_EQ(m.photo->id, "p1"); }},
        {"an empty photo list", "photos", Json::array(), [](const Message& m) { EXPECT_FALSE(m.photo); }},
        {"one photo object", "photos", Json{{"id", "p3"}}, [](const Message& m) { EXPECT_EQ(m.photo->id, "p3"); }},
        {"no date", "createdAt", nullptr, [](const Message& m) {
             EXPECT_TRUE(m.createdAt.isAtSameMomentAs(platform::DateTime::utc(2026, 3, 5, 12)));
         }},
        {"read time", "readAt", "2026-03-02T08:00:00Z", [](const Message& m) {
             EXPECT_TRUE(m.readAt->isAtSameMomentAs(platform::DateTime::utc(2026, 3, 2, 8)));
         }},
    };
    for (const Case& c : cases) {
        Json j = message();
        j[c.key] = c.value;
        c.check(Message::fromJson(j, kClock));
    }
}

TEST(MessageJson, DecodingErrors) {
    Json badStatus = message();
    badStatus["status"] = "delivered";
    EXPECT_THROW(Message::fromJson(badStatus, kClock), UnknownEnumValue);
    for (const char* key : {"id", "chatId", "creatorId"}) {
        Json j = message();
        j.erase(key);
        EXPECT_THROW(Message::fromJson(j, kClock), json_fields::JsonTypeError) << key;
    }
}

TEST(MessageJson, RoundTripDropsWhatItDoesNotKnow) {
    Json j = message();
    j["messageType"] = "sticker";
    j["photos"] = Json{{{"id", "p1"}}};
    j["extra"] = true;
    const Json out = Message::fromJson(j, kClock).toJson();
    EXPECT_EQ(out, (Json{{"id", "m1"}, {"chatId", "r1"}, {"creatorId", "u1"}, {"message", "hi"},
                         {"createdAt", "2026-03-01T10:00:00.000Z"}, {"messageType", "unknown"}, {"status", "sent"}}));
}

TEST(MessageJson, OrderByInstantEqualityByZone) {
    const Message utc = Message::fromJson(message(), kClock);
    Message local = utc;
    local.createdAt = utc.createdAt.toLocal();
    EXPECT_EQ(utc.compareTo(local), 0);
    EXPECT_NE(utc, local);
    Message later = utc;
    later.createdAt = utc.createdAt.add(std::chrono::seconds(1));
    EXPECT_LT(utc.compareTo(later), 0);
    EXPECT_GT(later.compareTo(utc), 0);
}

TEST(MessageJson, CopyReplacesButNeverRemoves) {
    const Message m = Message::fromJson(message(), kClock);
    const Message failed = m.copyWith({.status = MessageStatus::failed});
    EXPECT_EQ(failed.status, MessageStatus::failed);
    EXPECT_EQ(failed.message, "hi");
    const Message kept = failed.copyWith({});
    EXPECT_EQ(kept, failed);
}

TEST(ChatCompositeJson, RoomFromChatRoomOrTheWholeObject) {
    Json nested{{"chatRoom", room()}, {"messages", {message()}}, {"metadata", {{"totalMessages", 3}}}};
    const ChatComposite a = ChatComposite::fromJson(nested, kClock);
    EXPECT_EQ(a.chatRoom.id, "r1");
    ASSERT_EQ(a.messages.size(), 1u);
    ASSERT_TRUE(a.metadata);
    EXPECT_EQ(a.metadata->totalMessages, 3);
    EXPECT_EQ(a.metadata->totalPhotos, 0);

    const ChatComposite flat = ChatComposite::fromJson(room(), kClock);
    EXPECT_EQ(flat.chatRoom.roomName, "Crowns");
    EXPECT_TRUE(flat.messages.empty());
    EXPECT_FALSE(flat.metadata);

    nested["metadata"]["totalPhotos"] = 1.5;
    EXPECT_THROW(ChatComposite::fromJson(nested, kClock), json_fields::JsonTypeError);
}

TEST(ChatMemberChangeResultText, NamesTheValue) {
    EXPECT_EQ(toString(ChatMemberChangeResult::forbidden), "ChatMemberChangeResult.forbidden");
    EXPECT_EQ(toString(ChatMemberChangeResult::success), "ChatMemberChangeResult.success");
    const MessageCreateResult failure = MessageCreateResult::failure();
    EXPECT_FALSE(failure.success);
    EXPECT_TRUE(failure.captionPersisted);
}

}  // namespace
}  // namespace quorvane
