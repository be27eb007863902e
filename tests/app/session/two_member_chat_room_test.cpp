// Member A's open room when A's session ends and member B signs in: A's
// send still on the wire, A's pending sends, the message poll A's room list
// registered and A's unread counts. The chat wiring runs as the app starts
// it (the room list and unread slots, the polling starter, the badge).
// B's session holds none of A's sends, counts or open room, the poll is
// B's, and A's late answer changes nothing of B's.
#include "tests/app/session/two_member_chat_support.h"

#include <algorithm>

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app_controller.h"
#include "app/config/quorvane_app/session_services.h"
#include "app/providers/chat/total_unread_count.h"
#include "app/services/auth/session/session_end.h"
#include "app/services/grpc/dispatch/grpc_dispatch_providers.h"
#include "app/services/polling/simplified_polling_service.h"
#include "app/views/chat/controller/chat_controller.h"
#include "app/views/chat/controller/pending_messages.h"
#include "app/views/chat/controller/unified_message_polling_controller.h"
#include "app/views/chat/controller/unread_messages_controller.h"
#include "app/views/chat/providers/chat_composite_providers.h"
#include "app/views/shared/user/user_view_seams.h"

namespace quorvane::two_member {
namespace {

using nlohmann::json;

// The chat wiring's overrides, with the session's services narrowed to the
// room list and the unread counts.
std::vector<platform::ProviderOverride> chatRoomAsWired() {
    return chatWiringNarrowedTo(
        {&chatRoomsSeamProvider.def(), &chatPollingStarterProvider.def(), &totalUnreadCountProvider.def()},
        {"chatControllerProvider", "unreadMessagesControllerProvider"});
}

class TwoMemberChatRoomTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        auto& http = server.server();
        http.Get(R"(/chat/chat_rooms/by_user/([^/]+))", [](const httplib::Request& req, httplib::Response& res) {
            const std::string member = req.matches[1];
            json rooms = json::array();
            rooms.push_back({{"id", roomOf(member)}, {"roomName", nullptr}, {"adminId", member},
                             {"createdAt", "2030-04-01T09:00:00.000Z"}, {"memberUIDs", {member, "colleague"}}});
            res.set_content(rooms.dump(), "application/json");
        });
        http.Post("/follows/batch/by_following_ids", [](const httplib::Request& req, httplib::Response& res) {
            json data = json::object();
            for (const auto& id : json::parse(req.body).value("followingIds", json::array())) {
                const std::string room = id.get<std::string>();
                const std::string member = room == roomOf(kMemberA) ? kMemberA : kMemberB;
                data[room] = json::array({{{"id", "f-" + member}, {"followerId", member}, {"followingId", room},
                                           {"followType", "chat"}}});
            }
            res.set_content(json{{"data", data}}.dump(), "application/json");
        });
        http.Post("/chat/messages/batch/last_messages", [](const httplib::Request& req, httplib::Response& res) {
            json data = json::object();
            for (const auto& id : json::parse(req.body).value("chatIds", json::array())) data[id.get<std::string>()] = nullptr;
            res.set_content(json{{"data", data}}.dump(), "application/json");
        });
        http.Get(R"(/chat/chat_rooms/([^/]+))", [](const httplib::Request& req, httplib::Response& res) {
            const std::string room = req.matches[1];
            res.set_content(json{{"chatRoom", {{"id", room}, {"roomName", nullptr}, {"adminId", "x"},
                                               {"createdAt", "2030-04-01T09:00:00.000Z"}}},
                                 {"messages", json::array()}}
                                .dump(),
                            "application/json");
        });
        http.Get(R"(/chat/messages/by_room/([^/]+))", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("[]", "application/json");
        });
        http.Post("/chat/messages", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            sendHold.pass();
            res.set_content(json{{"success", true}}.dump(), "application/json");
        });
        // Each member's own counts: A has 4 unread, B 2.
        http.Get("/chat/messages/batch/unread_counts", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            const auto who = subjectOf(bearerOf(req));
            const bool forA = who == std::optional<std::string>(kMemberA);
            const std::string member = forA ? kMemberA : kMemberB;
            res.set_content(json{{"total", forA ? 4 : 2}, {"byChat", {{roomOf(member), forA ? 4 : 2}}}}.dump(),
                            "application/json");
        });
        http.Get(R"(/chat/messages/unread_count/([^/]+))", [](const httplib::Request& req, httplib::Response& res) {
            const std::string member = req.matches[1];
            res.set_content(json{{"totalUnread", member == kMemberA ? 4 : 2}}.dump(), "application/json");
        });
    }

    std::vector<platform::ProviderOverride> wiredOverrides() override {
        std::vector<platform::ProviderOverride> out = chatRoomAsWired();
        EXPECT_EQ(out.size(), 4u) << "a chat seam is missing from the wiring";
        out.push_back(followRepositoryAsRead());
        return out;
    }

    void TearDown() override {
        sendHold.release();
        badge.close();
        room.close();
        root.reset();
        TwoMemberTest::TearDown();
    }

    void record(const httplib::Request& req) {
        std::lock_guard<std::mutex> lock(backendMutex);
        seen.push_back({req.path, req.body, subjectOf(bearerOf(req))});
    }

    void startRoot() {
        root = QuorvaneAppController::create(*container);
        badge = platform::listen(*container, totalUnreadCountProvider, [this](const int*, const int& n) {
            badgeSaw.push_back({signedInAs, n});
        });
    }
    bool roomListLoaded() {
        const auto v = platform::read(*container, chatControllerProvider);
        return v.valueOrNull() && v.valueOrNull()->status == StateStatus::success;
    }

    struct Seen {
        std::string path;
        std::string body;
        std::optional<std::string> bearerMember;
    };
    WireHold sendHold;
    std::vector<Seen> seen;
    std::shared_ptr<QuorvaneAppController> root;
    platform::ProviderSubscription badge;
    platform::ProviderSubscription room;
    std::string signedInAs = kMemberA;
    std::vector<std::pair<std::string, int>> badgeSaw;
};

TEST_F(TwoMemberChatRoomTest, BHoldsNoneOfAsSendsCountsOrOpenRoom) {
    startRoot();
    ASSERT_TRUE(settleOpen([&] { return roomListLoaded(); }));
    ASSERT_TRUE(settleOpen([&] { return platform::read(*container, totalUnreadCountProvider) == 0 ||
                                        platform::read(*container, totalUnreadCountProvider) == 4; }));
    // A opens A's room; the poll A's room list started is registered.
    room = platform::listen(*container, unifiedChatCompositeProvider(roomOf(kMemberA)), [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] {
        return platform::notifier(*container, unifiedMessagePollingControllerProvider)->activeChatId() ==
               std::optional<std::string>(roomOf(kMemberA));
    }));
    auto polling = platform::read(*container, simplifiedPollingServiceProvider);
    ASSERT_EQ(polling->status(SimplifiedPollingContext::messages), SimplifiedPollingStatus::running);
    auto aPoll = platform::notifier(*container, unifiedMessagePollingControllerProvider)->performUnifiedPoll();
    ASSERT_TRUE(settleOpen([&] { return aPoll.isReady(); }));
    ASSERT_TRUE(settleOpen([&] { return platform::read(*container, totalUnreadCountProvider) == 4; }));

    // A's send: kept failed, and one still on the wire.
    Message failed;
    failed.id = "11111111-1111-4111-8111-111111111111";
    failed.chatId = roomOf(kMemberA);
    failed.creatorId = kMemberA;
    failed.message = "A's earlier try";
    failed.messageType = MessageType::text;
    failed.status = MessageStatus::failed;
    platform::notifier(*container, pendingMessagesProvider)->addPendingMessage(failed.chatId, failed);
    sendHold.hold();
    Message held = failed;
    held.id = "22222222-2222-4222-8222-222222222222";
    held.message = "A's message on the wire";
    held.status = MessageStatus::sending;
    auto sending = sendPendingMessage(*container, held);
    ASSERT_TRUE(settleOpen([&] { return sendHold.arrived() == 1; }));
    ASSERT_EQ(platform::read(*container, pendingMessagesProvider).size(), 1u);
    ASSERT_EQ(platform::read(*container, pendingMessagesProvider)[0].second.size(), 2u);

    signOut();
    // A's room page leaves with A's signed-in shell.
    room.close();
    signedInAs = kMemberB;
    signIn(kMemberB);
    EXPECT_TRUE(platform::read(*container, pendingMessagesProvider).empty()) << "A's sends ended with A's session";
    sendHold.release();
    ASSERT_TRUE(settleOpen([&] { return sending.isReady(); }));
    ASSERT_TRUE(settleOpen([&] { return roomListLoaded(); }));
    ASSERT_TRUE(settleOpen([&] { return platform::read(*container, totalUnreadCountProvider) == 2; }));
    settleFor(1s);

    EXPECT_TRUE(platform::read(*container, pendingMessagesProvider).empty()) << "A's late answer left nothing in B's sends";
    const auto rooms = platform::read(*container, chatListProvider);
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0].id, roomOf(kMemberB));
    EXPECT_FALSE(rooms[0].lastMessage.has_value()) << "A's message became no last message of B's";
    auto bPolling = platform::notifier(*container, unifiedMessagePollingControllerProvider);
    EXPECT_EQ(bPolling->activeChatId(), std::nullopt) << "A's open room is not B's";
    EXPECT_TRUE(bPolling->state().isPolling) << "B's room list started B's own poll";
    EXPECT_EQ(polling->status(SimplifiedPollingContext::messages), SimplifiedPollingStatus::unregistered)
        << "A's poll left with A's session";
    EXPECT_EQ(platform::read(*container, simplifiedPollingServiceProvider)->status(SimplifiedPollingContext::messages),
              SimplifiedPollingStatus::running);
    const UnreadMessagesState counts = platform::read(*container, unreadMessagesControllerProvider);
    EXPECT_EQ(counts.chatUnreadCounts.count(roomOf(kMemberA)), 0u);
    // Once B signed in, the badge never showed A's count.
    bool sawB = false;
    for (const auto& [who, n] : badgeSaw) {
        if (who != kMemberB) continue;
        sawB = true;
        EXPECT_NE(n, 4) << "the badge showed A's count in B's session";
    }
    EXPECT_TRUE(sawB);

    // B's poll goes out with B's bearer and names nothing of A's.
    const std::size_t before = seen.size();
    auto bPoll = bPolling->performUnifiedPoll();
    ASSERT_TRUE(settleOpen([&] { return bPoll.isReady(); }));
    std::lock_guard<std::mutex> lock(backendMutex);
    ASSERT_GT(seen.size(), before);
    for (std::size_t i = before; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].bearerMember, std::optional<std::string>(kMemberB)) << seen[i].path;
        EXPECT_EQ(seen[i].path.find(roomOf(kMemberA)), std::string::npos);
    }
}

}  // namespace
}  // namespace quorvane::two_member
