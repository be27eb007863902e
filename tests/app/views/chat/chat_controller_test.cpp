// The chat controller on the test loop's virtual clock: the room list, its
// order and poll, the last message after a send, the room changes with a
// refusal at each step, and the member search's timing.
#include <gtest/gtest.h>

#include "app/core/buses/app_buses.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/providers/user/visible_users_tracker.h"
#include "app/repositories/chat/chat_repository_provider.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/notifications/notification_repository_provider.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/repositories/user/user_repository_provider.h"
#include "app/views/chat/controller/chat_controller.h"
#include "app/views/chat/controller/search_users.h"
#include "platform/async/developer_lines.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/views/chat/chat_fakes.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using namespace chat_fakes;
using platform::DateTime;

const platform::StateProvider<std::string> testUidProvider("testUidProvider", [](platform::Ref) { return std::string("me"); });

Chat room(const std::string& id, std::vector<std::string> members, DateTime created,
          std::optional<DateTime> lastAt = std::nullopt, ChatType type = ChatType::oneToOne) {
    Chat c;
    c.id = id;
    c.roomType = type;
    c.adminId = "me";
    c.createdAt = created;
    c.memberUIDs = std::move(members);
    if (lastAt) {
        Message m;
        m.id = "last-" + id;
        m.chatId = id;
        m.creatorId = "u2";
        m.messageType = MessageType::text;
        m.createdAt = *lastAt;
        c.lastMessage = m;
    }
    return c;
}

DateTime at(int hour, int minute = 0) { return DateTime::utc(2026, 3, 20, hour, minute); }

std::vector<std::string> idsOf(const std::vector<Chat>& chats) {
    std::vector<std::string> out;
    for (const auto& c : chats) out.push_back(c.id);
    return out;
}

class Messenger : public ScaffoldMessengerState {
public:
    bool mounted() const override { return true; }
    bool hasScaffold() const override { return true; }
    void removeAllSnackBars() override {}
    void showSnackBar(const std::string& text, platform::Duration duration) override { shown.push_back({text, duration}); }
    void showActionSnackBar(MessengerSnackBar) override {}
    void hideCurrentSnackBar() override {}
    void showMaterialBanner(MessengerBanner) override {}
    void hideCurrentMaterialBanner() override {}
    std::vector<std::pair<std::string, platform::Duration>> shown;
};

UserModel user(const std::string& id, const std::string& first, const std::string& last) {
    UserModel u;
    u.id = id;
    u.firstName = first;
    u.lastName = last;
    return u;
}

class ChatControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Members and last messages as the REST loader reads them.
        chats->rooms = {room("r-old", {}, at(8)), room("r-new", {}, at(9))};
        follows->members["r-old"] = {FollowModel{"f1", "me", "r-old", FollowKind::chat}, FollowModel{"f2", "u2", "r-old", FollowKind::chat}};
        follows->members["r-new"] = {FollowModel{"f3", "me", "r-new", FollowKind::chat}, FollowModel{"f4", "u3", "r-new", FollowKind::chat}};
        chats->last["r-old"] = room("r-old", {}, at(8), at(11)).lastMessage;
    }
    void TearDown() override {
        rootScaffoldMessengerKey.detach(&messenger);
        keep.clear();
        container.reset();
    }

    platform::ProviderContainer& start(std::vector<UserModel> users = {}) {
        asked->listed = std::move(users);
        platform::ProviderContainer::Options o;
        o.overrides.push_back(chatRepositoryProvider.overrideWithValue(chats));
        o.overrides.push_back(followRepositoryProvider.overrideWithValue(follows));
        o.overrides.push_back(galleryRepositoryProvider.overrideWithValue(gallery));
        o.overrides.push_back(userRepositoryProvider.overrideWithValue(std::static_pointer_cast<UserRepository>(asked)));
        o.overrides.push_back(notificationRepositoryProvider.overrideWithValue(notifications));
        o.overrides.push_back(currentUIDAsyncProvider.overrideWith(
            [](platform::Ref ref) { return platform::makeReadyFuture(ref.watch(testUidProvider)); }));
        o.overrides.push_back(currentUserIdProvider.overrideWithValue(std::optional<std::string>("me")));
        o.overrides.push_back(currentUserProvider.overrideWithValue(std::optional<UserModel>(user("me", "Dana", "Reyes"))));
        o.overrides.push_back(chatPollingStarterProvider.overrideWithValue([this](const platform::Ref&) { ++pollingStarts; }));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        keep.push_back(platform::listen(*container, chatControllerProvider, [this](const auto*, const auto&) { ++changes; }));
        loop.runUntilIdle();
        return *container;
    }
    std::shared_ptr<ChatController> controller() { return platform::notifier(*container, chatControllerProvider); }
    ChatState state() {
        auto v = platform::read(*container, chatControllerProvider);
        return v.valueOrNull() ? *v.valueOrNull() : ChatState{};
    }
    template <class T>
    T settled(platform::Future<T> f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        return f.get();
    }
    void settled(platform::Future<void> f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        f.get();
    }

    platform::TestEventLoop loop;
    Calls calls;
    std::shared_ptr<FakeChats> chats = std::make_shared<FakeChats>(calls);
    std::shared_ptr<FakeChatFollows> follows = std::make_shared<FakeChatFollows>(calls);
    std::shared_ptr<FakeChatGallery> gallery = std::make_shared<FakeChatGallery>(calls);
    std::shared_ptr<FakeChatNotifications> notifications = std::make_shared<FakeChatNotifications>(calls);
    std::shared_ptr<AskedUsers> asked = std::make_shared<AskedUsers>();
    std::unique_ptr<platform::ProviderContainer> container;
    std::vector<platform::ProviderSubscription> keep;
    Messenger messenger;
    int changes = 0;
    int pollingStarts = 0;
};

TEST(ChatSorting, LatestActivityFirstWithTheMessageWinningTies) {
    struct Row {
        const char* name;
        std::vector<Chat> rooms;
        std::vector<std::string> order;
    };
    const std::vector<Row> rows = {
        {"newest message first", {room("a", {}, at(1), at(9)), room("b", {}, at(1), at(10))}, {"b", "a"}},
        {"newest creation first", {room("a", {}, at(8)), room("b", {}, at(9))}, {"b", "a"}},
        {"a 10:00 message before a room made at 09:00", {room("empty", {}, at(9)), room("msg", {}, at(1), at(10))}, {"msg", "empty"}},
        {"and after one made at 11:00", {room("msg", {}, at(1), at(10)), room("empty", {}, at(11))}, {"empty", "msg"}},
        {"equal times: the message first", {room("empty", {}, at(10)), room("msg", {}, at(1), at(10))}, {"msg", "empty"}},
        {"equal times the other way", {room("msg", {}, at(1), at(10)), room("empty", {}, at(10))}, {"msg", "empty"}},
    };
    for (const Row& row : rows) {
        const auto input = row.rooms;
        EXPECT_EQ(idsOf(ChatController::sortChats(row.rooms)), row.order) << row.name;
        EXPECT_EQ(row.rooms, input) << row.name;
    }
}

TEST_F(ChatControllerTest, TheFirstLoadReadsMembersAndLastMessagesAndStartsThePolling) {
    start();
    const ChatState s = state();
    EXPECT_EQ(s.status, StateStatus::success);
    EXPECT_EQ(s.updateStatus, StateStatus::idle);
    EXPECT_EQ(idsOf(s.chats), (std::vector<std::string>{"r-old", "r-new"}));  // 11:00 message before a 09:00 room
    EXPECT_EQ(s.chats[0].memberUIDs, (std::vector<std::string>{"me", "u2"}));
    EXPECT_EQ(s.chats[0].memberFollowModelIds, (std::vector<std::string>{"f1", "f2"}));
    EXPECT_EQ(calls.count("readFollowersBatch:chat"), 1);
    EXPECT_EQ(calls.count("readLastMessagesBatch"), 1);
    EXPECT_EQ(pollingStarts, 1);
    // Two members each: both shown.
    auto shown = platform::read(*container, chatsProvider);
    ASSERT_TRUE(shown.valueOrNull());
    EXPECT_EQ(shown.valueOrNull()->size(), 2u);
    EXPECT_EQ(platform::read(*container, chatListProvider).size(), 2u);
    // The other members go to the user lookups once, after the frame.
    EXPECT_EQ(platform::read(*container, visibleUsersTrackerProvider), (std::set<std::string>{"u2", "u3"}));
    keep.push_back(platform::listen(*container, allUsersControllerProvider, [](const auto*, const auto&) {}));
    loop.advance(1s);
    std::set<std::string> lookedUp(asked->asked.begin(), asked->asked.end());
    EXPECT_EQ(lookedUp, (std::set<std::string>{"u2", "u3"}));
}

TEST_F(ChatControllerTest, AFailedReadFailsTheLoadInsteadOfShowingNoRooms) {
    follows->failMembers = true;
    std::vector<std::string> lines;
    platform::DeveloperLines::setSink([&](const std::string& line) { lines.push_back(line); });
    start();
    platform::DeveloperLines::setSink({});
    EXPECT_EQ(state().status, StateStatus::error);
    auto shown = platform::read(*container, chatsProvider);
    ASSERT_TRUE(shown.hasError());
    try {
        std::rethrow_exception(shown.error());
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Chats failed to load");
    }
    // The report names the kind of failure, not its text.
    bool reported = false;
    for (const auto& line : lines) {
        if (line.rfind("[ChatController] _fetchChats - Error: ", 0) == 0) reported = true;
        EXPECT_EQ(line.find("followers failed"), std::string::npos) << line;
    }
    EXPECT_TRUE(reported);
    EXPECT_EQ(pollingStarts, 1);
}

TEST_F(ChatControllerTest, APollChangesTheListOnlyForNewRoomsOrLastMessages) {
    start();
    const int before = changes;
    // Idle: nothing published.
    settled(controller()->pollForChatListUpdates());
    EXPECT_EQ(changes, before);
    // A renamed room alone does not replace the list.
    chats->rooms[1].roomName = "Renamed";
    settled(controller()->pollForChatListUpdates());
    EXPECT_EQ(changes, before);
    EXPECT_FALSE(state().chats[1].roomName.has_value());
    // A failed poll leaves what is shown (the REST loader passes it on).
    chats->failRooms = true;
    settled(controller()->pollForChatListUpdates());
    EXPECT_EQ(changes, before);
    EXPECT_EQ(state().chats.size(), 2u);
    chats->failRooms = false;
    // A new last message moves its room up.
    chats->last["r-new"] = room("r-new", {}, at(9), at(12)).lastMessage;
    settled(controller()->pollForChatListUpdates());
    EXPECT_EQ(idsOf(state().chats), (std::vector<std::string>{"r-new", "r-old"}));
    EXPECT_EQ(state().chats[0].roomName, "Renamed");
    // One room fewer replaces the list.
    chats->rooms.pop_back();
    settled(controller()->pollForChatListUpdates());
    EXPECT_EQ(idsOf(state().chats), (std::vector<std::string>{"r-old"}));
}

TEST_F(ChatControllerTest, TheLastMessageOfASendShowsInPlace) {
    start();
    Message m = *room("r-new", {}, at(9), at(13)).lastMessage;
    m.id = "sent-now";
    controller()->updateLastMessage(m);
    EXPECT_EQ(idsOf(state().chats), (std::vector<std::string>{"r-old", "r-new"}));
    EXPECT_EQ(state().chats[1].lastMessage->id, "sent-now");
    const ChatState before = state();
    m.chatId = "not-shown";
    controller()->updateLastMessage(m);
    EXPECT_EQ(state(), before);
}

TEST_F(ChatControllerTest, ChatsHidesRoomsWithOneMember) {
    follows->members["r-new"] = {FollowModel{"f3", "me", "r-new", FollowKind::chat}};
    start();
    auto shown = platform::read(*container, chatsProvider);
    ASSERT_TRUE(shown.valueOrNull());
    EXPECT_EQ(idsOf(*shown.valueOrNull()), (std::vector<std::string>{"r-old"}));
}

TEST_F(ChatControllerTest, AOneToOneRoomWithTheSameMemberIsReused) {
    start();
    NewChat chat;
    chat.memberIds = {"u2", "me"};
    chat.roomType = ChatType::oneToOne;
    chat.messageText = "Hello again";
    auto id = settled(controller()->createChat(chat));
    EXPECT_EQ(id, std::optional<std::string>("r-old"));
    EXPECT_EQ(calls.count("createChat"), 0);
    EXPECT_EQ(calls.count("createFollow"), 0);
    EXPECT_EQ(calls.count("createNotification"), 0);
    ASSERT_EQ(chats->sentMessages.size(), 1u);
    EXPECT_EQ(chats->sentMessages[0].chatId, "r-old");
    EXPECT_EQ(state().chats[0].lastMessage->message, "Hello again");
    EXPECT_EQ(state().updateStatus, StateStatus::success);

    // A group with the same two members is not reused.
    chats->rooms = {room("g", {}, at(8), std::nullopt, ChatType::group)};
    follows->members = {{"g", {FollowModel{"f", "me", "g", FollowKind::chat}, FollowModel{"f5", "u9", "g", FollowKind::chat}}}};
    settled(controller()->pollForChatListUpdates());
    chat.memberIds = {"u9", "me"};
    auto made = settled(controller()->createChat(chat));
    ASSERT_TRUE(made);
    EXPECT_NE(*made, "g");
    EXPECT_EQ(calls.count("createChat"), 1);
}

TEST_F(ChatControllerTest, ANewGroupIsStoredWithItsMembersAndNotifiesTheOthers) {
    rootScaffoldMessengerKey.attach(&messenger);
    chats->memberResults["u4"] = ChatMemberChangeResult::forbidden;
    start();
    NewChat chat;
    chat.memberIds = {"u3", "u4", "me"};
    chat.roomType = ChatType::group;
    chat.roomName = "Crowns";
    auto id = settled(controller()->createChat(chat));
    ASSERT_TRUE(id);
    ASSERT_EQ(chats->createdRooms.size(), 1u);
    const Chat& made = chats->createdRooms[0];
    EXPECT_EQ(made.id, *id);
    EXPECT_EQ(made.adminId, "me");
    EXPECT_EQ(made.memberFollowModelIds.size(), 3u);
    // The creator joins through its own follow; the others are added.
    ASSERT_EQ(follows->made.size(), 1u);
    EXPECT_EQ(follows->made[0].followerId, "me");
    EXPECT_EQ(follows->made[0].followingId, *id);
    EXPECT_EQ(calls.count("addMember:u3"), 1);
    EXPECT_EQ(calls.count("addMember:u4"), 1);
    ASSERT_EQ(messenger.shown.size(), 1u);
    EXPECT_EQ(messenger.shown[0].first, "You don't have permission to change who's in this chat.");
    EXPECT_EQ(messenger.shown[0].second, platform::Duration(4s));
    // No message: none sent, and the room is listed first without one.
    EXPECT_TRUE(chats->sentMessages.empty());
    EXPECT_EQ(state().chats[0].id, *id);
    EXPECT_FALSE(state().chats[0].lastMessage);
    EXPECT_EQ(state().updateStatus, StateStatus::success);
    ASSERT_EQ(notifications->sent.size(), 2u);
    EXPECT_EQ(std::get<1>(notifications->sent[0]), "addedToChatGroup");
}

TEST_F(ChatControllerTest, AStoredRoomIsAnsweredWhateverTheNotificationsDo) {
    notifications->fail = true;
    start();
    NewChat chat;
    chat.memberIds = {"u7", "me"};
    chat.roomType = ChatType::oneToOne;
    chat.messageText = "Hi";
    auto id = settled(controller()->createChat(chat));
    ASSERT_TRUE(id);
    EXPECT_EQ(state().updateStatus, StateStatus::success);
    ASSERT_EQ(notifications->sent.size(), 1u);
    EXPECT_EQ(std::get<1>(notifications->sent[0]), "directMessage");
    EXPECT_EQ(std::get<2>(notifications->sent[0]), chats->sentMessages[0].id);
}

TEST_F(ChatControllerTest, AnImageMessageKeepsTheFileNameOnTheDevice) {
    start();
    NewChat chat;
    chat.memberIds = {"u7", "me"};
    chat.roomType = ChatType::oneToOne;
    chat.image = PickedFile::inMemory("/home/dana/Smith_John_molar.png", {0x89, 'P', 'N', 'G'}, std::string("image/png"));
    chat.messageText = "Smith_John_molar.png";
    chat.messageType = MessageType::image;
    chat.caption = "  Upper molar  ";
    // The server answers without the caption: a text message follows.
    chats->messageResult = {true, false};
    auto id = settled(controller()->createChat(chat));
    ASSERT_TRUE(id);
    ASSERT_EQ(gallery->uploads.size(), 1u);
    const PhotoModel& photo = gallery->uploads[0];
    ASSERT_EQ(chats->sentMessages.size(), 2u);
    const Message& image = chats->sentMessages[0];
    EXPECT_EQ(photo.parentId, image.id);
    EXPECT_EQ(photo.localOriginalName, "Smith_John_molar.png");
    EXPECT_EQ(photo.name, "photo_1.png");
    EXPECT_EQ(image.message, "");
    EXPECT_EQ(image.toJson().dump().find("Smith"), std::string::npos);
    EXPECT_EQ(image.caption, "Upper molar");
    EXPECT_EQ(chats->sentMessages[1].message, "Upper molar");
    EXPECT_EQ(chats->sentMessages[1].messageType, MessageType::text);
    EXPECT_EQ(state().chats[0].lastMessage->id, chats->sentMessages[1].id);
}

TEST_F(ChatControllerTest, RefusalsOfACreateAtEachStep) {
    start();
    NewChat chat;
    chat.memberIds = {"u7", "me"};
    chat.roomType = ChatType::oneToOne;
    chat.image = PickedFile::inMemory("x.jpg", {1, 2, 3}, std::string("image/jpeg"));
    chat.messageType = MessageType::image;
    // An image that could not be stored: nothing is created.
    gallery->stores = false;
    EXPECT_FALSE(settled(controller()->createChat(chat)));
    EXPECT_EQ(calls.count("createChat"), 0);
    EXPECT_EQ(calls.count("createMessage"), 0);
    EXPECT_EQ(state().updateStatus, StateStatus::error);
    EXPECT_EQ(state().chats.size(), 2u);
    // The room refused.
    gallery->stores = true;
    chats->failCreate = true;
    EXPECT_FALSE(settled(controller()->createChat(chat)));
    EXPECT_EQ(calls.count("createFollow"), 0);
    EXPECT_EQ(state().updateStatus, StateStatus::error);
    // The first message refused after the room was stored: its id is still
    // answered, so a retry does not make a second room.
    chats->failCreate = false;
    chats->messageResult = {false, true};
    auto stored = settled(controller()->createChat(chat));
    ASSERT_TRUE(stored);
    EXPECT_EQ(chats->createdRooms.back().id, *stored);
    EXPECT_EQ(state().updateStatus, StateStatus::error);
}

TEST_F(ChatControllerTest, AnEditShowsSuccessOnlyWhenTheServerTookIt) {
    start();
    chats->holdUpdate = true;
    Chat edited = state().chats[1].copyWith({.roomName = "Crown club"});
    auto done = controller()->updateChat(edited, {"u5"}, {"u3"});
    loop.runUntilIdle();
    EXPECT_EQ(state().updateStatus, StateStatus::loading);
    chats->heldUpdates.front().setValue(true);
    settled(std::move(done));
    EXPECT_EQ(state().updateStatus, StateStatus::success);
    EXPECT_EQ(state().chats[1].roomName, "Crown club");
    EXPECT_EQ(state().chats[1].memberUIDs, (std::vector<std::string>{"me", "u5"}));
    EXPECT_EQ(calls.count("removeMember:u3"), 1);

    // A refused update restores the room.
    chats->holdUpdate = false;
    chats->updateTaken = false;
    settled(controller()->updateChat(state().chats[1].copyWith({.roomName = "Other"}), {}, {}));
    EXPECT_EQ(state().updateStatus, StateStatus::error);
    EXPECT_EQ(state().chats[1].roomName, "Crown club");
    // A refused member change does too, and says so.
    rootScaffoldMessengerKey.attach(&messenger);
    chats->updateTaken = true;
    chats->memberResults["u6"] = ChatMemberChangeResult::forbidden;
    settled(controller()->updateChat(state().chats[1].copyWith({.roomName = "Third"}), {"u6"}, {}));
    EXPECT_EQ(state().updateStatus, StateStatus::error);
    EXPECT_EQ(state().chats[1].roomName, "Crown club");
    EXPECT_EQ(state().chats[1].memberUIDs, (std::vector<std::string>{"me", "u5"}));
    EXPECT_EQ(messenger.shown.size(), 1u);
}

TEST_F(ChatControllerTest, LeavingAndDeletingWaitForTheServer) {
    start();
    follows->leaveTaken = false;
    settled(controller()->leaveChat("r-old"));
    EXPECT_EQ(state().status, StateStatus::error);
    EXPECT_EQ(state().chats.size(), 2u);
    ASSERT_EQ(follows->removed.size(), 1u);
    EXPECT_EQ(follows->removed[0].followerId, "me");
    EXPECT_EQ(follows->removed[0].followingId, "r-old");
    EXPECT_EQ(follows->removed[0].followType, FollowKind::chat);
    follows->leaveTaken = true;
    settled(controller()->leaveChat("r-old"));
    EXPECT_EQ(state().status, StateStatus::success);
    EXPECT_EQ(idsOf(state().chats), (std::vector<std::string>{"r-new"}));

    chats->deleteTaken = false;
    settled(controller()->deleteChat("r-new"));
    EXPECT_EQ(state().updateStatus, StateStatus::error);
    EXPECT_EQ(state().chats.size(), 1u);
    chats->deleteTaken = true;
    settled(controller()->deleteChat("r-new"));
    EXPECT_EQ(state().updateStatus, StateStatus::success);
    EXPECT_TRUE(state().chats.empty());
    // The server removes the rest: nothing else is sent.
    EXPECT_EQ(calls.count("deleteMessages"), 0);
    EXPECT_EQ(calls.count("deletePhotosByParent"), 0);
    EXPECT_EQ(calls.count("deleteFollowsByFollowingId"), 0);
    EXPECT_EQ(calls.count("deleteNotificationsByReferenceId"), 0);
}

TEST_F(ChatControllerTest, TheSearchEvaluatesOnce300MsAfterTheLastKeystroke) {
    start({user("me", "Dana", "Reyes"), user("a1", "Anna", "Smith"), user("a2", "Bo", "Anders"),
           user("a3", "Jordan", "Lee"), user("d47428a4-e32a-45ae-b5c2-49257e32186a", "Ann", "Assistant")});
    keep.push_back(platform::listen(*container, allUsersControllerProvider, [](const auto*, const auto&) {}));
    int evaluations = 0;
    keep.push_back(platform::listen(*container, searchUsersProvider, [&](const auto*, const auto&) { ++evaluations; }));
    loop.runUntilIdle();
    auto search = platform::notifier(*container, searchUsersProvider);
    search->search("a");
    loop.advance(100ms);
    search->search(" AN ");
    loop.advance(299ms);
    EXPECT_EQ(evaluations, 0);
    loop.advance(1ms);
    EXPECT_EQ(evaluations, 1);
    UserSearchState s = platform::read(*container, searchUsersProvider);
    EXPECT_EQ(s.query, "an");
    std::vector<std::string> found;
    for (const auto& u : s.users) found.push_back(*u.id);
    EXPECT_EQ(found, (std::vector<std::string>{"a1", "a2"}));  // not Jordan, not the assistant, not me
    search->search("ord");
    loop.advance(300ms);
    s = platform::read(*container, searchUsersProvider);
    ASSERT_EQ(s.users.size(), 1u);
    EXPECT_EQ(*s.users[0].id, "a3");
    search->search("   ");
    EXPECT_EQ(platform::read(*container, searchUsersProvider), UserSearchState{});
    search->search("dana");
    loop.advance(300ms);
    EXPECT_TRUE(platform::read(*container, searchUsersProvider).users.empty());
}

TEST_F(ChatControllerTest, AnotherSignedInMemberRebuildsAnEmptyList) {
    start();
    ASSERT_EQ(state().chats.size(), 2u);
    chats->rooms.clear();
    platform::notifier(*container, testUidProvider)->setState("other");
    loop.runUntilIdle();
    EXPECT_EQ(controller()->currentUserId(), "other");
    EXPECT_TRUE(state().chats.empty());
    EXPECT_EQ(state().status, StateStatus::success);
}

}  // namespace
}  // namespace quorvane
