// The assistant page as the application wired like main shows it, in a
// real window against the local backend, once over server-sent events and
// once over gRPC: the demo member signs in, opens the Veska tab, taps a
// starter and reads the streamed answer, its thinking and meta line as
// assistive technology is told them; then asks through the composer for
// her cases and reads the case results card.
#include <gtkmm/textview.h>

#include "tests/app/config/quorvane_app/app_journey.h"

#include "app/config/router/app_router.h"
#include "app/config/router/records/main.h"
#include "app/services/auth/session/session_end.h"
#include "app/services/grpc/transport/grpc_transport_config.h"
#include "app/views/veska_chat/controller/veska_chat_controller.h"
#include "app/views/veska_chat/components/session_drawer.h"
#include "app/views/veska_chat/pages/veska_chat_page.h"
#include "devserver/server/demo_seed.h"
#include "app/widgets/quorvane/m_icon.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

void journeyLabels(Gtk::Widget* root, std::vector<Gtk::Label*>& out) {
    if (!root || dynamic_cast<MIcon*>(root) || !root->get_visible()) return;
    if (auto* l = dynamic_cast<Gtk::Label*>(root)) out.push_back(l);
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children()) journeyLabels(child, out);
}

class VeskaJourneyTest : public AppJourneyTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        backendGrpc = true;
        if (GetParam()) backendSettings["grpc-areas"] = "assistant";
        backendSettings["assistant-pause"] = "5";
        AuthViewTest::SetUp();
        wireAsTheStartUp();
    }
    VeskaChatPage* page() { return dynamic_cast<VeskaChatPage*>(onScreen("veska-chat-page")); }
    std::shared_ptr<VeskaChatController> controller() {
        return platform::notifier(*container, veskaChatControllerProvider);
    }
    // What assistive technology reads of the labels under `root`.
    std::string spoken(Gtk::Widget* root) {
        std::vector<Gtk::Label*> labels;
        journeyLabels(root, labels);
        std::string out;
        for (Gtk::Label* l : labels) out += uitest::accessibleOf(*l).name + "\n";
        return out;
    }
    std::string lastAnswer() {
        const auto& m = controller()->current().messages;
        for (std::size_t i = m.size(); i-- > 0;)
            if (m[i].messageType == MessageType::ai) return m[i].id;
        return {};
    }
};

TEST_P(VeskaJourneyTest, AStarterStreamsInAndItsCardsAreRead) {
    const bool grpc = GetParam();
    openTheApp(1200, 860,
               {grpcTransportConfigProvider.overrideWithValue(GrpcTransportConfig{
                   "https://127.0.0.1:" + std::to_string(server->grpcPort()), "", server->grpcRootCertificatePem()})});
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    AppRouter::authenticatedRouterConfig(*container)->go(MainTabs::location(MainTab::veska));
    ASSERT_TRUE(runAdvancing([&] { return onScreen("veska-starter-0") != nullptr && controller()->historyLoaded(); }))
        << "page " << (page() != nullptr) << " starter " << (onScreen("veska-starter-0") != nullptr) << " loaded "
        << controller()->historyLoaded() << " location " << AppRouter::authenticatedRouterConfig(*container)->location()
        << " body " << (page() ? static_cast<int>(page()->body()) : -1);
    ASSERT_NE(page(), nullptr);
    EXPECT_TRUE(page()->wide());

    auto* starter = dynamic_cast<Gtk::Button*>(onScreen("veska-starter-0"));
    ASSERT_NE(starter, nullptr);
    const auto a11yStarter = uitest::accessibleOf(*starter);
    EXPECT_EQ(a11yStarter.role, ATK_ROLE_PUSH_BUTTON);
    EXPECT_EQ(a11yStarter.name, veskaConversationStarters()[0]);
    starter->clicked();
    ASSERT_TRUE(runAdvancing([&] {
        const std::string id = lastAnswer();
        return !id.empty() && !controller()->current().isLoading && onScreen("veska-answer-meta") != nullptr;
    }));
    const std::string answer = lastAnswer();
    Gtk::Widget* row = onScreen("veska-item-" + answer);
    ASSERT_NE(row, nullptr);
    const std::string said = spoken(row);
    EXPECT_NE(said.find("Root canal treatment"), std::string::npos) << said;
    EXPECT_NE(said.find("Irrigation"), std::string::npos) << said;
    Gtk::Widget* thinking = onScreen("veska-thinking-toggle");
    ASSERT_NE(thinking, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*thinking).name.rfind("Veska thought for ", 0), 0u);
    auto* meta = dynamic_cast<Gtk::Label*>(onScreen("veska-answer-meta"));
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->get_text().raw().rfind("Auto · ", 0), 0u);
    Gtk::Widget* retry = onScreen("veska-answer-retry");
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*retry).name, "Retry");

    // Her cases, asked through the composer.
    auto* field = dynamic_cast<Gtk::TextView*>(onScreen("composer-text"));
    ASSERT_NE(field, nullptr);
    field->get_buffer()->set_text("find my cases");
    auto* send = dynamic_cast<Gtk::Button*>(onScreen("composer-send-button"));
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*send).name, "Send message");
    send->clicked();
    EXPECT_EQ(field->get_buffer()->size(), 0);
    ASSERT_TRUE(runAdvancing([&] {
        const std::string id = lastAnswer();
        return id != answer && !controller()->current().isLoading && onScreen("veska-case-results-card") != nullptr;
    }));
    Gtk::Widget* card = onScreen("veska-case-results-card");
    const std::string cardSaid = spoken(card);
    EXPECT_NE(cardSaid.find("Use in this chat"), std::string::npos) << cardSaid;
    EXPECT_NE(cardSaid.find("of your cases"), std::string::npos) << cardSaid;

    if (grpc) {
        EXPECT_EQ(requestsTo("POST /ai/chat/messages/stream"), 0u);
        EXPECT_GE(requestsTo("gRPC /vorn.v1.AssistantService/"), 2u);
    } else {
        EXPECT_EQ(requestsTo("POST /ai/chat/messages/stream 200", 2), 2u);
    }
    viewtest::screenshotIfAsked(*window, grpc ? "veska_journey_grpc" : "veska_journey_sse");
}

// Dana signs out while her turn is still on its way; Marcus signs in in
// the same process and his assistant page shows nothing of hers.
TEST_P(VeskaJourneyTest, TheNextMemberSeesNothingOfTheLastOnesConversation) {
    if (GetParam()) GTEST_SKIP() << "one road is enough for the sign-out";
    openTheApp(1200, 860,
               {grpcTransportConfigProvider.overrideWithValue(GrpcTransportConfig{
                   "https://127.0.0.1:" + std::to_string(server->grpcPort()), "", server->grpcRootCertificatePem()})});
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    AppRouter::authenticatedRouterConfig(*container)->go(MainTabs::location(MainTab::veska));
    ASSERT_TRUE(runAdvancing([&] { return onScreen("veska-starter-0") != nullptr && controller()->historyLoaded(); }));
    ASSERT_TRUE(runAdvancing([&] { return onScreen(VeskaSessionList::rowName(devserver::demoId("assistant-session", "crown-margins"))) != nullptr; }));
    auto turn = controller()->sendMessageStreaming("Why? find my cases and share one");
    auto signingOut = runLogoutFromTap(*container);
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage("marcus.chen@quorvane.test"));
    AppRouter::authenticatedRouterConfig(*container)->go(MainTabs::location(MainTab::veska));
    ASSERT_TRUE(runAdvancing([&] { return page() != nullptr && controller()->historyLoaded(); }));
    ASSERT_TRUE(runAdvancing([&] { return onScreen(VeskaSessionList::rowName(devserver::demoId("assistant-session", "perio-recall"))) != nullptr; }));
    runAdvancing([&] { return turn.isReady() && signingOut.isReady(); });
    for (const auto& m : controller()->current().messages)
        EXPECT_EQ(m.message.find("find my cases"), std::string::npos) << m.message;
    EXPECT_EQ(onScreen(VeskaSessionList::rowName(devserver::demoId("assistant-session", "crown-margins"))), nullptr);
    EXPECT_EQ(onScreen("veska-case-results-card"), nullptr);
    EXPECT_EQ(onScreen("veska-action-card"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Roads, VeskaJourneyTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Grpc" : "Sse"; });

}  // namespace
