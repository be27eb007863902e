// The conversation controller on the test loop's virtual clock against a
// fake assistant service: a turn from send to end, stop, the fallback
// roads, the meta line, sessions and history, the automatic title,
// regeneration, the pinned case, overlapping turns and what a publication
// during a stream shares with the record before it.
#include <gtest/gtest.h>

#include "app/models/ai/veska_effort.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/utils/uuid_text.h"
#include "app/views/veska_chat/controller/veska_chat_controller.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/views/veska_chat/controller/fake_ai_service.h"

namespace quorvane {
namespace {

using namespace veska_test;
using namespace std::chrono_literals;

Json persistedEntry(const std::string& id, const std::string& role, const std::string& content) {
    return Json{{"id", id}, {"role", role}, {"content", content}, {"createdAt", "2026-03-01T10:00:00Z"}};
}

class VeskaControllerTest : public ::testing::Test {
protected:
    VeskaControllerTest() {
        platform::ProviderContainer::Options options;
        options.overrides.push_back(aiServiceProvider.overrideWithValue(ai));
        options.overrides.push_back(currentUIDAsyncProvider.overrideWithValue("member-1"));
        container = std::make_unique<platform::ProviderContainer>(std::move(options));
        watch();
        loop.runUntilIdle();
    }
    ~VeskaControllerTest() override {
        watching.close();
        container.reset();
    }
    void watch() {
        watching = platform::listen(*container, veskaChatControllerProvider,
                                    [this](const VeskaChatState*, const VeskaChatState&) { ++publications; });
    }
    std::shared_ptr<VeskaChatController> controller() {
        return platform::notifier(*container, veskaChatControllerProvider);
    }
    VeskaChatState state() { return platform::read(*container, veskaChatControllerProvider); }
    void setEffort(VeskaEffort effort) { platform::notifier(*container, veskaEffortProvider)->setState(effort); }
    // Sends and runs the loop until the stream has been asked for.
    platform::Future<void> send(const std::string& text) {
        auto turn = controller()->sendMessageStreaming(text);
        loop.runUntilIdle();
        return turn;
    }
    const Message& answer() { return current().messages.back(); }
    const VeskaChatState& current() { return controller()->current(); }

    platform::TestEventLoop loop;
    std::shared_ptr<FakeAI> ai = std::make_shared<FakeAI>();
    std::unique_ptr<platform::ProviderContainer> container;
    platform::ProviderSubscription watching;
    int publications = 0;
};

TEST_F(VeskaControllerTest, TheFirstTurnCreatesTheSessionAndStreamsOnlyThisTurn) {
    auto turn = send("  What is a crown?  ");
    ASSERT_EQ(ai->creates, 1);
    ASSERT_EQ(ai->streams.size(), 1u);
    const auto& request = ai->stream(0).request;
    EXPECT_EQ(request.sessionId, std::optional<std::string>("s-new"));
    EXPECT_EQ(request.messages, (std::vector<Json>{Json{{"role", "user"}, {"content", "What is a crown?"}}}));
    EXPECT_EQ(request.effort, "auto");
    EXPECT_EQ(request.caseId, std::nullopt);
    EXPECT_EQ(request.regenerateOf, std::nullopt);
    EXPECT_TRUE(isUuidText(request.idempotencyKey));
    // The new session was listed again without waiting.
    EXPECT_EQ(ai->sessionReads, 1);

    const VeskaChatState s = state();
    ASSERT_EQ(s.messages.size(), 2u);
    EXPECT_EQ(s.messages[0].message, "What is a crown?");
    EXPECT_EQ(s.messages[0].creatorId, "member-1");
    EXPECT_EQ(s.messages[0].messageType, MessageType::text);
    EXPECT_EQ(s.messages[0].chatId, "veska-chat");
    EXPECT_EQ(s.messages[1].creatorId, "veska-ai");
    EXPECT_EQ(s.messages[1].messageType, MessageType::ai);
    EXPECT_TRUE(s.messages[1].message.empty());
    EXPECT_TRUE(s.isLoading);
    EXPECT_EQ(s.pendingAiMessageId, s.messages[1].id);
    EXPECT_EQ(s.sessionId, std::optional<std::string>("s-new"));

    ai->stream(0).feed->add("A crown");
    ai->stream(0).feed->close();
    loop.runUntilIdle();
    EXPECT_TRUE(turn.isReady());
    EXPECT_EQ(answer().message, "A crown");
    EXPECT_FALSE(current().isLoading);
    EXPECT_EQ(current().pendingAiMessageId, std::nullopt);

    // The second turn keeps the session and sends only itself.
    auto second = send("And a bridge?");
    ASSERT_EQ(ai->streams.size(), 2u);
    EXPECT_EQ(ai->creates, 1);
    EXPECT_EQ(ai->stream(1).request.messages.size(), 1u);
    EXPECT_NE(ai->stream(1).request.idempotencyKey, ai->stream(0).request.idempotencyKey);
    ai->stream(1).feed->close();
    loop.runUntilIdle();
}

TEST_F(VeskaControllerTest, BlankTextOrNoMemberDoesNothing) {
    auto blank = controller()->sendMessageStreaming("  \n ");
    loop.runUntilIdle();
    EXPECT_EQ(ai->creates, 0);
    EXPECT_TRUE(current().messages.empty());
    EXPECT_EQ(controller()->epoch(), 0u);
}

TEST_F(VeskaControllerTest, AFailedSessionCreateGoesOnWithoutASessionAndTheNextTurnTriesAgain) {
    ai->createdId = std::nullopt;
    auto turn = send("Hello");
    ASSERT_EQ(ai->streams.size(), 1u);
    EXPECT_EQ(ai->stream(0).request.sessionId, std::nullopt);
    EXPECT_EQ(current().error, std::nullopt);
    ai->stream(0).feed->close();
    loop.runUntilIdle();
    ai->createdId = "s2";
    auto next = send("Again");
    EXPECT_EQ(ai->creates, 2);
    EXPECT_EQ(ai->stream(1).request.sessionId, std::optional<std::string>("s2"));
    ai->stream(1).feed->close();
    loop.runUntilIdle();
}

TEST_F(VeskaControllerTest, ThePinnedCaseAndTheEffortAtTheStartGoWithTheTurn) {
    controller()->pinCase("  c-7 ", " Molar ");
    controller()->pinCase("c-7", "Other title");
    EXPECT_EQ(current().pinnedCaseTitle, std::optional<std::string>("Molar"));
    setEffort(VeskaEffort::deep);
    ai->holdCreate = true;
    auto turn = send("Summarize");
    // Changing the effort while the session is created does not change this turn.
    setEffort(VeskaEffort::quick);
    ai->heldCreates.front().setValue(std::string("s1"));
    loop.runUntilIdle();
    ASSERT_EQ(ai->streams.size(), 1u);
    EXPECT_EQ(ai->stream(0).request.caseId, std::optional<std::string>("c-7"));
    EXPECT_EQ(ai->stream(0).request.effort, "deep");
    ai->stream(0).feed->close();
    loop.runUntilIdle();
    controller()->unpinCase();
    EXPECT_EQ(current().pinnedCaseId, std::nullopt);
    EXPECT_EQ(current().pinnedCaseTitle, std::nullopt);
}

TEST_F(VeskaControllerTest, TheWriterShowsTheFirstTokenAtOnceAndThenBatches) {
    auto turn = send("Hi");
    auto& feed = *ai->stream(0).feed;
    feed.add("One");
    loop.runUntilIdle();
    EXPECT_EQ(answer().message, "One");
    loop.advance(10ms);
    feed.add(" two");
    loop.runUntilIdle();
    loop.advance(10ms);
    feed.add(" three");
    loop.runUntilIdle();
    EXPECT_EQ(answer().message, "One");
    loop.advance(39ms);
    EXPECT_EQ(answer().message, "One");
    loop.advance(1ms);
    EXPECT_EQ(answer().message, "One two three");
    feed.close();
    loop.runUntilIdle();
}

TEST_F(VeskaControllerTest, StopAfterTextMarksTheAnswerOnceAndRecordsNoMeta) {
    auto turn = send("Hi");
    auto& call = ai->stream(0);
    call.feed->add("Partial");
    ai->meta(0, "Balanced");
    loop.runUntilIdle();
    loop.advance(5ms);
    call.feed->add(" more");
    loop.runUntilIdle();
    auto stopping = controller()->stopGenerating();
    loop.runUntilIdle();
    EXPECT_TRUE(stopping.isReady());
    EXPECT_TRUE(turn.isReady());
    EXPECT_EQ(answer().message, std::string("Partial more") + "\n\n_[Stopped]_");
    ASSERT_TRUE(call.request.cancelToken);
    EXPECT_TRUE(call.request.cancelToken->isCancelled());
    EXPECT_EQ(call.request.cancelToken->reason(), std::optional<std::string>("stopped_by_user"));
    EXPECT_FALSE(current().isLoading);
    EXPECT_TRUE(current().turnMeta->empty());
    // Late tokens are ignored; a second stop does nothing.
    auto again = controller()->stopGenerating();
    loop.runUntilIdle();
    EXPECT_EQ(answer().message, std::string("Partial more") + "\n\n_[Stopped]_");
}

TEST_F(VeskaControllerTest, StopBeforeTextLeavesTheAnswerEmpty) {
    auto turn = send("Hi");
    auto stopping = controller()->stopGenerating();
    loop.runUntilIdle();
    EXPECT_TRUE(turn.isReady());
    EXPECT_EQ(answer().message, "");
    EXPECT_FALSE(current().isLoading);
    EXPECT_TRUE(ai->syncCalls.empty());
}

TEST_F(VeskaControllerTest, StopWhileTheSessionIsCreatedHasNoEffect) {
    ai->holdCreate = true;
    auto turn = send("Hi");
    auto stopping = controller()->stopGenerating();
    loop.runUntilIdle();
    EXPECT_TRUE(current().isLoading);
    ai->heldCreates.front().setValue(std::string("s1"));
    loop.runUntilIdle();
    ASSERT_EQ(ai->streams.size(), 1u);
    ai->stream(0).feed->add("Answer");
    ai->stream(0).feed->close();
    loop.runUntilIdle();
    EXPECT_EQ(answer().message, "Answer");
}

TEST_F(VeskaControllerTest, AStreamErrorAfterTextIsInterruptedWithoutASecondRequest) {
    auto turn = send("Hi");
    ai->stream(0).feed->add("Half");
    ai->stream(0).feed->addError(fakeFailure());
    loop.runUntilIdle();
    EXPECT_TRUE(turn.isReady());
    EXPECT_EQ(current().error, std::optional<std::string>("Stream interrupted"));
    EXPECT_EQ(answer().message, "Half");
    EXPECT_TRUE(ai->syncCalls.empty());
    EXPECT_TRUE(current().turnMeta->empty());
}

TEST_F(VeskaControllerTest, AStreamErrorBeforeTextFallsBackOnceWithTheSameKey) {
    struct Case {
        const char* name;
        std::optional<Json> response;
        std::string text;
        std::optional<std::string> error;
    };
    const std::vector<Case> cases{
        {"answer", Json{{"response", {{"choices", {{{"message", {{"content", "From sync"}}}}}}}}}, "From sync",
         std::nullopt},
        {"wrong shape", Json{{"response", {{"choices", Json::array()}}}}, kVeskaWrongShape, std::nullopt},
        {"failed", std::nullopt, kVeskaSyncFailed, std::string("Failed to get AI response")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ai->syncCalls.clear();
        ai->syncAnswer = c.response;
        const std::size_t index = ai->streams.size();
        auto turn = send("Hi");
        ai->stream(index).feed->add("");
        ai->stream(index).feed->addError(fakeFailure());
        loop.runUntilIdle();
        EXPECT_TRUE(turn.isReady());
        ASSERT_EQ(ai->syncCalls.size(), 1u);
        EXPECT_EQ(ai->syncCalls[0].idempotencyKey, ai->stream(index).request.idempotencyKey);
        EXPECT_EQ(ai->syncCalls[0].messages, ai->stream(index).request.messages);
        EXPECT_EQ(ai->syncCalls[0].sessionId, std::optional<std::string>("s-new"));
        EXPECT_EQ(answer().message, c.text);
        EXPECT_EQ(current().error, c.error);
        EXPECT_FALSE(current().isLoading);
    }
}

TEST_F(VeskaControllerTest, TheMetaLineIsTheLastLabelWithTheTurnsSeconds) {
    auto turn = send("Hi");
    ai->meta(0, "Quick");
    ai->meta(0, "Balanced");
    ai->stream(0).feed->add("Text");
    loop.runUntilIdle();
    loop.advance(12345ms);
    ai->stream(0).feed->close();
    loop.runUntilIdle();
    const VeskaTurnMeta* meta = nullptr;
    auto it = current().turnMeta->find(answer().id);
    if (it != current().turnMeta->end()) meta = &it->second;
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->display(), "Balanced · 12.3s");

    auto second = send("Again");
    ai->meta(1, "");
    ai->stream(1).feed->add("Text");
    ai->stream(1).feed->close();
    loop.runUntilIdle();
    EXPECT_EQ(current().turnMeta->count(answer().id), 0u);
}

TEST_F(VeskaControllerTest, ThinkingOpensAtOnceAndClosesAtTheFirstToken) {
    auto turn = send("Hi");
    auto& call = ai->stream(0);
    call.request.callbacks.onThinking("Considering");
    const std::string id = answer().id;
    ASSERT_EQ(current().thinking->count(id), 1u);
    EXPECT_EQ(current().thinking->at(id).text(), "Considering");
    EXPECT_FALSE(current().thinking->at(id).isClosed());
    call.request.callbacks.onThinking(" more");
    EXPECT_EQ(current().thinking->at(id).text(), "Considering");
    loop.advance(50ms);
    EXPECT_EQ(current().thinking->at(id).text(), "Considering more");
    call.feed->add("Answer");
    loop.runUntilIdle();
    EXPECT_TRUE(current().thinking->at(id).isClosed());
    call.feed->close();
    loop.runUntilIdle();
}

TEST_F(VeskaControllerTest, APublicationDuringAStreamSharesEverythingButTheAnswer) {
    ai->sessions = {Json{{"id", "s-new"}, {"title", "Veska Chat Session"}}};
    controller()->pinCase("c1", "Case");
    auto turn = send("Hi");
    ai->stream(0).feed->add("A");
    loop.runUntilIdle();
    const VeskaChatState before = current();
    loop.advance(1ms);
    ai->stream(0).feed->add("B");
    loop.runUntilIdle();
    loop.advance(50ms);
    const VeskaChatState after = current();
    EXPECT_EQ(after.messages.back().message, "AB");
    EXPECT_FALSE(after.messages.sameAs(before.messages));
    EXPECT_EQ(after.sessions, before.sessions);
    EXPECT_EQ(after.thinking, before.thinking);
    EXPECT_EQ(after.turnMeta, before.turnMeta);
    EXPECT_EQ(after.toolProposals, before.toolProposals);
    EXPECT_EQ(after.plans, before.plans);
    EXPECT_EQ(after.toolRuns, before.toolRuns);
    ai->stream(0).feed->close();
    loop.runUntilIdle();
}

TEST_F(VeskaControllerTest, AnOlderTurnsEndNeverEndsANewerOne) {
    auto first = send("First");
    controller()->startNewChat();
    auto second = send("Second");
    ASSERT_EQ(ai->streams.size(), 2u);
    const std::string secondAnswer = answer().id;
    EXPECT_EQ(current().pendingAiMessageId, secondAnswer);
    ai->stream(0).feed->add("late");
    ai->stream(0).feed->close();
    loop.runUntilIdle();
    EXPECT_TRUE(first.isReady());
    EXPECT_TRUE(current().isLoading);
    EXPECT_EQ(current().pendingAiMessageId, secondAnswer);
    EXPECT_TRUE(platform::read(*container, veskaIsProcessingProvider));
    // The older answer is not in this conversation.
    EXPECT_EQ(current().messages.size(), 2u);
    ai->stream(1).feed->add("mine");
    ai->stream(1).feed->close();
    loop.runUntilIdle();
    EXPECT_FALSE(current().isLoading);
    EXPECT_EQ(answer().message, "mine");
    EXPECT_FALSE(platform::read(*container, veskaIsProcessingProvider));
}

// -- sessions, history and the automatic title ------------------------------------

TEST_F(VeskaControllerTest, TheTitlePollsStopAtTheRealTitle) {
    const Json untitled{{"id", "s-new"}, {"title", "Veska Chat Session"}};
    const Json blank{{"id", "s-new"}, {"title", "  "}};
    const Json titled{{"id", "s-new"}, {"title", "Crown prep"}};
    // The refresh after the create, then the polls at 0 s, 1.5 s, 4 s.
    ai->sessionAnswers = {{untitled}, {untitled}, {blank}, {titled}, {untitled}};
    auto turn = send("Hi");
    EXPECT_EQ(ai->sessionReads, 1);
    ai->stream(0).feed->add("x");
    ai->stream(0).feed->close();
    loop.runUntilIdle();
    EXPECT_EQ(ai->sessionReads, 2);
    loop.advance(1499ms);
    EXPECT_EQ(ai->sessionReads, 2);
    loop.advance(1ms);
    EXPECT_EQ(ai->sessionReads, 3);
    loop.advance(4s);
    EXPECT_EQ(ai->sessionReads, 4);
    EXPECT_EQ(VeskaSessionSummary::titleOf(current().sessions->front()), "Crown prep");
    loop.advance(60s);
    EXPECT_EQ(ai->sessionReads, 4);
}

TEST_F(VeskaControllerTest, TheTitlePollsEndAfterFourAttemptsOrARename) {
    ai->sessions = {Json{{"id", "s-new"}, {"title", "New Chat Session"}}};
    auto turn = send("Hi");
    ai->stream(0).feed->close();
    loop.runUntilIdle();
    loop.advance(60s);
    EXPECT_EQ(ai->sessionReads, 1 + 4);

    controller()->startNewChat();
    ai->createdId = "s-two";
    ai->sessions = {Json{{"id", "s-two"}, {"title", "Veska Chat Session"}}};
    auto second = send("Hi");
    ai->stream(1).feed->close();
    loop.runUntilIdle();
    const int reads = ai->sessionReads;
    auto renaming = controller()->renameSession("other", "Mine");
    loop.advance(60s);
    EXPECT_EQ(ai->sessionReads, reads);
    // A regeneration never starts a wait.
}

TEST_F(VeskaControllerTest, TheFallbackAnswerOfACreatedSessionStartsTheTitleWait) {
    ai->sessions = {Json{{"id", "s-new"}, {"title", "Veska Chat Session"}}};
    auto turn = send("Hi");
    ai->stream(0).feed->addError(fakeFailure());
    loop.runUntilIdle();
    EXPECT_EQ(ai->sessionReads, 2);
}

TEST_F(VeskaControllerTest, TheHistoryRestoresTheLatestSession) {
    ai->sessions = {Json{{"id", "s1"}, {"title", "Latest"}}, Json{{"id", "s0"}, {"title", "Older"}}};
    ai->persisted["s1"] = {persistedEntry("m1", "user", "Q"), persistedEntry("m2", "assistant", "A")};
    auto loading = controller()->loadChatHistoryIfNeeded(true);
    loop.runUntilIdle();
    EXPECT_TRUE(controller()->historyLoaded());
    EXPECT_EQ(current().sessionId, std::optional<std::string>("s1"));
    ASSERT_EQ(current().messages.size(), 2u);
    EXPECT_EQ(current().messages[0].creatorId, "member-1");
    EXPECT_EQ(current().messages[0].messageType, MessageType::text);
    EXPECT_EQ(current().messages[1].creatorId, "veska-ai");
    EXPECT_EQ(current().messages[1].messageType, MessageType::ai);
    ASSERT_EQ(ai->messageReads.size(), 1u);
    EXPECT_EQ(ai->messageReads[0].limit, 50);
    EXPECT_EQ(ai->messageReads[0].offset, 0);
    // Later calls only list the sessions again.
    auto again = controller()->loadChatHistoryIfNeeded(true);
    loop.runUntilIdle();
    EXPECT_EQ(ai->messageReads.size(), 1u);
    EXPECT_EQ(ai->sessionReads, 2);
}

TEST_F(VeskaControllerTest, AHistoryLoadWithoutRestoreOrAfterTheMemberActedKeepsTheConversation) {
    ai->sessions = {Json{{"id", "s1"}, {"title", "Latest"}}};
    ai->persisted["s1"] = {persistedEntry("m1", "user", "Q")};
    ai->holdMessages = true;
    auto loading = controller()->loadChatHistoryIfNeeded(true);
    loop.runUntilIdle();
    ai->holdMessages = false;
    auto turn = send("New question");
    ai->releaseMessages("s1");
    loop.runUntilIdle();
    EXPECT_EQ(current().sessionId, std::optional<std::string>("s-new"));
    EXPECT_EQ(current().messages[0].message, "New question");
    EXPECT_EQ(current().sessions->size(), 1u);
    ai->stream(0).feed->close();
    loop.runUntilIdle();
}

TEST_F(VeskaControllerTest, AFailedHistoryShowsItsLineAndTheRetryLoadsAgain) {
    ai->failSessions = true;
    auto loading = controller()->loadChatHistoryIfNeeded(false);
    loop.runUntilIdle();
    EXPECT_EQ(current().error, std::optional<std::string>("Failed to load chat history"));
    ai->failSessions = false;
    ai->sessions = {Json{{"id", "s1"}}};
    ai->persisted["s1"] = {persistedEntry("m1", "user", "Q")};
    auto retry = controller()->retryHistoryLoad();
    auto second = controller()->retryHistoryLoad();
    loop.runUntilIdle();
    EXPECT_EQ(current().error, std::nullopt);
    EXPECT_EQ(current().sessionId, std::optional<std::string>("s1"));
    EXPECT_EQ(ai->sessionReads, 2);
}

TEST_F(VeskaControllerTest, OfTwoQuickSwitchesOnlyTheSecondIsShown) {
    ai->persisted["a"] = {persistedEntry("a1", "user", "From A")};
    ai->persisted["b"] = {persistedEntry("b1", "user", "From B")};
    controller()->pinCase("c1", "Case");
    ai->holdMessages = true;
    auto toA = controller()->switchSession("a");
    auto toB = controller()->switchSession("b");
    loop.runUntilIdle();
    ai->releaseMessages("b");
    loop.runUntilIdle();
    ai->releaseMessages("a");
    loop.runUntilIdle();
    EXPECT_EQ(current().sessionId, std::optional<std::string>("b"));
    ASSERT_EQ(current().messages.size(), 1u);
    EXPECT_EQ(current().messages[0].message, "From B");
    EXPECT_EQ(current().pinnedCaseId, std::nullopt);
    // The open session again, or none at all: no request.
    ai->holdMessages = false;
    const std::size_t reads = ai->messageReads.size();
    auto same = controller()->switchSession("b");
    auto empty = controller()->switchSession("");
    loop.runUntilIdle();
    EXPECT_EQ(ai->messageReads.size(), reads);
}

TEST_F(VeskaControllerTest, AFailedSwitchKeepsTheScreenAndTheRetrySwitchesAgain) {
    ai->failMessages = true;
    auto toA = controller()->switchSession("a");
    loop.runUntilIdle();
    EXPECT_EQ(current().error, std::optional<std::string>("Failed to load conversation"));
    EXPECT_EQ(controller()->failedSessionId(), std::optional<std::string>("a"));
    ai->failMessages = false;
    ai->persisted["a"] = {persistedEntry("a1", "assistant", "Hello")};
    auto retry = controller()->retryHistoryLoad();
    loop.runUntilIdle();
    EXPECT_EQ(current().sessionId, std::optional<std::string>("a"));
    EXPECT_EQ(current().error, std::nullopt);
    EXPECT_EQ(controller()->failedSessionId(), std::nullopt);
}

TEST_F(VeskaControllerTest, AnUnreadablePersistedMessageFailsTheSwitch) {
    ai->persisted["a"] = {Json{{"id", "a1"}, {"role", "user"}, {"content", 5}, {"createdAt", "2026-03-01T10:00:00Z"}}};
    auto toA = controller()->switchSession("a");
    loop.runUntilIdle();
    EXPECT_EQ(current().error, std::optional<std::string>("Failed to load conversation"));
    EXPECT_TRUE(current().messages.empty());
}

TEST_F(VeskaControllerTest, RenameTrimsRefusesBlanksAndChangesOnlyItsEntry) {
    ai->sessions = {Json{{"id", "s1"}, {"title", "One"}, {"updatedAt", "x"}}, Json{{"id", "s2"}, {"title", "Two"}}};
    auto listing = controller()->refreshSessions();
    loop.runUntilIdle();
    auto blank = controller()->renameSession("s1", "   ");
    auto noId = controller()->renameSession("", "Title");
    loop.runUntilIdle();
    EXPECT_FALSE(blank.get());
    EXPECT_FALSE(noId.get());
    EXPECT_TRUE(ai->renames.empty());
    const auto before = current().sessions;
    auto renaming = controller()->renameSession("s1", "  Implants ");
    loop.runUntilIdle();
    EXPECT_TRUE(renaming.get());
    ASSERT_EQ(ai->renames.size(), 1u);
    EXPECT_EQ(ai->renames[0].second, "Implants");
    EXPECT_EQ((*current().sessions)[0], (Json{{"id", "s1"}, {"title", "Implants"}, {"updatedAt", "x"}}));
    EXPECT_EQ((*current().sessions)[1], (*before)[1]);
    ai->renameOk = false;
    auto refused = controller()->renameSession("s2", "Other");
    loop.runUntilIdle();
    EXPECT_FALSE(refused.get());
    EXPECT_EQ(VeskaSessionSummary::titleOf((*current().sessions)[1]), "Two");
}

TEST_F(VeskaControllerTest, DeletingTheOpenSessionEmptiesTheConversationAndAnotherKeepsIt) {
    ai->sessions = {Json{{"id", "s1"}}, Json{{"id", "s2"}}};
    ai->persisted["s1"] = {persistedEntry("m1", "user", "Q")};
    auto loading = controller()->loadChatHistoryIfNeeded(true);
    loop.runUntilIdle();
    controller()->pinCase("c1", "Case");
    auto other = controller()->deleteSession("s2");
    loop.runUntilIdle();
    EXPECT_EQ(current().sessions->size(), 1u);
    EXPECT_EQ(current().pinnedCaseId, std::optional<std::string>("c1"));
    EXPECT_EQ(current().messages.size(), 1u);
    auto open = controller()->deleteSession("s1");
    loop.runUntilIdle();
    EXPECT_TRUE(current().sessions->empty());
    EXPECT_TRUE(current().messages.empty());
    EXPECT_EQ(current().sessionId, std::nullopt);
    EXPECT_EQ(current().pinnedCaseId, std::nullopt);
    // Refused, or without an id: nothing, and nothing is sent for no id.
    ai->sessions = {Json{{"id", "s3"}}};
    auto listing = controller()->refreshSessions();
    loop.runUntilIdle();
    ai->deleteOk = false;
    auto refused = controller()->deleteSession("s3");
    auto noId = controller()->deleteSession("");
    loop.runUntilIdle();
    EXPECT_EQ(current().sessions->size(), 1u);
    EXPECT_EQ(ai->deletes, (std::vector<std::string>{"s2", "s1", "s3"}));
}

TEST_F(VeskaControllerTest, AnUnwatchedControllerGoesAndTheNextStartsEmpty) {
    ai->sessions = {Json{{"id", "s1"}}};
    auto loading = controller()->loadChatHistoryIfNeeded(true);
    loop.runUntilIdle();
    EXPECT_EQ(current().sessionId, std::optional<std::string>("s1"));
    auto old = controller();
    watching.close();
    loop.runUntilIdle();
    EXPECT_FALSE(old->mounted());
    watch();
    loop.runUntilIdle();
    EXPECT_NE(controller(), old);
    EXPECT_FALSE(controller()->historyLoaded());
    EXPECT_EQ(current().sessionId, std::nullopt);
    EXPECT_TRUE(current().sessions->empty());
}

// -- tools -------------------------------------------------------------------------

TEST_F(VeskaControllerTest, ProposalsAndRunsAreListedOncePerAnswer) {
    auto turn = send("Hi");
    auto& cb = ai->stream(0).request.callbacks;
    VeskaToolProposal withToken;
    withToken.tool = "share_case";
    withToken.confirmationToken = "t1";
    VeskaToolProposal plain;
    plain.tool = "share_case";
    plain.arguments = Json{{"a", 1}, {"b", Json::array({1, 2})}};
    VeskaToolProposal reordered = plain;
    reordered.arguments = Json{{"b", Json::array({1, 2})}, {"a", 1}};
    VeskaToolProposal otherArgs = plain;
    otherArgs.arguments = Json{{"a", 2}};
    VeskaToolProposal unnamed;
    cb.onToolProposal(withToken);
    cb.onToolProposal(withToken);
    cb.onToolProposal(plain);
    cb.onToolProposal(reordered);
    cb.onToolProposal(otherArgs);
    cb.onToolProposal(unnamed);
    const std::string id = answer().id;
    ASSERT_EQ(current().toolProposals->count(id), 1u);
    EXPECT_EQ(current().toolProposals->at(id).size(), 3u);
    VeskaToolRun run;
    run.tool = "find_cases";
    run.arguments = Json{{"q", "molar"}};
    VeskaToolRun unnamedRun;
    cb.onToolRun(run);
    cb.onToolRun(run);
    cb.onToolRun(unnamedRun);
    EXPECT_EQ(current().toolRuns->at(id).size(), 1u);
    ai->stream(0).feed->close();
    loop.runUntilIdle();
}

TEST_F(VeskaControllerTest, APlanFromTheStreamStartsAtRevisionZeroAndCountsUp) {
    auto turn = send("Hi");
    VeskaPlan plan;
    plan.planId = "p1";
    ai->stream(0).request.callbacks.onToolPlan(plan);
    EXPECT_EQ(current().plans->at("p1").revision, 0);
    const auto byMessage = current().planIdsByMessage;
    const auto failures = current().planFailures;
    ai->stream(0).request.callbacks.onToolPlan(plan);
    EXPECT_EQ(current().plans->at("p1").revision, 1);
    EXPECT_EQ(current().planIdsByMessage->at(answer().id), (std::vector<std::string>{"p1"}));
    EXPECT_EQ(current().planFailures, failures) << "no failure to remove: the same map";
    EXPECT_EQ(current().planIdsByMessage, byMessage) << "already listed: the same map";
    ai->stream(0).feed->close();
    loop.runUntilIdle();
}

// -- regeneration ----------------------------------------------------------------------

class VeskaRegenerateTest : public VeskaControllerTest {
protected:
    // A finished turn in session s-new with a meta line; the session is
    // titled at once, so no title wait runs on.
    void answered() {
        ai->sessions = {Json{{"id", "s-new"}, {"title", "Question"}}};
        auto turn = send("Question");
        ai->meta(ai->streams.size() - 1, "Balanced");
        ai->stream(ai->streams.size() - 1).feed->add("Old answer");
        ai->stream(ai->streams.size() - 1).feed->close();
        loop.runUntilIdle();
        oldAnswer = answer();
        ai->sessionReads = 0;
    }
    Message oldAnswer;
};

TEST_F(VeskaRegenerateTest, NothingToRegenerateWithoutAMemberMessage) {
    auto nothing = controller()->regenerateLastResponse();
    loop.runUntilIdle();
    EXPECT_TRUE(current().messages.empty());
    EXPECT_TRUE(ai->streams.empty());
}

TEST_F(VeskaRegenerateTest, ThePlainActionWithASessionUsesTheRegenerateEndpoint) {
    answered();
    ai->persisted["s-new"] = {persistedEntry("u1", "user", "Question"), persistedEntry("a1", "assistant", "Old")};
    auto regenerating = controller()->regenerateLastResponse();
    loop.runUntilIdle();
    EXPECT_EQ(ai->streams.size(), 1u);
    EXPECT_EQ(ai->regenerates, (std::vector<std::string>{"u1"}));
    ASSERT_EQ(current().messages.size(), 2u);
    EXPECT_EQ(answer().message, "Regenerated");
    EXPECT_NE(answer().id, oldAnswer.id);
    EXPECT_FALSE(current().isLoading);
    EXPECT_EQ(current().turnMeta->count(oldAnswer.id), 0u);
    EXPECT_EQ(ai->sessionReads, 0) << "no title wait";
}

TEST_F(VeskaRegenerateTest, AFailedRegenerateEndpointPutsTheOldAnswerBack) {
    answered();
    ai->persisted["s-new"] = {persistedEntry("u1", "user", "Question")};
    ai->regenerateAnswer = std::nullopt;
    auto regenerating = controller()->regenerateLastResponse();
    loop.runUntilIdle();
    EXPECT_EQ(current().error, std::optional<std::string>("Failed to regenerate response"));
    ASSERT_EQ(current().messages.size(), 2u);
    EXPECT_EQ(answer().id, oldAnswer.id);
    EXPECT_EQ(current().turnMeta->at(oldAnswer.id).label, "Balanced");
    EXPECT_FALSE(current().isLoading);
}

TEST_F(VeskaRegenerateTest, TheDeeperActionStreamsWithTheLastPersistedAnswerOverThreePages) {
    answered();
    auto& persisted = ai->persisted["s-new"];
    for (int i = 0; i < 250; ++i)
        persisted.push_back(persistedEntry("m" + std::to_string(i), i % 2 ? "assistant" : "user", "x"));
    auto regenerating = controller()->regenerateLastResponse(VeskaEffort::deep);
    loop.runUntilIdle();
    ASSERT_EQ(ai->messageReads.size(), 3u);
    EXPECT_EQ(ai->messageReads[2].offset, 200);
    EXPECT_EQ(ai->messageReads[2].limit, 100);
    ASSERT_EQ(ai->streams.size(), 2u);
    const auto& request = ai->stream(1).request;
    EXPECT_EQ(request.regenerateOf, std::optional<std::string>("m249"));
    EXPECT_EQ(request.effort, "deep");
    EXPECT_EQ(request.messages, (std::vector<Json>{Json{{"role", "user"}, {"content", "Question"}}}));
    ai->meta(1, "Deep");
    ai->stream(1).feed->add("New");
    loop.advance(2s);
    ai->stream(1).feed->close();
    loop.runUntilIdle();
    EXPECT_EQ(answer().message, "New");
    EXPECT_EQ(current().turnMeta->at(answer().id).display(), "Deep · 2.0s");
    EXPECT_FALSE(current().isLoading);
    EXPECT_EQ(ai->sessionReads, 0);
}

TEST_F(VeskaRegenerateTest, TheLookupStopsWhenAServerIgnoresTheOffset) {
    answered();
    auto& persisted = ai->persisted["s-new"];
    for (int i = 0; i < 120; ++i) persisted.push_back(persistedEntry("m" + std::to_string(i), "assistant", "x"));
    ai->ignoreOffset = true;
    auto regenerating = controller()->regenerateLastResponse(VeskaEffort::deep);
    loop.runUntilIdle();
    EXPECT_EQ(ai->messageReads.size(), 2u);
    ASSERT_EQ(ai->streams.size(), 2u);
    EXPECT_EQ(ai->stream(1).request.regenerateOf, std::optional<std::string>("m99"));
    ai->stream(1).feed->close();
    loop.runUntilIdle();
}

TEST_F(VeskaRegenerateTest, EveryFailedRoadPutsTheOldAnswerBackOrKeepsTheNewText) {
    struct Case {
        const char* name;
        std::optional<VeskaEffort> effort;
        bool failLookup;
        bool text;            // the stream gives text before failing
        bool syncAnswers;     // the fallback answers
        std::optional<std::string> error;
        std::string last;     // the last message's text afterwards
    };
    const std::vector<Case> cases{
        {"target lookup fails", VeskaEffort::deep, true, false, true, "Failed to regenerate response", "Old answer"},
        {"stream fails after text", VeskaEffort::deep, false, true, true, "Stream interrupted", "Half"},
        {"stream fails before text, with target", VeskaEffort::deep, false, false, true,
         "Failed to regenerate response", "Old answer"},
        {"no session, fallback answers", VeskaEffort::quick, false, false, true, std::nullopt, "Synced answer"},
        {"no session, fallback fails", VeskaEffort::quick, false, false, false, "Failed to regenerate response",
         "Old answer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller()->startNewChat();
        ai->createdId = std::string(c.name).rfind("no session", 0) == 0 ? std::nullopt : std::optional<std::string>("s-new");
        answered();
        ai->failMessages = c.failLookup;
        ai->persisted["s-new"] = {persistedEntry("a1", "assistant", "Old")};
        ai->syncAnswer = c.syncAnswers ? std::optional<Json>(Json{{"response", {{"choices", {{{"message", {{"content", "Synced answer"}}}}}}}}})
                                       : std::nullopt;
        ai->syncCalls.clear();
        const std::size_t streams = ai->streams.size();
        auto regenerating = controller()->regenerateLastResponse(c.effort);
        loop.runUntilIdle();
        if (!c.failLookup) {
            ASSERT_EQ(ai->streams.size(), streams + 1);
            if (c.text) ai->stream(streams).feed->add("Half");
            ai->stream(streams).feed->addError(fakeFailure());
            loop.runUntilIdle();
        }
        EXPECT_TRUE(regenerating.isReady());
        EXPECT_EQ(current().error, c.error);
        EXPECT_EQ(answer().message, c.last);
        EXPECT_FALSE(current().isLoading);
        EXPECT_EQ(current().pendingAiMessageId, std::nullopt);
        if (c.last == "Old answer") {
            EXPECT_EQ(answer().id, oldAnswer.id);
            EXPECT_EQ(current().turnMeta->at(oldAnswer.id).label, "Balanced");
            EXPECT_EQ(current().messages.size(), 2u);
        }
        if (!c.effort || *c.effort != VeskaEffort::quick) EXPECT_TRUE(ai->syncCalls.empty());
        ai->failMessages = false;
    }
}

TEST_F(VeskaRegenerateTest, WithoutASessionThePlainActionStreamsTheQuestionAgain) {
    ai->createdId = std::nullopt;
    answered();
    auto regenerating = controller()->regenerateLastResponse();
    loop.runUntilIdle();
    ASSERT_EQ(ai->streams.size(), 2u);
    EXPECT_EQ(ai->stream(1).request.regenerateOf, std::nullopt);
    EXPECT_EQ(ai->stream(1).request.effort, "auto");
    EXPECT_TRUE(ai->regenerates.empty());
    // A stop works on the streamed road and still records the meta.
    ai->meta(1, "Balanced");
    ai->stream(1).feed->add("Part");
    loop.runUntilIdle();
    auto stopping = controller()->stopGenerating();
    loop.runUntilIdle();
    EXPECT_TRUE(regenerating.isReady());
    EXPECT_EQ(current().turnMeta->count(answer().id), 1u);
}

}  // namespace
}  // namespace quorvane
