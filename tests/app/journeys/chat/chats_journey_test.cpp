// The chat screens as the application wired like main shows them, in a real
// window against the local backend: the messages tab from the rail at both
// sides of the two-pane width, the room with Marcus Chen and each kind of
// bubble, a text sent and shown as delivered, a send that fails with its
// retry and discard, the titles of each kind of room, the typing line, and
// the pure rules behind titles, tiles and the typing line.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <httplib.h>

#include <algorithm>

#include <gtkmm/cssprovider.h>
#include <gtkmm/textview.h>

#include <nlohmann/json.hpp>

#include "app/config/router/app_router.h"
#include "app/core/buses/app_buses.h"
#include "app/services/auth/session/session_end.h"
#include "app/services/grpc/transport/grpc_transport_config.h"
#include "app/services/realtime/realtime_chat_typing.h"
#include "app/services/realtime/realtime_connection_manager.h"
#include "app/services/realtime/realtime_transport.h"
#include "app/views/auth/login/sign_in_form_controller.h"
#include "app/views/chat/components/bubble_text.h"
#include "app/views/chat/components/chat_typing_indicator.h"
#include "app/views/chat/components/message_bubble.h"
#include "app/views/chat/components/messages_list_view.h"
#include "app/views/chat/controller/pending_messages.h"
#include "app/views/chat/controller/unread_messages_controller.h"
#include "app/views/chat/pages/chat_details_form.h"
#include "app/views/chat/pages/chat_details_page.h"
#include "app/views/chat/pages/chats_page.h"
#include "app/views/chat/pages/messages_page.h"
#include "app/views/chat/providers/chat_composite_providers.h"
#include "app/views/main/nav/c_nav_item.h"
#include "app/views/shared/composer/unified_message_input.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "devserver/areas/chat/chat_api.h"
#include "devserver/areas/realtime/realtime_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/state/providers.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/virtual_list.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/devserver/dev_server_fixture.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

UserModel member(const std::string& id, const std::string& first, const std::string& last) {
    UserModel u;
    u.id = id;
    u.firstName = first;
    u.lastName = last;
    return u;
}

Chat roomOf(std::vector<std::string> ids, std::optional<std::string> name = std::nullopt) {
    Chat c;
    c.id = "room";
    c.memberUIDs = std::move(ids);
    c.roomName = std::move(name);
    return c;
}

TEST(ChatScreenRules, TheRoomTitleFollowsTheRoomAndItsLoadedMembers) {
    const std::vector<UserModel> both{member("me", "Dana", "Reyes"), member("m", "Marcus", "Chen")};
    const std::vector<UserModel> group{member("g", "Grace", "Liu"), member("s", "Sam Lee", "Okafor")};
    using AV = platform::AsyncValue<std::vector<UserModel>>;
    struct Case {
        std::optional<Chat> room;
        AV members;
        const char* title;
    } cases[] = {
        {std::nullopt, AV::data(both), "Chat"},
        {roomOf({"me", "m"}), AV::data(both), "Marcus Chen"},
        {roomOf({"me", "x"}), AV::data({}), "Chat"},
        {roomOf({"me", "g", "s"}), AV::data(group), "Grace, Sam"},
        {roomOf({"me", "g", "s"}), AV::data({}), "Group Chat"},
        {roomOf({"me", "g", "s"}, "Implant planning"), AV::data(group), "Implant planning"},
        {roomOf({"me", "g", "s"}, "Implant planning"), AV::loading(), "Implant planning"},
        {roomOf({"me", "g", "s"}), AV::loading(), "Loading..."},
        {roomOf({"me", "g", "s"}), AV::error(std::make_exception_ptr(std::runtime_error("x"))), "Chat"},
    };
    for (const Case& c : cases) EXPECT_EQ(messagesPageTitle(c.room, c.members, "me"), c.title) << c.title;
}

TEST(ChatScreenRules, TheTypingLineNamesOneOrTwoTypistsAndCountsTheRest) {
    using N = std::vector<std::optional<std::string>>;
    EXPECT_EQ(typingLabel(N{"Ana"}), "Ana is typing\u2026");
    EXPECT_EQ(typingLabel(N{std::nullopt}), "Someone is typing\u2026");
    EXPECT_EQ(typingLabel(N{std::string()}), "Someone is typing\u2026");
    EXPECT_EQ(typingLabel(N{"Ana", "Ben"}), "Ana and Ben are typing\u2026");
    EXPECT_EQ(typingLabel(N{"Ana", std::nullopt}), "Several people are typing\u2026");
    EXPECT_EQ(typingLabel(N{"Ana", "Ben", "Cy"}), "Several people are typing\u2026");
}

TEST(ChatScreenRules, TheTileDirectoryKeepsAnEarlierPhotoAndTheSenderPartUsesTheFirstName) {
    UserModel withPhoto = member("u", "Grace", "Liu");
    withPhoto.photo = PhotoModel{};
    withPhoto.photo->id = "photo-1";
    UserModel newer = member("u", "Grace", "Liu-Park");
    const auto directory = mergeChatUserDirectory({withPhoto}, std::nullopt, {{"u", newer}});
    ASSERT_EQ(directory.count("u"), 1u);
    EXPECT_EQ(directory.at("u").lastName, std::optional<std::string>("Liu-Park"));
    ASSERT_TRUE(directory.at("u").photo.has_value()) << "the newer record without photo keeps the earlier photo";
    EXPECT_EQ(directory.at("u").photo->id, "photo-1");

    Message m;
    m.creatorId = "me";
    EXPECT_EQ(LastMessageWidget::getSenderName(m, std::nullopt, "me"), "You: ");
    m.creatorId = "s";
    EXPECT_EQ(LastMessageWidget::getSenderName(m, member("s", "Sam Lee", "Okafor"), "me"), "Sam: ");
    EXPECT_EQ(LastMessageWidget::getSenderName(m, std::nullopt, "me"), "");
    EXPECT_EQ(ChatTile::initialOf("   "), "U");
    EXPECT_EQ(ChatTile::initialOf("  grace"), "G");
}

TEST(ChatScreenRules, APostMessageAsksForNothingUnlessItsTextLooksLikeAnId) {
    EXPECT_TRUE(looksLikePostId("3f2a9c1e-0b7d-8e4f-9a1b-2c3d4e5f6a7b"));
    for (const char* text : {"", "../users/me", "a b", "x?y=1", "case/1"}) EXPECT_FALSE(looksLikePostId(text)) << text;
    EXPECT_EQ(unavailablePostTitle(std::nullopt), "Case unavailable");
    EXPECT_EQ(loadFailedPostTitle(std::nullopt), "Couldn't load this case");
    Message failed;
    failed.message = "";
    EXPECT_EQ(MessageStatusIndicator::failedActionLabels(failed), (std::vector<std::string>{"Try again", "Discard"}));
    failed.caption = "look";
    EXPECT_EQ(MessageStatusIndicator::failedActionLabels(failed),
              (std::vector<std::string>{"Try again", "Copy text", "Discard"}));
}

TEST(ChatScreenRules, DetailsListTheAdminFirstWithoutTheMemberAndTheGridFitsCellsOf120) {
    Chat room = roomOf({"me", "a", "b", "gone"});
    room.adminId = "b";
    const std::vector<UserModel> loaded{member("a", "Ana", "Ray"), member("b", "Ben", "Cole"), member("me", "Dana", "R")};
    std::vector<std::string> names;
    for (const UserModel& u : chatDetailsMembers(room, loaded, "me")) names.push_back(u.displayName());
    EXPECT_EQ(names, (std::vector<std::string>{"Ben Cole", "Ana Ray"}));
    EXPECT_EQ(chatMediaColumns(900), 7);
    EXPECT_EQ(chatMediaColumns(1920), 16);
    EXPECT_EQ(chatMediaColumns(100), 1);
}

// A room's list keeps the sizes of the texts it laid out: another bubble
// with the same text and font takes them from there, and they are what a
// plain label measures; another font is measured afresh.
class BubbleTextTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewtest::startGtk(); }
    struct Measured {
        int minW = 0, natW = 0, minH = 0, natH = 0;
        bool operator==(const Measured&) const = default;
    };
    static Measured measure(Gtk::Label& l) {
        Measured m;
        l.get_preferred_width(m.minW, m.natW);
        l.get_preferred_height_for_width(180, m.minH, m.natH);
        return m;
    }
    static void wrapLike(Gtk::Label& l) {
        l.set_line_wrap(true);
        l.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    }
};

TEST_F(BubbleTextTest, ASecondBubbleOfTheSameTextAndFontTakesTheStoredSizesAndAnotherFontIsMeasuredAfresh) {
    const std::string text = "Did you see the margins on that crown prep? The distal contact still looks short.";
    auto sizes = std::make_shared<BubbleTextSizes>();
    Gtk::Window window;
    Gtk::Box column(Gtk::ORIENTATION_VERTICAL);
    window.add(column);
    BubbleText first(text, sizes), larger(text, sizes);
    Gtk::Label plain(text), plainLarger(text);
    for (Gtk::Label* l : {static_cast<Gtk::Label*>(&first), static_cast<Gtk::Label*>(&larger), &plain, &plainLarger}) {
        wrapLike(*l);
        column.pack_start(*l, Gtk::PACK_SHRINK);
    }
    auto css = Gtk::CssProvider::create();
    css->load_from_data("label { font-size: 30px; }");
    larger.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    plainLarger.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    window.show_all();

    const Measured expected = measure(plain);
    EXPECT_EQ(measure(first), expected);
    EXPECT_NE(measure(plainLarger), expected);
    EXPECT_EQ(measure(larger), measure(plainLarger));
    EXPECT_EQ(sizes->size(), 2u) << "one text in two fonts";

    // A row recycled for the same text: nothing is laid out again.
    BubbleText again(text, sizes);
    wrapLike(again);
    column.pack_start(again, Gtk::PACK_SHRINK);
    again.show();
    const std::size_t hitsBefore = sizes->hits();
    EXPECT_EQ(measure(again), expected);
    EXPECT_GE(sizes->hits(), hitsBefore + 2) << "the width and the height came from the store";
    EXPECT_EQ(sizes->size(), 2u);
}

class ChatsJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        // Other members write through the test route.
        tuneBackend = [](devserver::DevServerOptions& o) {
            o.extraAreas.push_back(devserver::areaMaker<devserver::ChatFaultsArea>());
        };
        AuthViewTest::SetUp();
        wireAsTheStartUp();
    }
    void start(int width) {
        openTheApp(width, 900, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())});
        ASSERT_NO_FATAL_FAILURE(submitSignIn(kDemoEmail));
        ASSERT_TRUE(runOpen([&] { return onScreen("main-page") != nullptr; }));
    }
    // Real answers end the wait; virtual time moves on between looks.
    bool runOpen(const std::function<bool()>& done, int steps = 1500) {
        for (int i = 0; i < steps && !done(); ++i) {
            if (loop.runUntil(done, std::chrono::milliseconds(5))) break;
            loop.advanceOpen(std::chrono::milliseconds(100));
            const gint64 until = g_get_monotonic_time() + 100 * 1000;
            while (gtk_events_pending() && g_get_monotonic_time() < until) gtk_main_iteration_do(false);
        }
        viewtest::settle(loop, 2);
        return done();
    }
    // While the server holds a request: the loop never waits for outside
    // work to end (settling would wait for the held answer), and real time
    // bounds the wait.
    // Without `moveTime`, no timer of the app fires meanwhile.
    bool runWhileHeld(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(60),
                      bool moveTime = true) {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (!done() && std::chrono::steady_clock::now() < until) {
            if (loop.runUntil(done, std::chrono::milliseconds(20))) break;
            if (moveTime) loop.advanceOpen(std::chrono::milliseconds(20));
            const gint64 stop = g_get_monotonic_time() + 20 * 1000;
            while (gtk_events_pending() && g_get_monotonic_time() < stop) gtk_main_iteration_do(false);
        }
        return done();
    }
    void openMessagesFromTheRail() {
        // The rail is mapped a little after the main page on a busy machine.
        runOpen([&] { return dynamic_cast<CNavItem*>(onScreen("desktop-rail-messages")) != nullptr; });
        auto* entry = dynamic_cast<CNavItem*>(onScreen("desktop-rail-messages"));
        ASSERT_NE(entry, nullptr);
        entry->activate();
    }
    ChatsPage* chatsPage() { return dynamic_cast<ChatsPage*>(onScreen("chats-page")); }
    ChatTile* tile(const std::string& chatId) {
        ChatsPage* page = chatsPage();
        if (!page) return nullptr;
        for (ChatTile* t : page->tiles())
            if (t->params().chatId == chatId) return t;
        return nullptr;
    }
    MessagesViewV3* room() {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "messages-view"))
            if (w->get_mapped()) return dynamic_cast<MessagesViewV3*>(w);
        return nullptr;
    }
    bool roomShows(const std::function<bool(const Message&)>& match) {
        MessagesViewV3* r = room();
        if (!r) return false;
        for (const Message& m : r->shownMessages())
            if (match(m)) return true;
        return false;
    }
    MessageBubble* bubble(const std::string& messageId) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "message-bubble-" + messageId))
            if (w->get_mapped()) return dynamic_cast<MessageBubble*>(w);
        return nullptr;
    }
    // The list builds only rows near its view: the message's row is brought
    // into view first.
    MessageBubble* bubbleInView(const std::string& id) {
        if (!room()) return nullptr;
        room()->list()->list().scrollToKey(MessagesListOrder::rowKeyOf(id), 0.0);
        runOpen([&] { return bubble(id) != nullptr; });
        return bubble(id);
    }
    std::string messageId(const std::string& room, const std::string& name) {
        return devserver::demoId("chat-message", room + "#" + name);
    }
    std::string snack() {
        platform::SnackbarHost* host = platform::SnackbarHost::root();
        return host ? host->currentMessage() : "";
    }
    template <class W>
    W* mapped(const std::string& name) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), name))
            if (w->get_mapped())
                if (auto* hit = dynamic_cast<W*>(w)) return hit;
        return nullptr;
    }
    std::string dialogTitleShown() {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), CDialog::kName))
            if (w->get_mapped()) {
                std::vector<Gtk::Label*> labels;
                std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* x) {
                    if (auto* l = dynamic_cast<Gtk::Label*>(x)) labels.push_back(l);
                    if (auto* c = dynamic_cast<Gtk::Container*>(x))
                        for (Gtk::Widget* ch : c->get_children()) walk(ch);
                };
                walk(w);
                std::string all;
                for (auto* l : labels) all += std::string(l->get_text()) + "|";
                return all;
            }
        return "";
    }
    void closeDialog(bool confirm) {
        auto* b = mapped<Gtk::Button>(confirm ? CDialog::kConfirmName : CDialog::kCancelName);
        ASSERT_NE(b, nullptr);
        b->clicked();
        ASSERT_TRUE(runOpen([&] { return dialogTitleShown().empty(); }));
    }
    bool sendText(const std::string& text) {
        UnifiedMessageInput* composer = room() ? room()->composer() : nullptr;
        if (!composer) return false;
        composer->setText(text);
        composer->onSend().ignore();
        return true;
    }
};

TEST_F(ChatsJourneyTest, WideTheListHasSectionsTheRoomWithMarcusShowsEachBubbleAndATextGoesOut) {
    ASSERT_NO_FATAL_FAILURE(start(1440));
    ASSERT_NO_FATAL_FAILURE(openMessagesFromTheRail());
    ASSERT_TRUE(runOpen([&] { return chatsPage() && chatsPage()->shownState() == "wide" && chatsPage()->tiles().size() >= 4; }));
    EXPECT_EQ(AppRouter::authenticatedRouterConfig(*container)->location(), "/?tab=messages");
    EXPECT_NE(onScreen("messages-no-thread"), nullptr) << "no room is chosen at first";
    const std::string marcus = devserver::demoChatRoomId("dana-marcus");
    const std::string planning = devserver::demoChatRoomId("implant-planning");
    ASSERT_TRUE(runOpen([&] { return !chatsPage()->headers().empty() && chatsPage()->headers().front() == "UNREAD"; }));
    EXPECT_EQ(chatsPage()->headers().back(), "EARLIER");
    ASSERT_NE(tile(marcus), nullptr);
    ASSERT_TRUE(runOpen([&] { return tile(marcus) && tile(marcus)->params().title == "Marcus Chen"; }));
    const uitest::Accessible a = uitest::accessibleOf(*tile(marcus));
    EXPECT_EQ(a.role, ATK_ROLE_PUSH_BUTTON);
    EXPECT_EQ(a.name.rfind("Marcus Chen, unread, Marcus: Free for a call after four?", 0), 0u) << a.name;
    ASSERT_NE(tile(planning), nullptr);
    EXPECT_TRUE(tile(planning)->params().unread);
    viewtest::screenshotIfAsked(*window, "chats_page_wide");

    // The room opens beside the list, without a back button.
    tile(marcus)->activate();
    ASSERT_TRUE(runOpen([&] { return room() && room()->shownBody() == "conversation" && room()->shownMessages().size() >= 7; }));
    EXPECT_EQ(room()->backButton(), nullptr);
    EXPECT_EQ(room()->title(), "Marcus Chen");
    EXPECT_EQ(room()->subtitle(), "") << "a one-to-one room has no member line";
    ASSERT_TRUE(runOpen([&] { return room()->detailsButton()->get_sensitive(); }));
    EXPECT_EQ(uitest::accessibleOf(*room()->detailsButton()).name, "Chat details");

    // Each kind of bubble.
    MessageBubble* hello = bubbleInView(messageId(marcus, "hello"));
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*hello).name, "Did you see the margins on that crown prep?");
    EXPECT_EQ(hello->status(), nullptr) << "only own messages show a delivery state";
    MessageBubble* reply = bubbleInView(messageId(marcus, "reply"));
    ASSERT_NE(reply, nullptr);
    ASSERT_NE(reply->status(), nullptr);
    EXPECT_EQ(uitest::accessibleOf(*reply).name, "You: Yes, the distal looks a little short., Sent");
    MessageBubble* deleted = bubbleInView(messageId(marcus, "deleted"));
    ASSERT_NE(deleted, nullptr);
    EXPECT_FALSE(viewtest::findAll(deleted, "chat-deleted-message").empty());
    EXPECT_EQ(uitest::accessibleOf(*deleted).name, "deleted by author");
    MessageBubble* photo = bubbleInView(messageId(marcus, "photo"));
    ASSERT_NE(photo, nullptr);
    EXPECT_FALSE(viewtest::findAll(photo, "chat-image-message").empty());
    MessageBubble* shared = bubbleInView(messageId(marcus, "case"));
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(viewtest::findAll(shared, "chat-postable-message").empty());
    viewtest::screenshotIfAsked(*window, "chat_room_marcus_wide");

    // A text goes out: pending at once, then the server's copy, delivered.
    ASSERT_TRUE(sendText("Four works. Call you then."));
    ASSERT_TRUE(runOpen([&] {
        return roomShows([](const Message& m) {
            return m.message == "Four works. Call you then." && m.status == MessageStatus::sent;
        });
    }));
    EXPECT_GE(requestsTo("POST /chat/messages"), 1u);
    ASSERT_TRUE(runOpen([&] {
        return tile(marcus) && tile(marcus)->params().subtitleText == "You: Four works. Call you then.";
    }));
    // The sent text is in view: the list ends at its last row.
    EXPECT_TRUE(runOpen([&] {
        auto adj = room()->list()->get_vadjustment();
        return adj->get_upper() > adj->get_page_size() && adj->get_value() + adj->get_page_size() >= adj->get_upper() - 1;
    }));
    viewtest::screenshotIfAsked(*window, "chat_room_marcus_sent");

    // The member's own message is deleted after she confirms; another
    // member's offers nothing.
    MessageBubble* fromMarcus = bubbleInView(messageId(marcus, "hello"));
    ASSERT_NE(fromMarcus, nullptr);
    fromMarcus->confirmDelete().ignore();
    runOpen([] { return false; }, 3);
    EXPECT_EQ(mapped<Gtk::Button>(CDialog::kConfirmName), nullptr);
    const std::string own = messageId(marcus, "reply");
    MessageBubble* ownBubble = bubbleInView(own);
    ASSERT_NE(ownBubble, nullptr);
    ownBubble->confirmDelete().ignore();
    ASSERT_TRUE(runOpen([&] {
        return dialogTitleShown().find("Delete|Are you sure you want to delete this message?") != std::string::npos;
    })) << dialogTitleShown();
    ASSERT_NO_FATAL_FAILURE(closeDialog(true));
    // The server keeps its place as a deleted message.
    ASSERT_TRUE(runOpen([&] {
        return !roomShows([&](const Message& m) { return m.id == own && m.messageType != MessageType::deleted; });
    }));
    EXPECT_GE(requestsTo("DELETE /chat/messages/" + own), 1u);
    if (MessageBubble* gone = bubble(own))
        EXPECT_EQ(uitest::accessibleOf(*gone).name, "You: You deleted this message, Sent");
}

// The server has the send but has not acted on it: the bubble reads
// "Sending..." however often the room is read meanwhile, then "Sent".
TEST_F(ChatsJourneyTest, ASendTheServerHasNotTakenYetReadsSendingUntilItIsStored) {
    ASSERT_NO_FATAL_FAILURE(start(1440));
    const std::string marcus = devserver::demoChatRoomId("dana-marcus");
    AppRouter::authenticatedRouterConfig(*container)->go("/chat/" + marcus);
    ASSERT_TRUE(runOpen([&] { return room() && room()->shownBody() == "conversation"; }));
    const std::string text = "Held at the server for a moment.";
    auto sent = [&](MessageStatus status) -> MessageBubble* {
        for (const Message& m : room()->shownMessages())
            if (m.message == text && m.status == status) return bubble(m.id);
        return nullptr;
    };
    server->faults().holdNext("POST", "/chat/messages");
    ASSERT_TRUE(sendText(text));
    ASSERT_TRUE(runWhileHeld([&] { return server->faults().holding("POST", "/chat/messages") && sent(MessageStatus::sending); }));
    // The room is read again while the send is held: still pending.
    const std::size_t reads = requestsTo("GET /chat/messages/by_room/" + marcus);
    platform::invalidate(*container, unifiedChatCompositeProvider(marcus));
    ASSERT_TRUE(runWhileHeld([&] {
        const auto composite = platform::read(*container, unifiedChatCompositeProvider(marcus));
        return requestsTo("GET /chat/messages/by_room/" + marcus) > reads && composite.hasValue() && !composite.isLoading();
    }));
    MessageBubble* pending = sent(MessageStatus::sending);
    ASSERT_NE(pending, nullptr) << "a read before the server took it keeps it pending";
    EXPECT_EQ(uitest::accessibleOf(*pending).name, "You: " + text + ", Sending...");
    ASSERT_NE(pending->status(), nullptr);
    EXPECT_EQ(uitest::accessibleOf(*pending->status()).name, "Sending...");
    EXPECT_EQ(sent(MessageStatus::sent), nullptr);
    viewtest::screenshotIfAsked(*window, "chat_room_sending");

    server->faults().release("POST", "/chat/messages");
    ASSERT_TRUE(runOpen([&] { return sent(MessageStatus::sent) != nullptr; }));
    EXPECT_EQ(uitest::accessibleOf(*sent(MessageStatus::sent)).name, "You: " + text + ", Sent");
    std::size_t shown = 0;
    for (const Message& m : room()->shownMessages()) shown += m.message == text;
    EXPECT_EQ(shown, 1u) << "the server's copy takes the pending one's place";
}

TEST_F(ChatsJourneyTest, NarrowTheListOpensRoomsOnTheirOwnPageWithTitlesTypingAndAFailedSend) {
    ASSERT_NO_FATAL_FAILURE(start(839));
    ASSERT_NO_FATAL_FAILURE(openMessagesFromTheRail());
    ASSERT_TRUE(runOpen([&] { return chatsPage() && chatsPage()->tiles().size() >= 4; }));
    // The page's own width decides, below the two-pane limit: one list.
    ASSERT_TRUE(runOpen([&] { return chatsPage()->shownState() == "narrow"; }));
    EXPECT_TRUE(chatsPage()->headers().empty());
    EXPECT_NE(onScreen("chats-send-message-fab"), nullptr);
    viewtest::screenshotIfAsked(*window, "chats_page_narrow");

    // A named group on its own page: its name and the member line.
    const std::string planning = devserver::demoChatRoomId("implant-planning");
    tile(planning)->activate();
    ASSERT_TRUE(runOpen([&] { return room() && room()->chatId() == planning && room()->shownBody() == "conversation"; }));
    EXPECT_EQ(AppRouter::authenticatedRouterConfig(*container)->location(), "/chat/" + planning);
    ASSERT_NE(room()->backButton(), nullptr);
    EXPECT_EQ(room()->title(), "Implant planning");
    ASSERT_TRUE(runOpen([&] { return !room()->subtitle().empty(); }));
    // Others' messages carry their sender in a group.
    const std::string fromGrace = messageId(planning, "1");
    ASSERT_TRUE(runOpen([&] { return bubble(fromGrace) != nullptr; }));
    auto senders = viewtest::findAll(bubble(fromGrace), "chat-sender-name");
    ASSERT_FALSE(senders.empty());
    ASSERT_TRUE(runOpen([&] { return dynamic_cast<Gtk::Label*>(senders.front())->get_text() == "Grace Liu"; }));

    // The typing line: one, two, then three typists.
    auto typing = platform::notifier(*container, realtimeChatTypingProvider);
    const auto soon = loop.wallNow() + std::chrono::seconds(30);
    auto line = [&]() -> std::string {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "chat-typing-indicator"))
            if (w->get_mapped()) return dynamic_cast<Gtk::Label*>(w)->get_text();
        return "";
    };
    const std::string grace = devserver::demoMemberId("grace-liu");
    const std::string sam = devserver::demoMemberId("sam-okafor");
    typing->apply(planning, grace, true, soon);
    ASSERT_TRUE(runOpen([&] { return line() == "Grace is typing\u2026"; })) << line();
    EXPECT_TRUE(uitest::accessibleOf(*onScreen("chat-typing-indicator")).liveRegion);
    typing->apply(planning, sam, true, soon);
    ASSERT_TRUE(runOpen([&] { return line() == "Grace and Sam are typing\u2026"; })) << line();
    typing->apply(planning, "someone-unknown", true, soon);
    ASSERT_TRUE(runOpen([&] { return line() == "Several people are typing\u2026"; })) << line();
    viewtest::screenshotIfAsked(*window, "chat_room_group_typing");
    typing->clear();
    ASSERT_TRUE(runOpen([&] { return line().empty(); }));

    // A send the server refuses: failed, announced as a button; the retry
    // fails again with the snackbar; discard takes it away.
    server->faults().failNext("POST", "/chat/messages", 500, 2);
    ASSERT_TRUE(sendText("Is the guide ready?"));
    auto failedOne = [&]() -> MessageBubble* {
        for (const Message& m : room()->shownMessages())
            if (m.message == "Is the guide ready?" && m.status == MessageStatus::failed) return bubble(m.id);
        return nullptr;
    };
    ASSERT_TRUE(runOpen([&] { return failedOne() != nullptr; }));
    auto marks = viewtest::findAll(failedOne(), MessageStatusIndicator::kFailedKey);
    ASSERT_FALSE(marks.empty());
    EXPECT_EQ(uitest::accessibleOf(*marks.front()).name, "Message failed to send. Tap to try again.");
    EXPECT_EQ(uitest::accessibleOf(*marks.front()).role, ATK_ROLE_PUSH_BUTTON);
    failedOne()->status()->retry().ignore();
    ASSERT_TRUE(runOpen([&] { return snack() == kRetryFailedText; })) << snack();
    ASSERT_NE(failedOne(), nullptr) << "it stays failed";
    viewtest::screenshotIfAsked(*window, "chat_room_failed_send");
    const std::string failedId = failedOne()->params().message.id;
    platform::notifier(*container, pendingMessagesProvider)->removePendingMessage(planning, failedId);
    ASSERT_TRUE(runOpen([&] { return !roomShows([&](const Message& m) { return m.id == failedId; }); }));

    // Back to the list; the unnamed group is titled by its members.
    dynamic_cast<Gtk::Button*>(room()->backButton())->clicked();
    const std::string trio = devserver::demoChatRoomId("study-trio");
    ASSERT_TRUE(runOpen([&] { return tile(trio) != nullptr && tile(trio)->get_mapped(); }));
    tile(trio)->activate();
    ASSERT_TRUE(runOpen([&] { return room() && room()->chatId() == trio && room()->title() == "Grace, Sam"; }))
        << (room() ? room()->title() : "no room");
}

TEST_F(ChatsJourneyTest, TheFormRefusesWhatItMustAndTheDetailsDifferForTheAdminAndAMember) {
    ASSERT_NO_FATAL_FAILURE(start(1440));
    auto router = AppRouter::authenticatedRouterConfig(*container);

    // A member given by id is chosen once known.
    const std::string grace = devserver::demoMemberId("grace-liu");
    const std::string sam = devserver::demoMemberId("sam-okafor");
    router->go("/create-chat?uid=" + grace);
    ChatDetailsForm* form = nullptr;
    ASSERT_TRUE(runOpen([&] { return (form = mapped<ChatDetailsForm>("chat-details-form")) != nullptr; }));
    ASSERT_EQ(form->selection().size(), 1u);
    EXPECT_EQ(form->selection().front().id, std::optional<std::string>(grace));
    EXPECT_FALSE(form->nameField().get_visible()) << "one person needs no name";
    // Removing her and sending asks for someone; choosing anyone hides it.
    form->onUserTap(form->selection().front());
    form->onCreateChat().ignore();
    runOpen([] { return false; }, 3);
    EXPECT_TRUE(form->showsRecipientHint());
    form->searchField().set_text("zzzz-nobody");
    ASSERT_TRUE(runOpen([&] { return form->listHeader() == "Search Result (0)"; })) << form->listHeader();
    EXPECT_NE(mapped<Gtk::Widget>("chat-form-no-users"), nullptr);
    form->searchField().set_text("Grace");
    MTappable* pick = nullptr;
    ASSERT_TRUE(runOpen([&] { return (pick = mapped<MTappable>("user-tile-" + grace)) != nullptr; }));
    pick->activate();
    ASSERT_TRUE(runOpen([&] { return form->selection().size() == 1; }));
    EXPECT_FALSE(form->showsRecipientHint());
    form->searchField().set_text("Okafor");
    ASSERT_TRUE(runOpen([&] { return (pick = mapped<MTappable>("user-tile-" + sam)) != nullptr; }));
    pick->activate();
    ASSERT_TRUE(runOpen([&] { return form->selection().size() == 2 && form->nameField().get_visible(); }));
    // Two people and no name: "Required", nothing created.
    const std::size_t created = requestsTo("POST /chat/chat_rooms");
    form->onCreateChat().ignore();
    ASSERT_TRUE(runOpen([&] { return dialogTitleShown().find("Required|Please enter a chat room name!") != std::string::npos; }))
        << dialogTitleShown();
    ASSERT_NO_FATAL_FAILURE(closeDialog(true));
    EXPECT_EQ(requestsTo("POST /chat/chat_rooms"), created);
    router->pop();

    // A group whose admin is Grace: Dana may leave, not delete, and may not
    // remove those who were there.
    const std::string planning = devserver::demoChatRoomId("implant-planning");
    router->go("/chat/" + planning + "/details");
    ChatDetailsPage* details = nullptr;
    ASSERT_TRUE(runOpen([&] {
        details = mapped<ChatDetailsPage>("chat-details-page");
        return details && details->shownState() == "room" && details->memberNames().size() == 2;
    }));
    EXPECT_FALSE(details->isAdmin());
    EXPECT_EQ(details->memberNames(), (std::vector<std::string>{"Grace Liu", "Sam Okafor"}));
    EXPECT_NE(mapped<Gtk::Widget>("chat-details-leave"), nullptr);
    EXPECT_EQ(mapped<Gtk::Widget>("chat-details-delete"), nullptr);
    EXPECT_NE(mapped<Gtk::Widget>("chat-member-admin"), nullptr);
    EXPECT_EQ(uitest::accessibleOf(*mapped<Gtk::Widget>("chat-member-" + grace)).name, "Grace Liu, Admin");
    viewtest::screenshotIfAsked(*window, "chat_details_member");
    details->openEdit();
    ChatDetailsForm* edit = nullptr;
    ASSERT_TRUE(runOpen([&] { return (edit = mapped<ChatDetailsForm>("chat-details-form")) != nullptr; }));
    EXPECT_EQ(edit->selection().size(), 3u);
    EXPECT_FALSE(edit->admin());
    UserModel graceRecord;
    for (const UserModel& u : edit->selection())
        if (u.id == std::optional<std::string>(grace)) graceRecord = u;
    edit->onUserTap(graceRecord);
    ASSERT_TRUE(runOpen([&] {
        return dialogTitleShown().find("You can't remove existing members from this chat room.") != std::string::npos;
    }));
    ASSERT_NO_FATAL_FAILURE(closeDialog(true));
    EXPECT_EQ(edit->selection().size(), 3u);
    UserModel dana;
    for (const UserModel& u : edit->selection())
        if (u.id == std::optional<std::string>(devserver::demoMemberId(devserver::kDemoMemberName))) dana = u;
    edit->onUserTap(dana);
    ASSERT_TRUE(runOpen([&] { return dialogTitleShown().find("You can't remove yourself") != std::string::npos; }));
    ASSERT_NO_FATAL_FAILURE(closeDialog(true));
    router->pop();

    // The unnamed group is Dana's own: she deletes it and lands on the list.
    const std::string trio = devserver::demoChatRoomId("study-trio");
    router->go("/chat/" + trio + "/details");
    ASSERT_TRUE(runOpen([&] {
        details = mapped<ChatDetailsPage>("chat-details-page");
        return details && details->shownState() == "room";
    }));
    EXPECT_TRUE(details->isAdmin());
    EXPECT_NE(mapped<Gtk::Widget>("chat-details-delete"), nullptr);
    EXPECT_EQ(mapped<Gtk::Widget>("chat-details-leave"), nullptr);
    viewtest::screenshotIfAsked(*window, "chat_details_admin");
    details->remove().ignore();
    ASSERT_TRUE(runOpen([&] { return dialogTitleShown().find("Delete Chat Room") != std::string::npos; }));
    ASSERT_NO_FATAL_FAILURE(closeDialog(true));
    ASSERT_TRUE(runOpen([&] { return router->location() == "/?tab=messages" && chatsPage() != nullptr; }))
        << router->location();
    ASSERT_TRUE(runOpen([&] { return chatsPage()->tiles().size() >= 3 && tile(trio) == nullptr; }));
    EXPECT_GE(requestsTo("DELETE /chat/chat_rooms/" + trio), 1u);
}

// Marcus writes while the list stands: pulling it down polls the rooms,
// the ring turns while the poll is out, and his line shows on his tile.
TEST_F(ChatsJourneyTest, PullingTheListDownPollsTheRoomsWithTheRingTurningUntilTheyCame) {
    ASSERT_NO_FATAL_FAILURE(start(839));
    ASSERT_NO_FATAL_FAILURE(openMessagesFromTheRail());
    const std::string marcus = devserver::demoChatRoomId("dana-marcus");
    ASSERT_TRUE(runOpen([&] { return chatsPage() && chatsPage()->shownState() == "narrow" && tile(marcus); }));
    ASSERT_NE(chatsPage()->pullToRefresh(), nullptr);
    const std::string text = "Pulled in with a refresh.";
    {
        httplib::Client client(backendUrl);
        nlohmann::json body{{"chatId", marcus}, {"senderId", devserver::demoMemberId("marcus-chen")}, {"message", text}};
        auto res = client.Post("/test/chat/messages", body.dump(), "application/json");
        ASSERT_TRUE(res && res->status == 200);
    }
    const char* list = "/chat/chat_rooms/by_user/:uid";
    server->faults().holdNext("GET", list);
    auto pulled = chatsPage()->pullToRefresh()->refresh();
    ASSERT_TRUE(runWhileHeld([&] { return server->faults().holding("GET", list); }, std::chrono::seconds(60), false));
    EXPECT_TRUE(chatsPage()->pullToRefresh()->isRefreshing());
    // A second of drawing while held: the ring is on screen for the picture.
    runWhileHeld([] { return false; }, std::chrono::seconds(1), false);
    EXPECT_TRUE(chatsPage()->pullToRefresh()->isRefreshing());
    viewtest::screenshotIfAsked(*window, "chats_page_refreshing");
    EXPECT_NE(tile(marcus)->params().subtitleText, "Marcus: " + std::string(text)) << "nothing moves before the poll";
    server->faults().release("GET", list);
    ASSERT_TRUE(runWhileHeld([&] { return pulled.isReady() && tile(marcus) &&
                                          tile(marcus)->params().subtitleText == "Marcus: " + std::string(text); },
                             std::chrono::seconds(60), false))
        << (tile(marcus) ? tile(marcus)->params().subtitleText : "no tile");
    EXPECT_FALSE(pulled.hasError());
    ASSERT_TRUE(runOpen([&] { return chatsPage()->pullToRefresh() && !chatsPage()->pullToRefresh()->isRefreshing(); }));
}

// The chosen people's row moves to its end only once they outnumber what
// the window's width holds at 76 pixels each (1200 / 76 gives 15), and then
// exactly to its end.
TEST_F(ChatsJourneyTest, TheMembersRowScrollsExactlyToItsEndWhenTheSixteenthIsChosen) {
    ASSERT_NO_FATAL_FAILURE(start(1440));
    AppRouter::authenticatedRouterConfig(*container)->go("/create-chat");
    ChatDetailsForm* form = nullptr;
    ASSERT_TRUE(runOpen([&] { return (form = mapped<ChatDetailsForm>("chat-details-form")) != nullptr; }));
    auto choose = [&](int i) {
        form->onUserTap(member("row-member-" + std::to_string(i), "Person" + std::to_string(i), "Row"));
    };
    for (int i = 1; i <= 15; ++i) choose(i);
    Gtk::ScrolledWindow* row = nullptr;
    ASSERT_TRUE(runOpen([&] { return (row = mapped<Gtk::ScrolledWindow>("chat-form-members-row")) != nullptr; }));
    auto adj = row->get_hadjustment();
    runOpen([] { return false; }, 10);
    ASSERT_EQ(form->selection().size(), 15u);
    ASSERT_GT(adj->get_upper(), adj->get_page_size()) << "fifteen circles overflow the row";
    EXPECT_EQ(adj->get_value(), 0.0) << "fifteen fit the rule: no scroll";
    choose(16);
    const auto atEnd = [&] {
        return adj->get_upper() > adj->get_page_size() && adj->get_value() > 0 &&
               adj->get_value() == adj->get_upper() - adj->get_page_size();
    };
    ASSERT_TRUE(runOpen(atEnd)) << adj->get_value() << " of " << adj->get_upper() - adj->get_page_size();
    runOpen([] { return false; }, 10);
    EXPECT_TRUE(atEnd()) << "it stays at the end";
    viewtest::screenshotIfAsked(*window, "chat_form_members_row_end");
}

// The room opened from "Unread" stays there while it is open, so the list
// does not move under the pointer; opening another room files it as read.
TEST_F(ChatsJourneyTest, AnOpenedUnreadRoomStaysUnderUnreadUntilAnotherRoomOpens) {
    ASSERT_NO_FATAL_FAILURE(start(1440));
    ASSERT_NO_FATAL_FAILURE(openMessagesFromTheRail());
    const std::string marcus = devserver::demoChatRoomId("dana-marcus");
    ASSERT_TRUE(runOpen([&] { return tile(marcus) && tile(marcus)->params().unread; }));
    auto listedUnread = [&](const std::string& id) {
        const auto& ids = chatsPage()->unreadListed();
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    EXPECT_TRUE(listedUnread(marcus));
    tile(marcus)->activate();
    ASSERT_TRUE(runOpen([&] { return room() && room()->shownBody() == "conversation"; }));
    ASSERT_TRUE(runOpen([&] { return tile(marcus) && !tile(marcus)->params().unread; })) << "opening reads the room";
    EXPECT_TRUE(listedUnread(marcus)) << "still where the member clicked it";

    std::string other;
    for (ChatTile* t : chatsPage()->tiles())
        if (t->params().chatId != marcus && !listedUnread(t->params().chatId)) other = t->params().chatId;
    ASSERT_FALSE(other.empty());
    tile(other)->activate();
    ASSERT_TRUE(runOpen([&] { return room() && room()->chatId() == other; }));
    ASSERT_TRUE(runOpen([&] { return !listedUnread(marcus); })) << "filed under Earlier once another room opens";
}

// Dana signs out from an open group; Marcus signs in in the same process
// and his messages tab shows only his room, named for her.
TEST_F(ChatsJourneyTest, TheNextMemberSeesOnlyHisRoomsAfterTheLastOneLeftARoomOpen) {
    ASSERT_NO_FATAL_FAILURE(start(1440));
    ASSERT_NO_FATAL_FAILURE(openMessagesFromTheRail());
    const std::string marcus = devserver::demoChatRoomId("dana-marcus");
    const std::string planning = devserver::demoChatRoomId("implant-planning");
    ASSERT_TRUE(runOpen([&] { return tile(planning) != nullptr; }));
    tile(planning)->activate();
    ASSERT_TRUE(runOpen([&] { return room() && room()->chatId() == planning; }));
    auto signingOut = runLogoutFromTap(*container);
    ASSERT_TRUE(runOpen([&] { return loginPage() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(submitSignIn("marcus.chen@quorvane.test"));
    ASSERT_TRUE(runOpen([&] { return onScreen("main-page") != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(openMessagesFromTheRail());
    ASSERT_TRUE(runOpen([&] { return chatsPage() && !chatsPage()->tiles().empty(); }));
    runOpen([] { return false; }, 10);
    std::vector<std::string> shown;
    for (ChatTile* t : chatsPage()->tiles()) shown.push_back(t->params().chatId);
    EXPECT_EQ(shown, std::vector<std::string>{marcus}) << "only the room he is in";
    EXPECT_NE(onScreen("messages-no-thread"), nullptr) << "no room of hers in the second pane";
    EXPECT_EQ(room(), nullptr);
    tile(marcus)->activate();
    ASSERT_TRUE(runOpen([&] { return room() && room()->shownBody() == "conversation"; }));
    EXPECT_EQ(room()->title(), "Dana Reyes");
    EXPECT_TRUE(signingOut.isReady());
}

TEST_F(ChatsJourneyTest, TheLongRoomLoadsItsOlderPagesToTheStart) {
    ASSERT_NO_FATAL_FAILURE(start(1440));
    const std::string longRoom = devserver::demoChatRoomId("dana-sam");
    AppRouter::authenticatedRouterConfig(*container)->go("/chat/" + longRoom);
    ASSERT_TRUE(runOpen([&] { return room() && room()->shownBody() == "conversation"; }));
    EXPECT_GE(room()->shownMessages().size(), 50u);
    // Older pages come as the top of the list is reached, until the start.
    for (int i = 0; i < 10 && room()->olderRow() != ""; ++i) {
        room()->list()->list().scrollToKey(room()->list()->order().rows().front().key, 0.0);
        runOpen([&] { return room()->shownMessages().size() >= 120 || room()->olderRow().empty(); }, 50);
    }
    ASSERT_TRUE(runOpen([&] { return room()->olderRow().empty(); }));
    EXPECT_EQ(room()->shownMessages().size(), 120u);
    EXPECT_EQ(room()->shownMessages().front().message, "Message 1 of 120");
    viewtest::screenshotIfAsked(*window, "chat_room_long_start");
}

}  // namespace

namespace {

// The same screens with the realtime streams on, as `make run` has them:
// the backend in this process serves them over gRPC and its other members
// write and type through the test routes.
class RealtimeChatsJourneyTest : public ChatsJourneyTest {
protected:
    void SetUp() override {
        backendGrpc = true;
        backendSettings["realtime-heartbeat"] = "500";
        if (pollingOnly()) backendSettings["realtime"] = "off";
        tuneBackend = [](devserver::DevServerOptions& o) {
            o.extraAreas.push_back(devserver::areaMaker<devserver::ChatFaultsArea>());
            o.extraAreas.push_back(devserver::areaMaker<devserver::RealtimeControlsArea>());
        };
        AuthViewTest::SetUp();
        wireAsTheStartUp();
        marcusToken = devserver::testing::ApiClient(server->port()).signIn("marcus.chen@quorvane.test", kDemoPassword).access;
        ASSERT_FALSE(marcusToken.empty());
    }
    void TearDown() override {
        // Open streams are outside work the loop would wait for: they end
        // with the container.
        window.reset();
        held = {};
        container.reset();
        loop.runUntilIdle();
        AuthViewTest::TearDown();
    }
    virtual bool pollingOnly() const { return false; }
    // The loop while streams are open: it never waits for them to end.
    bool waitLive(const std::function<bool()>& done) { return runWhileHeld(done, std::chrono::seconds(60)); }
    void openTheRail() {
        waitLive([&] { return dynamic_cast<CNavItem*>(onScreen("desktop-rail-messages")) != nullptr; });
        auto* entry = dynamic_cast<CNavItem*>(onScreen("desktop-rail-messages"));
        ASSERT_NE(entry, nullptr);
        entry->activate();
    }

    // The app wired as main() wires it, its realtime switch on and pointed
    // at the backend's gRPC port, trusting the backend's authority.
    void startLive(int width) {
        const std::string origin = "https://127.0.0.1:" + std::to_string(server->grpcPort());
        openTheApp(width, 900,
                   {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>()),
                    grpcTransportConfigProvider.overrideWithValue(
                        GrpcTransportConfig{origin, "", server->grpcRootCertificatePem()}),
                    realtimeBuildConfigProvider.overrideWithValue(resolveRealtimeConfig(true, origin))});
        held = platform::listen(*container, realtimeConnectionManagerProvider, [](const auto*, const auto&) {});
        ASSERT_NO_FATAL_FAILURE(submitSignIn(kDemoEmail));
        ASSERT_TRUE(waitLive([&] { return onScreen("main-page") != nullptr; }));
    }
    RealtimeConnectionState live() { return platform::read(*container, realtimeConnectionManagerProvider); }
    bool allHealthy() {
        const RealtimeConnectionState s = live();
        if (s.streams.size() != 4) return false;
        for (const auto& [rpc, status] : s.streams)
            if (status != RealtimeStreamStatus::healthy) return false;
        return s.suppressed.count(SimplifiedPollingContext::messages) != 0;
    }
    std::size_t openOnServer(const std::string& member) {
        return devserver::testing::ApiClient(server->port()).get("/test/realtime/streams/" + member).body.value("open", 0);
    }
    std::string typingLine() {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "chat-typing-indicator"))
            if (w->get_mapped()) return dynamic_cast<Gtk::Label*>(w)->get_text();
        return "";
    }
    int postAsMarcus(const std::string& roomId, const std::string& id, const std::string& text) {
        return devserver::testing::ApiClient(server->port())
            .post("/chat/messages",
                  {{"id", id}, {"chatId", roomId}, {"creatorId", devserver::demoMemberId("marcus-chen")}, {"message", text}},
                  marcusToken)
            .status;
    }
    int marcusTypes(const std::string& roomId) {
        return devserver::testing::ApiClient(server->port())
            .post("/test/realtime/typing", {{"chatId", roomId}, {"userId", devserver::demoMemberId("marcus-chen")}})
            .status;
    }

    std::string marcusToken;
    platform::ProviderSubscription held;
};

class PollingChatsJourneyTest : public RealtimeChatsJourneyTest {
protected:
    bool pollingOnly() const override { return true; }
};

// Dana has Marcus's room open: his typing line, then his message, arrive
// within a second with polling suppressed; a second room's unread count
// rises with his message there and falls when she opens it.
TEST_F(RealtimeChatsJourneyTest, MarcusTypingAndHisMessageArriveLiveAndASecondRoomsCountRisesAndFalls) {
    const std::string marcus = devserver::demoChatRoomId("dana-marcus");
    // A second room of the two, made by Marcus before she signs in.
    devserver::testing::ApiClient backend(server->port());
    ASSERT_EQ(backend.post("/chat/chat_rooms", {{"id", "rt-second-room"}, {"roomName", "Referrals"}, {"roomType", "group"}},
                           marcusToken).status,
              200);
    ASSERT_EQ(backend.post("/chat/chat_rooms/rt-second-room/members",
                           {{"userId", devserver::demoMemberId(devserver::kDemoMemberName)}}, marcusToken).status,
              201);
    ASSERT_NO_FATAL_FAILURE(startLive(1440));
    ASSERT_NO_FATAL_FAILURE(openTheRail());
    ASSERT_TRUE(waitLive([&] { return tile(marcus) != nullptr; }));
    tile(marcus)->activate();
    ASSERT_TRUE(waitLive([&] { return room() && room()->chatId() == marcus && room()->shownBody() == "conversation"; }));
    ASSERT_TRUE(waitLive([&] { return allHealthy(); })) << live().toString();
    // A call the app replaced (the room asked for typing) ends on the server a moment later.
    EXPECT_TRUE(waitLive([&] { return openOnServer(devserver::demoMemberId(devserver::kDemoMemberName)) == 4; }));
    auto unreadIn = [&](const std::string& id) {
        return platform::read(*container, unreadMessagesControllerProvider).getChatUnreadCount(id);
    };
    EXPECT_EQ(unreadIn("rt-second-room"), 0);

    // Typing, then the message: each within a second, no poll between.
    const auto typedAt = std::chrono::steady_clock::now();
    ASSERT_EQ(marcusTypes(marcus), 200);
    ASSERT_TRUE(runWhileHeld([&] { return typingLine() == "Marcus is typing\u2026"; }, std::chrono::seconds(5))) << typingLine();
    EXPECT_LT(std::chrono::steady_clock::now() - typedAt, std::chrono::seconds(1));
    viewtest::screenshotIfAsked(*window, "realtime_dana_sees_marcus_typing");
    const auto sentAt = std::chrono::steady_clock::now();
    ASSERT_EQ(postAsMarcus(marcus, "rt-live-1", "Sending the scan now."), 200);
    ASSERT_TRUE(runWhileHeld([&] { return roomShows([](const Message& m) { return m.id == "rt-live-1"; }); },
                             std::chrono::seconds(5)));
    EXPECT_LT(std::chrono::steady_clock::now() - sentAt, std::chrono::seconds(1));
    EXPECT_TRUE(live().suppressed.count(SimplifiedPollingContext::messages)) << "the streams carried it, not a poll";
    ASSERT_TRUE(runWhileHeld([&] { return typingLine().empty(); }, std::chrono::seconds(5)))
        << "his message ends his typing line";
    viewtest::screenshotIfAsked(*window, "realtime_dana_sees_marcus_message");

    // The second room: up with his message, down once she opens it.
    ASSERT_EQ(postAsMarcus("rt-second-room", "rt-live-2", "Can you take a referral on Friday?"), 200);
    ASSERT_TRUE(waitLive([&] { return unreadIn("rt-second-room") == 1; })) << unreadIn("rt-second-room");
    AppRouter::authenticatedRouterConfig(*container)->go("/chat/rt-second-room");
    ASSERT_TRUE(waitLive([&] { return room() && room()->chatId() == "rt-second-room"; }));
    ASSERT_TRUE(waitLive([&] { return unreadIn("rt-second-room") == 0; })) << unreadIn("rt-second-room");
    viewtest::screenshotIfAsked(*window, "realtime_dana_second_room_read");
}

// Signed in with the streams open, Dana signs out at once and signs in
// again through the login page: the sign-in goes out and she is back, her
// streams open again. (The first login page is still being let go when the
// second one shows.)
TEST_F(RealtimeChatsJourneyTest, SigningInAgainRightAfterASignOutGoesOutAndOpensTheStreamsAgain) {
    const std::string dana = devserver::demoMemberId(devserver::kDemoMemberName);
    ASSERT_NO_FATAL_FAILURE(startLive(1200));
    ASSERT_TRUE(waitLive([&] { return allHealthy(); })) << live().toString();
    auto signingOut = runLogoutFromTap(*container);
    ASSERT_TRUE(waitLive([&] { return loginPage() != nullptr; }));
    const std::size_t before = requestsTo("POST /sso/public/auth/v2");
    EXPECT_EQ(loginPage()->signInForm().controller().submitLabel(), "Sign in") << "the new form is not busy";
    ASSERT_NO_FATAL_FAILURE(submitSignIn(kDemoEmail));
    ASSERT_TRUE(runWhileHeld([&] { return requestsTo("POST /sso/public/auth/v2") > before; }, std::chrono::seconds(10)))
        << "the second sign-in went out";
    ASSERT_TRUE(waitLive([&] { return onScreen("main-page") != nullptr && loginPage() == nullptr; }));
    EXPECT_TRUE(waitLive([&] { return signingOut.isReady(); }));
    ASSERT_TRUE(waitLive([&] { return allHealthy(); })) << live().toString();
    EXPECT_EQ(live().userId, std::optional<std::string>(dana));
    EXPECT_TRUE(waitLive([&] { return openOnServer(dana) == 4; })) << openOnServer(dana);
}

// With the backend's flag off the app opens no stream, and his message
// still arrives, by polling.
TEST_F(PollingChatsJourneyTest, WithTheFlagOffTheMessageArrivesByPolling) {
    const std::string marcus = devserver::demoChatRoomId("dana-marcus");
    ASSERT_NO_FATAL_FAILURE(startLive(1440));
    AppRouter::authenticatedRouterConfig(*container)->go("/chat/" + marcus);
    ASSERT_TRUE(runOpen([&] { return room() && room()->shownBody() == "conversation"; }));
    ASSERT_EQ(postAsMarcus(marcus, "rt-polled-1", "Polled, not pushed."), 200);
    ASSERT_TRUE(runOpen([&] { return roomShows([](const Message& m) { return m.id == "rt-polled-1"; }); }));
    EXPECT_FALSE(live().enabled) << live().toString();
    EXPECT_EQ(openOnServer(devserver::demoMemberId(devserver::kDemoMemberName)), 0u);
    EXPECT_GE(requestsTo("GET /chat/messages/by_room/" + marcus), 1u);
}

}  // namespace
