// The stream transports against loopback servers: gRPC first with its
// 615 s deadline, REST for other paths, for regeneration and with the area
// off, silent fallback before the first event, refusals by the first
// event, the frames of a cut or failed answer, cancelling mid-answer, and
// the call statistics of each.
#include <gtest/gtest.h>

#include "app/services/assistant/veska_sse_parser.h"
#include "app/services/assistant/veska_stream.h"
#include "platform/http/vexo_exception.h"
#include "tests/app/services/assistant/assistant_fixture.h"

namespace quorvane {
namespace {

using namespace assistant_test;
using Outcome = GrpcCallOutcome;

const std::string kRestFrames = "data: {\"type\":\"token\",\"content\":\"rest\"}\n\ndata: {\"type\":\"done\"}\n\n";

class VeskaStreamTest : public ::testing::Test {
protected:
    VeskaStreamTest() : grpcServer({&assistant}) {}

    std::shared_ptr<GrpcVeskaStreamTransport> transport(bool withObserver = true) {
        auto fallback = std::make_shared<RestFallback>([this](GrpcArea) { return mode; }, nullptr, [] { return true; });
        auto rest = createPlatformVeskaStreamTransport(api);
        AssistantClientFactory factory = [this]() { return hasClient ? assistantClient(grpcServer) : nullptr; };
        return std::make_shared<GrpcVeskaStreamTransport>(rest, fallback, factory,
                                                          withObserver ? observer : std::shared_ptr<RecordingObserver>());
    }

    platform::Future<platform::Stream<std::string>> open(const std::string& path, Json body = Json{{"messages", Json::array()}},
                                                         std::optional<platform::CancelToken> token = {}) {
        return transport()->openStream(path, std::move(token), body);
    }

    // The whole answer of a stream that opened.
    std::string readAll(platform::Future<platform::Stream<std::string>> f) {
        EXPECT_TRUE(settle(loop, f));
        if (!f.hasValue()) return "<failed>";
        auto c = collect(f.get());
        EXPECT_TRUE(runUntil(loop, [&] { return c->ended(); }));
        return c->joined();
    }

    std::vector<std::tuple<std::string, Outcome, std::optional<int>>> records() const {
        std::vector<std::tuple<std::string, Outcome, std::optional<int>>> out;
        for (const auto& e : observer->events) {
            EXPECT_EQ(e.area, GrpcArea::assistant);
            EXPECT_TRUE(e.durationMs.has_value());
            out.emplace_back(e.operation, e.outcome, e.code);
        }
        return out;
    }

    platform::TestEventLoop loop;
    FakeAssistant assistant;
    testing::LoopbackServer grpcServer;
    SseServer rest;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api = apiClient(session, rest.http.url());
    std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();
    GrpcMode mode = GrpcMode::on;
    bool hasClient = true;
};

TEST_F(VeskaStreamTest, AnAnswerOverGrpcIsWrittenAsFramesWithTwoRecordsAndTheLongDeadline) {
    Event thinking;
    thinking.mutable_thinking()->set_text("hm");
    assistant.setScript({std::nullopt, {thinking, tokenEvent("Hi"), doneEvent("s9")}});
    const std::string frames = readAll(open(kVeskaChatStreamPath, Json{{"messages", Json::array({{{"role", "user"}, {"content", "q"}}, 3})},
                                                                       {"sessionId", "s9"},
                                                                       {"idempotencyKey", "k"},
                                                                       {"effort", "deep"},
                                                                       {"maxTokens", 100}}));
    EXPECT_EQ(frames, "event: thinking\ndata: {\"type\":\"thinking\",\"content\":\"hm\"}\n\n"
                      "data: {\"type\":\"token\",\"content\":\"Hi\"}\n\n"
                      "data: {\"type\":\"done\",\"sessionId\":\"s9\"}\n\n");
    using R = decltype(records());
    EXPECT_EQ(records(), (R{{"streamChat", Outcome::grpc, std::nullopt}, {"streamChatTurn", Outcome::grpc, std::nullopt}}));
    EXPECT_GT(assistant.deadlineSeconds.load(), 600.0);
    EXPECT_LE(assistant.deadlineSeconds.load(), 615.5);
    ASSERT_EQ(assistant.chatRequests.size(), 1u);
    const auto& request = assistant.chatRequests[0];
    ASSERT_EQ(request.messages_size(), 1);
    EXPECT_EQ(request.messages(0).content(), "q");
    EXPECT_EQ(request.session_id(), "s9");
    EXPECT_EQ(request.case_id(), "");
    EXPECT_EQ(request.effort(), "deep");
    EXPECT_EQ(request.max_tokens(), 100);
    EXPECT_FALSE(request.has_temperature());
    EXPECT_EQ(rest.http.count(kVeskaChatStreamPath), 0u);
}

TEST_F(VeskaStreamTest, TheCaseChatDoneFrameHasNoSession) {
    assistant.setScript({std::nullopt, {tokenEvent("x"), doneEvent("s")}});
    EXPECT_EQ(readAll(open(kVeskaCaseChatStreamPath, Json{{"caseId", "c1"}, {"messages", Json::array()}})),
              "data: {\"type\":\"token\",\"content\":\"x\"}\n\ndata: {\"type\":\"done\"}\n\n");
    ASSERT_EQ(assistant.caseRequests.size(), 1u);
    EXPECT_EQ(assistant.caseRequests[0].case_id(), "c1");
    EXPECT_FALSE(assistant.caseRequests[0].a2ui_events());
    using R = decltype(records());
    EXPECT_EQ(records(), (R{{"streamCaseChat", Outcome::grpc, std::nullopt}, {"streamCaseChatTurn", Outcome::grpc, std::nullopt}}));
}

TEST_F(VeskaStreamTest, RestByChoiceIsRecordedAsRest) {
    struct Case {
        const char* name;
        GrpcMode mode;
        bool client;
        Json body;
    };
    const std::vector<Case> cases{
        {"regeneration", GrpcMode::on, true, Json{{"messages", Json::array()}, {"regenerate_of", "m1"}}},
        {"area off", GrpcMode::off, true, Json{{"messages", Json::array()}}},
        {"area in shadow", GrpcMode::shadow, true, Json{{"messages", Json::array()}}},
        {"no channel", GrpcMode::on, false, Json{{"messages", Json::array()}}},
    };
    for (const auto& c : cases) {
        observer->events.clear();
        mode = c.mode;
        hasClient = c.client;
        const int callsBefore = assistant.calls;
        EXPECT_EQ(readAll(open(kVeskaChatStreamPath, c.body)), kRestFrames) << c.name;
        using R = decltype(records());
        EXPECT_EQ(records(), (R{{"streamChat", Outcome::rest, std::nullopt}})) << c.name;
        EXPECT_EQ(assistant.calls, callsBefore) << c.name;
    }
}

TEST_F(VeskaStreamTest, APathWithoutAnOperationGoesOverRestUnrecorded) {
    EXPECT_EQ(readAll(open("/other/stream")), kRestFrames);
    EXPECT_TRUE(observer->events.empty());
    EXPECT_EQ(assistant.calls, 0);
}

TEST_F(VeskaStreamTest, SilentFallbackBeforeTheFirstEvent) {
    struct Case {
        Script script;
        int code;
    };
    const std::vector<Case> cases{
        {{grpc::StatusCode::UNAVAILABLE}, 14},
        {{grpc::StatusCode::UNIMPLEMENTED}, 12},
        {{grpc::StatusCode::UNAUTHENTICATED}, 16},
        {{std::nullopt, {}}, 14},  // a stream that ends without any event
    };
    for (const auto& c : cases) {
        observer->events.clear();
        assistant.setScript(c.script);
        EXPECT_EQ(readAll(open(kVeskaChatStreamPath)), kRestFrames) << c.code;
        using R = decltype(records());
        EXPECT_EQ(records(), (R{{"streamChat", Outcome::fallback, c.code}})) << c.code;
    }
}

TEST_F(VeskaStreamTest, OtherStatusesBeforeTheFirstEventFailAsTheRestEndpointWould) {
    struct Case {
        grpc::StatusCode status;
        platform::VexoExceptionType type;
        int httpStatus;
        std::string text;
    };
    const std::vector<Case> cases{
        {grpc::StatusCode::RESOURCE_EXHAUSTED, platform::VexoExceptionType::badResponse, 429, ""},
        {grpc::StatusCode::PERMISSION_DENIED, platform::VexoExceptionType::badResponse, 403, ""},
        {grpc::StatusCode::NOT_FOUND, platform::VexoExceptionType::badResponse, 404, ""},
        {grpc::StatusCode::INVALID_ARGUMENT, platform::VexoExceptionType::badResponse, 400, ""},
        {grpc::StatusCode::DEADLINE_EXCEEDED, platform::VexoExceptionType::receiveTimeout, 0, "grpc status 4"},
        {grpc::StatusCode::INTERNAL, platform::VexoExceptionType::unknown, 0, "grpc status 13"},
    };
    for (const auto& c : cases) {
        observer->events.clear();
        assistant.setScript({c.status});
        auto f = open(kVeskaChatStreamPath);
        ASSERT_TRUE(settle(loop, f));
        auto failure = exceptionAs<platform::VexoException>(f.hasError() ? f.error() : nullptr);
        ASSERT_TRUE(failure) << static_cast<int>(c.status);
        EXPECT_EQ(failure->type, c.type);
        EXPECT_EQ(failure->statusCode(), c.httpStatus);
        EXPECT_EQ(failure->requestOptions.method, "POST");
        EXPECT_EQ(failure->requestOptions.path, kVeskaChatStreamPath);
        if (!c.text.empty()) EXPECT_EQ(failure->errorText(), c.text);
        using R = decltype(records());
        EXPECT_EQ(records(), (R{{"streamChat", Outcome::grpcError, static_cast<int>(c.status)}}));
    }
    EXPECT_EQ(rest.http.count(kVeskaChatStreamPath), 0u);
}

TEST_F(VeskaStreamTest, AFirstErrorEventRefusesByItsCode) {
    struct Case {
        std::string code;
        int status;
        Json data;
    };
    const std::vector<Case> cases{
        {"not_found", 404, Json{{"error", "not_found"}}},
        {"permission_denied:case_not_yours", 403, Json{{"data", nullptr}, {"error", "case_not_yours"}}},
        {"permission_denied", 403, Json{{"data", nullptr}, {"error", "permission_denied"}}},
        {"invalid_argument:messages", 400, Json{{"error", "invalid_argument:messages"}}},
    };
    for (const auto& c : cases) {
        observer->events.clear();
        assistant.setScript({std::nullopt, {errorEvent(c.code), tokenEvent("never")}});
        auto f = open(kVeskaCaseChatStreamPath);
        ASSERT_TRUE(settle(loop, f));
        auto failure = exceptionAs<platform::VexoException>(f.hasError() ? f.error() : nullptr);
        ASSERT_TRUE(failure) << c.code;
        EXPECT_EQ(failure->type, platform::VexoExceptionType::badResponse);
        EXPECT_EQ(failure->statusCode(), c.status);
        ASSERT_TRUE(failure->response->data.json());
        EXPECT_EQ(*failure->response->data.json(), c.data) << c.code;
        using R = decltype(records());
        EXPECT_EQ(records(), (R{{"streamCaseChat", Outcome::grpc, std::nullopt}})) << c.code;
    }
}

TEST_F(VeskaStreamTest, AnUnlistedFirstErrorIsAStreamOfTheErrorFrameAlone) {
    assistant.setScript({std::nullopt, {errorEvent("model_overloaded"), tokenEvent("never")}});
    EXPECT_EQ(readAll(open(kVeskaChatStreamPath)), std::string(kVeskaErrorFrame));
    using R = decltype(records());
    EXPECT_EQ(records(), (R{{"streamChat", Outcome::grpc, std::nullopt}, {"streamChatTurn", Outcome::grpcError, std::nullopt}}));
}

TEST_F(VeskaStreamTest, ACutOrFailedAnswerEndsWithTheErrorFrame) {
    for (auto failAfter : {std::optional<grpc::StatusCode>(), std::optional(grpc::StatusCode::DEADLINE_EXCEEDED)}) {
        observer->events.clear();
        assistant.setScript({std::nullopt, {tokenEvent("a"), tokenEvent("b")}, failAfter});
        EXPECT_EQ(readAll(open(kVeskaChatStreamPath)), "data: {\"type\":\"token\",\"content\":\"a\"}\n\n"
                                                        "data: {\"type\":\"token\",\"content\":\"b\"}\n\n" +
                                                            std::string(kVeskaErrorFrame));
        using R = decltype(records());
        EXPECT_EQ(records(),
                  (R{{"streamChat", Outcome::grpc, std::nullopt}, {"streamChatTurn", Outcome::grpcError, std::nullopt}}));
    }
}

TEST_F(VeskaStreamTest, WithoutAnObserverNothingIsRecordedAndTheAnswerIsTheSame) {
    assistant.setScript({std::nullopt, {tokenEvent("Hi"), doneEvent()}});
    auto f = transport(false)->openStream(kVeskaChatStreamPath, std::nullopt, Json::object());
    EXPECT_EQ(readAll(std::move(f)), "data: {\"type\":\"token\",\"content\":\"Hi\"}\n\ndata: {\"type\":\"done\",\"sessionId\":\"s1\"}\n\n");
    EXPECT_TRUE(observer->events.empty());
}

TEST_F(VeskaStreamTest, CancellingTheTokenMidAnswerStopsTheGrpcServersWrites) {
    assistant.setScript({std::nullopt, {tokenEvent("first")}, std::nullopt, true});
    platform::CancelToken token;
    auto f = open(kVeskaChatStreamPath, Json::object(), token);
    ASSERT_TRUE(settle(loop, f));
    ASSERT_TRUE(f.hasValue());
    auto c = collect(f.get());
    ASSERT_TRUE(runUntil(loop, [&] { return c->pieces.size() >= 3; }));
    token.cancel("stop");
    ASSERT_TRUE(runUntil(loop, [&] { return assistant.stoppedByClient.load() && c->ended(); }));
    const int written = assistant.endlessWrites;
    EXPECT_LT(written, 20000);
    EXPECT_EQ(c->joined().find("stream interrupted"), std::string::npos);
    using R = decltype(records());
    EXPECT_EQ(records(), (R{{"streamChat", Outcome::grpc, std::nullopt}}));
}

TEST_F(VeskaStreamTest, LeavingTheStreamMidAnswerStopsTheRestServersWrites) {
    mode = GrpcMode::off;
    rest.endless = true;
    auto f = open(kVeskaChatStreamPath);
    ASSERT_TRUE(settle(loop, f));
    ASSERT_TRUE(f.hasValue());
    platform::StreamSubscription sub;
    auto c = collect(f.get(), &sub);
    ASSERT_TRUE(runUntil(loop, [&] { return c->pieces.size() >= 3; }));
    sub.cancel();
    ASSERT_TRUE(runUntil(loop, [&] { return rest.closed.load(); }));
    EXPECT_LT(rest.endlessWrites.load(), 20000);
}

TEST_F(VeskaStreamTest, TheRestTokenCancelsTheRestStream) {
    mode = GrpcMode::off;
    rest.endless = true;
    platform::CancelToken token;
    auto f = open(kVeskaChatStreamPath, Json::object(), token);
    ASSERT_TRUE(settle(loop, f));
    ASSERT_TRUE(f.hasValue());
    auto c = collect(f.get());
    ASSERT_TRUE(runUntil(loop, [&] { return c->pieces.size() >= 2; }));
    token.cancel("stop");
    ASSERT_TRUE(runUntil(loop, [&] { return rest.closed.load() && c->ended(); }));
    auto failure = exceptionAs<platform::VexoException>(c->error);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->type, platform::VexoExceptionType::cancel);
}

TEST_F(VeskaStreamTest, TheRestRequestAsksForEventsAndARefusalKeepsItsBody) {
    mode = GrpcMode::off;
    rest.status = 403;
    rest.body = "{\"error\":\"forbidden\"}";
    rest.contentType = "application/json";
    auto f = open(kVeskaChatStreamPath, Json{{"messages", Json::array()}, {"effort", "quick"}});
    ASSERT_TRUE(settle(loop, f));
    auto failure = exceptionAs<platform::VexoException>(f.hasError() ? f.error() : nullptr);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->statusCode(), 403);
    ASSERT_TRUE(failure->response->data.json());
    EXPECT_EQ((*failure->response->data.json())["error"], "forbidden");
    const auto seen = rest.http.requests().back();
    EXPECT_EQ(seen.header("accept"), "text/event-stream");
    ASSERT_EQ(rest.bodies.size(), 1u);
    EXPECT_EQ(rest.bodies[0]["effort"], "quick");
}

// One limit on the whole answer, on the loop's clock, on either road: an
// answer still coming when it passes ends with the error frame and the
// server's writes stop.
TEST_F(VeskaStreamTest, AnAnswerThatNeverEndsEndsAtTheDeadlineOnEitherRoad) {
    for (GrpcMode road : {GrpcMode::on, GrpcMode::off}) {
        SCOPED_TRACE(road == GrpcMode::on ? "gRPC" : "REST");
        mode = road;
        assistant.setScript({std::nullopt, {tokenEvent("first")}, std::nullopt, true});
        rest.endless = true;
        rest.closed = false;
        auto f = open(kVeskaChatStreamPath, Json::object());
        ASSERT_TRUE(settle(loop, f));
        ASSERT_TRUE(f.hasValue());
        auto c = collect(f.get());
        ASSERT_TRUE(runUntil(loop, [&] { return c->pieces.size() >= 3; }));
        loop.advanceOpen(std::chrono::seconds(kVeskaStreamLimit) - std::chrono::seconds(1));
        loop.runUntil([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_FALSE(c->ended()) << "ended before the limit";
        loop.advanceOpen(std::chrono::seconds(2));
        ASSERT_TRUE(runUntil(loop, [&] { return c->ended(); }));
        EXPECT_EQ(c->error, nullptr);
        const std::string all = c->joined();
        ASSERT_GE(all.size(), kVeskaErrorFrame.size());
        EXPECT_EQ(all.substr(all.size() - kVeskaErrorFrame.size()), kVeskaErrorFrame);
        if (road == GrpcMode::on)
            EXPECT_TRUE(runUntil(loop, [&] { return assistant.stoppedByClient.load(); }));
        else
            EXPECT_TRUE(runUntil(loop, [&] { return rest.closed.load(); }));
    }
}

// Before the first event the limit fails the opening as a receive time-out.
TEST_F(VeskaStreamTest, AnAnswerThatNeverBeginsFailsAtTheDeadlineAsATimeout) {
    testing_http::LoopbackServer silent;
    silent.server().Post(kVeskaChatStreamPath, [&silent](const httplib::Request&, httplib::Response& res) {
        silent.waitGate();
        res.set_content(kRestFrames, "text/event-stream");
    });
    silent.start();
    auto f = createPlatformVeskaStreamTransport(apiClient(session, silent.url()))
                 ->openStream(kVeskaChatStreamPath, std::nullopt, Json::object());
    ASSERT_TRUE(runUntil(loop, [&] { return silent.count(kVeskaChatStreamPath) == 1; }));
    loop.advanceOpen(std::chrono::seconds(kVeskaStreamLimit) + std::chrono::seconds(1));
    ASSERT_TRUE(settle(loop, f));
    silent.openGate();
    auto failure = exceptionAs<platform::VexoException>(f.hasError() ? f.error() : nullptr);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->type, platform::VexoExceptionType::receiveTimeout);
}

}  // namespace
}  // namespace quorvane
