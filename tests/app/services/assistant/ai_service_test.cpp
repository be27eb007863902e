// The assistant service against a loopback HTTP server: the session and
// message calls with their failure texts and report hints, ids kept to one
// path segment, the streamed answers with their callbacks in frame order,
// an interrupted or cut answer, and a refused case chat.
#include <gtest/gtest.h>

#include "app/models/ai/veska_plan.h"
#include "app/models/ai/veska_tool.h"
#include "app/services/assistant/ai_service.h"
#include "app/services/assistant/veska_sse_parser.h"
#include "app/services/assistant/veska_stream.h"
#include "tests/app/services/assistant/assistant_fixture.h"

namespace quorvane {
namespace {

using namespace assistant_test;

class AIServiceTest : public ::testing::Test {
protected:
    AIServiceTest() {
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            seen.push_back(req.method + " " + req.target);
            bodies.push_back(Json::parse(req.body.empty() ? "null" : req.body, nullptr, false));
            Answer a;
            auto it = answers.find(req.method + " " + req.path);
            if (it != answers.end()) a = it->second;
            res.status = a.status;
            if (!a.body.empty()) res.set_content(a.body, a.contentType);
        };
        http.server().Get(".*", handler);
        http.server().Post(".*", handler);
        http.server().Patch(".*", handler);
        http.server().Delete(".*", handler);
        http.start();
        api = apiClient(session, http.url());
        ai = std::make_unique<AIServiceImpl>(api);
    }

    void answer(const std::string& route, Answer a) {
        std::lock_guard lock(mutex);
        answers[route] = std::move(a);
    }
    template <class T>
    T settled(platform::Future<T> f) {
        EXPECT_TRUE(settle(loop, f));
        return f.get();
    }
    std::shared_ptr<Collected> readStream(platform::Stream<std::string> s) {
        auto c = collect(s);
        EXPECT_TRUE(runUntil(loop, [&] { return c->ended(); }));
        return c;
    }
    std::vector<std::string> requests() {
        std::lock_guard lock(mutex);
        return seen;
    }
    Json lastBody() {
        std::lock_guard lock(mutex);
        return bodies.back();
    }

    platform::TestEventLoop loop;
    Reports reports;
    testing_http::LoopbackServer http;
    std::mutex mutex;
    std::map<std::string, Answer> answers;
    std::vector<std::string> seen;
    std::vector<Json> bodies;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    std::unique_ptr<AIServiceImpl> ai;
};

const std::string kSse = "text/event-stream";

TEST_F(AIServiceTest, SessionsListCreateRenameAndDelete) {
    answer("GET /ai/chat/sessions", {200, R"({"sessions":[{"id":"s1"},7,{"id":"s2"}]})"});
    auto sessions = settled(ai->getChatSessions());
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[1]["id"], "s2");
    EXPECT_EQ(requests().back(), "GET /ai/chat/sessions?limit=50&offset=0");

    answer("GET /ai/chat/sessions", {200, R"({"other":[]})"});
    EXPECT_TRUE(settled(ai->getChatSessions()).empty());

    answer("POST /ai/chat/sessions", {201, R"({"sessionId":"new"})"});
    EXPECT_EQ(settled(ai->createChatSession()), "new");
    EXPECT_EQ(lastBody(), (Json{{"title", "Veska Chat Session"}}));

    answer("PATCH /ai/chat/sessions/s1", {204, ""});
    EXPECT_FALSE(settled(ai->renameChatSession("s1", "Crowns")));
    answer("PATCH /ai/chat/sessions/s1", {200, "{}"});
    EXPECT_TRUE(settled(ai->renameChatSession("s1", "Crowns")));
    EXPECT_EQ(lastBody(), (Json{{"title", "Crowns"}}));
    answer("DELETE /ai/chat/sessions/s1", {200, "{}"});
    EXPECT_TRUE(settled(ai->deleteChatSession("s1")));

    const auto all = reports.all();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].hint.at("name"), "AIService");
    EXPECT_EQ(all[0].hint.at("function"), "renameChatSession()");
    EXPECT_EQ(all[0].hint.at("sessionId"), "s1");
    EXPECT_EQ(all[0].what, "Failed to rename chat session: 204");
}

TEST_F(AIServiceTest, FailuresAreReportedThenPassedOnOrNeutral) {
    answer("GET /ai/chat/sessions", {202, "{}"});
    auto sessions = ai->getChatSessions();
    ASSERT_TRUE(settle(loop, sessions));
    EXPECT_TRUE(sessions.hasError() && sessions.error());
    answer("GET /ai/chat/messages", {500, "{}"});
    auto messages = ai->getChatMessages("s1", 20, 40);
    ASSERT_TRUE(settle(loop, messages));
    EXPECT_TRUE(messages.hasError() && messages.error());
    answer("POST /ai/chat/messages", {500, "{}"});
    EXPECT_FALSE(settled(ai->sendMessage("k1", {Json{{"role", "user"}, {"content", "q"}}}, std::nullopt)));
    EXPECT_EQ(lastBody(), (Json{{"messages", Json::array({{{"role", "user"}, {"content", "q"}}})}, {"idempotencyKey", "k1"}}));
    answer("POST /ai/chat/messages/m1/regenerate", {500, "{}"});
    EXPECT_FALSE(settled(ai->regenerateMessage("m1")));

    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& r : reports.all()) got.emplace_back(r.hint.at("function"), r.what);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], (std::pair<std::string, std::string>{"getChatSessions()", "Failed to get chat sessions: 202"}));
    EXPECT_EQ(got[1].first, "getChatMessages()");
    EXPECT_EQ(got[2].first, "sendMessage()");
    EXPECT_EQ(reports.all()[2].hint.at("sessionId"), "null");
    EXPECT_EQ(got[3].first, "regenerateMessage()");
    EXPECT_EQ(reports.all()[3].hint.at("messageId"), "m1");
    EXPECT_EQ(requests()[1], "GET /ai/chat/messages?sessionId=s1&limit=20&offset=40");
}

TEST_F(AIServiceTest, IdsGoIntoPathsAsOneSegmentAndAnEmptyIdSendsNothing) {
    answer("PATCH /ai/chat/sessions/a/../b", {200, "{}"});
    settled(ai->renameChatSession("a/../b", "t"));
    settled(ai->deleteChatSession("x?y"));
    settled(ai->regenerateMessage("m/1"));
    const auto seenNow = requests();
    ASSERT_EQ(seenNow.size(), 3u);
    EXPECT_EQ(seenNow[0], "PATCH /ai/chat/sessions/a%2F..%2Fb");
    EXPECT_EQ(seenNow[1], "DELETE /ai/chat/sessions/x%3Fy");
    EXPECT_EQ(seenNow[2], "POST /ai/chat/messages/m%2F1/regenerate");
    EXPECT_FALSE(settled(ai->renameChatSession("", "t")));
    EXPECT_FALSE(settled(ai->deleteChatSession("")));
    EXPECT_FALSE(settled(ai->regenerateMessage("")));
    EXPECT_EQ(requests().size(), 3u);
}

TEST_F(AIServiceTest, TheChatBodyLeavesOutAutoEffortAndEmptyCaseAndRegeneration) {
    answer("POST /ai/chat/messages/stream", {200, "data: {\"type\":\"done\"}\n\n", kSse});
    VeskaChatStreamRequest r;
    r.caseId = "";
    r.regenerateOf = "";
    r.sessionId = "";
    r.idempotencyKey = "k";
    r.messages = {Json{{"role", "user"}, {"content", "q"}}};
    readStream(ai->sendMessageStream(r));
    EXPECT_EQ(lastBody().dump(), R"({"messages":[{"role":"user","content":"q"}],"sessionId":"","idempotencyKey":"k"})");
    r.effort = "quick";
    r.caseId = "c1";
    r.regenerateOf = "m1";
    r.sessionId.reset();
    readStream(ai->sendMessageStream(r));
    EXPECT_EQ(lastBody().dump(),
              R"({"messages":[{"role":"user","content":"q"}],"caseId":"c1","idempotencyKey":"k","effort":"quick","regenerate_of":"m1"})");
}

TEST_F(AIServiceTest, TokensAndCallbacksArriveInFrameOrderAndDoneStopsReading) {
    answer("POST /ai/chat/messages/stream",
           {200,
            "event: meta\ndata: {\"tier\":\"pro\",\"effort\":\"deep\",\"label\":\"Deep\"}\n\n"
            "data: {\"type\":\"token\",\"content\":\"A\"}\n\n"
            "event: thinking\ndata: {\"type\":\"thinking\",\"content\":\"hm\"}\n\n"
            "data: {\"type\":\"token\",\"content\":\"B\"}\n\n"
            "event: tool_plan\ndata: {\"plan_id\":\"p1\"}\n\n"
            "event: tool_result\ndata: {\"tool\":\"list_my_cases\",\"result\":{}}\n\n"
            "data: {\"type\":\"done\"}\n\n"
            "data: {\"type\":\"token\",\"content\":\"after\"}\n\n",
            kSse});
    std::vector<std::string> order;
    VeskaChatStreamRequest r;
    r.callbacks.onMeta = [&](const VeskaMetaEvent& m) { order.push_back("meta:" + m.label); };
    r.callbacks.onThinking = [&](const std::string& t) { order.push_back("thinking:" + t); };
    r.callbacks.onToolPlan = [&](const VeskaPlan& p) { order.push_back("plan:" + p.planId); };
    r.callbacks.onToolRun = [&](const VeskaToolRun& run) { order.push_back("run:" + run.tool); };
    auto c = collect(ai->sendMessageStream(r).map([&](const std::string& t) {
        order.push_back("token:" + t);
        return t;
    }));
    ASSERT_TRUE(runUntil(loop, [&] { return c->ended(); }));
    EXPECT_TRUE(c->done);
    EXPECT_EQ(order, (std::vector<std::string>{"meta:Deep", "token:A", "thinking:hm", "token:B", "plan:p1", "run:list_my_cases"}));
    EXPECT_TRUE(reports.all().empty());
}

TEST_F(AIServiceTest, AnErrorFrameOrACutAnswerFailsAsInterruptedUnreported) {
    for (const std::string& tail : {std::string("data: {\"type\":\"error\",\"message\":\"stream interrupted\"}\n\n"),
                                    std::string("")}) {
        answer("POST /ai/chat/messages/stream", {200, "data: {\"type\":\"token\",\"content\":\"A\"}\n\n" + tail, kSse});
        auto c = readStream(ai->sendMessageStream({}));
        EXPECT_EQ(c->joined(), "A");
        EXPECT_TRUE(exceptionAs<VeskaStreamInterruptedException>(c->error)) << (tail.empty() ? "cut" : "error frame");
    }
    EXPECT_STREQ(VeskaStreamInterruptedException().what(), "VeskaStreamInterruptedException");
    EXPECT_TRUE(reports.all().empty());
}

TEST_F(AIServiceTest, AThrowingCallbackIsReportedAndTheStreamGoesOn) {
    answer("POST /ai/chat/messages/stream",
           {200,
            "event: tool_proposal\ndata: {\"tool\":\"bad\"}\n\n"
            "data: {\"type\":\"token\",\"content\":\"A\"}\n\n"
            "event: tool_proposal\ndata: {\"tool\":\"good\"}\n\n"
            "data: {\"type\":\"done\"}\n\n",
            kSse});
    std::vector<std::string> tools;
    VeskaChatStreamRequest r;
    r.callbacks.onToolProposal = [&](const VeskaToolProposal& p) {
        if (p.tool == "bad") throw std::runtime_error("card failed");
        tools.push_back(p.tool);
    };
    auto c = readStream(ai->sendMessageStream(r));
    EXPECT_TRUE(c->done);
    EXPECT_EQ(c->joined(), "A");
    EXPECT_EQ(tools, std::vector<std::string>{"good"});
    const auto all = reports.all();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].hint.at("function"), "onToolProposal()");
    EXPECT_EQ(all[0].hint.at("tool"), "bad");
}

TEST_F(AIServiceTest, AGeneralChatThatCannotConnectIsReportedWithItsPhase) {
    answer("POST /ai/chat/messages/stream", {400, R"({"error":"invalid_argument"})"});
    VeskaChatStreamRequest r;
    r.sessionId = "s1";
    auto c = readStream(ai->sendMessageStream(r));
    ASSERT_TRUE(c->error);
    try {
        std::rethrow_exception(c->error);
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("stream connect failed: ", 0), 0u) << e.what();
    }
    const auto all = reports.all();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].hint.at("function"), "sendMessageStream()");
    EXPECT_EQ(all[0].hint.at("phase"), "connect");
    EXPECT_EQ(all[0].hint.at("sessionId"), "s1");
}

TEST_F(AIServiceTest, ARefusedCaseChatCarriesTheStatusAndTheErrorCode) {
    struct Case {
        Answer answer;
        std::optional<int> status;
        std::optional<std::string> code;
    };
    const std::vector<Case> cases{
        {{403, R"({"code":"case_locked"})"}, 403, "case_locked"},
        {{403, R"({"error":"forbidden","code":"x"})"}, 403, "forbidden"},
        {{404, "not json", "text/plain"}, 404, std::nullopt},
        {{400, ""}, 400, std::nullopt},
        {{429, R"({"error":7})"}, 429, std::nullopt},
    };
    for (const auto& c : cases) {
        answer("POST /ai/case-chat/stream", c.answer);
        auto got = readStream(ai->sendCaseChatStream({"c1", {}, {}}));
        auto failure = exceptionAs<AiStreamException>(got->error);
        ASSERT_TRUE(failure) << c.answer.body;
        EXPECT_EQ(failure->status, c.status);
        EXPECT_EQ(failure->code, c.code) << c.answer.body;
    }
    EXPECT_STREQ(AiStreamException(403, "x").what(), "AiStreamException(status: 403, code: x)");
    EXPECT_STREQ(AiStreamException(std::nullopt, std::nullopt).what(), "AiStreamException(status: null, code: null)");
    // 403 and 404 are expected refusals, dropped as noise by the reporting.
    const auto all = reports.all();
    ASSERT_EQ(all.size(), 2u);
    for (const auto& r : all) {
        EXPECT_EQ(r.hint.at("function"), "sendCaseChatStream()");
        EXPECT_EQ(r.hint.at("phase"), "connect");
        EXPECT_EQ(r.hint.at("caseId"), "c1");
    }
}

TEST_F(AIServiceTest, AGrpcRefusalOfTheCaseChatSurfacesItsReason) {
    FakeAssistant assistant;
    testing::LoopbackServer grpcServer({&assistant});
    assistant.setScript({std::nullopt, {errorEvent("permission_denied:case_not_yours")}});
    auto fallback = std::make_shared<RestFallback>([](GrpcArea) { return GrpcMode::on; }, nullptr, [] { return true; });
    auto transport = std::make_shared<GrpcVeskaStreamTransport>(
        createPlatformVeskaStreamTransport(api), fallback, [&] { return assistantClient(grpcServer); }, nullptr);
    AIServiceImpl overGrpc(api, transport);
    auto got = readStream(overGrpc.sendCaseChatStream({"c1", {}, {}}));
    auto failure = exceptionAs<AiStreamException>(got->error);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->status, 403);
    EXPECT_EQ(failure->code, "case_not_yours");
}

}  // namespace
}  // namespace quorvane
