// The transcript's shape: a growing pending answer keeps it, every other
// change breaks it; and the pure helpers of the page and its cards (the
// streaming split, the thinking tail, plan steps, case rows, error copy).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/views/chat/components/streaming_markdown.h"
#include "app/views/veska_chat/components/veska_thinking_section.h"
#include "app/views/veska_chat/controller/veska_transcript_shape.h"
#include "app/views/veska_chat/genui/components/plan_stepper.h"
#include "app/views/veska_chat/genui/veska_case_results_card.h"
#include "app/views/veska_chat/pages/veska_chat_page.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

Message shapeMessage(const std::string& id, MessageType type, const std::string& text) {
    Message m;
    m.id = id;
    m.chatId = kVeskaChatId;
    m.creatorId = type == MessageType::ai ? kVeskaCreatorId : "member-1";
    m.message = text;
    m.messageType = type;
    return m;
}

template <class V>
VeskaMap<V> shapeMap(std::map<std::string, V> m) {
    return std::make_shared<const std::map<std::string, V>>(std::move(m));
}

VeskaChatState streaming() {
    VeskaChatState s;
    s.messages = VeskaMessageList({shapeMessage("u1", MessageType::text, "Hi"), shapeMessage("a1", MessageType::ai, "Hel")});
    s.pendingAiMessageId = "a1";
    s.isLoading = true;
    s.thinking = shapeMap<VeskaThinkingTrace>({{"a1", VeskaThinkingTrace("Look", platform::WallTime{})}});
    return s;
}

VeskaChatState withPendingText(const VeskaChatState& s, const std::string& text) {
    VeskaChatState::Changes c;
    c.messages = s.messages.withReplaced(1, shapeMessage("a1", MessageType::ai, text));
    return s.copyWith(std::move(c));
}

TEST(VeskaTranscriptShape, GrowingPendingTextAndThinkingKeepTheShape) {
    const VeskaChatState a = streaming();
    const VeskaChatState b = withPendingText(a, "Hello there, and more");
    EXPECT_EQ(VeskaTranscriptShape(a), VeskaTranscriptShape(b));
    VeskaChatState::Changes c;
    c.thinking = shapeMap<VeskaThinkingTrace>({{"a1", VeskaThinkingTrace("Look further", platform::WallTime{})}});
    const VeskaChatState d = b.copyWith(std::move(c));
    EXPECT_EQ(VeskaTranscriptShape(b), VeskaTranscriptShape(d));
    EXPECT_EQ(VeskaTranscriptShape(b).hash(), VeskaTranscriptShape(d).hash());
}

TEST(VeskaTranscriptShape, EveryOtherChangeBreaksIt) {
    const VeskaChatState base = streaming();
    struct Case {
        const char* what;
        std::function<VeskaChatState(const VeskaChatState&)> change;
    };
    const std::vector<Case> cases{
        {"a new message", [](const VeskaChatState& s) {
             VeskaChatState::Changes c;
             c.messages = s.messages.withAppended(shapeMessage("u2", MessageType::text, "More"));
             return s.copyWith(std::move(c));
         }},
        {"the loading flag", [](const VeskaChatState& s) {
             VeskaChatState::Changes c;
             c.isLoading = false;
             return s.copyWith(std::move(c));
         }},
        {"the pending id", [](const VeskaChatState& s) {
             VeskaChatState::Changes c;
             c.clearPendingAiMessageId = true;
             return s.copyWith(std::move(c));
         }},
        {"the pinned case", [](const VeskaChatState& s) {
             VeskaChatState::Changes c;
             c.pinnedCaseId = "case-1";
             return s.copyWith(std::move(c));
         }},
        {"a tool proposal", [](const VeskaChatState& s) {
             VeskaChatState::Changes c;
             c.toolProposals = shapeMap<std::vector<VeskaToolProposal>>({{"a1", {VeskaToolProposal{}}}});
             return s.copyWith(std::move(c));
         }},
        {"a tool run", [](const VeskaChatState& s) {
             VeskaChatState::Changes c;
             c.toolRuns = shapeMap<std::vector<VeskaToolRun>>({{"a1", {VeskaToolRun{}}}});
             return s.copyWith(std::move(c));
         }},
        {"the meta line", [](const VeskaChatState& s) {
             VeskaChatState::Changes c;
             c.turnMeta = shapeMap<VeskaTurnMeta>({{"a1", VeskaTurnMeta{"Auto", {}}}});
             return s.copyWith(std::move(c));
         }},
        {"a plan", [](const VeskaChatState& s) {
             VeskaChatState::Changes c;
             c.plans = shapeMap<VeskaPlan>({{"p1", VeskaPlan{}}});
             return s.copyWith(std::move(c));
         }},
        {"the plans of an answer", [](const VeskaChatState& s) {
             VeskaChatState::Changes c;
             c.planIdsByMessage = shapeMap<std::vector<std::string>>({{"a1", {"p1"}}});
             return s.copyWith(std::move(c));
         }},
        {"a plan failure", [](const VeskaChatState& s) {
             VeskaChatState::Changes c;
             c.planFailures = shapeMap<std::string>({{"p1", "No"}});
             return s.copyWith(std::move(c));
         }},
        {"another message's text", [](const VeskaChatState& s) {
             VeskaChatState::Changes c;
             c.messages = s.messages.withReplaced(0, shapeMessage("u1", MessageType::text, "Hi!"));
             return s.copyWith(std::move(c));
         }},
        {"the pending answer's first text", [](const VeskaChatState& s) {
             VeskaChatState::Changes c;
             c.messages = s.messages.withReplaced(1, shapeMessage("a1", MessageType::ai, ""));
             return s.copyWith(std::move(c));
         }},
        {"the pending thinking closing", [](const VeskaChatState& s) {
             VeskaChatState::Changes c;
             c.thinking = shapeMap<VeskaThinkingTrace>(
                 {{"a1", VeskaThinkingTrace("Look", platform::WallTime{}).close(platform::WallTime{} + std::chrono::seconds(2))}});
             return s.copyWith(std::move(c));
         }},
        {"another answer's thinking", [](const VeskaChatState& s) {
             VeskaChatState::Changes c;
             c.thinking = shapeMap<VeskaThinkingTrace>({{"a1", VeskaThinkingTrace("Look", platform::WallTime{})},
                                                        {"a0", VeskaThinkingTrace("Old", platform::WallTime{})}});
             return s.copyWith(std::move(c));
         }},
    };
    for (const auto& c : cases) EXPECT_FALSE(VeskaTranscriptShape(base) == VeskaTranscriptShape(c.change(base))) << c.what;
}

TEST(StreamingMarkdownSplit, SplitsAfterTheLastBreakOutsideAFence) {
    struct Case {
        std::string text;
        std::size_t split;
    };
    const std::vector<Case> cases{
        {"no blank line at all", 0},
        {"First paragraph.\n\nSecond sta", 18},
        {"Ends with a break\n\n", 19},
        {"\nA blank first line never counts", 0},
        {"Intro\n\n```\ncode\n\nmore\n", 7},
        {"Intro\n\n```\ncode\n\nmore\n```\n\nAfter", 27},
        {"Intro\n\n~~~\nx\n```\n\ny", 7},
        {"Intro\n\n~~~\nx\n~~~\n\ny", 18},
        {"Spaces only   \n   \nTail", 19},
    };
    for (const auto& c : cases) EXPECT_EQ(streamingMarkdownSplit(c.text), c.split) << c.text;
}

TEST(VeskaThinkingText, TheTailKeepsFourLinesAndMarksGo) {
    EXPECT_EQ(stripThoughtMarkers("a **bold** b"), "a bold b");
    std::string ten;
    for (int i = 1; i <= 10; ++i) ten += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(veskaThinkingTail(ten + "\n  "), "line 7\nline 8\nline 9\nline 10");
    EXPECT_EQ(veskaThinkingTail("   \n  "), "");
}

TEST(VeskaPlanStep, ReadsStepsAndWordsErrors) {
    auto labelled = VeskaPlanStep::fromJson(Json{{"key", " a "}, {"tool", "share_case_to_space"}, {"state", "weird"}});
    ASSERT_TRUE(labelled);
    EXPECT_EQ(labelled->key, "a");
    EXPECT_EQ(labelled->label, "Share case to space");
    EXPECT_EQ(labelled->state, "pending");
    EXPECT_EQ(VeskaPlanStep::fromJson(Json{{"key", "k"}})->label, "k");
    EXPECT_FALSE(VeskaPlanStep::fromJson(Json{{"label", "no key"}}));
    EXPECT_FALSE(VeskaPlanStep::fromJson(Json::array()));
    VeskaPlanStep s;
    EXPECT_EQ(planStepErrorText(s), "This step didn't go through.");
    for (const char* raw : {"StateError: bad", "SocketException: x", "#0 main (file.dart:12:3) ", "at foo bar.dart:12",
                            "<asynchronous suspension>", "Error"}) {
        s.error = raw;
        EXPECT_EQ(planStepErrorText(s), "This step didn't go through. Nothing after it was run.") << raw;
    }
    s.error = std::string(241, 'x');
    EXPECT_EQ(planStepErrorText(s), "This step didn't go through. Nothing after it was run.");
    s.error = "The space is archived.";
    EXPECT_EQ(planStepErrorText(s), "The space is archived.");
}

TEST(VeskaCaseRows, DropIdlessCasesAndFormTheirSubtitles) {
    VeskaToolRun run;
    run.result = Json{{"cases", Json::array({Json{{"id", " c1 "}, {"title", ""}, {"created_at", "2024-03-03T23:30:00-05:00"},
                                                  {"primary_cdt_code", " D2740 "}},
                                             Json{{"title", "no id"}},
                                             Json{{"id", "c2"}, {"title", "Crown"}, {"created_at", "not a date"},
                                                  {"primary_cdt_code", "  "}},
                                             Json{{"id", "c3"}, {"title", "Veneer"}, {"created_at", "2024-03-03"}}})}};
    const auto rows = veskaCaseRows(run);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, "c1");
    EXPECT_EQ(rows[0].title, "Untitled case");
    EXPECT_EQ(rows[0].subtitle, "4 Mar 2024 · D2740");
    EXPECT_EQ(rows[1].subtitle, std::nullopt);
    EXPECT_EQ(rows[2].subtitle, "3 Mar 2024");
}

TEST(VeskaChatPageCopy, ErrorsReadAsThePageWordsThem) {
    struct Case {
        const char* error;
        const char* text;
        bool retry;
        bool history;
    };
    const std::vector<Case> cases{
        {"Stream interrupted", "Veska stopped part way through. The answer above is incomplete.", true, false},
        {"Failed to get AI response", "Veska couldn't answer that. Try again in a moment.", true, false},
        {"Failed to load chat history", "We couldn't load your past conversations.", true, true},
        {"Failed to load conversation", "We couldn't open that conversation.", true, true},
        {"Failed to regenerate response", "Veska couldn't rewrite that answer.", true, false},
        {"Something else", "Something went wrong with Veska.", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(veskaErrorCopy(c.error), c.text) << c.error;
        EXPECT_EQ(veskaErrorHasRetry(c.error), c.retry) << c.error;
        EXPECT_EQ(veskaIsHistoryError(c.error), c.history) << c.error;
    }
    EXPECT_EQ(veskaUserBubbleMaxWidth(1440), 608);
    EXPECT_EQ(veskaUserBubbleMaxWidth(500), 400);
}

}  // namespace
}  // namespace quorvane
