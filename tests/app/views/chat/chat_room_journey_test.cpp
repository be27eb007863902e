// The open room's live parts in the application's window against the local
// backend in this process, the areas wired as the start-up wires them: the
// demo member signs in, the rail's messages badge shows the seeded unread
// count and rises when another member writes, and "/dev/chat-room" shows
// the other member's messages as they come, without a reload.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <httplib.h>

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/providers/chat/total_unread_count.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/chat/components/messages_list_view.h"
#include "app/views/chat/controller/unread_messages_controller.h"
#include "app/views/chat/pages/chat_room_dev_page.h"
#include "app/views/main/nav/c_nav_item.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "devserver/areas/chat/chat_api.h"
#include "devserver/server/demo_seed.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

template <class W>
void collectOfType(Gtk::Widget* w, std::vector<W*>& out) {
    if (!w) return;
    if (auto* hit = dynamic_cast<W*>(w)) out.push_back(hit);
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (Gtk::Widget* child : c->get_children()) collectOfType(child, out);
}

class ChatRoomJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        inProcessBackend = false;
        AuthViewTest::SetUp();
        devserver::DevServerOptions options;
        options.port = 0;
        options.demoEmail = kDemoEmail;
        options.demoPassword = kDemoPassword;
        options.signingKey = "a signing key for the view tests, 32+ bytes";
        options.passwordHashIterations = 1000;
        options.extraAreas.push_back(devserver::areaMaker<devserver::ChatFaultsArea>());
        options.requestLog = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            requestLines.push_back(line);
        };
        server = std::make_unique<devserver::DevServer>(std::move(options));
        server->start();
        backendUrl = server->baseUrl();
    }

    std::optional<std::string> railBadge() {
        std::vector<CNavItemWithBadge*> items;
        collectOfType(window.get(), items);
        for (auto* item : items)
            if (item->get_mapped()) return item->badgeShown() ? item->badgeText() : std::string();
        return std::nullopt;
    }
    // Marcus writes in the room through the test route.
    std::string marcusWrites(const std::string& room, const std::string& text) {
        httplib::Client client(backendUrl);
        nlohmann::json body{{"chatId", room}, {"senderId", devserver::demoMemberId("marcus-chen")}, {"message", text}};
        auto res = client.Post("/test/chat/messages", body.dump(), "application/json");
        EXPECT_TRUE(res && res->status == 200);
        return res ? nlohmann::json::parse(res->body).value("id", "") : "";
    }
    // Polls come every 10 to 30 virtual seconds: up to three minutes in
    // quarter-second steps.
    template <class P>
    bool runPolling(P done) {
        for (int i = 0; i < 720 && !done(); ++i) {
            loop.advance(std::chrono::milliseconds(250));
            loop.runUntilIdle();
            while (gtk_events_pending()) gtk_main_iteration_do(false);
            if (i % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        viewtest::settle(loop, 2);
        return done();
    }
    ChatRoomDevPage* devPage() { return dynamic_cast<ChatRoomDevPage*>(onScreen("chat-room-dev-page")); }
    bool devPageShows(const std::string& id) {
        ChatRoomDevPage* page = devPage();
        if (!page || !page->list()) return false;
        for (const auto& m : page->list()->order().messages())
            if (m.id == id) return true;
        return false;
    }
};

TEST_F(ChatRoomJourneyTest, TheBadgeCountsTheUnreadAndTheDevRoomShowsAnotherMembersMessages) {
    const std::string room = devserver::demoChatRoomId("dana-marcus");
    wireAsTheStartUp();
    openTheApp(1400, 900);
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());

    // The seeded rooms hold three unread messages: two from Marcus, one in
    // the implant planning group.
    ASSERT_TRUE(runPolling([&] { return railBadge() == std::optional<std::string>("3"); })) << railBadge().value_or("none");
    EXPECT_EQ(platform::read(*container, totalUnreadCountProvider), 3);
    viewtest::screenshotIfAsked(*window, "chat_room_badge_seeded");

    marcusWrites(room, "One more thing about the margins.");
    ASSERT_TRUE(runPolling([&] { return railBadge() == std::optional<std::string>("4"); })) << railBadge().value_or("none");
    EXPECT_GE(requestsTo("GET /chat/messages/batch/unread_counts"), 1u);

    // The room's development page shows what the room holds, then what
    // Marcus writes while it is open, without a reload.
    AppRouter::authenticatedRouterConfig(*container)->go("/dev/chat-room?chatId=" + room);
    ASSERT_TRUE(runAdvancing([&] { return devPage() != nullptr && devPage()->list()->order().messages().size() >= 8; }));
    const std::size_t compositeReads = requestsTo("GET /chat/chat_rooms/" + room);
    const std::string live = marcusWrites(room, "Are you still there?");
    ASSERT_TRUE(runPolling([&] { return devPageShows(live); }));
    EXPECT_EQ(requestsTo("GET /chat/chat_rooms/" + room), compositeReads) << "the room was not read again";
    // The open room counts 0 in the room counts.
    EXPECT_EQ(platform::read(*container, unreadMessagesControllerProvider).getChatUnreadCount(room), 0);
    viewtest::screenshotIfAsked(*window, "chat_room_dev_page_live");
}

}  // namespace
