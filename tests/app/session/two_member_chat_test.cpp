// Member A's chat work still in flight when A's session ends (by sign-out,
// or by expiry, which leaves A's REST requests running) and member B signs
// in: A's room list held on the wire, a room A creates stored only then, a
// member tile watching the rooms across the switch, and a search A typed
// coming due after it. The room list runs as the app starts it: the chat
// wiring's session slot, run by the root. B sees only B's rooms and nothing
// of A's search, and nothing of A's goes out with B's bearer.
#include "tests/app/session/two_member_chat_support.h"

#include <algorithm>

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app_controller.h"
#include "app/config/quorvane_app/session_services.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/follow/follow_repository.h"
#include "app/services/grpc/dispatch/grpc_dispatch_providers.h"
#include "app/services/auth/session/session_end.h"
#include "app/views/chat/controller/chat_controller.h"
#include "app/views/chat/controller/search_users.h"
#include "app/views/shared/user/user_view_seams.h"

namespace quorvane::two_member {
namespace {

using nlohmann::json;

// The root's overrides as the production wiring makes them, of which the
// chat wiring's: the rooms seam, and of the session's services the chat slot
// alone.
std::vector<platform::ProviderOverride> chatAsWired() {
    return chatWiringNarrowedTo({&chatRoomsSeamProvider.def()}, {"chatControllerProvider"});
}

// One request, as the server saw it.
struct ChatRequest {
    std::string path;
    std::string body;
    std::optional<std::string> bearerMember;
};

std::string colleagueOf(const std::string& member) { return "colleague-of-" + member.substr(member.size() - 1); }

std::vector<std::string> idsOf(const std::vector<Chat>& chats) {
    std::vector<std::string> ids;
    for (const auto& c : chats) ids.push_back(c.id);
    return ids;
}

class TwoMemberChatTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        auto& http = server.server();
        // Every request with its body, as the server saw it; the held ones
        // when they arrived.
        http.set_post_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            if (!heldRoute(req)) record(req);
        });
        http.Post("/chat/chat_rooms", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            createHold.pass();
            res.set_content("{}", "application/json");
        });
        http.Post(R"(/chat/chat_rooms/([^/]+)/members)", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{}", "application/json");
        });
        http.Post("/follows", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{}", "application/json");
        });
        http.Post("/chat/messages", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, "application/json");
        });
        http.Get(R"(/chat/chat_rooms/by_user/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = req.matches[1];
            record(req);
            if (member == kMemberA) aRoomsHold.pass();
            json rooms = json::array();
            if (member == kMemberA || member == kMemberB)
                rooms.push_back({{"id", roomOf(member)},
                                 {"roomName", nullptr},
                                 {"adminId", member},
                                 {"createdAt", "2030-04-01T09:00:00.000Z"},
                                 {"memberUIDs", {member, colleagueOf(member)}}});
            res.set_content(rooms.dump(), "application/json");
        });
        http.Post("/follows/batch/by_following_ids", [](const httplib::Request& req, httplib::Response& res) {
            json data = json::object();
            for (const auto& id : json::parse(req.body).value("followingIds", json::array())) {
                const std::string room = id.get<std::string>();
                const std::string member = room == roomOf(kMemberA) ? kMemberA : kMemberB;
                data[room] = json::array(
                    {{{"id", "f-" + member}, {"followerId", member}, {"followingId", room}, {"followType", "chat"}},
                     {{"id", "f-" + colleagueOf(member)},
                      {"followerId", colleagueOf(member)},
                      {"followingId", room},
                      {"followType", "chat"}}});
            }
            res.set_content(json{{"data", data}}.dump(), "application/json");
        });
        http.Post("/chat/messages/batch/last_messages", [](const httplib::Request& req, httplib::Response& res) {
            json data = json::object();
            for (const auto& id : json::parse(req.body).value("chatIds", json::array())) data[id.get<std::string>()] = nullptr;
            res.set_content(json{{"data", data}}.dump(), "application/json");
        });
        // Each member's directory: A's knows Grace Liu, B's Sam Okafor.
        http.Get("/users", [](const httplib::Request& req, httplib::Response& res) {
            json members = json::array();
            if (req.get_param_value("offset") == "0") {
                const auto who = subjectOf(bearerOf(req));
                const bool forA = who == std::optional<std::string>(kMemberA);
                members.push_back({{"id", forA ? "colleague-of-a" : "colleague-of-b"},
                                   {"firstName", forA ? "Grace" : "Sam"},
                                   {"lastName", forA ? "Liu" : "Okafor"},
                                   {"email", forA ? "grace@example.com" : "sam@example.com"},
                                   {"resetPass", false},
                                   {"role", "user"}});
            }
            res.set_content(members.dump(), "application/json");
        });
    }

    std::vector<platform::ProviderOverride> wiredOverrides() override {
        std::vector<platform::ProviderOverride> out = chatAsWired();
        EXPECT_EQ(out.size(), 2u) << "the chat wiring's slot or rooms seam is missing";
        out.push_back(followRepositoryAsRead());
        return out;
    }

    void TearDown() override {
        aRoomsHold.release();
        createHold.release();
        tile.close();
        root.reset();
        TwoMemberTest::TearDown();
    }

    void record(const httplib::Request& req) {
        std::lock_guard<std::mutex> lock(backendMutex);
        chatRequests.push_back({req.path, req.body, subjectOf(bearerOf(req))});
    }
    static bool heldRoute(const httplib::Request& req) {
        return req.path.rfind("/chat/chat_rooms/by_user/", 0) == 0 ||
               (req.method == "POST" && req.path == "/chat/chat_rooms");
    }
    static bool isMemberData(const std::string& path) {
        return path.rfind("/chat/", 0) == 0 || path.rfind("/follows", 0) == 0;
    }
    std::vector<ChatRequest> requests() {
        std::lock_guard<std::mutex> lock(backendMutex);
        return chatRequests;
    }

    // The root as the start-up mounts it: it runs the session's services
    // while a member is signed in.
    void startRoot() {
        root = QuorvaneAppController::create(*container);
        const auto running = root->runningServices();
        ASSERT_NE(std::find(running.begin(), running.end(), "chatControllerProvider"), running.end());
    }

    std::optional<ChatState> controllerState() {
        const auto state = platform::read(*container, chatControllerProvider);
        if (state.isLoading() || !state.valueOrNull()) return std::nullopt;
        return *state.valueOrNull();
    }
    bool showsLoadedRooms() {
        const auto s = controllerState();
        return s && s->status == StateStatus::success;
    }

    // A member tile on screen across the switch, watching the rooms.
    void watchTile() {
        tile = platform::listen(*container, chatRoomsSeamProvider,
                                [this](const auto*, const auto& rooms) { tileSaw.push_back(rooms); });
    }
    // The root starts A's room list, whose answer stays on the wire.
    void holdARooms() {
        aRoomsHold.hold();
        startRoot();
        ASSERT_TRUE(settleOpen([&] { return aRoomsHold.arrived() == 1; }));
        ASSERT_TRUE(platform::read(*container, chatsProvider).isLoading());
    }
    // A's rooms are answered only now, with B signed in.
    void releaseARooms() {
        releasedAt = requests().size();
        aRoomsHold.release();
        ASSERT_TRUE(settleOpen([&] { return showsLoadedRooms(); }));
        settleFor(1s);
    }

    void expectBSeesOnlyBsRooms() {
        const std::vector<std::string> onlyB = {roomOf(kMemberB)};
        const auto state = controllerState();
        ASSERT_TRUE(state.has_value());
        EXPECT_EQ(idsOf(state->chats), onlyB);
        EXPECT_EQ(platform::notifier(*container, chatControllerProvider)->currentUserId(), kMemberB);
        EXPECT_EQ(idsOf(platform::read(*container, chatListProvider)), onlyB);
        const auto shown = platform::read(*container, chatsProvider);
        ASSERT_TRUE(shown.hasValue());
        EXPECT_EQ(idsOf(*shown.valueOrNull()), onlyB);
        const auto rooms = platform::read(*container, chatRoomsSeamProvider);
        ASSERT_TRUE(rooms.has_value());
        ASSERT_EQ(rooms->size(), 1u);
        EXPECT_EQ(rooms->front().id, roomOf(kMemberB));
        EXPECT_EQ(rooms->front().memberIds, (std::vector<std::string>{kMemberB, colleagueOf(kMemberB)}));
        // The tile never showed A's room once A's session was over.
        for (const auto& saw : tileSaw)
            if (saw)
                for (const auto& room : *saw) EXPECT_NE(room.id, roomOf(kMemberA)) << "a tile showed A's room";

        // B's own list was asked for with B's bearer; nothing of A went out with it.
        bool bAsked = false;
        const auto seen = requests();
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const ChatRequest& r = seen[i];
            if (!isMemberData(r.path)) continue;
            if (r.bearerMember != std::optional<std::string>(kMemberB)) {
                EXPECT_LT(i, releasedAt) << r.path << " went out after B signed in without B's bearer";
                continue;
            }
            bAsked = bAsked || r.path == "/chat/chat_rooms/by_user/" + std::string(kMemberB);
            for (const std::string& ofA : {std::string(kMemberA), roomOf(kMemberA)}) {
                EXPECT_EQ(r.path.find(ofA), std::string::npos) << r.path << " went out with B's bearer";
                EXPECT_EQ(r.body.find(ofA), std::string::npos) << r.path << " " << r.body << " went out with B's bearer";
            }
        }
        EXPECT_TRUE(bAsked);
    }

    WireHold aRoomsHold;
    WireHold createHold;
    platform::ProviderSubscription tile;
    std::vector<std::optional<std::vector<DirectMessageRoom>>> tileSaw;
    std::size_t releasedAt = 0;
    std::vector<ChatRequest> chatRequests;
    std::shared_ptr<QuorvaneAppController> root;
};

TEST_F(TwoMemberChatTest, ARoomListAnsweredAfterTheSwitchLeavesBOnlyBsRooms) {
    watchTile();
    holdARooms();
    switchToB();
    releaseARooms();
    expectBSeesOnlyBsRooms();
}

// A's session ends by expiry (a gRPC call whose refresh was refused ends it
// this way), which leaves A's REST requests running; B signs in before A's
// rooms are answered.
TEST_F(TwoMemberChatTest, ARoomListAnsweredAfterAnExpiryAndBsSignInLeavesBOnlyBsRooms) {
    watchTile();
    holdARooms();
    clearExpiredSession(*container);
    ASSERT_TRUE(settleOpen([&] { return platform::read(*container, getAuthStatusProvider) != AuthStatus::authenticated; }));
    signIn(kMemberB);
    releaseARooms();
    expectBSeesOnlyBsRooms();
}

// A creates a group whose room the server stores only after A's session
// expired and B signed in: its memberships, first message and notices are
// A's, and never go out as B.
TEST_F(TwoMemberChatTest, ARoomStoredAfterAnExpiryAndBsSignInSendsNothingMoreOfIt) {
    startRoot();
    ASSERT_TRUE(settleOpen([&] { return showsLoadedRooms(); }));
    createHold.hold();
    NewChat group;
    group.memberIds = {colleagueOf(kMemberA), kMemberA};
    group.roomName = "Crown prep";
    group.messageText = "Welcome";
    group.roomType = ChatType::group;
    auto creating = platform::notifier(*container, chatControllerProvider)->createChat(group);
    ASSERT_TRUE(settleOpen([&] { return createHold.arrived() == 1; }));
    std::string roomId;
    for (const auto& r : requests())
        if (r.path == "/chat/chat_rooms") roomId = json::parse(r.body).value("id", "");
    ASSERT_FALSE(roomId.empty());

    clearExpiredSession(*container);
    ASSERT_TRUE(settleOpen([&] { return platform::read(*container, getAuthStatusProvider) != AuthStatus::authenticated; }));
    signIn(kMemberB);
    releasedAt = requests().size();
    createHold.release();
    ASSERT_TRUE(settleOpen([&] { return creating.isReady(); }));
    ASSERT_TRUE(settleOpen([&] { return showsLoadedRooms(); }));
    settleFor(1s);

    const auto seen = requests();
    for (std::size_t i = releasedAt; i < seen.size(); ++i) {
        const ChatRequest& r = seen[i];
        if (!isMemberData(r.path)) continue;
        for (const std::string& ofA : {roomId, std::string(kMemberA), colleagueOf(kMemberA)}) {
            EXPECT_EQ(r.path.find(ofA), std::string::npos) << r.path << " went out after B signed in";
            EXPECT_EQ(r.body.find(ofA), std::string::npos) << r.path << " " << r.body << " went out after B signed in";
        }
    }
    EXPECT_TRUE(calls.of("createNotification").empty()) << "A's group was announced while B was signed in";
    const auto state = controllerState();
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(idsOf(state->chats), std::vector<std::string>{roomOf(kMemberB)});
}

TEST_F(TwoMemberChatTest, ASearchComingDueAfterTheSwitchNeverReachesB) {
    startRoot();
    auto directory = platform::listen(*container, allUsersControllerProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] {
        const auto all = platform::read(*container, allUsersControllerProvider);
        return all.hasValue() && !all.isLoading() && !all.valueOrNull()->members().empty();
    }));
    // The room form open across the switch.
    auto form = platform::listen(*container, searchUsersProvider, [](auto*, auto&) {});
    auto search = platform::notifier(*container, searchUsersProvider);
    // In A's session the search finds A's colleague 300 ms after typing.
    search->search("grace");
    settleFor(300ms);
    ASSERT_EQ(platform::read(*container, searchUsersProvider).users.size(), 1u);

    // Waits on the wire cost little virtual time, so the switch fits in the pause.
    openStep = 1ms;
    search->search("liu");
    const platform::MonoTime typed = loop.now();
    switchToB();
    // The switch took less than the pause: A's search comes due in B's session.
    ASSERT_LT(loop.now() - typed, std::chrono::milliseconds(300));
    settleFor(1s);

    EXPECT_EQ(platform::read(*container, searchUsersProvider), UserSearchState{});
    // B's own search finds B's colleagues only.
    platform::notifier(*container, searchUsersProvider)->search("sam");
    settleFor(300ms);
    const UserSearchState found = platform::read(*container, searchUsersProvider);
    ASSERT_EQ(found.users.size(), 1u);
    EXPECT_EQ(found.users.front().id, std::optional<std::string>("colleague-of-b"));
    form.close();
    directory.close();
}

}  // namespace
}  // namespace quorvane::two_member
