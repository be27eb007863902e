// The chat area as its members and as hostile callers meet it: rooms are
// their members' alone, paths name the caller, only the admin deletes a
// room (and everything of it goes), only the sender deletes a message.
#include "devserver/areas/chat/chat_api.h"
#include "tests/devserver/dev_server_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvane::devserver::testing {
namespace {

class DevserverChatTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        dana_ = api().signIn().access;
        marcus_ = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
        omar_ = api().signIn(memberEmail("omar-haddad"), kTestPassword).access;
    }
    static std::string room(const char* name) { return demoChatRoomId(name); }
    Json messagesOf(const std::string& roomId, const std::string& token, const std::string& query = "") {
        return api().get("/chat/messages/by_room/" + roomId + query, token).body;
    }

    std::string dana_, marcus_, omar_;
};

TEST_F(DevserverChatTest, TheSeededRoomsAreTheMembersOwn) {
    Answer rooms = api().get("/chat/chat_rooms/by_user/" + demoId(), dana_);
    ASSERT_EQ(rooms.status, 200);
    ASSERT_EQ(rooms.body.size(), 4u);
    for (const auto& r : rooms.body) {
        EXPECT_FALSE(r.contains("createdAtMicros"));
        const auto& members = r["memberUIDs"];
        EXPECT_NE(std::find(members.begin(), members.end(), demoId()), members.end());
    }
    // Newest activity first: Marcus wrote ten minutes ago.
    EXPECT_EQ(rooms.body[0]["id"], room("dana-marcus"));
    EXPECT_EQ(rooms.body[0]["roomType"], "oneToOne");

    // Another member's path, and no token.
    EXPECT_EQ(api().get("/chat/chat_rooms/by_user/" + demoMemberId("marcus-chen"), dana_).status, 403);
    EXPECT_EQ(api().get("/chat/chat_rooms/by_user/" + demoId()).status, 401);
    EXPECT_EQ(api().get("/chat/messages/unread_count/" + demoMemberId("marcus-chen"), dana_).status, 403);
    EXPECT_EQ(api().send("PUT", "/chat/messages/mark_read/" + demoMemberId("marcus-chen") + "/" + room("dana-marcus"), "",
                         dana_).status,
              403);
}

TEST_F(DevserverChatTest, TheRoomListAnswers304ForTheSameEtag) {
    const std::string path = "/chat/chat_rooms/by_user/" + demoId();
    Answer first = api().get(path, dana_);
    ASSERT_EQ(first.status, 200);
    const std::string etag = first.header("ETag");
    ASSERT_FALSE(etag.empty());
    Answer again = api().sendWithHeaders("GET", path, "", {{"Authorization", "Bearer " + dana_}, {"If-None-Match", etag}});
    EXPECT_EQ(again.status, 304);
}

// Read off the socket as sent: a 304 ends at its headers, or the next answer
// on a kept-alive connection starts with the stray bytes.
TEST_F(DevserverChatTest, A304SendsNoBodyBytes) {
    const std::string path = "/chat/chat_rooms/by_user/" + demoId();
    const std::string etag = api().get(path, dana_).header("ETag");
    ASSERT_FALSE(etag.empty());
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(server_->port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + dana_ +
                                "\r\nIf-None-Match: " + etag + "\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    ASSERT_EQ(answer.rfind("HTTP/1.1 304", 0), 0u) << answer;
    const auto end = answer.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(answer.substr(end + 4), "");
}

TEST_F(DevserverChatTest, AForeignRoomIsNotThereForOthers) {
    const std::string id = room("dana-marcus");
    EXPECT_EQ(api().get("/chat/chat_rooms/" + id, omar_).status, 404);
    EXPECT_EQ(api().get("/chat/messages/by_room/" + id, omar_).status, 404);
    EXPECT_EQ(api().get("/chat/messages/last_message/" + id, omar_).status, 404);
    EXPECT_EQ(api().patch("/chat/chat_rooms/" + id, {{"roomName", "mine"}}, omar_).status, 404);
    EXPECT_EQ(api().post("/chat/chat_rooms/" + id + "/members", {{"userId", demoMemberId("omar-haddad")}}, omar_).status,
              404);
    Json message{{"id", "m-omar"}, {"chatId", id}, {"creatorId", demoMemberId("omar-haddad")}, {"message", "hi"},
                 {"messageType", "text"}};
    EXPECT_EQ(api().post("/chat/messages", message, omar_).status, 404);
    EXPECT_EQ(api().get("/chat/messages/unread_count/" + demoMemberId("omar-haddad") + "/" + id, omar_).status, 404);

    // Lists leave it out.
    Answer last = api().post("/chat/messages/batch/last_messages", {{"chatIds", {id}}}, omar_);
    ASSERT_EQ(last.status, 200);
    EXPECT_TRUE(last.body["data"].empty());
    Answer members = api().post("/follows/batch/by_following_ids", {{"followingIds", {id}}, {"followType", "chat"}}, omar_);
    EXPECT_TRUE(members.body["data"][id].empty());
    EXPECT_TRUE(api().get("/follows/by_following_id/" + id, omar_).body.empty());
    for (const auto& f : api().get("/follows/" + demoId(), omar_).body) EXPECT_NE(f["followType"], "chat");

    // The photo of its image message, and a membership made by a non-admin.
    const Json page = messagesOf(id, dana_);
    std::string imageId;
    for (const auto& m : page)
        if (m["messageType"] == "image") imageId = m["id"];
    ASSERT_FALSE(imageId.empty());
    EXPECT_EQ(api().get("/photos/parent/" + imageId, omar_).status, 404);
    EXPECT_EQ(api().get("/photos/parent/" + imageId, dana_).status, 200);
    EXPECT_EQ(api().post("/follows", {{"followerId", demoMemberId("omar-haddad")}, {"followingId", id}, {"followType", "chat"}},
                         omar_).status,
              404);
    EXPECT_EQ(api().post("/follows", {{"followerId", demoMemberId("marcus-chen")}, {"followingId", id}, {"followType", "chat"}},
                         marcus_).status,
              403);
    // Notifications about the room go to its members only.
    Json note{{"senderId", demoId()}, {"receiverId", demoMemberId("omar-haddad")}, {"type", "directMessage"},
              {"referenceId", id}, {"secReferenceId", nullptr}, {"senderName", "Dana"}};
    EXPECT_EQ(api().post("/notifications", note, dana_).status, 403);
    note["receiverId"] = demoMemberId("marcus-chen");
    EXPECT_EQ(api().post("/notifications", note, dana_).status, 200);
}

TEST_F(DevserverChatTest, OnlyTheAdminDeletesARoomAndNothingOfItStays) {
    const std::string id = room("dana-marcus");
    const Json page = messagesOf(id, dana_);
    ASSERT_GE(page.size(), 5u);
    std::string imageId;
    for (const auto& m : page)
        if (m["messageType"] == "image") imageId = m["id"];
    Answer photos = api().get("/photos/parent/" + imageId, dana_);
    ASSERT_EQ(photos.status, 200);
    ASSERT_FALSE(photos.body.empty());
    const std::string photoId = photos.body[0]["id"];
    Json note{{"senderId", demoId()}, {"receiverId", demoMemberId("marcus-chen")}, {"type", "directMessage"},
              {"referenceId", id}, {"secReferenceId", nullptr}, {"senderName", "Dana"}};
    ASSERT_EQ(api().post("/notifications", note, dana_).status, 200);

    EXPECT_EQ(api().del("/chat/chat_rooms/" + id, marcus_).status, 403);
    EXPECT_EQ(api().del("/chat/chat_rooms/" + id, omar_).status, 404);
    EXPECT_EQ(api().del("/chat/messages/by_room/" + id, marcus_).status, 403);
    EXPECT_EQ(messagesOf(id, marcus_).size(), page.size());

    ASSERT_EQ(api().del("/chat/chat_rooms/" + id, dana_).status, 200);
    EXPECT_EQ(api().get("/chat/chat_rooms/" + id, dana_).status, 404);
    EXPECT_EQ(api().get("/photos/" + photoId, dana_).status, 404);
    Answer memberships = api().post("/follows/batch/by_following_ids", {{"followingIds", {id}}, {"followType", "chat"}}, dana_);
    EXPECT_TRUE(memberships.body["data"][id].empty());
    for (const auto& r : api().get("/chat/chat_rooms/by_user/" + demoMemberId("marcus-chen"), marcus_).body)
        EXPECT_NE(r["id"], id);
    // The notification about it went too: a withdrawal finds nothing.
    Answer withdrawn = api().del("/notifications", dana_,
                                 {{"senderId", demoId()}, {"receiverId", demoMemberId("marcus-chen")},
                                  {"type", "directMessage"}, {"referenceId", id}});
    EXPECT_EQ(withdrawn.body["deleted"], 0);
}

TEST_F(DevserverChatTest, OnlyItsSenderDeletesAMessage) {
    const Json page = messagesOf(room("dana-marcus"), dana_);
    std::string mine, theirs;
    for (const auto& m : page) {
        if (m["messageType"] != "text") continue;
        (m["creatorId"] == demoId() ? mine : theirs) = m["id"];
    }
    ASSERT_FALSE(mine.empty());
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(api().del("/chat/messages/" + theirs, dana_).status, 403);
    EXPECT_EQ(api().del("/chat/messages/" + mine, omar_).status, 404);
    EXPECT_EQ(api().del("/chat/messages/nothing-here", dana_).status, 404);
    Answer gone = api().del("/chat/messages/" + mine, dana_);
    ASSERT_EQ(gone.status, 200);
    EXPECT_EQ(gone.body["success"], true);
    for (const auto& m : messagesOf(room("dana-marcus"), dana_)) {
        if (m["id"] == mine) {
            EXPECT_EQ(m["messageType"], "deleted");
            EXPECT_EQ(m["message"], "");
        }
    }
}

TEST_F(DevserverChatTest, RoomsAreMadeByTheirAdminAndMembersChangeByTheRules) {
    Json body{{"id", "room-new"}, {"roomName", nullptr}, {"roomType", "group"}, {"adminId", demoMemberId("marcus-chen")}};
    EXPECT_EQ(api().post("/chat/chat_rooms", body, dana_).status, 403);
    body["adminId"] = demoId();
    body["roomType"] = "triangle";
    EXPECT_EQ(api().post("/chat/chat_rooms", body, dana_).status, 400);
    body["roomType"] = "group";
    ASSERT_EQ(api().post("/chat/chat_rooms", body, dana_).status, 200);
    EXPECT_EQ(api().post("/chat/chat_rooms", body, dana_).status, 409);
    // The admin's own membership may be made again: one stays.
    EXPECT_EQ(api().post("/follows", {{"id", "f-room-new"}, {"followerId", demoId()}, {"followingId", "room-new"}, {"followType", "chat"}},
                         dana_).status,
              200);

    const std::string members = "/chat/chat_rooms/room-new/members";
    Answer added = api().post(members, {{"userId", demoMemberId("marcus-chen")}}, dana_);
    EXPECT_EQ(added.status, 201);
    EXPECT_EQ(api().post(members, {{"userId", "nobody"}}, dana_).status, 404);
    EXPECT_EQ(api().post(members, {{"userId", demoMemberId("sam-okafor")}}, marcus_).status, 201);
    Answer refused = api().del(members, marcus_, {{"userId", demoMemberId("sam-okafor")}});
    EXPECT_EQ(refused.status, 403);
    EXPECT_TRUE(refused.body["error"].is_string());
    Json room = api().get("/chat/chat_rooms/room-new", dana_).body;
    EXPECT_EQ(room["memberUIDs"], (Json{demoId(), demoMemberId("marcus-chen"), demoMemberId("sam-okafor")}));
    EXPECT_EQ(api().patch("/chat/chat_rooms/room-new", {{"roomName", "Crown club"}, {"adminId", "x"}}, marcus_).status, 200);
    room = api().get("/chat/chat_rooms/room-new?include=members", marcus_).body;
    EXPECT_EQ(room["chatRoom"]["roomName"], "Crown club");
    EXPECT_EQ(room["chatRoom"]["adminId"], demoId());
    EXPECT_EQ(room["members"].size(), 3u);
    EXPECT_EQ(api().del(members, marcus_, {{"userId", demoMemberId("marcus-chen")}}).status, 200);
    EXPECT_EQ(api().get("/chat/chat_rooms/room-new", marcus_).status, 404);
    EXPECT_EQ(api().del(members, dana_, {{"userId", demoMemberId("sam-okafor")}}).status, 200);
}

TEST_F(DevserverChatTest, MessagesComeInPagesBeforeAnAnchor) {
    const std::string id = room("dana-sam");
    const Json newest = messagesOf(id, dana_, "?limit=50&offset=0");
    ASSERT_EQ(newest.size(), 50u);
    EXPECT_EQ(newest.back()["message"], "Message 120 of 120");
    EXPECT_EQ(newest.front()["message"], "Message 71 of 120");
    const std::string anchor = newest.front()["id"];
    const Json older = messagesOf(id, dana_, "?limit=50&offset=0&before=" + anchor);
    ASSERT_EQ(older.size(), 50u);
    EXPECT_EQ(older.back()["message"], "Message 70 of 120");
    const Json oldest = messagesOf(id, dana_, "?limit=50&offset=0&before=" + std::string(older.front()["id"]));
    EXPECT_EQ(oldest.size(), 20u);
    EXPECT_EQ(messagesOf(id, dana_, "?limit=50&before=unknown-id"), Json::array());
    EXPECT_EQ(api().get("/chat/messages/by_room/" + id + "?limit=0", dana_).status, 400);
    Answer last = api().get("/chat/messages/last_message/" + id, dana_);
    EXPECT_EQ(last.body["message"], "Message 120 of 120");
    Answer all = api().get("/chat/messages", dana_);
    EXPECT_GT(all.body["total"].get<int>(), 120);
    EXPECT_EQ(api().get("/chat/messages").status, 401);
}

TEST_F(DevserverChatTest, AMessageIsTheCallersWithTheServersStatus) {
    const std::string id = room("implant-planning");
    Json message{{"id", "m-new"}, {"chatId", id}, {"creatorId", demoMemberId("sam-okafor")}, {"message", ""},
                 {"messageType", "image"}, {"status", "failed"}, {"readBy", {"x"}}, {"caption", "Upper molar"}};
    EXPECT_EQ(api().post("/chat/messages", message, dana_).status, 403);
    message["creatorId"] = demoId();
    Answer sent = api().post("/chat/messages", message, dana_);
    ASSERT_EQ(sent.status, 200);
    EXPECT_EQ(sent.body["success"], true);
    EXPECT_EQ(sent.body["caption"], "Upper molar");
    EXPECT_EQ(api().post("/chat/messages", message, dana_).status, 409);
    const Json page = messagesOf(id, dana_);
    const Json& stored = page.back();
    EXPECT_EQ(stored["id"], "m-new");
    EXPECT_EQ(stored["status"], "sent");
    EXPECT_FALSE(stored.contains("readBy"));
    Answer batch = api().post("/chat/messages/batch/last_messages", {{"chatIds", {id, room("study-trio")}}}, dana_);
    EXPECT_EQ(batch.body["data"][id]["id"], "m-new");
    EXPECT_EQ(batch.body["data"][room("study-trio")]["message"], "Works for me.");
}

TEST_F(DevserverChatTest, UnreadCountsAndMarkingARoomRead) {
    Answer batch = api().get("/chat/messages/batch/unread_counts", dana_);
    ASSERT_EQ(batch.status, 200);
    EXPECT_EQ(batch.body["byChat"][room("dana-marcus")], 2);
    EXPECT_EQ(batch.body["byChat"][room("implant-planning")], 1);
    EXPECT_EQ(batch.body["total"], 3);
    const std::string one = "/chat/messages/unread_count/" + demoId() + "/" + room("dana-marcus");
    EXPECT_EQ(api().get(one, dana_).body["unreadCount"], 2);
    EXPECT_EQ(api().get("/chat/messages/unread_count/" + demoId(), dana_).body["totalUnread"], 3);
    Answer read = api().send("PUT", "/chat/messages/mark_read/" + demoId() + "/" + room("dana-marcus"), "", dana_);
    ASSERT_EQ(read.status, 200);
    EXPECT_EQ(read.body["success"], true);
    EXPECT_EQ(api().get(one, dana_).body["unreadCount"], 0);
    // Marcus has not read Dana's reply... but wrote the rest himself.
    EXPECT_EQ(api().get("/chat/messages/unread_count/" + demoMemberId("marcus-chen") + "/" + room("dana-marcus"), marcus_)
                  .body["unreadCount"],
              2);
}

TEST_F(DevserverChatTest, SettingsPlayAnOlderServer) {
    for (const char* status : {"404", "405"}) {
        DevServerOptions options = testOptions(clock());
        options.settings["chat-unread-batch"] = status;
        options.settings["chat-caption"] = "dropped";
        startServer(std::move(options));
        const std::string token = api().signIn().access;
        EXPECT_EQ(api().get("/chat/messages/batch/unread_counts", token).status, std::stoi(status));
        Json message{{"id", std::string("m-") + status}, {"chatId", room("study-trio")}, {"creatorId", demoId()},
                     {"message", "p1"}, {"messageType", "image"}, {"caption", "A caption"}};
        Answer sent = api().post("/chat/messages", message, token);
        ASSERT_EQ(sent.status, 200);
        EXPECT_FALSE(sent.body.contains("caption"));
        EXPECT_FALSE(messagesOf(room("study-trio"), token).back().contains("caption"));
    }
}

// The long room setting seeds a room of that many messages, paged like any.
TEST_F(DevserverChatTest, TheLongRoomSettingSeedsARoomOfThatManyMessages) {
    DevServerOptions options = testOptions(clock());
    options.settings["chat-long-room"] = "5000";
    startServer(std::move(options));
    const std::string token = api().signIn().access;
    const Json page = messagesOf(room("dana-grace-long"), token, "?limit=50");
    ASSERT_EQ(page.size(), 50u);
    EXPECT_EQ(page.back()["message"], "Note 5000 of 5000");
    const std::string marcus = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    EXPECT_EQ(api().get("/chat/chat_rooms/" + room("dana-grace-long"), marcus).status, 404) << "Grace's and Dana's alone";
}

// The test route through which another seeded member writes: only a
// member of the room, only a room that exists, only well-formed bodies;
// what it stores is read like any message and counts as unread.
TEST_F(DevserverChatTest, ATestPostWritesAsAMemberOfTheRoomOnly) {
    DevServerOptions options = testOptions(clock());
    options.extraAreas.push_back(areaMaker<ChatFaultsArea>());
    startServer(std::move(options));
    const std::string dana = api().signIn().access;
    const std::string id = room("dana-marcus");
    const std::int64_t before = api().get("/chat/messages/unread_count/" + demoId() + "/" + id, dana).body["unreadCount"];

    Answer posted = api().post("/test/chat/messages",
                               {{"chatId", id}, {"senderId", demoMemberId("marcus-chen")}, {"message", "Posted by Marcus"}});
    ASSERT_EQ(posted.status, 200);
    const std::string messageId = posted.body["id"];
    const Json page = messagesOf(id, dana);
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page.back()["id"], messageId);
    EXPECT_EQ(page.back()["creatorId"], demoMemberId("marcus-chen"));
    EXPECT_EQ(page.back()["message"], "Posted by Marcus");
    EXPECT_EQ(api().get("/chat/messages/unread_count/" + demoId() + "/" + id, dana).body["unreadCount"], before + 1);

    // Not a member of that room, a room that is not there, wrong types and
    // missing fields.
    EXPECT_EQ(api().post("/test/chat/messages",
                         {{"chatId", id}, {"senderId", demoMemberId("omar-haddad")}, {"message", "intruder"}})
                  .status,
              403);
    EXPECT_EQ(api().post("/test/chat/messages",
                         {{"chatId", "no-such-room"}, {"senderId", demoMemberId("marcus-chen")}, {"message", "x"}})
                  .status,
              404);
    EXPECT_EQ(api().post("/test/chat/messages", {{"chatId", 7}, {"senderId", demoMemberId("marcus-chen")}, {"message", "x"}})
                  .status,
              400);
    EXPECT_EQ(api().post("/test/chat/messages", {{"chatId", id}, {"message", "x"}}).status, 400);
    EXPECT_EQ(messagesOf(id, dana).size(), page.size());
}

// Without --test-faults the route is not there.
TEST_F(DevserverChatTest, TheTestPostIsNotServedByDefault) {
    EXPECT_EQ(api().post("/test/chat/messages",
                         {{"chatId", room("dana-marcus")}, {"senderId", demoMemberId("marcus-chen")}, {"message", "x"}})
                  .status,
              404);
}

}  // namespace
}  // namespace quorvane::devserver::testing
