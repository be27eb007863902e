// An open room against a loopback backend on the test loop's virtual
// clock: the composite's two reads and its 300-second hold, photos of image
// messages, the live tail and its reset, older pages, pending sends with
// retry, discard and deletion, the message poll's order of work, the
// unread counts with their fallback and mark-read, and the room's members
// and their photos.
#include "tests/app/views/chat/chat_room_backend.h"

#include "app/providers/photo/photo_decoder_provider.h"
#include "app/views/chat/controller/pending_messages.h"
#include "app/views/chat/controller/unified_message_polling_controller.h"
#include "app/views/chat/providers/chat_composite_providers.h"
#include "app/views/chat/providers/chat_members.h"
#include "app/views/chat/providers/chat_older_messages.h"
#include "app/views/chat/providers/message_order.h"
#include "app/views/feed/providers/feed_thumb_tiers.h"

namespace quorvane::chat_room_test {
namespace {

std::vector<std::string> idsOf(const std::vector<Message>& list) {
    std::vector<std::string> out;
    for (const auto& m : list) out.push_back(m.id);
    return out;
}

std::string errorText(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    }
}

class ChatRoomTest : public ChatRoomFixture {
protected:
    void SetUp() override {
        ChatRoomFixture::SetUp();
        backend.rooms["r1"] = {"me", "u2"};
    }
    void TearDown() override {
        for (auto& s : keep) s.close();
        keep.clear();
        ChatRoomFixture::TearDown();
    }
    template <class P>
    void watch(const P& provider) {
        keep.push_back(platform::listen(*container, provider, [](const auto*, const auto&) {}));
    }
    platform::AsyncValue<ChatComposite> composite(const std::string& id = "r1") {
        return platform::read(*container, unifiedChatCompositeProvider(id));
    }
    bool compositeLoaded(const std::string& id = "r1") {
        const auto v = composite(id);
        return !v.isLoading() && (v.hasValue() || v.hasError());
    }
    // Opens the room as its page does: the composite, its live tail, older
    // pages and pending sends watched.
    void openRoom(const std::string& id = "r1") {
        watch(unifiedChatCompositeProvider(id));
        watch(chatLiveMessagesProvider(id));
        watch(chatOlderMessagesProvider(id));
        watch(chatPendingMessagesProvider(id));
        ASSERT_TRUE(settleUntil([&] { return compositeLoaded(id); }));
        drain(5);
    }
    std::vector<Message> shown(const std::string& id = "r1") {
        const auto page = composite(id);
        const ChatOlderMessagesState older = platform::read(*container, chatOlderMessagesProvider(id));
        std::vector<Message> out;
        for (auto& m : mergeChatMessages(page.valueOrNull() ? page.valueOrNull()->messages : std::vector<Message>{},
                                         platform::read(*container, chatLiveMessagesProvider(id)), older.messages,
                                         platform::read(*container, chatPendingMessagesProvider(id))))
            if (!older.deletedIds.count(m.id)) out.push_back(std::move(m));
        return out;
    }
    std::shared_ptr<UnifiedMessagePollingController> pollingController() {
        return platform::notifier(*container, unifiedMessagePollingControllerProvider);
    }
    // The room list loaded, as the root starts it.
    void loadRoomList() {
        watch(chatControllerProvider);
        ASSERT_TRUE(settleUntil([&] {
            const auto v = platform::read(*container, chatControllerProvider);
            return v.valueOrNull() && v.valueOrNull()->status == StateStatus::success;
        }));
    }
    // The unread counts as the root starts them: the room list loaded and the
    // total read after the first frame done.
    std::shared_ptr<UnreadMessagesController> unreadAfterFirstFrame() {
        start();
        loadRoomList();
        watch(unreadMessagesControllerProvider);
        auto unread = platform::notifier(*container, unreadMessagesControllerProvider);
        EXPECT_TRUE(settleUntil([&] { return backend.countOf("unreadTotal") == 1; }));
        drain(5);
        return unread;
    }
    Message outgoing(const std::string& text, const std::string& room = "r1") {
        Message m;
        m.id = newId();
        m.chatId = room;
        m.creatorId = "me";
        m.message = text;
        m.messageType = MessageType::text;
        m.createdAt = platform::DateTime::utc(2026, 3, 20, 23, 0, ++sent);
        m.status = MessageStatus::sending;
        return m;
    }
    std::string newId() {
        char id[40];
        std::snprintf(id, sizeof id, "0000000%d-aaaa-4bbb-8ccc-dddddddddddd", ++ids);
        return id;
    }

    std::vector<platform::ProviderSubscription> keep;
    int sent = 0;
    int ids = 0;
};

TEST_F(ChatRoomTest, TheCompositeReadsRoomAndPageAtOnceSortsThePageAndMakesTheRoomActive) {
    backend.add("r1", messageJson("b", "r1", 2));
    backend.add("r1", messageJson("a", "r1", 2));
    backend.add("r1", messageJson("c", "r1", 1));
    backend.compositeMillis = 150;
    start();
    openRoom();
    const auto value = composite();
    ASSERT_TRUE(value.hasValue());
    EXPECT_EQ(value.valueOrNull()->chatRoom.id, "r1");
    EXPECT_EQ(idsOf(value.valueOrNull()->messages), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(backend.countOf("composite"), 1);
    EXPECT_EQ(backend.countOf("newest"), 1);
    EXPECT_TRUE(backend.firstReadsOverlapped()) << "the page was read while the room read was on the wire";
    EXPECT_EQ(pollingController()->activeChatId(), std::optional<std::string>("r1"));
}

TEST_F(ChatRoomTest, TheCompositeIsHeld300SecondsAfterItsLastListener) {
    backend.fill("r1", 3);
    start();
    openRoom();
    for (auto& s : keep) s.close();
    keep.clear();
    loop.advance(200s);
    drain(5);
    EXPECT_TRUE(platform::exists(*container, unifiedChatCompositeProvider("r1")));
    openRoom();
    EXPECT_EQ(backend.countOf("composite"), 1) << "reopened within 300 s: no new read";
    for (auto& s : keep) s.close();
    keep.clear();
    loop.advance(301s);
    drain(5);
    EXPECT_FALSE(platform::exists(*container, unifiedChatCompositeProvider("r1")));
    EXPECT_EQ(pollingController()->activeChatId(), std::nullopt) << "its disposal cleared the active room";
    openRoom();
    EXPECT_EQ(backend.countOf("composite"), 2);
}

TEST_F(ChatRoomTest, ClosingARoomAfterAnotherBecameActiveLeavesTheOtherActive) {
    backend.rooms["r2"] = {"me", "u3"};
    start();
    watch(unifiedChatCompositeProvider("r1"));
    ASSERT_TRUE(settleUntil([&] { return compositeLoaded("r1"); }));
    auto second = platform::listen(*container, unifiedChatCompositeProvider("r2"), [](const auto*, const auto&) {});
    ASSERT_TRUE(settleUntil([&] { return compositeLoaded("r2"); }));
    drain(5);
    EXPECT_EQ(pollingController()->activeChatId(), std::optional<std::string>("r2"));
    for (auto& s : keep) s.close();
    keep.clear();
    loop.advance(301s);
    drain(5);
    EXPECT_FALSE(platform::exists(*container, unifiedChatCompositeProvider("r1")));
    EXPECT_EQ(pollingController()->activeChatId(), std::optional<std::string>("r2"));
    second.close();
}

TEST_F(ChatRoomTest, TheCompositeWaitsForTheMemberAndNamesAMissingRoom) {
    start();
    platform::notifier(*container, testMemberProvider)->setState(std::nullopt);
    watch(unifiedChatCompositeProvider("r1"));
    drain(5);
    ASSERT_TRUE(composite().hasError());
    EXPECT_EQ(errorText(composite().error()), "Waiting for authentication");
    EXPECT_EQ(backend.countOf("composite"), 0);
    platform::notifier(*container, testMemberProvider)->setState(std::string("me"));
    ASSERT_TRUE(settleUntil([&] { return composite().hasValue() && !composite().isLoading(); }));

    watch(unifiedChatCompositeProvider("r9"));
    ASSERT_TRUE(settleUntil([&] { return compositeLoaded("r9"); }));
    ASSERT_TRUE(composite("r9").hasError());
    EXPECT_EQ(errorText(composite("r9").error()), "Chat not found: r9");
    EXPECT_GE(backend.countOf("newest"), 2) << "the page of the missing room was read all the same";
}

TEST_F(ChatRoomTest, ImageMessagesGetTheirPhotosAndThePrefetchAsksOnlyForMissingBytes) {
    backend.add("r1", messageJson("t1", "r1", 1));
    backend.add("r1", messageJson("i1", "r1", 2, "image"));
    backend.photos["i1"] = Json::array({{{"id", "photo-i1"}, {"parentId", "i1"}, {"createdAt", isoAt(2)}}});
    start();
    openRoom();
    const auto messages = composite().valueOrNull()->messages;
    ASSERT_EQ(messages.size(), 2u);
    ASSERT_TRUE(messages[1].photo.has_value());
    EXPECT_EQ(messages[1].photo->id, "photo-i1");
    EXPECT_FALSE(messages[0].photo.has_value());
    const int photoReads = backend.countOf("photos");
    EXPECT_EQ(photoReads, 1);

    // The attached photo holds no bytes: the prefetch asks once more.
    watch(chatImagePhotosPrefetchProvider("r1"));
    ASSERT_TRUE(settleUntil([&] {
        const auto v = platform::read(*container, chatImagePhotosPrefetchProvider("r1"));
        return v.hasValue() && !v.isLoading();
    }));
    const auto prefetched = *platform::read(*container, chatImagePhotosPrefetchProvider("r1")).valueOrNull();
    ASSERT_EQ(prefetched.count("i1"), 1u);
    EXPECT_EQ(prefetched.at("i1").id, "photo-i1");
    EXPECT_EQ(backend.countOf("photos"), photoReads + 1);
}

// The photos of a prefetch answered after its session ended stay out of the
// shared prefetch cache, which the next member's rooms read.
TEST_F(ChatRoomTest, APrefetchAnsweredAfterItsSessionEndedKeepsNothing) {
    backend.add("r1", messageJson("i1", "r1", 2, "image"));
    backend.photos["i1"] = Json::array({{{"id", "photo-i1"}, {"parentId", "i1"}, {"createdAt", isoAt(2)}}});
    start();
    openRoom();
    clearPhotoPrefetchCache();
    const int photoReads = backend.countOf("photos");
    backend.holdPhotos = true;
    watch(chatImagePhotosPrefetchProvider("r1"));
    ASSERT_TRUE(loop.runUntil([&] { return backend.countOf("photos") == photoReads + 1; }, std::chrono::seconds(5)));

    for (auto& s : keep) s.close();
    keep.clear();
    container->endSessionScope([](const platform::ProviderDefBase&) { return false; });
    backend.server.openGate();
    drain(30);
    EXPECT_EQ(photoPrefetchCacheSize(), 0u);
}

TEST_F(ChatRoomTest, ARoomWithoutImagesPrefetchesNothing) {
    backend.fill("r1", 4);
    start();
    openRoom();
    watch(chatImagePhotosPrefetchProvider("r1"));
    ASSERT_TRUE(settleUntil([&] {
        const auto v = platform::read(*container, chatImagePhotosPrefetchProvider("r1"));
        return v.hasValue() && !v.isLoading();
    }));
    EXPECT_TRUE(platform::read(*container, chatImagePhotosPrefetchProvider("r1")).valueOrNull()->empty());
    EXPECT_EQ(backend.countOf("photos"), 0);
}

// The room list shows a last message the room does not hold: the poll reads
// the newest pages into the live tail; with nothing new it reads nothing.
TEST_F(ChatRoomTest, ThePollFillsTheLiveTailOnlyWhenTheListShowsSomethingNew) {
    backend.fill("r1", 60);
    start();
    loadRoomList();
    openRoom();
    ASSERT_EQ(composite().valueOrNull()->messages.size(), 50u);
    backend.resetCounts();

    settled(pollingController()->performUnifiedPoll());
    EXPECT_EQ(backend.countOf("newest"), 0) << "the list's last message is held: the room is not read";
    EXPECT_EQ(backend.sequenceNow().front(), "rooms");

    backend.fill("r1", 3, 100, "new");
    settled(pollingController()->performUnifiedPoll());
    EXPECT_EQ(backend.countOf("newest"), 1);
    EXPECT_EQ(idsOf(platform::read(*container, chatLiveMessagesProvider("r1"))),
              (std::vector<std::string>{"new0000", "new0001", "new0002"}));
    EXPECT_EQ(shown().size(), 53u);
    const auto sequence = backend.sequenceNow();
    const auto at = [&](const std::string& route) {
        return std::find(sequence.begin(), sequence.end(), route) - sequence.begin();
    };
    EXPECT_LT(at("rooms"), at("unreadBatch"));
    EXPECT_LT(at("unreadBatch"), at("newest"));

    // The server no longer has one of them: it leaves the live tail.
    backend.drop("r1", "new0001");
    backend.fill("r1", 1, 200, "newer");
    settled(pollingController()->performUnifiedPoll());
    EXPECT_EQ(idsOf(platform::read(*container, chatLiveMessagesProvider("r1"))),
              (std::vector<std::string>{"new0000", "new0002", "newer0000"}));
    EXPECT_EQ(pollingController()->state().failureCount, 0);
    EXPECT_TRUE(pollingController()->state().lastPollTime.has_value());
    EXPECT_EQ(pollingController()->activeChatId(), std::optional<std::string>("r1"));
}

// 250 new messages (five full pages) meet nothing held: the room is read
// again, then its live tail is cleared; with 249 the fifth page meets it.
TEST_F(ChatRoomTest, ALiveTailThatCannotJoinResetsTheRoom) {
    backend.fill("r1", 50);
    start();
    loadRoomList();
    openRoom();
    backend.fill("r1", 249, 100, "x");
    backend.resetCounts();
    settled(pollingController()->performUnifiedPoll());
    EXPECT_EQ(backend.countOf("newest") + backend.countOf("before"), 5);
    EXPECT_EQ(platform::read(*container, chatLiveMessagesProvider("r1")).size(), 249u);
    EXPECT_EQ(backend.countOf("composite"), 0);

    // Make it unjoinable: the room's held page is replaced by a new server
    // history of 250 and more.
    backend.fill("r1", 251, 400, "y");
    {
        std::lock_guard lock(backend.mutex);
        auto& list = backend.messages["r1"];
        std::erase_if(list, [](const Json& m) { return m["id"].get<std::string>()[0] != 'y'; });
    }
    backend.resetCounts();
    settled(pollingController()->performUnifiedPoll());
    EXPECT_EQ(backend.countOf("composite"), 1) << "the room was read again";
    EXPECT_TRUE(platform::read(*container, chatLiveMessagesProvider("r1")).empty());
    EXPECT_EQ(idsOf(composite().valueOrNull()->messages).back(), "y0250");
}

TEST_F(ChatRoomTest, OlderPagesLoadToTheStart) {
    backend.fill("r1", 120);
    start();
    openRoom();
    auto older = platform::notifier(*container, chatOlderMessagesProvider("r1"));
    EXPECT_TRUE(chatHasOlderMessages(composite().valueOrNull()->messages, older->state()));
    settled(older->loadOlder());
    EXPECT_EQ(older->state().messages.size(), 50u);
    EXPECT_FALSE(older->state().reachedStart);
    EXPECT_EQ(backend.beforeAnchors, (std::vector<std::string>{"m0070"}));
    settled(older->loadOlder());
    EXPECT_EQ(older->state().messages.size(), 70u);
    EXPECT_TRUE(older->state().reachedStart);
    EXPECT_FALSE(chatHasOlderMessages(composite().valueOrNull()->messages, older->state()));
    EXPECT_EQ(shown().size(), 120u);
    EXPECT_EQ(shown().front().id, "m0000");
    const auto reads = backend.countOf("before");
    settled(older->loadOlder());
    EXPECT_EQ(backend.countOf("before"), reads) << "nothing is read past the start";
}

// The oldest held message was deleted on the server: its anchor answers
// empty, the next one answers, and the deleted id is hidden from then on.
TEST_F(ChatRoomTest, OlderPagesGoOnAfterTheirAnchorWasDeleted) {
    backend.fill("r1", 80);
    start();
    openRoom();
    backend.drop("r1", "m0030");
    auto older = platform::notifier(*container, chatOlderMessagesProvider("r1"));
    settled(older->loadOlder());
    EXPECT_EQ(backend.beforeAnchors, (std::vector<std::string>{"m0030", "m0031"}));
    EXPECT_EQ(older->state().deletedIds, (std::set<std::string>{"m0030"}));
    EXPECT_EQ(older->state().messages.size(), 30u);
    EXPECT_TRUE(older->state().reachedStart);
    const auto ids = idsOf(shown());
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "m0030"), 0);
    EXPECT_EQ(ids.size(), 79u);
}

// A new page sharing messages with the previous one moves those that fell
// out of it into the older pages; one sharing nothing resets them.
TEST_F(ChatRoomTest, AReplacedPageIsStitchedToTheOlderPages) {
    backend.fill("r1", 120);
    start();
    openRoom();
    auto older = platform::notifier(*container, chatOlderMessagesProvider("r1"));
    settled(older->loadOlder());
    ASSERT_EQ(older->state().messages.size(), 50u);
    backend.fill("r1", 10, 300, "n");
    platform::invalidate(*container, unifiedChatCompositeProvider("r1"));
    ASSERT_TRUE(settleUntil([&] { return compositeLoaded() && composite().valueOrNull()->messages.back().id == "n0009"; }));
    EXPECT_EQ(older->state().messages.size(), 60u) << "the ten that fell out of the page are older messages now";
    EXPECT_EQ(shown().size(), 110u);

    {
        std::lock_guard lock(backend.mutex);
        backend.messages["r1"].clear();
    }
    backend.fill("r1", 50, 900, "z");
    platform::invalidate(*container, unifiedChatCompositeProvider("r1"));
    ASSERT_TRUE(settleUntil([&] { return compositeLoaded() && composite().valueOrNull()->messages.back().id == "z0049"; }));
    EXPECT_TRUE(older->state().messages.empty());
    EXPECT_FALSE(older->state().reachedStart);
}

// Sent, shown at once as pending, then as the server's copy; the pending
// entry leaves once a server list holds it.
TEST_F(ChatRoomTest, ASentMessageShowsAtOnceAndTheServersCopyTakesItsPlace) {
    backend.fill("r1", 2);
    start();
    loadRoomList();
    openRoom();
    const Message m = outgoing("Hello there");
    auto sending = sendPendingMessage(*container, m);
    // Shown before anything went out.
    ASSERT_EQ(shown().back().id, m.id);
    EXPECT_EQ(shown().back().status, MessageStatus::sending);
    EXPECT_TRUE(settled(sending));
    ASSERT_TRUE(settleUntil([&] { return platform::read(*container, chatPendingMessagesProvider("r1")).empty(); }));
    EXPECT_EQ(shown().back().id, m.id);
    EXPECT_EQ(shown().back().status, MessageStatus::sent);
    EXPECT_EQ(shown().size(), 3u);
    const auto rooms = platform::read(*container, chatListProvider);
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0].lastMessage->id, m.id);
}

TEST_F(ChatRoomTest, AFailedSendCanBeRetriedOrDiscarded) {
    backend.fill("r1", 2);
    start();
    loadRoomList();
    openRoom();
    backend.createTaken = false;
    const Message first = outgoing("first");
    EXPECT_FALSE(settled(sendPendingMessage(*container, first)));
    ASSERT_EQ(platform::read(*container, chatPendingMessagesProvider("r1")).size(), 1u);
    EXPECT_EQ(platform::read(*container, chatPendingMessagesProvider("r1"))[0].status, MessageStatus::failed);

    auto retry = platform::notifier(*container, messageRetryProvider);
    EXPECT_FALSE(settled(retry->retry("r1", first)));
    EXPECT_EQ(platform::read(*container, chatPendingMessagesProvider("r1"))[0].status, MessageStatus::failed);

    backend.createTaken = true;
    const int compositeReads = backend.countOf("composite");
    EXPECT_TRUE(settled(retry->retry("r1", first)));
    ASSERT_TRUE(settleUntil([&] { return backend.countOf("composite") > compositeReads && compositeLoaded(); }));
    ASSERT_TRUE(settleUntil([&] { return platform::read(*container, chatPendingMessagesProvider("r1")).empty(); }));
    EXPECT_EQ(platform::read(*container, chatListProvider)[0].lastMessage->id, first.id);

    backend.createTaken = false;
    const Message second = outgoing("second");
    EXPECT_FALSE(settled(sendPendingMessage(*container, second)));
    platform::notifier(*container, pendingMessagesProvider)->removePendingMessage("r1", second.id);
    EXPECT_TRUE(platform::read(*container, chatPendingMessagesProvider("r1")).empty());
    const auto ids = idsOf(shown());
    EXPECT_EQ(std::count(ids.begin(), ids.end(), second.id), 0);
}

// A deleted message leaves the older pages, the live tail and the pending
// sends, and the page is read again; a refused deletion changes nothing.
TEST_F(ChatRoomTest, DeletingAMessageTakesItOutOfEverySource) {
    backend.fill("r1", 60);
    start();
    loadRoomList();
    openRoom();
    auto older = platform::notifier(*container, chatOlderMessagesProvider("r1"));
    settled(older->loadOlder());
    ASSERT_EQ(older->state().messages.size(), 10u);
    watch(messagesActionsControllerProvider);
    auto actions = platform::notifier(*container, messagesActionsControllerProvider);

    backend.deleteTaken = false;
    int reads = backend.countOf("composite");
    settled(actions->deleteMessage("r1", "m0003"));
    EXPECT_EQ(older->state().messages.size(), 10u);
    ASSERT_TRUE(settleUntil([&] { return backend.countOf("composite") > reads && compositeLoaded(); }));
    EXPECT_TRUE(platform::read(*container, messagesActionsControllerProvider).hasValue());

    backend.deleteTaken = true;
    reads = backend.countOf("composite");
    settled(actions->deleteMessage("r1", "m0003"));
    EXPECT_EQ(older->state().messages.size(), 9u);
    ASSERT_TRUE(settleUntil([&] { return backend.countOf("composite") > reads && compositeLoaded(); }));
    // A message of the page, sent from here and also in the live tail.
    const std::string id = idsOf(composite().valueOrNull()->messages).back();
    platform::notifier(*container, chatMessageUpdatesProvider)->setMessages("r1", {composite().valueOrNull()->messages.back()});
    Message pendingCopy = composite().valueOrNull()->messages.back().copyWith({.status = MessageStatus::sending});
    platform::notifier(*container, pendingMessagesProvider)->addPendingMessage("r1", pendingCopy);
    settled(actions->deleteMessage("r1", id));
    ASSERT_TRUE(settleUntil([&] { return compositeLoaded() && idsOf(composite().valueOrNull()->messages).back() != id; }));
    const auto ids = idsOf(shown());
    EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0) << "a deleted own message does not come back as Sending...";
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "m0003"), 0);
}

// Ticks while a poll runs add nothing; a realtime list refresh joins it.
TEST_F(ChatRoomTest, PollsDoNotOverlap) {
    backend.fill("r1", 3);
    start();
    loadRoomList();
    backend.resetCounts();
    backend.compositeMillis = 0;
    backend.roomReadMillis = 0;
    auto controller = pollingController();
    auto first = controller->performUnifiedPoll();
    auto second = controller->performUnifiedPoll();
    auto realtime = controller->refreshChatListFromRealtime(true);
    EXPECT_TRUE(second.isReady()) << "a tick meeting a running poll is skipped";
    settled(first);
    settled(realtime);
    EXPECT_EQ(backend.countOf("rooms"), 1);
    EXPECT_EQ(backend.countOf("unreadBatch"), 1);
}

// Everything fails: the room list, the counts and the live tail stay as
// they were, and the registration stays.
TEST_F(ChatRoomTest, AFailedPollChangesNothing) {
    backend.fill("r1", 3);
    backend.unread["r1"] = 2;
    start();
    loadRoomList();
    watch(unreadMessagesControllerProvider);
    openRoom();
    settled(pollingController()->performUnifiedPoll());
    const ChatState rooms = *platform::read(*container, chatControllerProvider).valueOrNull();
    const UnreadMessagesState counts = platform::read(*container, unreadMessagesControllerProvider);
    const auto tail = platform::read(*container, chatMessageUpdatesProvider);
    backend.failRooms = true;
    backend.failPages = true;
    backend.batchStatus = 500;
    backend.fill("r1", 2, 100, "unseen");
    settled(pollingController()->performUnifiedPoll());
    EXPECT_EQ(*platform::read(*container, chatControllerProvider).valueOrNull(), rooms);
    EXPECT_EQ(platform::read(*container, unreadMessagesControllerProvider), counts);
    EXPECT_EQ(platform::read(*container, chatMessageUpdatesProvider), tail);
    EXPECT_EQ(backend.countOf("unreadRoom"), 0) << "a failed batch read runs no fallback";
}

TEST_F(ChatRoomTest, StartedPollingRunsOnThePollingServicesClock) {
    backend.fill("r1", 3);
    start();
    loadRoomList();
    auto controller = pollingController();
    controller->startPolling();
    controller->startPolling();
    EXPECT_TRUE(controller->state().isPolling);
    EXPECT_EQ(polling->status(SimplifiedPollingContext::messages), SimplifiedPollingStatus::running);
    backend.resetCounts();
    ASSERT_TRUE(settleUntil([&] { return backend.countOf("unreadBatch") >= 1; }, 5s));
    EXPECT_EQ(backend.countOf("rooms"), 1);
    // The session's end disposes the controller, which unregisters.
    container->endSessionScope([](const platform::ProviderDefBase&) { return false; });
    EXPECT_EQ(polling->status(SimplifiedPollingContext::messages), SimplifiedPollingStatus::unregistered);
}

TEST_F(ChatRoomTest, BatchedCountsForceTheOpenRoomToZeroAndNeverGoBelowZero) {
    backend.rooms["r2"] = {"me", "u3"};
    backend.rooms["r3"] = {"me", "u4"};
    backend.unread = {{"r1", 4}, {"r2", 3}, {"r9", 7}};
    backend.batchTotal = -3;
    start();
    loadRoomList();
    watch(unreadMessagesControllerProvider);
    openRoom();
    auto unread = platform::notifier(*container, unreadMessagesControllerProvider);
    settled(unread->pollForUnreadMessageUpdates());
    const UnreadMessagesState s = unread->state();
    EXPECT_EQ(s.totalUnread, 0);
    EXPECT_EQ(s.getChatUnreadCount("r1"), 0) << "the open room";
    EXPECT_EQ(s.getChatUnreadCount("r2"), 3);
    EXPECT_EQ(s.chatUnreadCounts.at("r3"), 0) << "a listed room the answer leaves out";
    EXPECT_EQ(s.getChatUnreadCount("r9"), 7) << "a room of the answer outside the list";
    EXPECT_EQ(backend.countOf("unreadRoom"), 0);
    EXPECT_EQ(platform::read(*container, unreadTotalOfControllerProvider), 0);
}

// A 404 or 405 of the batch route switches the process to the total and
// one read per room, at most six on the wire at once.
TEST_F(ChatRoomTest, AMissingBatchRouteSwitchesToPerRoomReads) {
    for (int status : {404, 405}) {
        SCOPED_TRACE(status);
        UnreadMessagesController::resetBatchedCountsUnavailableForTesting();
        backend.resetCounts();
        backend.batchStatus = status;
        for (int i = 0; i < 14; ++i) backend.rooms["room-" + std::to_string(i)] = {"me", "u" + std::to_string(i)};
        backend.unread = {{"room-3", 2}, {"room-7", 5}};
        backend.roomReadMillis = 20;
        auto unread = unreadAfterFirstFrame();
        backend.resetCounts();
        settled(unread->pollForUnreadMessageUpdates());
        EXPECT_EQ(backend.countOf("unreadBatch"), 1);
        EXPECT_EQ(backend.countOf("unreadTotal"), 1);
        EXPECT_EQ(backend.countOf("unreadRoom"), 15);
        EXPECT_LE(backend.maxInFlight, 6);
        EXPECT_GE(backend.maxInFlight, 2) << "the reads run side by side";
        EXPECT_EQ(unread->state().totalUnread, 7);
        EXPECT_EQ(unread->state().getChatUnreadCount("room-7"), 5);
        EXPECT_TRUE(UnreadMessagesController::batchedCountsUnavailable());

        backend.resetCounts();
        settled(unread->pollForUnreadMessageUpdates());
        EXPECT_EQ(backend.countOf("unreadBatch"), 0) << "later polls go straight to the fallback";
        EXPECT_EQ(backend.countOf("unreadRoom"), 15);
        for (auto& s : keep) s.close();
        keep.clear();
        container.reset();
        loop.runUntilIdle();
        backend.maxInFlight = 0;
    }
}

TEST_F(ChatRoomTest, MarkingARoomReadChangesTheCountsOnlyWhenTheServerConfirms) {
    backend.unread = {{"r1", 5}};
    backend.batchTotal = 3;
    start();
    loadRoomList();
    watch(unreadMessagesControllerProvider);
    auto unread = platform::notifier(*container, unreadMessagesControllerProvider);
    settled(unread->pollForUnreadMessageUpdates());
    ASSERT_EQ(unread->state().getChatUnreadCount("r1"), 5);
    backend.markReadTaken = false;
    EXPECT_FALSE(settled(unread->markChatAsRead("r1")));
    EXPECT_EQ(unread->state().getChatUnreadCount("r1"), 5);
    backend.markReadTaken = true;
    EXPECT_TRUE(settled(unread->markChatAsRead("r1")));
    EXPECT_EQ(unread->state().getChatUnreadCount("r1"), 0);
    EXPECT_EQ(unread->state().totalUnread, 0) << "5 read of a total of 3";
}

// Pushed counts win over a batch read already on its way.
TEST_F(ChatRoomTest, RealtimeCountsWinOverAReadUnderWay) {
    backend.unread = {{"r1", 5}};
    backend.rooms["r2"] = {"me", "u3"};
    auto unread = unreadAfterFirstFrame();
    auto reading = unread->pollForUnreadMessageUpdates();
    unread->applyRealtimeCounts({}, {{"r2", 9}}, true, 9);
    settled(reading);
    EXPECT_EQ(unread->state().totalUnread, 9);
    EXPECT_EQ(unread->state().getChatUnreadCount("r2"), 9);
    EXPECT_EQ(unread->state().chatUnreadCounts.count("r1"), 0u);
    unread->applyRealtimeCounts({"r2"}, {{"r1", 1}}, false, 1);
    EXPECT_EQ(unread->state().chatUnreadCounts, (std::map<std::string, std::int64_t>{{"r1", 1}}));
}

class ChatMembersTest : public ChatRoomTest, public ::testing::WithParamInterface<bool> {
protected:
    void addOverrides(std::vector<platform::ProviderOverride>& o) override {
        o.push_back(feedThumbTiersEnabledProvider.overrideWithValue(GetParam()));
    }
};

TEST_P(ChatMembersTest, MembersAndTheirPhotosComeFromTheRoom) {
    backend.rooms["r1"] = {"me", "u2", "broken"};
    UserModel u2;
    u2.id = "u2";
    u2.firstName = "Grace";
    UserModel me;
    me.id = "me";
    me.firstName = "Dana";
    directory->known = {{"u2", u2}, {"me", me}};
    backend.photos["u2"] = Json::array({{{"id", "avatar-u2"}, {"parentId", "u2"}, {"createdAt", isoAt(0)}}});
    start();
    // The room list is not loaded: the ids come from the composite.
    watch(chatMembersProvider("r1"));
    watch(chatMemberPhotosProvider("r1"));
    ASSERT_TRUE(settleUntil([&] {
        const auto m = platform::read(*container, chatMembersProvider("r1"));
        const auto p = platform::read(*container, chatMemberPhotosProvider("r1"));
        return m.hasValue() && !m.isLoading() && p.hasValue() && !p.isLoading();
    }));
    const auto members = *platform::read(*container, chatMembersProvider("r1")).valueOrNull();
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(directory->asked, (std::vector<std::string>{"me", "u2", "broken"}));
    const auto photos = *platform::read(*container, chatMemberPhotosProvider("r1")).valueOrNull();
    ASSERT_TRUE(photos.at("u2").has_value());
    EXPECT_EQ(photos.at("u2")->id, "avatar-u2");
    EXPECT_FALSE(photos.at("me").has_value());
    ASSERT_EQ(backend.photoTiers.size(), 1u);
    EXPECT_EQ(backend.photoTiers[0], GetParam() ? "thumb" : "");

    // Closed and reopened within 300 s: the photos are not asked again.
    for (auto& s : keep) s.close();
    keep.clear();
    loop.advance(100s);
    drain(5);
    watch(chatMemberPhotosProvider("r1"));
    drain(5);
    EXPECT_EQ(backend.photoTiers.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(ThumbTiers, ChatMembersTest, ::testing::Bool());

TEST_F(ChatRoomTest, AFailedMemberBatchFallsBackToSingleReads) {
    backend.rooms["r1"] = {"me", "broken", "u2"};
    UserModel u2;
    u2.id = "u2";
    directory->known = {{"u2", u2}};
    directory->failBatch = true;
    start();
    loadRoomList();
    watch(chatMembersProvider("r1"));
    ASSERT_TRUE(settleUntil([&] {
        const auto m = platform::read(*container, chatMembersProvider("r1"));
        return m.hasValue() && !m.isLoading();
    }));
    EXPECT_EQ(directory->singles, (std::vector<std::string>{"me", "broken", "u2"}));
    const auto members = *platform::read(*container, chatMembersProvider("r1")).valueOrNull();
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].id, std::optional<std::string>("u2"));
    EXPECT_EQ(backend.countOf("composite"), 0) << "the loaded room list named the members";
}

}  // namespace
}  // namespace quorvane::chat_room_test
