// The tools and plans calls against a loopback HTTP server: every status
// with its outcome and sentence, what is reported and what is not, and the
// bodies and paths sent.
#include <gtest/gtest.h>

#include "app/api/ai/ai_api_providers.h"
#include "app/services/error_reporting/sentry_service.h"
#include "tests/app/services/assistant/assistant_fixture.h"

namespace quorvane {
namespace {

using namespace assistant_test;

// As the production wiring registers the cells.
AiFailureReport toErrorReporting() {
    return [](std::exception_ptr error, platform::sentry::Hint hint) {
        SentryService::instance().captureException(std::move(error), std::move(hint));
    };
}

class AiApiTest : public ::testing::Test {
protected:
    AiApiTest() {
        api = apiClient(session, server.http.url());
        tools = aiToolsApi(api, toErrorReporting());
        plans = aiPlansApi(api, toErrorReporting());
    }
    template <class T>
    T settled(platform::Future<T> f) {
        EXPECT_TRUE(settle(loop, f));
        return f.get();
    }

    platform::TestEventLoop loop;
    Reports reports;
    ScriptedHttp server;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    std::shared_ptr<AiToolsApi> tools;
    std::shared_ptr<AiPlansApi> plans;
};

TEST_F(AiApiTest, APreviewIsTheRequestedToolWithTheRequestedArguments) {
    server.answer("POST /ai/tools/share_case_to_space/preview",
                  {200, R"({"tool":"other","arguments":{"x":1},"confirmation_token":"tok","summary":" Share ","is_write":true})"});
    const Json args{{"case_id", "c1"}};
    auto p = settled(tools->preview("share_case_to_space", args));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->tool, "share_case_to_space");
    EXPECT_EQ(p->arguments, args);
    EXPECT_EQ(p->confirmationToken, "tok");
    EXPECT_EQ(p->summary, "Share");
    EXPECT_EQ(p->isWrite, true);
    EXPECT_EQ(server.lastBody(), (Json{{"arguments", args}}));
}

TEST_F(AiApiTest, APreviewGivesNoneForAnythingButAnObjectAnswer) {
    struct Case {
        Answer answer;
    };
    for (const auto& c : std::vector<Case>{{{200, "[1]"}}, {{200, "\"text\""}}, {{409, R"({"tool":"t"})"}}, {{500, "{}"}}}) {
        server.answer("POST /ai/tools/t/preview", c.answer);
        EXPECT_FALSE(settled(tools->preview("t", Json::object()))) << c.answer.status << c.answer.body;
    }
    EXPECT_FALSE(settled(tools->preview("", Json::object())));
    EXPECT_EQ(server.requests().size(), 4u);
    EXPECT_TRUE(reports.all().empty());
}

TEST_F(AiApiTest, NamesAndIdsAreOneSegment) {
    settled(tools->preview("a/b c", Json::object()));
    settled(plans->get("p/1 x"));
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "POST /ai/tools/a%2Fb%20c/preview");
    EXPECT_EQ(seen[1], "GET /ai/plans/p%2F1%20x");
}

TEST_F(AiApiTest, ExecuteOutcomes) {
    struct Case {
        const char* name;
        Answer answer;
        VeskaToolResult result;
    };
    const std::vector<Case> cases{
        {"ok object", {200, R"({"ok":true,"summary":"Shared","data":{"id":"x"}})"}, {true, Json{{"id", "x"}}, "Shared", std::nullopt}},
        {"204 without body", {204, ""}, VeskaToolResult::plainSuccess()},
        {"refusal with error", {403, R"({"ok":true,"error":"forbidden"})"}, {false, Json::object(), std::nullopt, "forbidden"}},
        {"refusal with summary", {422, R"({"summary":"Too late"})"}, {false, Json::object(), "Too late", std::nullopt}},
        {"refusal without either", {400, R"({"ok":false})"}, VeskaToolResult::requestFailed()},
        {"500 without body", {500, ""}, VeskaToolResult::requestFailed()},
        {"unreadable ok", {200, R"({"ok":"yes"})"}, VeskaToolResult::requestFailed()},
    };
    for (const auto& c : cases) {
        server.answer("POST /ai/tools/t/execute", c.answer);
        EXPECT_EQ(settled(tools->execute("t", Json{{"a", 1}}, std::nullopt)), c.result) << c.name;
    }
    EXPECT_EQ(server.lastBody(), (Json{{"arguments", {{"a", 1}}}}));
    server.answer("POST /ai/tools/t/execute", {200, R"({"ok":true})"});
    settled(tools->execute("t", Json::object(), "tok"));
    EXPECT_EQ(server.lastBody().dump(), R"({"arguments":{},"confirmation_token":"tok"})");
    EXPECT_EQ(settled(tools->execute("", Json::object(), std::nullopt)), VeskaToolResult::requestFailed());

    std::vector<std::map<std::string, std::string>> hints;
    for (const auto& r : reports.all()) hints.push_back(r.hint);
    ASSERT_EQ(hints.size(), 3u);  // 400 without error, 500, unreadable
    EXPECT_EQ(hints[0].at("status"), "400");
    EXPECT_EQ(hints[1].at("status"), "500");
    EXPECT_EQ(hints[1].at("name"), "AiToolsApi");
    EXPECT_EQ(hints[1].at("function"), "execute()");
    EXPECT_EQ(hints[1].at("tool"), "t");
    EXPECT_EQ(hints[2].count("status"), 0u);
}

std::string describe(const VeskaPlanOutcome& o) {
    if (auto* ok = std::get_if<VeskaPlanOk>(&o))
        return "ok " + ok->plan.planId + (ok->plan.roundLimitReached ? " limit" : "");
    if (auto* dropped = std::get_if<VeskaPlanDropped>(&o)) return "dropped " + dropped->message;
    const auto& refused = std::get<VeskaPlanRefused>(o);
    return std::string(refused.refetch ? "refetch " : "refused ") + refused.message;
}

TEST_F(AiApiTest, PlanStatusesAndTheirSentences) {
    struct Case {
        Answer answer;
        std::string outcome;
        bool reported;
    };
    const std::vector<Case> cases{
        {{200, R"({"plan_id":"p1"})"}, "ok p1", false},
        {{200, R"({"title":"no id"})"}, "refused We couldn't reach Veska. Check your connection and try again.", false},
        {{400, "{}"}, "refused Veska couldn't run that plan.", false},
        {{403, "{}"}, "refused You don't have access to do that.", false},
        {{404, "{}"}, "dropped That plan is no longer available.", false},
        {{409, "{}"}, "refetch That plan has already moved on.", false},
        {{410, "{}"}, "dropped That plan expired. Ask Veska again to start a new one.", false},
        {{422, R"({"plan_id":"p1","code":"plan_round_limit"})"}, "ok p1 limit", false},
        {{422, R"({"plan_id":"p1","code":"other"})"}, "ok p1", false},
        {{422, "[1]"}, "refused Veska stopped part way through. Ask again to pick it back up.", false},
        {{429, "{}"}, "refused Veska is busy right now. Try again in a minute.", false},
        {{503, "{}"}, "refused Veska can't make changes right now. You can confirm this step again in a moment.", false},
        {{502, "{}"}, "refused Veska had a problem on our side. Try again in a moment.", true},
        {{418, "{}"}, "refused We couldn't reach Veska. Check your connection and try again.", true},
    };
    for (const auto& c : cases) {
        const auto before = reports.all().size();
        server.answer("POST /ai/plans/p1/advance", c.answer);
        EXPECT_EQ(describe(settled(plans->advance("p1", std::nullopt))), c.outcome) << c.answer.status << c.answer.body;
        EXPECT_EQ(reports.all().size() - before, c.reported ? 1u : 0u) << c.answer.status;
    }
    const auto last = reports.all().back();
    EXPECT_EQ(last.hint.at("name"), "AiPlansApi");
    EXPECT_EQ(last.hint.at("function"), "advance()");
    EXPECT_EQ(last.hint.at("planId"), "p1");
    EXPECT_EQ(last.hint.at("status"), "418");
}

TEST_F(AiApiTest, PlanBodiesCarryTheSurface) {
    settled(plans->advance("p1", std::nullopt));
    EXPECT_EQ(server.lastBody().dump(), R"({"surface":"case_chat"})");
    settled(plans->advance("p1", "tok"));
    EXPECT_EQ(server.lastBody().dump(), R"({"confirmation_token":"tok","surface":"case_chat"})");
    settled(plans->resume("p1"));
    EXPECT_EQ(server.lastBody().dump(), R"({"surface":"case_chat"})");
    settled(plans->cancel("p1"));
    EXPECT_TRUE(server.lastBody().is_null());
    const auto seen = server.requests();
    EXPECT_EQ(seen[2], "POST /ai/plans/p1/resume");
    EXPECT_EQ(seen[3], "POST /ai/plans/p1/cancel");
}

TEST_F(AiApiTest, APlanCallWithoutAServerIsUnreachable) {
    auto offline = aiPlansApi(apiClient(session, "http://127.0.0.1:9"), toErrorReporting());
    EXPECT_EQ(describe(settled(offline->get("p1"))),
              "refused We couldn't reach Veska. Check your connection and try again.");
}

}  // namespace
}  // namespace quorvane
