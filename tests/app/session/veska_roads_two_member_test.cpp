// Member A's turn with Veska on each of its roads, in flight when A signs
// out and B signs in: the answer streaming over REST, a stream that fails
// before any text and would fall back to one request, the gRPC call that
// would fall back to REST, and a regenerated answer. The service is the
// real one over the session's REST client; the backend is the harness's
// loopback server. Nothing of A's turn reaches the server under B's token,
// and B's conversation holds nothing of A's.
#include "tests/app/session/two_member_harness.h"

#include <grpcpp/grpcpp.h>

#include "app/providers/user/current_uid_provider.h"
#include "app/services/assistant/ai_service.h"
#include "app/services/assistant/veska_stream.h"
#include "app/services/grpc/contract/assistant_service_client.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "app/views/veska_chat/controller/veska_chat_controller.h"
#include "tests/app/services/grpc/contract/loopback_server.h"
#include "vorn/v1/assistant_service.grpc.pb.h"

namespace quorvane::two_member {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kQuestion = "A's private question about tooth 14";

// What the stream endpoint does with the next stream.
enum class StreamAnswer { answers, streamsOn, failsWhenReleased };

// A request the backend saw: the member of its bearer, its method and path, its body.
struct Seen {
    std::optional<std::string> member;
    std::string path;
    std::string body;
};

// gRPC's StreamChat: held until released, then UNAVAILABLE, which the
// transport takes as its cue to go over REST.
class HeldAssistant final : public vorn::v1::AssistantService::Service {
public:
    grpc::Status StreamChat(grpc::ServerContext* context, const vorn::v1::StreamChatRequest*,
                            grpc::ServerWriter<vorn::v1::StreamChatResponse>*) override {
        hold.pass();
        cancelled = context->IsCancelled();
        return grpc::Status(grpc::StatusCode::UNAVAILABLE, "going away");
    }
    WireHold hold;
    std::atomic<bool> cancelled{false};
};

enum class Road { rest, grpc };

class VeskaRoadsTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        auto& http = server.server();
        http.Post("/ai/chat/sessions", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_content(Json{{"sessionId", "session-of-" + bearerMemberOf(req).value_or("nobody")}}.dump(),
                            "application/json");
        });
        http.Get("/ai/chat/sessions", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_content("{\"sessions\":[]}", "application/json");
        });
        http.Get("/ai/chat/messages", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_content("{\"messages\":[]}", "application/json");
        });
        http.Post("/ai/chat/messages", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_content(Json{{"response", {{"choices", {{{"message", {{"content", "A's synced answer"}}}}}}}}}.dump(),
                            "application/json");
        });
        http.Post(kVeskaChatStreamPath, [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            StreamAnswer answer;
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                answer = streamAnswer;
            }
            if (answer == StreamAnswer::failsWhenReleased) {
                streamHold.pass();
                res.status = 500;
                res.set_content("{}", "application/json");
                return;
            }
            if (answer == StreamAnswer::answers) {
                res.set_content("data: {\"type\":\"token\",\"content\":\"A's answer\"}\n\ndata: {\"type\":\"done\"}\n\n",
                                "text/event-stream");
                return;
            }
            res.set_chunked_content_provider(
                "text/event-stream",
                [this, first = true](std::size_t, httplib::DataSink& sink) mutable {
                    const std::string frame =
                        first ? "data: {\"type\":\"token\",\"content\":\"A's answer begins\"}\n\n" : ": thinking\n\n";
                    first = false;
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    return ++streamWrites < 12000 && sink.write(frame.data(), frame.size());
                },
                [this](bool) { streamClosed = true; });
        });
    }

    std::vector<platform::ProviderOverride> wiredOverrides() override {
        return {aiServiceProvider.overrideWith([this](platform::Ref ref) -> std::shared_ptr<AIService> {
            auto api = ref.notifier(vexoInstanceProvider(std::nullopt));
            std::shared_ptr<VeskaStreamTransport> transport = createPlatformVeskaStreamTransport(api);
            if (road == Road::grpc) {
                auto fallback =
                    std::make_shared<RestFallback>([](GrpcArea) { return GrpcMode::on; }, nullptr, [] { return true; });
                const int port = grpcServer.port();
                AssistantClientFactory factory = [port]() {
                    return std::make_shared<AssistantServiceClient>(grpc::CreateChannel(
                        "127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials()));
                };
                transport = std::make_shared<GrpcVeskaStreamTransport>(transport, fallback, factory, nullptr);
            }
            return std::make_shared<AIServiceImpl>(api, transport);
        })};
    }

    void TearDown() override {
        streamHold.release();
        grpcAssistant.hold.release();
        TwoMemberTest::TearDown();
    }

    void note(const httplib::Request& req) {
        std::lock_guard<std::mutex> lock(backendMutex);
        seen.push_back({bearerMemberOf(req), req.method + " " + req.path, req.body});
    }
    std::vector<Seen> seenRequests() {
        std::lock_guard<std::mutex> lock(backendMutex);
        return seen;
    }
    int requestsTo(const std::string& path) {
        int n = 0;
        for (const Seen& s : seenRequests()) n += s.path == path ? 1 : 0;
        return n;
    }
    void answerStreams(StreamAnswer answer) {
        std::lock_guard<std::mutex> lock(backendMutex);
        streamAnswer = answer;
    }
    std::shared_ptr<VeskaChatController> controller() {
        return platform::notifier(*container, veskaChatControllerProvider);
    }
    // A's turn, once A's page watches the conversation and A's id is known.
    platform::Future<void> startAsTurn(platform::ProviderSubscription& watching) {
        watching = platform::listen(*container, veskaChatControllerProvider, [](auto*, auto&) {});
        EXPECT_TRUE(settleOpen([&] {
            const platform::AsyncValue<std::string> uid = platform::read(*container, currentUIDAsyncProvider);
            return uid.valueOrNull() != nullptr && *uid.valueOrNull() == kMemberA;
        }));
        return controller()->sendMessageStreaming(kQuestion);
    }

    // After the switch: nothing of A's went out under B's token, and B's
    // conversation starts empty.
    void expectBSeesNothingOfA() {
        for (const Seen& s : seenRequests()) {
            if (s.member != kMemberB) continue;
            EXPECT_EQ(s.body.find("A's"), std::string::npos) << s.path << " carried A's turn under B's token";
            EXPECT_EQ(s.body.find("session-of-member-a"), std::string::npos) << s.path;
            EXPECT_EQ(s.path.find("session-of-member-a"), std::string::npos) << s.path;
        }
        auto watching = platform::listen(*container, veskaChatControllerProvider, [](auto*, auto&) {});
        const VeskaChatState b = platform::read(*container, veskaChatControllerProvider);
        EXPECT_TRUE(b.messages.empty());
        EXPECT_EQ(b.sessionId, std::nullopt);
        EXPECT_FALSE(b.isLoading);
        watching.close();
    }

    Road road = Road::rest;
    HeldAssistant grpcAssistant;
    quorvane::testing::LoopbackServer grpcServer{{&grpcAssistant}};
    StreamAnswer streamAnswer = StreamAnswer::answers;
    WireHold streamHold;
    std::atomic<int> streamWrites{0};
    std::atomic<bool> streamClosed{false};
    std::vector<Seen> seen;
};

TEST_F(VeskaRoadsTwoMemberTest, AsRestAnswerStreamEndsAtTheSignOut) {
    answerStreams(StreamAnswer::streamsOn);
    signIn(kMemberA);
    platform::ProviderSubscription aWatching;
    auto turn = startAsTurn(aWatching);
    ASSERT_TRUE(settleOpen([&] {
        const auto& m = controller()->current().messages;
        return m.size() == 2 && m.back().message == "A's answer begins";
    }));

    const int writtenAtSignOut = streamWrites.load();
    signOut();
    EXPECT_TRUE(settleOpen([&] { return streamClosed.load(); })) << "A's answer stream outlived A's sign-out";
    // Closed by the sign-out, not by the server running out of answer.
    EXPECT_LT(streamWrites.load() - writtenAtSignOut, 1000);
    signIn(kMemberB);
    aWatching.close();
    settleFor(std::chrono::seconds(2));
    EXPECT_EQ(requestsTo("POST /ai/chat/messages"), 0) << "A's question was sent again without streaming";
    expectBSeesNothingOfA();
}

// The REST fallback road: A's stream fails before any text once B is in.
TEST_F(VeskaRoadsTwoMemberTest, AsFailedStreamIsNotAnsweredUnderBsToken) {
    answerStreams(StreamAnswer::failsWhenReleased);
    streamHold.hold();
    signIn(kMemberA);
    platform::ProviderSubscription aWatching;
    auto turn = startAsTurn(aWatching);
    ASSERT_TRUE(settleOpen([&] { return streamHold.arrived() == 1; }));

    switchToB();
    aWatching.close();
    streamHold.release();
    settleFor(std::chrono::seconds(2));
    EXPECT_EQ(requestsTo("POST /ai/chat/messages"), 0) << "A's question was sent again without streaming";
    EXPECT_EQ(requestsTo(std::string("POST ") + kVeskaChatStreamPath), 1);
    expectBSeesNothingOfA();
}

// The gRPC road: the call fails after the switch in the way that sends the
// answer over REST instead.
TEST_F(VeskaRoadsTwoMemberTest, AsGrpcCallFailingAfterTheSwitchGoesNowhereElse) {
    road = Road::grpc;
    grpcAssistant.hold.hold();
    signIn(kMemberA);
    platform::ProviderSubscription aWatching;
    auto turn = startAsTurn(aWatching);
    ASSERT_TRUE(settleOpen([&] { return grpcAssistant.hold.arrived() == 1; }));

    switchToB();
    aWatching.close();
    grpcAssistant.hold.release();
    settleFor(std::chrono::seconds(2));
    EXPECT_EQ(requestsTo(std::string("POST ") + kVeskaChatStreamPath), 0) << "A's question went over REST after A left";
    EXPECT_EQ(requestsTo("POST /ai/chat/messages"), 0) << "A's question was sent again without streaming";
    expectBSeesNothingOfA();
}

// Regenerating: A's last answer streamed again, the stream failing before
// any text once B is in.
TEST_F(VeskaRoadsTwoMemberTest, AsRegeneratedAnswerIsNotAnsweredUnderBsToken) {
    signIn(kMemberA);
    platform::ProviderSubscription aWatching;
    auto turn = startAsTurn(aWatching);
    ASSERT_TRUE(settleOpen([&] { return turn.isReady(); }));
    ASSERT_EQ(controller()->current().messages.back().message, "A's answer");

    answerStreams(StreamAnswer::failsWhenReleased);
    streamHold.hold();
    auto regenerating = controller()->regenerateLastResponse(VeskaEffort::deep);
    ASSERT_TRUE(settleOpen([&] { return streamHold.arrived() == 1; }));

    switchToB();
    aWatching.close();
    streamHold.release();
    settleFor(std::chrono::seconds(2));
    EXPECT_EQ(requestsTo("POST /ai/chat/messages"), 0) << "A's question was sent again without streaming";
    expectBSeesNothingOfA();
}

}  // namespace
}  // namespace quorvane::two_member
