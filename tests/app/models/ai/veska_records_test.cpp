// The tool and plan records read from the server's JSON: both key
// spellings, ill-typed values falling back, and the stepper data.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/ai/veska_plan.h"
#include "app/models/ai/veska_tool.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

TEST(VeskaToolProposalTest, ToolNameFallsBackToNameOnlyWhenToolIsAbsentOrNull) {
    EXPECT_EQ(VeskaToolProposal::fromJson(Json{{"tool", nullptr}, {"name", "share_case_to_space"}}).tool,
              "share_case_to_space");
    EXPECT_EQ(VeskaToolProposal::fromJson(Json{{"tool", "a"}, {"name", "b"}}).tool, "a");
    EXPECT_EQ(VeskaToolProposal::fromJson(Json::object()).tool, "");
    EXPECT_EQ(VeskaToolProposal::fromJson(Json{{"tool", 7}}).tool, "7");
}

TEST(VeskaToolProposalTest, ConfirmationTokenTable) {
    struct Case {
        Json object;
        std::optional<std::string> token;
    };
    const std::vector<Case> cases{
        {Json{{"confirmation_token", ""}}, std::nullopt},
        {Json{{"confirmation_token", nullptr}, {"confirmationToken", "camel"}}, "camel"},
        {Json{{"confirmation_token", "snake"}, {"confirmationToken", "camel"}}, "snake"},
        {Json{{"confirmation_token", 42}}, std::nullopt},
        {Json{{"confirmation_token", " spaced "}}, " spaced "},
        {Json::object(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VeskaToolProposal::fromJson(c.object).confirmationToken, c.token) << c.object.dump();
}

TEST(VeskaToolProposalTest, ServerPreviewReadsSummaryAndOnlyABooleanWriteFlag) {
    const Json object{{"tool", "t"},           {"summary", "  Share it  "}, {"is_write", "true"},
                      {"isWrite", false},      {"effect", "  "},            {"arguments", "not an object"},
                      {"preview", {{"a", 1}}}};
    const auto fromJson = VeskaToolProposal::fromJson(object);
    EXPECT_FALSE(fromJson.summary);
    EXPECT_FALSE(fromJson.isWrite);
    const auto preview = VeskaToolProposal::fromServerPreview(object);
    EXPECT_EQ(preview.summary, "Share it");
    // "is_write" is set (not null) but a text: no flag, so it counts as a write.
    EXPECT_FALSE(preview.isWrite);
    EXPECT_FALSE(preview.effect);
    EXPECT_EQ(preview.arguments, Json::object());
    EXPECT_EQ(preview.preview, (Json{{"a", 1}}));
    EXPECT_EQ(VeskaToolProposal::fromServerPreview(Json{{"is_write", nullptr}, {"isWrite", false}}).isWrite, false);
}

TEST(VeskaToolProposalTest, ToJsonWritesSnakeCaseAndOnlySetKeys) {
    VeskaToolProposal p;
    p.tool = "t";
    EXPECT_EQ(p.toJson().dump(), R"({"tool":"t","arguments":{},"preview":{}})");
    p.confirmationToken = "tok";
    p.isWrite = false;
    EXPECT_EQ(p.toJson().dump(), R"({"tool":"t","arguments":{},"preview":{},"confirmation_token":"tok","is_write":false})");
}

TEST(VeskaToolRunTest, ResultFallsBackToDataAndSummaryStaysAsReceived) {
    const auto run = VeskaToolRun::fromJson(
        Json{{"name", "list_my_cases"}, {"data", {{"cases", Json::array({{{"id", "c1"}}, 3, {{"id", "c2"}}})}}}, {"summary", ""}});
    EXPECT_EQ(run.tool, "list_my_cases");
    EXPECT_EQ(run.summary, "");
    ASSERT_EQ(run.cases().size(), 2u);
    EXPECT_EQ(run.cases()[1]["id"], "c2");
    EXPECT_TRUE(VeskaToolRun::fromJson(Json{{"result", {{"cases", "x"}}}}).cases().empty());
}

TEST(VeskaToolResultTest, OkMustBeABooleanOrAbsent) {
    EXPECT_FALSE(VeskaToolResult::fromJson(Json::object()).ok);
    EXPECT_TRUE(VeskaToolResult::fromJson(Json{{"ok", true}, {"summary", "Saved"}}).ok);
    EXPECT_THROW(VeskaToolResult::fromJson(Json{{"ok", "yes"}}), VeskaUnreadableResult);
    EXPECT_EQ(VeskaToolResult::fromJson(Json{{"ok", false}, {"error", "forbidden"}}).error, "forbidden");
}

TEST(VeskaPlanTest, IdStatusAndModeRules) {
    EXPECT_FALSE(VeskaPlan::fromJson(Json{{"plan_id", "   "}}));
    EXPECT_FALSE(VeskaPlan::fromJson(Json::array()));
    EXPECT_EQ(VeskaPlan::fromJson(Json{{"plan_id", nullptr}, {"planId", " p1 "}})->planId, "p1");
    struct Case {
        Json status;
        std::string expected;
    };
    for (const auto& c : std::vector<Case>{{nullptr, "active"}, {"done", "done"}, {"paused", "stalled"}, {3, "stalled"},
                                           {"cancelled", "cancelled"}}) {
        Json o{{"plan_id", "p"}, {"status", c.status}};
        EXPECT_EQ(VeskaPlan::fromJson(o)->status, c.expected) << o.dump();
    }
    EXPECT_EQ(VeskaPlan::fromJson(Json{{"plan_id", "p"}})->status, "active");
    EXPECT_EQ(VeskaPlan::fromJson(Json{{"plan_id", "p"}, {"mode", "batched"}})->mode, "per_step_confirm");
    EXPECT_EQ(VeskaPlan::fromJson(Json{{"plan_id", "p"}, {"mode", "batched_confirm"}})->mode, "batched_confirm");
}

TEST(VeskaPlanTest, IntegersAndDates) {
    struct Case {
        Json value;
        std::int64_t expected;
    };
    for (const auto& c : std::vector<Case>{{"3", 3}, {2.9, 2}, {-2.9, -2}, {"three", 0}, {nullptr, 0}, {true, 0}, {7, 7}}) {
        Json o{{"plan_id", "p"}, {"cursor", c.value}};
        EXPECT_EQ(VeskaPlan::fromJson(o)->cursor, c.expected) << o.dump();
    }
    const auto plan = VeskaPlan::fromJson(Json{{"plan_id", "p"}, {"roundsUsed", 2}, {"round_limit", "5"},
                                               {"expires_at", "not a date"}});
    EXPECT_EQ(plan->roundsUsed, 2);
    EXPECT_EQ(plan->roundLimit, 5);
    EXPECT_FALSE(plan->expiresAt);
    EXPECT_TRUE(VeskaPlan::fromJson(Json{{"plan_id", "p"}, {"expiresAt", "2026-12-18T10:00:00Z"}})->expiresAt);
}

TEST(VeskaPlanTest, ResumeNeedsAStallWithAFailedStepAndNoRoundLimit) {
    const Json o{{"plan_id", "p"}, {"status", "stalled"}, {"steps", Json::array({{{"key", "a"}, {"state", "failed"}}, "junk"})}};
    const auto plan = VeskaPlan::fromJson(o);
    EXPECT_EQ(plan->steps.size(), 1u);
    EXPECT_TRUE(plan->canResume());
    EXPECT_FALSE(VeskaPlan::fromJson(o, true)->canResume());
    EXPECT_EQ(plan->copyWith(4).revision, 4);
    EXPECT_EQ(plan->revision, 0);
}

TEST(VeskaPlanTest, PromptNeedsAnObjectWithAKey) {
    EXPECT_FALSE(VeskaPlanPrompt::fromJson(Json("step")));
    EXPECT_FALSE(VeskaPlanPrompt::fromJson(Json{{"key", "  "}}));
    const auto p = VeskaPlanPrompt::fromJson(
        Json{{"key", " s2 "}, {"index", "1"}, {"confirmationToken", "tok"}, {"summary", " Share "}, {"preview", 3}});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->key, "s2");
    EXPECT_EQ(p->index, 1);
    EXPECT_EQ(p->confirmationToken, "tok");
    EXPECT_EQ(p->summary, "Share");
    EXPECT_FALSE(p->preview);
}

TEST(VeskaPlanTest, StepperDataMarksTheWaitingStepOfAnActivePlanOnly) {
    const Json o{{"plan_id", "p"},
                 {"title", "Share"},
                 {"steps", Json::array({{{"key", "a"}, {"tool", "t1"}, {"state", "done"}, {"label", "First"}},
                                        {{"key", "b"}, {"state", "pending"}},
                                        {{"key", "c"}, {"label", "Third"}, {"error", "  "}}})},
                 {"step", {{"key", "b"}, {"summary", "Share to the forum"}}}};
    const Json data = VeskaPlan::fromJson(o)->toStepperData();
    EXPECT_EQ(data.dump(),
              R"({"title":"Share","mode":"per_step_confirm","steps":[)"
              R"({"key":"a","tool":"t1","state":"done","label":"First"},)"
              R"({"key":"b","tool":"","state":"awaiting_confirm","label":"Share to the forum"},)"
              R"({"key":"c","tool":"","state":"pending","label":"Third"}]})");
    Json labelled = o;
    labelled["step"]["key"] = "c";
    EXPECT_EQ(VeskaPlan::fromJson(labelled)->toStepperData()["steps"][2].dump(),
              R"({"key":"c","tool":"","state":"awaiting_confirm","label":"Third","detail":"Share to the forum"})");
    Json done = o;
    done["status"] = "done";
    EXPECT_EQ(VeskaPlan::fromJson(done)->toStepperData()["steps"][1]["state"], "pending");
}

}  // namespace
}  // namespace quorvane
