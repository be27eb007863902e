// The assistant end to end: the root container built as the start-up builds
// it (the start-up's overrides, the session's, every arrived area's), the
// demo member signed in against the local backend in this process, and one
// scripted answer read through the container's assistant service, once over
// gRPC (the backend serving the assistant area over gRPC) and once over
// server-sent events. Both give the same events in the same order; a gRPC
// stream the backend refuses as unavailable is answered over REST instead,
// and a case chat answers and refuses alike on both roads.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/api/ai/ai_api_providers.h"
#include "app/api/api_config.h"
#include "app/api/grpc_remote_flags.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/config/quorvane_app/production_wiring.h"
#include "app/models/ai/veska_plan.h"
#include "app/models/ai/veska_tool.h"
#include "app/services/assistant/ai_service.h"
#include "app/services/assistant/veska_sse_parser.h"
#include "app/services/auth/session/auth_controller.h"
#include "app/services/auth/session/session_rest_hooks.h"
#include "app/services/auth/session/session_state.h"
#include "app/services/auth/store/secure_credential_preferences.h"
#include "app/services/grpc/transport/grpc_transport_config.h"
#include "app/startup/startup.h"
#include "app/utils/storage.h"
#include "devserver/areas/assistant/assistant_api.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/server/dev_server.h"
#include "platform/async/test_event_loop.h"
#include "platform/sentry/sentry.h"
#include "platform/sentry/transport.h"
#include "platform/state/providers.h"
#include "tests/app/services/auth/store/memory_store.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kEmail = "demo@quorvane.test";
constexpr const char* kPassword = "test-demo-password";
// Thinking, a tool run over the member's cases, the answer's text, a write
// proposal and a plan.
constexpr const char* kTurn = "Think about my cases, then share one and plan the rest";

// One streamed answer as read: the callbacks and text pieces in order.
struct Read {
    std::vector<std::string> events;
    std::string text;
    std::vector<std::string> planIds;
    bool done = false;
    std::exception_ptr error;
};

class AssistantProductionWiringTest : public ::testing::Test {
protected:
    void TearDown() override { restart(); }

    // The backend, over gRPC for the assistant area when `grpc`.
    void startBackend(bool grpc) {
        devserver::DevServerOptions options;
        options.port = 0;
        options.grpcPort = 0;
        options.demoEmail = kEmail;
        options.demoPassword = kPassword;
        options.signingKey = "a signing key for the assistant's end-to-end test";
        options.passwordHashIterations = 1000;
        options.testFaults = true;
        options.extraAreas.push_back(devserver::areaMaker<devserver::AssistantControlsArea>());
        options.settings["assistant-pause"] = "0";
        if (grpc) options.settings["grpc-areas"] = "assistant";
        options.requestLog = [this](const std::string& line) {
            std::lock_guard lock(linesMutex);
            lines.push_back(line);
        };
        server = std::make_unique<devserver::DevServer>(std::move(options));
        server->start();
    }

    // The container as the start-up mounts it, over the backend.
    void makeContainer() {
        char pattern[] = "/tmp/qv-assistant-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        PollEtagInterceptor::instance()->clear();
        plain = store_testing::openPlain(loop, dir + "/preferences.json");
        auto secure = SecureCredentialPreferences::open(plain, keyring, false);
        loop.runUntilIdle();
        store = secure.get();
        Storage::ensureInitialized(store).ignore();
        loop.runUntilIdle();

        ApiConfig config = apiConfig();
        config.apiBaseUrl = server->baseUrl();
        platform::ProviderContainer::Options options = rootContainerOptions(store, RestoredWindow{});
        for (auto& o : sessionRootOverrides()) options.overrides.push_back(std::move(o));
        options.overrides.push_back(linkOpenerOverride());
        for (auto& o : arrivedAreaOverrides()) options.overrides.push_back(std::move(o));
        options.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        options.overrides.push_back(grpcTransportConfigProvider.overrideWithValue(
            GrpcTransportConfig{"https://127.0.0.1:" + std::to_string(server->grpcPort()), "",
                                server->grpcRootCertificatePem()}));
        container = std::make_unique<platform::ProviderContainer>(std::move(options));
    }

    // The backend answers on its own threads; the client's pauses pass on
    // the loop's virtual clock.
    template <class Done>
    bool runUntil(Done done, int rounds = 1500) {
        const std::function<bool()> test = done;
        for (int i = 0; i < rounds && !test(); ++i) {
            if (loop.runUntil(test, std::chrono::milliseconds(20))) break;
            if (loop.pendingTimers() > 0) loop.advanceOpen(std::chrono::milliseconds(20));
        }
        return test();
    }

    void signIn() {
        auto controller = platform::notifier(*container, authControllerProvider);
        auto done = controller->login(kEmail, kPassword);
        ASSERT_TRUE(runUntil([&] { return done.isReady(); }));
        ASSERT_EQ(platform::read(*container, getAuthStatusProvider), AuthStatus::authenticated);
    }

    GrpcMode assistantMode() { return platform::read(*container, grpcModeProvider(GrpcArea::assistant)); }

    // The callbacks of a request, each writing what it was given into `read`.
    static VeskaStreamCallbacks recordingInto(const std::shared_ptr<Read>& read) {
        VeskaStreamCallbacks callbacks;
        callbacks.onMeta = [read](const VeskaMetaEvent& m) {
            read->events.push_back("meta " + m.tier + " " + m.effort + " " + m.label);
        };
        callbacks.onThinking = [read](const std::string& t) { read->events.push_back("thinking " + t); };
        callbacks.onToolRun = [read](const VeskaToolRun& run) {
            read->events.push_back("run " + run.tool + " " + std::to_string(run.cases().size()) + " " +
                                   run.summary.value_or(""));
        };
        callbacks.onToolProposal = [read](const VeskaToolProposal& p) {
            read->events.push_back("proposal " + p.tool + " " + p.arguments.dump() + " " + p.summary.value_or("") +
                                   (p.confirmationToken && !p.confirmationToken->empty() ? " token" : " no token"));
        };
        callbacks.onToolPlan = [read](const VeskaPlan& plan) {
            read->events.push_back("plan " + plan.title.value_or("") + " " + std::to_string(plan.steps.size()));
            read->planIds.push_back(plan.planId);
        };
        return callbacks;
    }

    // Reads `text` to its end or failure, every text piece beside the callbacks.
    Read readAll(const std::shared_ptr<Read>& read, platform::Stream<std::string> text) {
        bool ended = false;
        platform::StreamSubscription sub = text.listen(
            [read](const std::string& piece) {
                read->events.push_back("text " + piece);
                read->text += piece;
            },
            [read, &ended](std::exception_ptr e) {
                read->error = e;
                ended = true;
            },
            [read, &ended] {
                read->done = true;
                ended = true;
            });
        EXPECT_TRUE(runUntil([&] { return ended; }));
        sub.cancel();
        return *read;
    }

    // One streamed answer to `turn` in the general chat.
    Read stream(const std::string& turn) {
        auto read = std::make_shared<Read>();
        VeskaChatStreamRequest request;
        request.idempotencyKey = "e2e-" + std::to_string(++turns);
        request.messages = {Json{{"role", "user"}, {"content", turn}}};
        request.callbacks = recordingInto(read);
        return readAll(read, platform::read(*container, aiServiceProvider)->sendMessageStream(std::move(request)));
    }

    // One streamed answer to `turn` in the chat of `caseId`.
    Read caseStream(const std::string& caseId, const std::string& turn) {
        auto read = std::make_shared<Read>();
        VeskaCaseChatStreamRequest request;
        request.caseId = caseId;
        request.messages = {Json{{"role", "user"}, {"content", turn}}};
        request.callbacks = recordingInto(read);
        return readAll(read, platform::read(*container, aiServiceProvider)->sendCaseChatStream(std::move(request)));
    }

    // Over gRPC once the flags say so; over REST once they were read.
    void signedInOver(bool grpc) {
        startBackend(grpc);
        makeContainer();
        signIn();
        if (grpc) {
            ASSERT_TRUE(runUntil([&] { return assistantMode() == GrpcMode::on; }));
            return;
        }
        ASSERT_TRUE(runUntil([&] {
            (void)assistantMode();
            return logged("GET /app/flags") >= 1;
        }));
        loop.runUntilIdle();
        ASSERT_EQ(assistantMode(), GrpcMode::off);
    }

    // Ends the backend and the container, to start again.
    void restart() {
        container.reset();
        loop.runUntilIdle();
        Storage::reset();
        store.reset();
        plain.reset();
        server.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        dir.clear();
        std::lock_guard lock(linesMutex);
        lines.clear();
    }

    int logged(const std::string& prefix) {
        std::lock_guard lock(linesMutex);
        int n = 0;
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0) ++n;
        return n;
    }

    platform::TestEventLoop loop;
    std::shared_ptr<store_testing::MemoryKeyring> keyring = std::make_shared<store_testing::MemoryKeyring>();
    std::shared_ptr<platform::FilePreferences> plain;
    std::shared_ptr<SecureCredentialPreferences> store;
    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<platform::ProviderContainer> container;
    std::string dir;
    int turns = 0;
    std::mutex linesMutex;
    std::vector<std::string> lines;
};

// What an answer to `kTurn` reads as, whichever road it came by.
Read expectWholeAnswer(const Read& read) {
    EXPECT_TRUE(read.done);
    EXPECT_FALSE(read.error);
    EXPECT_FALSE(read.text.empty());
    EXPECT_GE(read.events.size(), 6u);
    if (!read.events.empty()) EXPECT_EQ(read.events.front(), "meta standard auto Auto");
    auto has = [&](const std::string& prefix) {
        return std::any_of(read.events.begin(), read.events.end(),
                           [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(has("thinking "));
    EXPECT_TRUE(has("run list_my_cases "));
    EXPECT_TRUE(has("proposal share_case_to_space "));
    EXPECT_TRUE(has("plan "));
    return read;
}

TEST_F(AssistantProductionWiringTest, OneScriptedAnswerOverGrpcAndOverSseGivesTheSameEvents) {
    signedInOver(true);
    const Read overGrpc = expectWholeAnswer(stream(kTurn));
    EXPECT_EQ(logged("gRPC /vorn.v1.AssistantService/StreamChat OK"), 1);
    EXPECT_EQ(logged("POST /ai/chat/messages/stream"), 0);
    restart();

    signedInOver(false);
    const Read overSse = expectWholeAnswer(stream(kTurn));
    EXPECT_EQ(logged("POST /ai/chat/messages/stream 200"), 1);
    EXPECT_EQ(logged("gRPC /vorn.v1.AssistantService/StreamChat"), 0);

    EXPECT_EQ(overGrpc.events, overSse.events);
    EXPECT_EQ(overGrpc.text, overSse.text);
}

TEST_F(AssistantProductionWiringTest, ACaseChatAnswersAndRefusesAlikeOverBothRoads) {
    const std::string own = devserver::demoCaseId("crown-upper-molar");
    std::vector<Read> answers;
    std::vector<std::pair<std::optional<int>, std::optional<std::string>>> refusals;
    for (bool grpc : {true, false}) {
        signedInOver(grpc);
        Read answer = caseStream(own, "Why these margins?");
        EXPECT_TRUE(answer.done) << (grpc ? "gRPC" : "SSE");
        EXPECT_FALSE(answer.error);
        EXPECT_FALSE(answer.text.empty());
        answers.push_back(answer);
        Read refused = caseStream("no-such-case", "hello");
        EXPECT_TRUE(refused.error);
        try {
            if (refused.error) std::rethrow_exception(refused.error);
            ADD_FAILURE() << "no refusal";
        } catch (const AiStreamException& e) {
            refusals.emplace_back(e.status, e.code);
        }
        if (grpc) {
            EXPECT_EQ(logged("gRPC /vorn.v1.AssistantService/StreamCaseChat OK"), 2);
            EXPECT_EQ(logged("POST /ai/case-chat/stream"), 0);
        } else {
            EXPECT_EQ(logged("POST /ai/case-chat/stream 200"), 1);
            EXPECT_EQ(logged("POST /ai/case-chat/stream 404"), 1);
        }
        restart();
    }
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].events, answers[1].events);
    ASSERT_EQ(refusals.size(), 2u);
    EXPECT_EQ(refusals[0], refusals[1]);
    EXPECT_EQ(refusals[0].first, 404);
    EXPECT_EQ(refusals[0].second, "not_found");
}

TEST_F(AssistantProductionWiringTest, AnUnavailableGrpcStreamIsAnsweredOverRest) {
    signedInOver(true);
    httplib::Client http("127.0.0.1", server->port());
    auto set = http.Post("/test/assistant", R"({"grpcStatus":"UNAVAILABLE","count":1})", "application/json");
    ASSERT_TRUE(set);
    ASSERT_EQ(set->status, 200);

    expectWholeAnswer(stream(kTurn));
    EXPECT_EQ(logged("gRPC /vorn.v1.AssistantService/StreamChat UNAVAILABLE"), 1);
    EXPECT_EQ(logged("POST /ai/chat/messages/stream 200"), 1);
}

// Sends nothing anywhere.
class NoSentryTransport final : public platform::sentry::Transport {
public:
    void send(platform::sentry::Envelope) override {}
    void sendNow(const platform::sentry::Envelope&, std::chrono::milliseconds) override {}
    bool flush(std::chrono::milliseconds) override { return true; }
    void close() override {}
};

TEST_F(AssistantProductionWiringTest, ThePlansCellTheWiringRegistersReportsAnUnexpectedRefusal) {
    std::mutex reportsMutex;
    std::vector<std::string> reports;
    platform::sentry::Sentry::init([&](platform::sentry::SentryOptions& o) {
        o.dsn = "https://public@127.0.0.1:9/1";
        o.transport = std::make_shared<NoSentryTransport>();
        o.beforeSend = [&](platform::sentry::SentryEvent, platform::sentry::Hint& hint)
            -> std::optional<platform::sentry::SentryEvent> {
            auto text = [&](const char* key) {
                const auto* v = hint.get(key);
                return v && v->string() ? *v->string() : std::string();
            };
            std::lock_guard lock(reportsMutex);
            reports.push_back(text("name") + " " + text("function"));
            return std::nullopt;
        };
    }).ignore();
    signedInOver(false);
    const Read planned = stream("Plan sharing one of my cases");
    ASSERT_EQ(planned.planIds.size(), 1u);
    ASSERT_FALSE(planned.planIds[0].empty());
    httplib::Client http("127.0.0.1", server->port());
    auto set = http.Post("/test/faults", R"({"method":"POST","route":"/ai/plans/:id/advance","status":502})",
                         "application/json");
    ASSERT_TRUE(set);
    ASSERT_EQ(set->status, 200);

    auto advanced = platform::read(*container, aiPlansApiProvider)->advance(planned.planIds[0], std::nullopt);
    ASSERT_TRUE(runUntil([&] { return advanced.isReady(); }));
    const auto* refused = std::get_if<VeskaPlanRefused>(&advanced.get());
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->message, "Veska had a problem on our side. Try again in a moment.");
    ASSERT_TRUE(runUntil([&] {
        std::lock_guard lock(reportsMutex);
        return !reports.empty();
    }));
    {
        std::lock_guard lock(reportsMutex);
        EXPECT_EQ(reports, (std::vector<std::string>{"AiPlansApi advance()"}));
    }
    restart();
    platform::sentry::Sentry::close();
}

}  // namespace
}  // namespace quorvane
