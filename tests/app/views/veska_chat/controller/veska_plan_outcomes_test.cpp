// The plan operations of the conversation through the real plans API on a
// loopback server: what each sends, an ok outcome's revision, a dropped plan
// leaving every answer, a refusal that says the plan moved on costing one
// re-read, and a tool run passed on unchanged.
#include <gtest/gtest.h>

#include "app/api/ai/ai_api_providers.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/views/veska_chat/controller/veska_chat_controller.h"
#include "tests/app/services/assistant/assistant_fixture.h"
#include "tests/app/views/veska_chat/controller/fake_ai_service.h"

namespace quorvane {
namespace {

using assistant_test::Answer;
using veska_test::FakeAI;
using Json = nlohmann::ordered_json;

std::string planBody(const std::string& id, const std::string& status, bool withToken) {
    Json plan{{"plan_id", id}, {"status", status}, {"cursor", 0}, {"steps", Json::array({{{"key", "a"}}})}};
    if (withToken) plan["step"] = Json{{"key", "a"}, {"confirmation_token", "tok-1"}};
    return plan.dump();
}

class VeskaPlanOutcomesTest : public ::testing::Test {
protected:
    VeskaPlanOutcomesTest() {
        api = assistant_test::apiClient(session, server.http.url());
        platform::ProviderContainer::Options options;
        options.overrides.push_back(aiServiceProvider.overrideWithValue(ai));
        options.overrides.push_back(currentUIDAsyncProvider.overrideWithValue("member-1"));
        options.overrides.push_back(aiPlansApiProvider.overrideWithValue(aiPlansApi(api)));
        options.overrides.push_back(aiToolsApiProvider.overrideWithValue(aiToolsApi(api)));
        container = std::make_unique<platform::ProviderContainer>(std::move(options));
        watching = platform::listen(*container, veskaChatControllerProvider, [](auto*, auto&) {});
        loop.runUntilIdle();
    }
    ~VeskaPlanOutcomesTest() override {
        watching.close();
        container.reset();
    }
    std::shared_ptr<VeskaChatController> controller() {
        return platform::notifier(*container, veskaChatControllerProvider);
    }
    template <class T>
    T settled(platform::Future<T> f) {
        EXPECT_TRUE(assistant_test::settle(loop, f));
        return f.get();
    }
    // Two answers, the plan listed under both.
    void planInTwoAnswers(bool withToken) {
        auto turn = controller()->sendMessageStreaming("Plan it");
        loop.runUntilIdle();
        VeskaPlan plan = *VeskaPlan::fromJson(Json::parse(planBody("p1", "active", withToken)));
        ai->stream(0).request.callbacks.onToolPlan(plan);
        ai->stream(0).feed->close();
        loop.runUntilIdle();
        auto second = controller()->sendMessageStreaming("Again");
        loop.runUntilIdle();
        ai->stream(1).request.callbacks.onToolPlan(plan);
        ai->stream(1).feed->close();
        loop.runUntilIdle();
    }
    const VeskaChatState& current() { return controller()->current(); }

    platform::TestEventLoop loop;
    assistant_test::ScriptedHttp server;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    std::shared_ptr<FakeAI> ai = std::make_shared<FakeAI>();
    std::unique_ptr<platform::ProviderContainer> container;
    platform::ProviderSubscription watching;
};

TEST_F(VeskaPlanOutcomesTest, AdvanceSendsTheStepsTokenAndAnOkOutcomeCountsARevision) {
    EXPECT_FALSE(settled(controller()->advancePlan("unknown")));
    EXPECT_TRUE(server.requests().empty());
    planInTwoAnswers(true);
    EXPECT_EQ(current().plans->at("p1").revision, 1);
    server.answer("POST /ai/plans/p1/advance", {200, planBody("p1", "done", false)});
    EXPECT_TRUE(settled(controller()->advancePlan("p1")));
    EXPECT_EQ(server.lastBody(), (Json{{"confirmation_token", "tok-1"}, {"surface", "case_chat"}}));
    EXPECT_EQ(current().plans->at("p1").revision, 2);
    EXPECT_TRUE(current().plans->at("p1").isDone());
    // Without a step prompt no token goes out.
    server.answer("POST /ai/plans/p1/advance", {200, planBody("p1", "done", false)});
    EXPECT_TRUE(settled(controller()->advancePlan("p1")));
    EXPECT_EQ(server.lastBody(), (Json{{"surface", "case_chat"}}));
}

TEST_F(VeskaPlanOutcomesTest, APlanFirstSeenInAnOkOutcomeStartsAtRevisionOne) {
    server.answer("POST /ai/plans/p9/resume", {200, planBody("p9", "active", false)});
    EXPECT_TRUE(settled(controller()->resumePlan("p9")));
    EXPECT_EQ(server.lastBody(), (Json{{"surface", "case_chat"}}));
    EXPECT_EQ(current().plans->at("p9").revision, 1);
}

TEST_F(VeskaPlanOutcomesTest, ADroppedPlanLeavesEveryAnswerAndShowsItsLine) {
    planInTwoAnswers(true);
    server.answer("POST /ai/plans/p1/cancel", {404, "{}"});
    EXPECT_FALSE(settled(controller()->cancelPlan("p1")));
    EXPECT_EQ(current().plans->count("p1"), 0u);
    for (const auto& [answer, ids] : *current().planIdsByMessage) EXPECT_TRUE(ids.empty()) << answer;
    EXPECT_EQ(current().planIdsByMessage->size(), 2u);
    EXPECT_EQ(current().error, std::optional<std::string>("That plan is no longer available."));
}

TEST_F(VeskaPlanOutcomesTest, AMovedOnRefusalCostsOneReRead) {
    planInTwoAnswers(true);
    // The re-read succeeds: the fresh plan, no failure line.
    server.answer("POST /ai/plans/p1/advance", {409, "{}"});
    server.answer("GET /ai/plans/p1", {200, planBody("p1", "active", false)});
    EXPECT_TRUE(settled(controller()->advancePlan("p1")));
    EXPECT_EQ(current().planFailures->count("p1"), 0u);
    EXPECT_EQ(current().plans->at("p1").revision, 2);
    // The re-read fails: the first refusal's text.
    server.answer("GET /ai/plans/p1", {403, "{}"});
    EXPECT_FALSE(settled(controller()->advancePlan("p1")));
    EXPECT_EQ(current().planFailures->at("p1"), "That plan has already moved on.");
    // A new version from the stream clears it.
    auto turn = controller()->sendMessageStreaming("More");
    loop.runUntilIdle();
    ai->stream(2).request.callbacks.onToolPlan(*VeskaPlan::fromJson(Json::parse(planBody("p1", "active", true))));
    EXPECT_EQ(current().planFailures->count("p1"), 0u);
    ai->stream(2).feed->close();
    loop.runUntilIdle();
    const auto requests = server.requests();
    const auto gets = std::count_if(requests.begin(), requests.end(),
                                    [](const std::string& r) { return r == "GET /ai/plans/p1"; });
    EXPECT_EQ(gets, 2);
}

TEST_F(VeskaPlanOutcomesTest, ARefusalWithoutRefetchIsThePlansFailureLine) {
    planInTwoAnswers(true);
    server.answer("POST /ai/plans/p1/advance", {403, "{}"});
    EXPECT_FALSE(settled(controller()->advancePlan("p1")));
    EXPECT_EQ(current().planFailures->at("p1"), "You don't have access to do that.");
    EXPECT_EQ(current().plans->at("p1").revision, 1);
}

TEST_F(VeskaPlanOutcomesTest, ARunToolPassesTheResultOnAndLeavesTheStateAlone) {
    server.answer("POST /ai/tools/share_case/execute", {200, R"({"ok":true,"summary":"Shared."})"});
    const auto before = current().toolProposals;
    auto result = settled(controller()->runTool("share_case", Json{{"case_id", "c1"}}, std::string("tok")));
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.summary, std::optional<std::string>("Shared."));
    EXPECT_EQ(server.lastBody(), (Json{{"arguments", {{"case_id", "c1"}}}, {"confirmation_token", "tok"}}));
    EXPECT_EQ(current().toolProposals, before);
}

}  // namespace
}  // namespace quorvane
