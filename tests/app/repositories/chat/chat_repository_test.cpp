// The chat and unread-count repositories against a loopback server: the
// paths they send, what each status gives, which failures are reported, and
// the room list over ChatService in each transport mode.
#include "tests/app/repositories/postable/postable_fixture.h"

#include "app/repositories/chat/chat_repository.h"
#include "app/repositories/unread_messages/unread_messages_repository.h"
#include "app/services/grpc/contract/grpc_status_error.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "vorn/v1/chat_service.pb.h"

namespace chat_repository_test {
namespace {

using namespace postable_test;
using quorvane::Chat;
using quorvane::ChatList;
using quorvane::ChatMemberChangeResult;
using quorvane::ChatRepositoryImpl;
using quorvane::GrpcArea;
using quorvane::GrpcMode;
using quorvane::Message;
namespace v1 = ::vorn::v1;

const platform::FixedClock kClock(platform::DateTime::utc(2026, 3, 20, 12));

Json roomJson(const std::string& id, std::vector<std::string> members = {"me", "u2"}) {
    return Json{{"id", id},        {"roomName", nullptr}, {"adminId", "me"}, {"roomType", "oneToOne"},
                {"createdAt", "2026-03-01T09:00:00.000Z"}, {"memberUIDs", members}};
}
Json messageJson(const std::string& id, const std::string& chat, const std::string& at = "2026-03-02T10:00:00.000Z") {
    return Json{{"id", id}, {"chatId", chat}, {"creatorId", "u2"}, {"message", "hello"}, {"messageType", "text"},
                {"createdAt", at}, {"status", "sent"}};
}

struct Recorder : quorvane::GrpcCallObserver {
    std::vector<quorvane::GrpcCallEvent> events;
    void record(const quorvane::GrpcCallEvent& e) override { events.push_back(e); }
};

class ChatRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = api.server();
        auto route = [this](const char* name, std::pair<int, Json> fallback) {
            return [this, name, fallback](const httplib::Request&, httplib::Response& res) {
                answer(res, script.next(name, fallback));
            };
        };
        s.Get(R"(/chat/chat_rooms/by_user/([^/]+))", route("byUser", {200, Json::array()}));
        s.Get(R"(/chat/chat_rooms/([^/]+))", route("room", {404, Json{{"error", "not_found"}}}));
        s.Post("/chat/chat_rooms", route("create", {200, Json{{"success", true}}}));
        s.Patch(R"(/chat/chat_rooms/([^/]+))", route("update", {200, Json::object()}));
        s.Delete(R"(/chat/chat_rooms/([^/]+))", route("deleteRoom", {200, Json::object()}));
        s.Post(R"(/chat/chat_rooms/([^/]+)/members)", route("addMember", {201, Json::object()}));
        s.Delete(R"(/chat/chat_rooms/([^/]+)/members)", route("removeMember", {200, Json::object()}));
        s.Get(R"(/chat/messages/by_room/([^/]+))", route("messages", {200, Json::array()}));
        s.Delete(R"(/chat/messages/by_room/([^/]+))", route("deleteMessages", {200, Json::object()}));
        s.Get(R"(/chat/messages/last_message/([^/]+))", route("last", {200, nullptr}));
        s.Post("/chat/messages/batch/last_messages", route("lastBatch", {200, Json{{"data", Json::object()}}}));
        s.Post("/chat/messages", route("createMessage", {200, Json{{"success", true}}}));
        s.Delete(R"(/chat/messages/([^/]+))", route("deleteMessage", {200, Json{{"success", true}}}));
        s.Get("/chat/messages/batch/unread_counts", route("unreadBatch", {200, Json{{"total", 0}}}));
        s.Get(R"(/chat/messages/unread_count/([^/]+)/([^/]+))", route("unreadRoom", {200, Json::object()}));
        s.Get(R"(/chat/messages/unread_count/([^/]+))", route("unreadTotal", {200, Json::object()}));
        s.Put(R"(/chat/messages/mark_read/([^/]+)/([^/]+))", route("markRead", {200, Json{{"success", true}}}));
        api.start();
        client = clientOf(session, api.url());
    }
    void TearDown() override { api.stop(); }

    std::shared_ptr<ChatRepositoryImpl> repository(std::optional<GrpcMode> mode = std::nullopt,
                                                   std::optional<std::string> stored = std::string("me")) {
        std::shared_ptr<quorvane::RestFallback> fallback;
        if (mode) {
            fallback = std::make_shared<quorvane::RestFallback>([m = *mode](GrpcArea) { return m; }, recorder,
                                                                [] { return true; });
        }
        auto list = [this](v1::ListChatRoomsRequest request) {
            listRequests.push_back(request);
            if (pages.empty()) return platform::Future<v1::ListChatRoomsResponse>::ready(v1::ListChatRoomsResponse());
            auto page = pages.front();
            pages.pop_front();
            return platform::Future<v1::ListChatRoomsResponse>::ready(page);
        };
        auto get = [this](std::string chatId) {
            gotRooms.push_back(chatId);
            if (roomError) return platform::Future<v1::GetChatRoomResponse>::failed(roomError);
            return platform::Future<v1::GetChatRoomResponse>::ready(roomAnswer);
        };
        return std::make_shared<ChatRepositoryImpl>(client, fallback, list, get, [stored] { return stored; }, kClock);
    }

    std::vector<std::string> functionsReported() {
        loop.runUntilIdle();
        std::vector<std::string> out;
        for (const auto& r : reports.all()) out.push_back(r.function);
        return out;
    }
    template <class T>
    T value(platform::Future<T> f) {
        return settled(loop, std::move(f));
    }
    std::string lastPath() { return api.last().path; }

    platform::TestEventLoop loop;
    RecordedReports reports;
    testing_http::LoopbackServer api;
    Script script;
    testing_api::FakeSession session;
    std::shared_ptr<quorvane::VexoInstance> client;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::deque<v1::ListChatRoomsResponse> pages;
    std::vector<v1::ListChatRoomsRequest> listRequests;
    v1::GetChatRoomResponse roomAnswer;
    std::exception_ptr roomError;
    std::vector<std::string> gotRooms;
};

TEST_F(ChatRepositoryTest, RoomsOfAMember) {
    auto repo = repository();
    script.push("byUser", 200, Json{roomJson("r1"), roomJson("r2", {"me"})});
    const ChatList rooms = value(repo->getChats("me"));
    ASSERT_EQ(rooms.size(), 2u);
    EXPECT_EQ(rooms[1].memberUIDs, (std::vector<std::string>{"me"}));
    EXPECT_EQ(lastPath(), "/chat/chat_rooms/by_user/me");

    // A failure, another shape or a record that does not decode: reported, empty.
    script.pushEvery("byUser", 500);
    EXPECT_TRUE(value(repo->getChats("me")).empty());
    script.clear("byUser");
    script.push("byUser", 200, Json{{"data", Json::array()}});
    EXPECT_TRUE(value(repo->getChats("me")).empty());
    script.push("byUser", 200, Json{Json{{"roomName", "no id"}}});
    EXPECT_TRUE(value(repo->getChats("me")).empty());
    EXPECT_EQ(functionsReported(), (std::vector<std::string>{"getChats()", "getChats()", "getChats()"}));

    // The loader's read passes the failure on.
    script.push("byUser", 200, Json{{"data", Json::array()}});
    auto strict = repo->readChats("me");
    ASSERT_TRUE(settle(loop, strict));
    EXPECT_TRUE(strict.error() != nullptr);
}

TEST_F(ChatRepositoryTest, AnIdThatIsNotAnIdIsRefusedBeforeAnyRequest) {
    auto repo = repository();
    const std::size_t before = api.requests().size();
    for (const std::string bad : {"../users/x", "a/b", "", "x?y=1", "id with blank"}) {
        EXPECT_FALSE(value(repo->getChatById(bad)).has_value());
        EXPECT_FALSE(value(repo->getChatComposite(bad, {"members"})).has_value());
        EXPECT_FALSE(value(repo->deleteChat(bad)));
        EXPECT_EQ(value(repo->addMember(bad, "u2")), ChatMemberChangeResult::failed);
        auto messages = repo->getMessages(bad, 50, std::nullopt);
        ASSERT_TRUE(settle(loop, messages));
        EXPECT_TRUE(messages.error() != nullptr);
    }
    EXPECT_EQ(api.requests().size(), before);
}

TEST_F(ChatRepositoryTest, OneRoomAndTheComposite) {
    auto repo = repository();
    script.push("room", 200, roomJson("r1"));
    auto room = value(repo->getChatById("r1"));
    ASSERT_TRUE(room);
    EXPECT_EQ(room->id, "r1");
    // 404 and 403 are a miss, not a failure.
    EXPECT_FALSE(value(repo->getChatById("gone")));
    script.push("room", 403, Json{{"error", "forbidden"}});
    EXPECT_FALSE(value(repo->getChatById("r1")));

    script.push("room", 200, Json{{"chatRoom", roomJson("r1")}, {"messages", {messageJson("m1", "r1")}},
                                  {"metadata", {{"totalMessages", 1}}}});
    auto composite = value(repo->getChatComposite("r1", {"members"}));
    ASSERT_TRUE(composite);
    EXPECT_EQ(composite->messages.size(), 1u);
    const auto seen = api.last();
    EXPECT_EQ(seen.path, "/chat/chat_rooms/r1");
    EXPECT_EQ(seen.params.find("include")->second, "members");
    EXPECT_FALSE(value(repo->getChatComposite("gone", {"members"})));
    script.push("room", 200, Json{{"chatRoom", Json{{"roomName", "no id"}}}});
    EXPECT_FALSE(value(repo->getChatComposite("r1", {})));
    EXPECT_EQ(functionsReported(), (std::vector<std::string>{"getChatComposite()"}));
}

TEST_F(ChatRepositoryTest, MessagesPageAndTheNewestOnes) {
    auto repo = repository();
    script.push("messages", 200, Json{messageJson("m1", "r1"), messageJson("m2", "r1")});
    auto page = value(repo->getMessages("r1", 50, std::string("m9")));
    ASSERT_EQ(page.size(), 2u);
    const auto seen = api.last();
    EXPECT_EQ(seen.path, "/chat/messages/by_room/r1");
    EXPECT_EQ(seen.params.find("limit")->second, "50");
    EXPECT_EQ(seen.params.find("offset")->second, "0");
    EXPECT_EQ(seen.params.find("before")->second, "m9");
    script.pushEvery("messages", 503);
    auto failed = repo->getMessages("r1", 50, std::nullopt);
    ASSERT_TRUE(settle(loop, failed));
    EXPECT_TRUE(failed.error() != nullptr);
    script.clear("messages");

    script.push("last", 200, messageJson("m2", "r1"));
    EXPECT_EQ(value(repo->getLastMessage("r1"))->id, "m2");
    EXPECT_FALSE(value(repo->getLastMessage("r1")));  // null: no messages

    // The batch: none for a null entry; nothing at all without ids.
    const std::size_t before = api.count("/chat/messages/batch/last_messages");
    EXPECT_TRUE(value(repo->getLastMessagesBatch({})).empty());
    EXPECT_EQ(api.count("/chat/messages/batch/last_messages"), before);
    script.push("lastBatch", 200, Json{{"data", {{"r1", messageJson("m2", "r1")}, {"r2", nullptr}}}});
    auto last = value(repo->getLastMessagesBatch({"r1", "r2"}));
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last["r1"]->id, "m2");
    EXPECT_FALSE(last["r2"].has_value());
    EXPECT_EQ(nlohmann::ordered_json::parse(api.last().body), (Json{{"chatIds", {"r1", "r2"}}}));
    script.push("lastBatch", 200, Json::array());
    EXPECT_TRUE(value(repo->getLastMessagesBatch({"r1"})).empty());
    script.push("lastBatch", 200, Json{{"data", {{"r1", {{"id", "no chat"}}}}}});
    EXPECT_TRUE(value(repo->getLastMessagesBatch({"r1"})).empty());
    EXPECT_EQ(functionsReported(), (std::vector<std::string>{"getMessages()", "getLastMessagesBatch()"}));

    // The loader's read passes a failed status on.
    script.push("lastBatch", 500);
    auto strict = repo->readLastMessagesBatch({"r1"});
    ASSERT_TRUE(settle(loop, strict));
    EXPECT_TRUE(strict.error() != nullptr);
}

TEST_F(ChatRepositoryTest, RoomWrites) {
    auto repo = repository();
    Chat room = Chat::fromJson(roomJson("r1"), kClock);
    room.roomName = "Crowns";
    room.roomType = quorvane::ChatType::group;
    auto created = repo->createChat(room);
    ASSERT_TRUE(settle(loop, created));
    EXPECT_FALSE(created.error() != nullptr);
    EXPECT_EQ(nlohmann::ordered_json::parse(api.last().body),
              (Json{{"id", "r1"}, {"roomName", "Crowns"}, {"roomType", "group"}, {"adminId", "me"}}));
    // Without a type nothing is sent; a refusal is passed on.
    Chat untyped = room;
    untyped.roomType.reset();
    const std::size_t sent = api.requests().size();
    auto refusedLocally = repo->createChat(untyped);
    ASSERT_TRUE(settle(loop, refusedLocally));
    EXPECT_TRUE(refusedLocally.error() != nullptr);
    EXPECT_EQ(api.requests().size(), sent);
    script.push("create", 409, Json{{"error", "conflict"}});
    auto conflict = repo->createChat(room);
    ASSERT_TRUE(settle(loop, conflict));
    EXPECT_TRUE(conflict.error() != nullptr);

    EXPECT_TRUE(value(repo->updateChat(room)));
    EXPECT_EQ(api.last().method, "PATCH");
    EXPECT_EQ(nlohmann::ordered_json::parse(api.last().body), room.toJson());
    script.push("update", 403, Json{{"error", "forbidden"}});
    EXPECT_FALSE(value(repo->updateChat(room)));
    script.push("update", 500);
    EXPECT_FALSE(value(repo->updateChat(room)));
    EXPECT_TRUE(value(repo->deleteChat("r1")));
    script.push("deleteRoom", 403, Json{{"error", "forbidden"}});
    EXPECT_FALSE(value(repo->deleteChat("r1")));
    script.push("deleteRoom", 500);
    EXPECT_FALSE(value(repo->deleteChat("r1")));
    script.push("deleteMessages", 500);
    EXPECT_FALSE(value(repo->deleteMessages("r1")));
    EXPECT_EQ(functionsReported(), (std::vector<std::string>{"createChatRoom()", "createChatRoom()", "updateChatRoom()",
                                                             "deleteChatRoom()", "deleteMessages()"}));
}

TEST_F(ChatRepositoryTest, MemberChangesTable) {
    auto repo = repository();
    struct Row {
        bool add;
        int status;
        ChatMemberChangeResult result;
        bool reported;
    };
    const std::vector<Row> rows = {
        {true, 201, ChatMemberChangeResult::success, false},  {true, 200, ChatMemberChangeResult::success, false},
        {true, 403, ChatMemberChangeResult::forbidden, false}, {true, 500, ChatMemberChangeResult::failed, false},
        {false, 200, ChatMemberChangeResult::success, false}, {false, 403, ChatMemberChangeResult::forbidden, false},
        {false, 404, ChatMemberChangeResult::failed, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.status) + (row.add ? " add" : " remove"));
        script.push(row.add ? "addMember" : "removeMember", row.status, Json{{"error", "x"}});
        auto f = row.add ? repo->addMember("r1", "u3") : repo->removeMember("r1", "u3");
        EXPECT_EQ(value(std::move(f)), row.result);
        EXPECT_EQ(api.last().path, "/chat/chat_rooms/r1/members");
        EXPECT_EQ(nlohmann::ordered_json::parse(api.last().body), (Json{{"userId", "u3"}}));
    }
    EXPECT_TRUE(functionsReported().empty());
}

TEST_F(ChatRepositoryTest, MessageCreationAndDeletion) {
    auto repo = repository();
    Message m = Message::fromJson(messageJson("m1", "r1"), kClock);
    m.messageType = quorvane::MessageType::image;
    m.caption = "Upper molar";
    // The caption kept only when the answer names it.
    script.push("createMessage", 200, Json{{"success", true}});
    auto r = value(repo->createMessageDetailed(m));
    EXPECT_TRUE(r.success);
    EXPECT_FALSE(r.captionPersisted);
    EXPECT_EQ(nlohmann::ordered_json::parse(api.last().body), m.toJson());
    script.push("createMessage", 200, Json{{"success", true}, {"caption", "Upper molar"}});
    EXPECT_TRUE(value(repo->createMessageDetailed(m)).captionPersisted);
    script.push("createMessage", 200, Json{{"success", nullptr}});
    EXPECT_FALSE(value(repo->createMessageDetailed(m)).success);
    script.push("createMessage", 500);
    auto failed = value(repo->createMessageDetailed(m));
    EXPECT_FALSE(failed.success);
    EXPECT_TRUE(failed.captionPersisted);
    script.push("createMessage", 200, Json::array());
    EXPECT_FALSE(value(repo->createMessage(m)));

    EXPECT_TRUE(value(repo->deleteMessage("m1")));
    EXPECT_EQ(api.last().path, "/chat/messages/m1");
    script.push("deleteMessage", 200, Json{{"success", "yes"}});
    EXPECT_FALSE(value(repo->deleteMessage("m1")));
    EXPECT_EQ(functionsReported(), (std::vector<std::string>{"createMessge()", "createMessge()", "deleteMessage()"}));
}

// ---------------------------------------------------------------------------
// The room list over ChatService

struct ChatRestLoaderCounter {
    int calls = 0;
    ChatList answer;
    std::exception_ptr failure;
    quorvane::ChatRestLoader loader() {
        return [this] {
            ++calls;
            if (failure) return platform::Future<ChatList>::failed(failure);
            return platform::Future<ChatList>::ready(answer);
        };
    }
};

v1::ChatRoomSummary summary(const std::string& id, std::vector<std::string> members = {"me", "u2"}) {
    v1::ChatRoomSummary s;
    s.mutable_room()->set_id(id);
    s.mutable_room()->set_room_type("oneToOne");
    s.mutable_room()->set_admin_id("me");
    s.mutable_room()->mutable_created_at()->set_seconds(1772355600);  // 2026-03-01T09:00:00Z
    for (auto& m : members) s.add_member_user_ids(m);
    return s;
}
v1::ListChatRoomsResponse page(std::vector<v1::ChatRoomSummary> rooms, std::string next = "") {
    v1::ListChatRoomsResponse p;
    for (auto& r : rooms) *p.add_rooms() = r;
    p.set_next_page_token(next);
    return p;
}

TEST_F(ChatRepositoryTest, TheGrpcListPagesAndKeepsTheFirstVersionOfARoom) {
    auto repo = repository(GrpcMode::on);
    v1::ChatRoomSummary withLast = summary("r2", {"me", "u2", "u2"});
    auto* last = withLast.mutable_last_message();
    last->mutable_message()->set_id("m1");
    last->mutable_message()->set_chat_id("r2");
    last->mutable_message()->set_status("sent");
    last->mutable_message()->set_message_type("image");
    last->mutable_message()->set_read_by("not json");
    last->add_attachments()->set_postable_id("p1");
    last->add_attachments()->set_photo_id("ph1");
    v1::ChatRoomSummary renamed = summary("r1");
    renamed.mutable_room()->set_room_name("later");
    pages = {page({summary("r1"), withLast}, "t1"), page({renamed}, "")};
    ChatRestLoaderCounter counter;
    const ChatList rooms = value(repo->getChatSummaries(counter.loader(), "me"));
    EXPECT_EQ(counter.calls, 0);
    ASSERT_EQ(rooms.size(), 2u);
    // Unset texts of the room arrive empty and stay so.
    EXPECT_EQ(rooms[0].roomName, std::optional<std::string>(""));
    EXPECT_EQ(rooms[1].memberUIDs, (std::vector<std::string>{"me", "u2"}));
    ASSERT_TRUE(rooms[1].lastMessage);
    const Message& m = *rooms[1].lastMessage;
    EXPECT_FALSE(m.readBy);
    EXPECT_TRUE(m.createdAt.isAtSameMomentAs(kClock.now().subtract(std::chrono::hours(24 * 15))));
    ASSERT_TRUE(m.photo);
    EXPECT_EQ(m.photo->id, "ph1");
    EXPECT_EQ(m.photo->parentId, "m1");
    ASSERT_EQ(listRequests.size(), 2u);
    EXPECT_EQ(listRequests[0].page_size(), 200);
    EXPECT_EQ(listRequests[1].page_token(), "t1");
}

v1::ChatRoomSummary withStatus(const std::string& id, const std::string& status) {
    v1::ChatRoomSummary s = summary(id);
    s.mutable_last_message()->mutable_message()->set_id("m-" + id);
    s.mutable_last_message()->mutable_message()->set_status(status);
    return s;
}

TEST_F(ChatRepositoryTest, UnusableGrpcAnswersInEachMode) {
    struct Row {
        const char* name;
        GrpcMode mode;
        std::vector<v1::ListChatRoomsResponse> pages;
        int restCalls;                       // the loader's runs
        std::optional<std::string> failure;  // the call's failure text
        std::size_t rooms;
    };
    v1::ListChatRoomsResponse inBand;
    inBand.set_error("permission_denied: not yours");
    v1::ListChatRoomsResponse unknownInBand;
    unknownInBand.set_error("exploded");
    const std::vector<Row> rows = {
        {"repeated token", GrpcMode::on, {page({summary("r1")}, "t1"), page({summary("r2")}, "t1")}, 1, {}, 2},
        {"empty page with token", GrpcMode::on, {page({}, "t1")}, 1, {}, 2},
        {"bad status", GrpcMode::on, {page({withStatus("r1", "delivered")})}, 1, {}, 2},
        {"bad status in shadow", GrpcMode::shadow, {page({withStatus("r1", "delivered")})}, 1, {}, 3},
        {"foreign members", GrpcMode::on, {page({summary("r1", {"u2", "u3"})})}, 0,
         std::string("ListChatRooms did not match the session user"), 0},
        {"a room without id", GrpcMode::on, {page({summary("")})}, 0, std::string("ListChatRooms returned a room without an id"), 0},
        {"in-band permission denied", GrpcMode::on, {inBand}, 0, std::string("gRPC response error: permission_denied"), 0},
        {"in-band unknown", GrpcMode::on, {unknownInBand}, 0, std::string("gRPC response returned an error"), 0},
        {"off", GrpcMode::off, {page({summary("r1")})}, 1, {}, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto repo = repository(row.mode);
        pages.assign(row.pages.begin(), row.pages.end());
        listRequests.clear();
        recorder->events.clear();
        ChatRestLoaderCounter counter;
        // The REST list repeats a room: mode on drops the repeat.
        counter.answer = {Chat::fromJson(roomJson("a"), kClock), Chat::fromJson(roomJson("b"), kClock),
                          Chat::fromJson(roomJson("a"), kClock)};
        auto f = repo->getChatSummaries(counter.loader(), "me");
        ASSERT_TRUE(settle(loop, f));
        EXPECT_EQ(counter.calls, row.restCalls);
        if (row.failure) {
            ASSERT_TRUE(f.hasError());
            try {
                std::rethrow_exception(f.error());
            } catch (const std::exception& e) {
                EXPECT_NE(std::string(e.what()).find(*row.failure), std::string::npos) << e.what();
            }
        } else {
            ASSERT_FALSE(f.hasError());
            EXPECT_EQ(f.get().size(), row.rooms);
        }
        if (row.mode == GrpcMode::off) EXPECT_TRUE(listRequests.empty());
        if (row.mode == GrpcMode::shadow) {
            loop.runUntilIdle();
            ASSERT_FALSE(recorder->events.empty());
            EXPECT_EQ(recorder->events.back().outcome, quorvane::GrpcCallOutcome::shadowError);
        }
    }
}

TEST_F(ChatRepositoryTest, AnotherStoredMemberReadsOnlyOverRest) {
    auto repo = repository(GrpcMode::on, std::string("someone-else"));
    ChatRestLoaderCounter counter;
    EXPECT_TRUE(value(repo->getChatSummaries(counter.loader(), "me")).empty());
    EXPECT_EQ(counter.calls, 1);
    EXPECT_TRUE(listRequests.empty());
    auto signedOut = repository(GrpcMode::on, std::nullopt);
    value(signedOut->getChatSummaries(counter.loader(), "me"));
    EXPECT_EQ(counter.calls, 2);
    EXPECT_TRUE(listRequests.empty());
}

TEST_F(ChatRepositoryTest, OneRoomOverGrpc) {
    auto repo = repository(GrpcMode::on);
    *roomAnswer.mutable_room() = summary("r1");
    auto room = value(repo->getChatById("r1"));
    ASSERT_TRUE(room);
    EXPECT_TRUE(room->memberUIDs.empty());
    EXPECT_EQ(gotRooms, (std::vector<std::string>{"r1"}));
    roomAnswer.Clear();
    roomAnswer.set_error("not_found");
    EXPECT_FALSE(value(repo->getChatById("r1")));
    roomAnswer.set_error("invalid_argument:chat_id");
    EXPECT_FALSE(value(repo->getChatById("r1")));
    EXPECT_EQ(functionsReported(), (std::vector<std::string>{"getChatById()"}));
    // Unavailable: answered over REST.
    roomError = std::make_exception_ptr(quorvane::GrpcStatusError(quorvane::GrpcStatusCode::unavailable, "down"));
    script.push("room", 200, roomJson("r1", {"me", "u9"}));
    EXPECT_EQ(value(repo->getChatById("r1"))->memberUIDs, (std::vector<std::string>{"me", "u9"}));
}

// ---------------------------------------------------------------------------
// Unread counts

TEST_F(ChatRepositoryTest, UnreadCounts) {
    quorvane::UnreadMessagesRepositoryImpl repo(client);
    script.push("unreadBatch", 200, Json{{"total", 4.7}, {"byChat", {{"r1", nullptr}, {"r2", 3}}}});
    auto batch = value(repo.getAllUnreadCounts());
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->total, 4);
    EXPECT_EQ(batch->byChat, (std::map<std::string, std::int64_t>{{"r1", 0}, {"r2", 3}}));
    script.push("unreadBatch", 200, Json{{"total", 2}});
    EXPECT_TRUE(value(repo.getAllUnreadCounts())->byChat.empty());
    for (int status : {404, 405}) {
        script.pushEvery("unreadBatch", status);
        EXPECT_FALSE(value(repo.getAllUnreadCounts()).has_value()) << status;
        script.clear("unreadBatch");
    }
    for (const auto& [status, body] : std::vector<std::pair<int, Json>>{{500, Json::object()}, {200, Json::array()}}) {
        script.pushEvery("unreadBatch", status, body);
        auto f = repo.getAllUnreadCounts();
        ASSERT_TRUE(settle(loop, f));
        EXPECT_TRUE(f.error() != nullptr) << status;
        script.clear("unreadBatch");
    }
    EXPECT_TRUE(functionsReported().empty());

    script.push("unreadRoom", 200, Json{{"unreadCount", 5}});
    EXPECT_EQ(value(repo.getChatUnreadCount("r1", "me")), 5);
    EXPECT_EQ(api.last().path, "/chat/messages/unread_count/me/r1");
    EXPECT_EQ(value(repo.getChatUnreadCount("r1", "me")), 0);  // {} gives 0
    script.pushEvery("unreadRoom", 404);
    EXPECT_EQ(value(repo.getChatUnreadCount("r1", "me")), 0);
    script.clear("unreadRoom");
    script.push("unreadRoom", 200, Json{{"unreadCount", 2.0}});
    EXPECT_EQ(value(repo.getChatUnreadCount("r1", "me")), 0);
    script.push("unreadTotal", 200, Json{{"totalUnread", 7}});
    EXPECT_EQ(value(repo.getTotalUnreadCount("me")), 7);
    EXPECT_TRUE(value(repo.markChatAsRead("r1", "me")));
    EXPECT_EQ(api.last().method, "PUT");
    EXPECT_EQ(api.last().path, "/chat/messages/mark_read/me/r1");
    script.push("markRead", 200, Json{{"success", nullptr}});
    EXPECT_FALSE(value(repo.markChatAsRead("r1", "me")));
    EXPECT_FALSE(value(repo.markChatAsRead("../r1", "me")));
    // The 404 is reported and dropped as noise; the whole-number rule and the
    // refused id are not.
    EXPECT_EQ(functionsReported(), (std::vector<std::string>{"getChatUnreadCount()", "markChatAsRead()"}));
}

}  // namespace
}  // namespace chat_repository_test
