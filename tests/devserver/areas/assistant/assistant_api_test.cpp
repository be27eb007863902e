// The assistant area over real HTTP as members who try what they may not:
// another member's sessions and plans answer 404, a replayed, altered,
// borrowed or expired confirmation token is refused, a member without the
// rights is refused on execute; and the scripted streams as sent.
#include "devserver/areas/assistant/assistant_api.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "tests/devserver/dev_server_fixture.h"

#include <chrono>
#include <functional>
#include <thread>

namespace quorvane::devserver::testing {
namespace {

class AssistantApiTest : public DevServerTest {
protected:
    void SetUp() override {
        auto options = testOptions(clock());
        options.settings["assistant-pause"] = pause_;
        options.settings["assistant-chunk"] = "40";
        options.extraAreas.push_back(areaMaker<AssistantControlsArea>());
        startServer(std::move(options));
        port_ = server_->port();
        dana = api().signIn().access;
        marcus = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    }

    // The raw text of a streamed answer.
    std::pair<int, std::string> stream(const std::string& path, const Json& body, const std::string& bearer) {
        httplib::Client client("127.0.0.1", serverPort());
        client.set_read_timeout(10, 0);
        httplib::Headers headers{{"Authorization", "Bearer " + bearer}, {"Accept", "text/event-stream"}};
        auto result = client.Post(path.c_str(), headers, body.dump(), "application/json");
        if (!result) return {0, ""};
        return {result->status, result->body};
    }
    int serverPort() { return port_; }

    // The data objects of the frames, in order.
    static std::vector<Json> dataOf(const std::string& text) {
        std::vector<Json> out;
        std::size_t at = 0;
        while ((at = text.find("data: ", at)) != std::string::npos) {
            const auto end = text.find('\n', at);
            std::string line = text.substr(at + 6, end - at - 6);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out.push_back(Json::parse(line));
            at = end;
        }
        return out;
    }

    static Json turn(const std::string& text) { return Json::array({{{"role", "user"}, {"content", text}}}); }

    std::string dana;
    std::string marcus;
    int port_ = 0;
    std::string pause_ = "0";
};

// Answers with a pause between their steps, so a client can leave halfway.
class PausedAssistantApiTest : public AssistantApiTest {
protected:
    void SetUp() override {
        pause_ = "100";
        AssistantApiTest::SetUp();
    }
    Json played() { return api().get("/test/assistant/streams").body["streams"]; }
    bool until(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return done();
    }
};

TEST_F(AssistantApiTest, SessionsAreTheirMembersAlone) {
    Answer own = api().get("/ai/chat/sessions?limit=10", dana);
    ASSERT_EQ(own.status, 200) << own.body.dump();
    ASSERT_EQ(own.body["sessions"].size(), 4u);
    EXPECT_EQ(own.body["sessions"][0]["id"], ::quorvane::devserver::demoId("assistant-session", "crown-margins"));
    EXPECT_EQ(own.body["sessions"][2]["id"], ::quorvane::devserver::demoId("assistant-session", "long-consultation"));
    EXPECT_EQ(own.body["sessions"][3]["id"], ::quorvane::devserver::demoId("assistant-session", "implant-spacing"));
    EXPECT_EQ(api().get("/ai/chat/sessions", marcus).body["sessions"].size(), 1u);

    const std::string danas = ::quorvane::devserver::demoId("assistant-session", "crown-margins");
    EXPECT_EQ(api().patch("/ai/chat/sessions/" + danas, Json{{"title", "Mine now"}}, marcus).status, 404);
    EXPECT_EQ(api().del("/ai/chat/sessions/" + danas, marcus).status, 404);
    EXPECT_EQ(api().get("/ai/chat/messages?sessionId=" + danas, marcus).status, 404);
    const std::string answerId = ::quorvane::devserver::demoId("assistant-message", "crown-margins#assistant");
    EXPECT_EQ(api().post("/ai/chat/messages/" + answerId + "/regenerate", Json::object(), marcus).status, 404);
    EXPECT_EQ(stream("/ai/chat/messages/stream", Json{{"messages", turn("hi")}, {"sessionId", danas}}, marcus).first, 404);
    EXPECT_EQ(api().get("/ai/chat/sessions").status, 401);
    EXPECT_EQ(api().get("/ai/chat/sessions/x", dana).status, 405);

    Answer messages = api().get("/ai/chat/messages?sessionId=" + danas, dana);
    ASSERT_EQ(messages.status, 200);
    EXPECT_EQ(messages.body["messages"][0]["role"], "user");
    EXPECT_EQ(messages.body["messages"][1]["role"], "assistant");
    // Clients order a transcript by time, then id ("...#assistant" before "...#user"):
    // the answer must come later than its question, not at the same instant.
    EXPECT_LT(messages.body["messages"][0]["createdAt"].get<std::string>(),
              messages.body["messages"][1]["createdAt"].get<std::string>());
    EXPECT_EQ(api().get("/ai/chat/messages", dana).status, 400);
    EXPECT_EQ(api().get("/ai/chat/sessions?limit=abc", dana).status, 400);
    EXPECT_EQ(api().post("/ai/chat/sessions", Json{{"title", 3}}, dana).status, 400);

    EXPECT_EQ(api().patch("/ai/chat/sessions/" + danas, Json{{"title", "Margins"}}, dana).body["title"], "Margins");
    EXPECT_EQ(api().del("/ai/chat/sessions/" + danas, dana).status, 200);
    EXPECT_EQ(api().get("/ai/chat/messages?sessionId=" + danas, dana).status, 404);
}

TEST_F(AssistantApiTest, ANewSessionIsRetitledAfterItsFirstTurn) {
    const std::string id = api().post("/ai/chat/sessions", Json::object(), dana).body["sessionId"];
    auto [status, text] = stream("/ai/chat/messages/stream",
                                 Json{{"messages", turn("How deep for a crown prep on 36")}, {"sessionId", id}}, dana);
    ASSERT_EQ(status, 200);
    auto titleOf = [&] {
        const Answer list = api().get("/ai/chat/sessions", dana);
        for (const auto& s : list.body["sessions"])
            if (s["id"] == id) return s["title"].get<std::string>();
        return std::string();
    };
    EXPECT_EQ(titleOf(), "Veska Chat Session");
    clock().advance(std::chrono::seconds(3));
    EXPECT_EQ(titleOf(), "How deep for a crown prep");
    const auto messages = api().get("/ai/chat/messages?sessionId=" + id, dana).body["messages"];
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1]["content"].get<std::string>().rfind("## Crown preparation", 0), 0u);
}

TEST_F(AssistantApiTest, AScriptedStreamCarriesWhatItsWordsAsk) {
    auto [status, text] = stream("/ai/chat/messages/stream",
                                 Json{{"messages", turn("Why? Show my cases and share one")}, {"effort", "deep"}}, dana);
    ASSERT_EQ(status, 200);
    EXPECT_NE(text.find(": keep-alive\n\n"), std::string::npos);
    EXPECT_NE(text.find("event: thinking\n"), std::string::npos);
    const auto frames = dataOf(text);
    ASSERT_GE(frames.size(), 5u);
    EXPECT_EQ(frames[0], (Json{{"tier", "standard"}, {"effort", "deep"}, {"label", "Deep"}}));
    bool sawRun = false, sawProposal = false;
    for (const auto& f : frames) {
        if (f.value("type", "") == "tool_result") {
            sawRun = true;
            ASSERT_FALSE(f["result"]["cases"].empty());
            int withoutId = 0;
            for (const auto& c : f["result"]["cases"]) {
                if (!c.contains("id")) {
                    ++withoutId;
                    continue;
                }
                EXPECT_TRUE(c.contains("primary_cdt_code"));
            }
            EXPECT_EQ(withoutId, 1);
        }
        if (f.value("type", "") == "tool_proposal") {
            sawProposal = true;
            EXPECT_EQ(f["tool"], "share_case_to_space");
            EXPECT_FALSE(f["confirmation_token"].get<std::string>().empty());
        }
    }
    EXPECT_TRUE(sawRun);
    EXPECT_TRUE(sawProposal);
    EXPECT_EQ(frames.back()["type"], "done");
    EXPECT_TRUE(frames.back()["sessionId"].is_string());

    auto [cutStatus, cut] = stream("/ai/chat/messages/stream", Json{{"messages", turn("cut crlf")}}, dana);
    ASSERT_EQ(cutStatus, 200);
    EXPECT_NE(cut.find("\r\n\r\n"), std::string::npos);
    EXPECT_EQ(cut.find("\"done\""), std::string::npos);
    auto [errorStatus, failed] = stream("/ai/chat/messages/stream", Json{{"messages", turn("error please")}}, dana);
    EXPECT_EQ(dataOf(failed).back(), (Json{{"type", "error"}, {"message", "stream interrupted"}}));
}

TEST_F(AssistantApiTest, ACaseChatNeedsACaseTheMemberMayRead) {
    const std::string implantClub = "/ai/case-chat/stream";
    EXPECT_EQ(stream(implantClub, Json{{"caseId", "no-such-case"}, {"messages", turn("hi")}}, dana).first, 404);
    auto [status, text] = stream(implantClub, Json{{"caseId", demoCaseId("crown-upper-molar")}, {"messages", turn("hi")}}, dana);
    ASSERT_EQ(status, 200);
    EXPECT_EQ(dataOf(text).back(), (Json{{"type", "done"}}));
}

// A client that leaves mid-answer stops the answer's writes at once; one
// that reads to the end finds it finished.
TEST_F(PausedAssistantApiTest, AClientLeavingMidAnswerStopsTheWrites) {
    EXPECT_EQ(played(), Json::array());
    const Json body{{"caseId", demoCaseId("crown-upper-molar")},
                    {"messages", turn("Draft a referral note for this case, and think it through at length.")}};
    {
        httplib::Client client("127.0.0.1", serverPort());
        httplib::Request request;
        request.method = "POST";
        request.path = "/ai/case-chat/stream";
        request.headers = {{"Authorization", "Bearer " + dana}, {"Accept", "text/event-stream"},
                           {"Content-Type", "application/json"}};
        request.body = body.dump();
        std::string got;
        // Leaves after the second frame.
        request.content_receiver = [&](const char* data, std::size_t size, std::uint64_t, std::uint64_t) {
            got.append(data, size);
            return dataOf(got).size() < 2;
        };
        auto result = client.send(request);
        EXPECT_EQ(result.error(), httplib::Error::Canceled);
        EXPECT_EQ(dataOf(got).size(), 2u);
    }
    ASSERT_TRUE(until([&] { return played()[0]["end"] == "client_gone"; })) << played().dump();
    const Json gone = played()[0];
    EXPECT_GT(gone["steps"].get<int>(), 10) << gone.dump();
    EXPECT_LT(gone["written"].get<int>(), gone["steps"].get<int>() / 2) << gone.dump();
    // Several pauses on, not one step more.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(played(), Json::array({gone}));

    auto [status, text] = stream("/ai/case-chat/stream", body, dana);
    ASSERT_EQ(status, 200);
    EXPECT_EQ(dataOf(text).back(), (Json{{"type", "done"}}));
    ASSERT_EQ(played().size(), 2u);
    EXPECT_EQ(played()[1]["end"], "finished");
    EXPECT_EQ(played()[1]["written"], played()[1]["steps"]);
}

TEST_F(AssistantApiTest, TokensAreTheirMembersToolsAndArgumentsOnceWithinFiveMinutes) {
    const std::string caseId = demoCaseId("crown-upper-molar");
    const Json args{{"case_id", caseId}, {"space_id", demoSpaceId("endo-forum")}};
    auto previewFor = [&](const std::string& bearer) {
        Answer p = api().post("/ai/tools/share_case_to_space/preview", Json{{"arguments", args}}, bearer);
        EXPECT_EQ(p.status, 200) << p.body.dump();
        return p.body["confirmation_token"].get<std::string>();
    };
    auto execute = [&](const Json& arguments, const std::string& token, const std::string& bearer) {
        return api().post("/ai/tools/share_case_to_space/execute",
                          Json{{"arguments", arguments}, {"confirmation_token", token}}, bearer);
    };

    const std::string token = previewFor(dana);
    // Another member cannot use it, nor may the arguments change.
    EXPECT_EQ(execute(args, token, marcus).body, (Json{{"ok", false}, {"error", "invalid_confirmation_token"}}));
    Json altered = args;
    altered["space_id"] = demoSpaceId("implant-study-club");
    EXPECT_EQ(execute(altered, token, dana).status, 400);
    std::string forged = token;
    forged.back() = forged.back() == 'A' ? 'B' : 'A';
    EXPECT_EQ(execute(args, forged, dana).status, 400);
    EXPECT_EQ(execute(args, "", dana).status, 400);
    // The same arguments in another key order are the same arguments.
    Json reordered{{"space_id", args["space_id"]}, {"case_id", caseId}};
    Answer done = execute(reordered, token, dana);
    EXPECT_EQ(done.status, 200) << done.body.dump();
    EXPECT_EQ(done.body["ok"], true);
    EXPECT_EQ(execute(args, token, dana).body["error"], "invalid_confirmation_token");

    const std::string late = previewFor(dana);
    clock().advance(std::chrono::seconds(301));
    // The access tokens ran out too.
    dana = api().signIn().access;
    marcus = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    Answer expired = execute(args, late, dana);
    EXPECT_EQ(expired.status, 410);
    EXPECT_EQ(expired.body["error"], "confirmation_expired");

    // Marcus's own token for Dana's case: a valid token, but not his case.
    Answer refused = execute(args, previewFor(marcus), marcus);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.body, (Json{{"ok", false}, {"error", "forbidden"}}));
    EXPECT_EQ(api().post("/ai/tools/drop_tables/preview", Json::object(), dana).status, 404);
    EXPECT_EQ(api().post("/ai/tools/share_case_to_space/execute", Json{{"arguments", args}}).status, 401);
}

TEST_F(AssistantApiTest, PlansAreTheirMembersAndAdvanceOneConfirmedStepAtATime) {
    auto [status, text] = stream("/ai/chat/messages/stream", Json{{"messages", turn("make a plan")}}, dana);
    ASSERT_EQ(status, 200);
    Json plan;
    for (const auto& f : dataOf(text))
        if (f.contains("plan_id")) plan = f;
    ASSERT_FALSE(plan.is_null()) << text;
    const std::string path = "/ai/plans/" + plan["plan_id"].get<std::string>();
    EXPECT_EQ(api().get(path, marcus).status, 404);
    EXPECT_EQ(api().post(path + "/cancel", Json::object(), marcus).status, 404);
    const std::string token = plan["step"]["confirmation_token"];
    EXPECT_EQ(api().post(path + "/advance", Json{{"confirmation_token", token}, {"surface", "case_chat"}}, marcus).status, 404);

    Answer advanced = api().post(path + "/advance", Json{{"confirmation_token", token}, {"surface", "case_chat"}}, dana);
    ASSERT_EQ(advanced.status, 200) << advanced.body.dump();
    EXPECT_EQ(advanced.body["cursor"], 1);
    EXPECT_EQ(advanced.body["steps"][0]["state"], "done");
    EXPECT_EQ(advanced.body["step"]["key"], "note");
    EXPECT_FALSE(advanced.body.contains("ownerId"));
    EXPECT_EQ(api().post(path + "/advance", Json{{"confirmation_token", token}}, dana).status, 400);
    EXPECT_EQ(api().post(path + "/resume", Json::object(), dana).status, 409);
    EXPECT_EQ(api().post(path + "/cancel", Json::object(), dana).body["status"], "cancelled");
    EXPECT_EQ(api().post(path + "/advance", Json{{"confirmation_token", advanced.body["step"]["confirmation_token"]}}, dana).status,
              409);
}

TEST_F(AssistantApiTest, ABatchedPlanRunsEveryRemainingStepOnOneConfirmation) {
    auto [status, text] = stream("/ai/chat/messages/stream", Json{{"messages", turn("plan it, batch")}}, dana);
    ASSERT_EQ(status, 200);
    Json plan;
    for (const auto& f : dataOf(text))
        if (f.contains("plan_id")) plan = f;
    ASSERT_FALSE(plan.is_null()) << text;
    EXPECT_EQ(plan["mode"], "batched_confirm");
    const std::string path = "/ai/plans/" + plan["plan_id"].get<std::string>();
    const std::string token = plan["step"]["confirmation_token"];
    EXPECT_EQ(api().post(path + "/advance", Json{{"confirmation_token", token}}, marcus).status, 404);
    EXPECT_EQ(api().post(path + "/advance", Json{{"confirmation_token", "v1.1.x.y"}}, dana).status, 400);
    Answer advanced = api().post(path + "/advance", Json{{"confirmation_token", token}, {"surface", "case_chat"}}, dana);
    ASSERT_EQ(advanced.status, 200) << advanced.body.dump();
    EXPECT_EQ(advanced.body["status"], "done");
    EXPECT_EQ(advanced.body["steps"][0]["state"], "done");
    EXPECT_EQ(advanced.body["steps"][1]["state"], "done");
    EXPECT_FALSE(advanced.body.contains("step"));
    EXPECT_EQ(api().post(path + "/advance", Json{{"confirmation_token", token}}, dana).status, 409);
}

TEST_F(AssistantApiTest, TheStartersAnswerWithATableAListAndCodeAfterThinking) {
    for (const char* starter : {"What are the latest guidelines for root canal procedures?",
                                "How should I handle a patient with dental anxiety?",
                                "What are the best practices for infection control?",
                                "Explain the differences between composite and amalgam fillings"}) {
        auto [status, text] = stream("/ai/chat/messages/stream", Json{{"messages", turn(starter)}}, dana);
        ASSERT_EQ(status, 200) << starter;
        std::string answer;
        bool thought = false;
        for (const auto& f : dataOf(text)) {
            if (f.value("type", "") == "token") answer += f["content"].get<std::string>();
            if (f.value("type", "") == "thinking") thought = true;
        }
        EXPECT_TRUE(thought) << starter;
        EXPECT_NE(answer.find("|---|"), std::string::npos) << starter;
        EXPECT_NE(answer.find("\n- "), std::string::npos) << starter;
        EXPECT_NE(answer.find("```"), std::string::npos) << starter;
        EXPECT_EQ(dataOf(text).back()["type"], "done") << starter;
    }
    auto [cutStatus, cut] = stream("/ai/chat/messages/stream", Json{{"messages", turn("interrupt me")}}, dana);
    ASSERT_EQ(cutStatus, 200);
    EXPECT_EQ(cut.find("\"done\""), std::string::npos);
    EXPECT_NE(cut.find("\"token\""), std::string::npos);
}

TEST_F(AssistantApiTest, ATurnWithTheSameIdempotencyKeyIsAnsweredOnce) {
    const Json body{{"messages", turn("implant spacing?")}, {"idempotencyKey", "key-1"}};
    Answer first = api().post("/ai/chat/messages", body, dana);
    ASSERT_EQ(first.status, 200) << first.body.dump();
    Answer again = api().post("/ai/chat/messages", body, dana);
    EXPECT_EQ(again.body, first.body);
    const std::string session = first.body["sessionId"];
    EXPECT_EQ(api().get("/ai/chat/messages?sessionId=" + session, dana).body["total"], 2);
    // Another member's same key is another turn.
    EXPECT_NE(api().post("/ai/chat/messages", body, marcus).body["sessionId"], session);
    EXPECT_EQ(api().post("/ai/chat/messages", Json{{"messages", turn("x")}}, dana).status, 400);
}

}  // namespace
}  // namespace quorvane::devserver::testing

namespace quorvane::devserver::testing {
namespace {

TEST_F(AssistantApiTest, TheLongConsultationPagesBeyondTwoHundredAndIsDanasAlone) {
    const std::string id = ::quorvane::devserver::demoId("assistant-session", "long-consultation");
    const Answer third = api().get("/ai/chat/messages?sessionId=" + id + "&limit=100&offset=200", dana);
    ASSERT_EQ(third.status, 200);
    EXPECT_EQ(third.body["total"], 260);
    ASSERT_EQ(third.body["messages"].size(), 60u);
    EXPECT_EQ(third.body["messages"][59]["role"], "assistant");
    EXPECT_EQ(api().get("/ai/chat/messages?sessionId=" + id, marcus).status, 404);
    EXPECT_EQ(api().get("/ai/chat/messages?sessionId=" + id + "&offset=x", dana).status, 400);
    EXPECT_EQ(api().get("/ai/chat/messages?sessionId=" + id).status, 401);
}

TEST_F(AssistantApiTest, ABlankTitleIsRefusedAndTheTitleStays) {
    const std::string id = ::quorvane::devserver::demoId("assistant-session", "crown-margins");
    for (const Json& title : {Json("   "), Json(""), Json(7)}) {
        SCOPED_TRACE(title.dump());
        const Answer refused = api().patch("/ai/chat/sessions/" + id, Json{{"title", title}}, dana);
        EXPECT_EQ(refused.status, 400);
        EXPECT_NE(refused.body.dump().find("title"), std::string::npos);
    }
    EXPECT_EQ(api().get("/ai/chat/sessions", dana).body["sessions"][0]["title"], "Crown margins on molars");
}

TEST_F(AssistantApiTest, FaultsFailAStreamBeforeItsFirstTokenTheFallbackAndHoldTitles) {
    EXPECT_EQ(api().post("/test/assistant", Json{{"fallbackStatus", "x"}}).status, 400);
    EXPECT_EQ(api().post("/test/assistant", Json{{"fallbackStatus", 200}}).status, 400);
    ASSERT_EQ(api().post("/test/assistant", Json{{"restFirstErrorCount", 1}, {"fallbackStatus", 502},
                                                 {"titleDefaultPolls", 2}}).status, 200);
    const std::string id = api().post("/ai/chat/sessions", Json::object(), dana).body["sessionId"];
    auto [status, text] = stream("/ai/chat/messages/stream", Json{{"messages", turn("Crown margins")}, {"sessionId", id}}, dana);
    ASSERT_EQ(status, 200);
    const auto frames = dataOf(text);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front()["type"], "error");
    const Json sync{{"idempotencyKey", "k1"}, {"messages", turn("Crown margins")}, {"sessionId", id}};
    EXPECT_EQ(api().post("/ai/chat/messages", sync, dana).status, 502);
    EXPECT_EQ(api().post("/ai/chat/messages", sync, dana).status, 200);
    clock().advance(std::chrono::seconds(10));
    auto titleOf = [&] {
        const Answer list = api().get("/ai/chat/sessions", dana);
        EXPECT_EQ(list.status, 200) << list.body.dump();
        for (const auto& s : list.body["sessions"])
            if (s["id"] == id) return s["title"].get<std::string>();
        return std::string();
    };
    EXPECT_EQ(titleOf(), "Veska Chat Session");
    EXPECT_EQ(titleOf(), "Veska Chat Session");
    EXPECT_EQ(titleOf(), "Crown margins");
    // The next stream is whole again.
    auto [again, whole] = stream("/ai/chat/messages/stream", Json{{"messages", turn("hi")}, {"sessionId", id}}, dana);
    EXPECT_NE(dataOf(whole).front()["type"], "error");
}

}  // namespace
}  // namespace quorvane::devserver::testing

namespace quorvane::devserver::testing {
namespace {

TEST_F(AssistantApiTest, AMembersTurnOrAnAnswerIsAnsweredAgainInTheCompletionShape) {
    const std::string session = ::quorvane::devserver::demoId("assistant-session", "crown-margins");
    for (const char* which : {"user", "assistant"}) {
        SCOPED_TRACE(which);
        const std::string id = ::quorvane::devserver::demoId("assistant-message", std::string("crown-margins#") + which);
        const Answer again = api().post("/ai/chat/messages/" + id + "/regenerate", Json::object(), dana);
        ASSERT_EQ(again.status, 200) << again.body.dump();
        EXPECT_EQ(again.body["response"]["choices"][0]["message"]["content"], again.body["content"]);
        EXPECT_EQ(again.body["sessionId"], session);
    }
    // No turn was written twice: the two answers were added, no question.
    const auto messages = api().get("/ai/chat/messages?sessionId=" + session, dana).body["messages"];
    int questions = 0;
    for (const auto& m : messages) questions += m["role"] == "user";
    EXPECT_EQ(questions, 1);
    const Json sync{{"idempotencyKey", "k-shape"}, {"messages", turn("hello")}, {"sessionId", session}};
    const Answer reply = api().post("/ai/chat/messages", sync, dana);
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body["response"]["choices"][0]["message"]["content"], reply.body["content"]);
    const std::string answer = ::quorvane::devserver::demoId("assistant-message", "crown-margins#assistant");
    EXPECT_EQ(api().post("/ai/chat/messages/" + answer + "/regenerate", Json::object(), marcus).status, 404);
    EXPECT_EQ(api().post("/ai/chat/messages/" + answer + "/regenerate", Json::object()).status, 401);
}

}  // namespace
}  // namespace quorvane::devserver::testing
