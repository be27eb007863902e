// Member A's conversation with Veska still in flight when A signs out and
// B signs in: A's answer streaming, A's title wait pending, A's pending
// intent and chosen effort. The launcher's side of the conversation is
// wired as the production wiring does. B's controller starts empty and
// lists only B's sessions; nothing of A's answer reaches B's state, and
// A's title wait asks nothing more once A has gone.
#include "tests/app/session/two_member_harness.h"

#include "app/config/quorvane_app/production_wiring.h"
#include "app/views/veska_chat/controller/veska_chat_controller.h"
#include "app/views/veska_chat/controller/veska_intent.h"
#include "app/views/launcher/launcher_model.h"
#include "tests/app/views/veska_chat/controller/fake_ai_service.h"

namespace quorvane::two_member {
namespace {

using veska_test::FakeAI;
using Json = nlohmann::ordered_json;

class VeskaTwoMemberTest : public TwoMemberTest {
protected:
    std::vector<platform::ProviderOverride> wiredOverrides() override {
        std::vector<platform::ProviderOverride> out{aiServiceProvider.overrideWithValue(veska)};
        for (auto& o : arrivedAreaOverrides())
            if (o.def == &launcherAssistantProvider.def()) out.push_back(o);
        return out;
    }
    std::shared_ptr<VeskaChatController> controller() {
        return platform::notifier(*container, veskaChatControllerProvider);
    }
    std::shared_ptr<FakeAI> veska = std::make_shared<FakeAI>();
};

TEST_F(VeskaTwoMemberTest, BSeesNothingOfAsConversationStillInFlight) {
    signIn(kMemberA);
    veska->sessions = {Json{{"id", "a-session"}, {"title", "A's implants"}}};
    veska->createdId = "a-new";
    auto launcher = platform::read(*container, launcherAssistantProvider);
    auto stopListening = launcher->listen([] {});
    launcher->refreshSessions();
    ASSERT_TRUE(settleOpen([&] { return launcher->sessions().size() == 1; }));
    launcher->requestIntent({std::string("A's question"), std::nullopt, false});

    // A's page watches the conversation through the change of member.
    auto aWatching = platform::listen(*container, veskaChatControllerProvider, [](auto*, auto&) {});
    veska->sessionAnswers = {{Json{{"id", "a-new"}, {"title", "Veska Chat Session"}}}};
    auto turn = controller()->sendMessageStreaming("A's private question");
    ASSERT_TRUE(settleOpen([&] { return veska->streams.size() == 1; }));
    veska->stream(0).feed->add("A's answer begins");
    settleFor(std::chrono::milliseconds(20));
    ASSERT_EQ(controller()->current().messages.back().message, "A's answer begins");

    switchToB();
    stopListening();
    aWatching.close();
    veska->sessionAnswers.clear();
    veska->sessions = {Json{{"id", "b-session"}, {"title", "B's ortho"}}};
    const int readsAtSwitch = veska->sessionReads;

    // A's answer goes on arriving and completes; A's title wait would start.
    veska->stream(0).feed->add(" and goes on");
    veska->stream(0).feed->close();
    settleFor(std::chrono::seconds(20));
    EXPECT_EQ(veska->sessionReads, readsAtSwitch) << "A's title wait asked for A's sessions after A left";

    auto watching = platform::listen(*container, veskaChatControllerProvider, [](auto*, auto&) {});
    const VeskaChatState b = platform::read(*container, veskaChatControllerProvider);
    EXPECT_TRUE(b.messages.empty());
    EXPECT_EQ(b.sessionId, std::nullopt);
    EXPECT_TRUE(b.sessions->empty());
    EXPECT_FALSE(b.isLoading);
    EXPECT_FALSE(controller()->historyLoaded());
    EXPECT_EQ(platform::read(*container, pendingVeskaIntentProvider), std::nullopt);

    auto bLauncher = platform::read(*container, launcherAssistantProvider);
    EXPECT_NE(bLauncher, launcher);
    auto bListening = bLauncher->listen([] {});
    bLauncher->refreshSessions();
    ASSERT_TRUE(settleOpen([&] { return bLauncher->sessions().size() == 1; }));
    EXPECT_EQ(bLauncher->sessions()[0]["id"], "b-session");
    auto loading = controller()->loadChatHistoryIfNeeded(false);
    ASSERT_TRUE(settleOpen([&] { return loading.isReady(); }));
    for (const auto& m : controller()->current().messages) EXPECT_EQ(m.message.find("A's"), std::string::npos);
    bListening();
    watching.close();
}

}  // namespace
}  // namespace quorvane::two_member
