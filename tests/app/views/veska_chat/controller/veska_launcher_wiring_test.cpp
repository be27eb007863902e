// End to end through the production wiring: the root container as the
// start-up builds it, the demo member signed in against the local backend.
// The launcher's history lists the member's real sessions newest first,
// picking one leaves its intent pending for the assistant page, and the
// conversation controller streams a turn, falls back once when the stream
// fails before its first token, and shows its line when that fails too.
#include "tests/app/views/veska_chat/controller/veska_devserver_fixture.h"

#include "app/providers/user/current_uid_provider.h"
#include "app/views/veska_chat/controller/veska_chat_controller.h"
#include "app/views/veska_chat/controller/veska_intent.h"
#include "app/views/launcher/launcher_model.h"
#include "devserver/server/demo_seed.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

class VeskaLauncherWiringTest : public ::testing::Test {
protected:
    void SetUp() override { app.start(); }
    // The controller, once it knows the signed-in member (a send before
    // that does nothing).
    std::shared_ptr<VeskaChatController> readyController() {
        auto& container = *app.container;
        EXPECT_TRUE(app.runUntil(
            [&] { return platform::read(container, currentUIDAsyncProvider).valueOrNull() != nullptr; }));
        return platform::notifier(container, veskaChatControllerProvider);
    }
    platform::TestEventLoop loop;
    veska_test::VeskaDevserverApp app{loop};
};

TEST_F(VeskaLauncherWiringTest, TheLauncherHistoryListsTheSeededSessionsNewestFirstAndAPickIsPending) {
    auto& container = *app.container;
    auto launcher = platform::read(container, launcherAssistantProvider);
    int changes = 0;
    auto stop = launcher->listen([&] { ++changes; });
    launcher->refreshSessions();
    ASSERT_TRUE(app.runUntil([&] { return launcher->sessions().size() >= 4; }));
    const auto summaries = VeskaSessionSummary::fromSessions(launcher->sessions());
    std::vector<std::string> ids;
    for (const auto& s : summaries) ids.push_back(s.id);
    EXPECT_EQ(ids, (std::vector<std::string>{devserver::demoId("assistant-session", "crown-margins"),
                                             devserver::demoId("assistant-session", "endo-irrigation"),
                                             devserver::demoId("assistant-session", "long-consultation"),
                                             devserver::demoId("assistant-session", "implant-spacing")}));
    EXPECT_EQ(summaries[0].title, "Crown margins on molars");
    EXPECT_EQ(summaries[0].updatedAgo, std::optional<std::string>("10 minutes ago"));
    EXPECT_GT(changes, 0);

    // The launcher's pick of a conversation, as its history row does it.
    launcher->requestIntent({std::nullopt, summaries[2].id, false});
    const auto pending = platform::read(container, pendingVeskaIntentProvider);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->sessionId, std::optional<std::string>(summaries[2].id));
    stop();
}

TEST_F(VeskaLauncherWiringTest, ATurnStreamsAndFallsBackOverTheWire) {
    auto& container = *app.container;
    auto watching = platform::listen(container, veskaChatControllerProvider, [](auto*, auto&) {});
    auto controller = readyController();
    auto turn = controller->sendMessageStreaming("What margin for a molar crown?");
    ASSERT_TRUE(app.runUntil([&] { return turn.isReady(); }));
    const VeskaChatState& s = controller->current();
    ASSERT_EQ(s.messages.size(), 2u);
    EXPECT_FALSE(s.messages.back().message.empty());
    EXPECT_EQ(s.error, std::nullopt);
    ASSERT_TRUE(s.sessionId);
    EXPECT_EQ(s.turnMeta->count(s.messages.back().id), 1u);

    // Before the first token: one answer without streaming.
    app.faults(Json{{"restFirstErrorCount", 1}});
    auto fallback = controller->sendMessageStreaming("And for a premolar?");
    ASSERT_TRUE(app.runUntil([&] { return fallback.isReady(); }));
    EXPECT_EQ(controller->current().error, std::nullopt);
    EXPECT_FALSE(controller->current().messages.back().message.empty());
    EXPECT_NE(controller->current().messages.back().message, kVeskaSyncFailed);

    // And when that fails too.
    app.faults(Json{{"restFirstErrorCount", 1}, {"fallbackStatus", 503}});
    auto failing = controller->sendMessageStreaming("And for an incisor?");
    ASSERT_TRUE(app.runUntil([&] { return failing.isReady(); }));
    EXPECT_EQ(controller->current().error, std::optional<std::string>("Failed to get AI response"));
    EXPECT_EQ(controller->current().messages.back().message, kVeskaSyncFailed);
    watching.close();
}

TEST_F(VeskaLauncherWiringTest, TheTitleWaitPollsUntilTheBackendNamesTheSession) {
    auto& container = *app.container;
    auto watching = platform::listen(container, veskaChatControllerProvider, [](auto*, auto&) {});
    auto controller = readyController();
    app.faults(Json{{"titleDefaultPolls", 3}});
    auto turn = controller->sendMessageStreaming("Bridge abutment choice");
    ASSERT_TRUE(app.runUntil([&] { return turn.isReady(); }));
    const std::string id = *controller->current().sessionId;
    auto titled = [&] {
        for (const auto& s : *controller->current().sessions)
            if (veskaSessionIdOf(s) == id) return VeskaSessionSummary::titleOf(s) == "Bridge abutment choice";
        return false;
    };
    ASSERT_TRUE(app.runUntil(titled));
    watching.close();
}

}  // namespace
}  // namespace quorvane
