#pragma once
// What the transport tests share: a real gRPC server on 127.0.0.1 with TLS
// from a certificate authority made for the run, a session whose token and
// refresh the test controls, and a container wired like the application's
// with the client trusting the test authority.
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/api/grpc_remote_flags.h"
#include "app/api/rest_session_hooks.h"
#include "app/api/vexo_instance.h"
#include "app/config/root/app_version.h"
#include "app/services/auth/session/session_state.h"
#include "app/services/grpc/transport/grpc_channels.h"
#include "app/services/grpc/transport/grpc_transport_config.h"
#include "health/v1/health.grpc.pb.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/services/grpc/contract/loopback_server.h"
#include "tests/app/services/grpc/contract/test_certificate_authority.h"
#include "vorn/v1/chat_service.grpc.pb.h"
#include "vorn/v1/realtime.grpc.pb.h"

namespace quorvane::testing {

// What the server saw of one call.
struct Seen {
    std::string method;
    std::multimap<std::string, std::string> metadata;
    std::optional<std::chrono::system_clock::time_point> deadline;  // none: no deadline
    std::chrono::system_clock::time_point arrived;

    bool has(const std::string& key) const { return metadata.count(key) > 0; }
    std::string header(const std::string& key) const {
        auto it = metadata.find(key);
        return it == metadata.end() ? std::string() : it->second;
    }
    std::chrono::milliseconds remaining() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - arrived);
    }
};

class CallLog {
public:
    void record(const grpc::ServerContextBase& ctx, std::string method) {
        Seen s;
        s.method = std::move(method);
        for (const auto& [k, v] : ctx.client_metadata())
            s.metadata.emplace(std::string(k.data(), k.size()), std::string(v.data(), v.size()));
        s.arrived = std::chrono::system_clock::now();
        if (ctx.deadline() != std::chrono::system_clock::time_point::max()) s.deadline = ctx.deadline();
        std::lock_guard<std::mutex> lock(m_);
        calls_.push_back(std::move(s));
    }
    std::vector<Seen> calls() {
        std::lock_guard<std::mutex> lock(m_);
        return calls_;
    }
    std::vector<Seen> calls(const std::string& method) {
        std::vector<Seen> out;
        for (auto& s : calls())
            if (s.method == method) out.push_back(s);
        return out;
    }

private:
    std::mutex m_;
    std::vector<Seen> calls_;
};

// ListChatRooms answers UNAUTHENTICATED unless the bearer is the accepted
// one (any bearer while none is set).
class ChatServer final : public vorn::v1::ChatService::Service {
public:
    explicit ChatServer(CallLog& log) : log_(log) {}
    void accept(std::string token) {
        std::lock_guard<std::mutex> lock(m_);
        accepted_ = std::move(token);
    }
    grpc::Status ListChatRooms(grpc::ServerContext* ctx, const vorn::v1::ListChatRoomsRequest*,
                               vorn::v1::ListChatRoomsResponse* resp) override {
        log_.record(*ctx, "ListChatRooms");
        std::string accepted;
        {
            std::lock_guard<std::mutex> lock(m_);
            accepted = accepted_;
        }
        if (!accepted.empty()) {
            auto it = ctx->client_metadata().find("authorization");
            if (it == ctx->client_metadata().end() || it->second != "Bearer " + accepted)
                return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "token expired");
        }
        resp->add_rooms()->mutable_room()->set_id("c1");
        resp->set_next_page_token("t2");
        return grpc::Status::OK;
    }

private:
    CallLog& log_;
    std::mutex m_;
    std::string accepted_;
};

class StreamServer final : public vorn::v1::ChatStreamService::Service {
public:
    explicit StreamServer(CallLog& log) : log_(log) {}
    grpc::Status StreamUnreadCounts(grpc::ServerContext* ctx, const vorn::v1::StreamUnreadCountsRequest*,
                                    grpc::ServerWriter<vorn::v1::StreamUnreadCountsResponse>*) override {
        log_.record(*ctx, "StreamUnreadCounts");
        return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "token expired");
    }

private:
    CallLog& log_;
};

class HealthServer final : public grpc::health::v1::Health::Service {
public:
    explicit HealthServer(CallLog& log) : log_(log) {}
    grpc::Status Check(grpc::ServerContext* ctx, const grpc::health::v1::HealthCheckRequest*,
                       grpc::health::v1::HealthCheckResponse* resp) override {
        log_.record(*ctx, "Check");
        resp->set_status(grpc::health::v1::HealthCheckResponse::SERVING);
        return grpc::Status::OK;
    }

private:
    CallLog& log_;
};

// The session side of the hooks, under the test's control. The refresh
// answers on the loop, after `refreshTakes` of virtual time.
struct FakeSession {
    std::optional<std::string> token = "stale";
    std::optional<std::string> tokenAfterRefresh = "fresh";
    bool refreshAnswer = true;
    bool refreshThrows = false;
    bool refreshUnavailable = false;
    platform::Duration refreshTakes{0};
    // Runs as the refresh completes (a sign-out and sign-in meanwhile).
    std::function<void()> whileRefreshing;
    std::uint64_t generation = 1;

    int refreshes = 0;
    int cleared = 0;
    std::vector<RestSessionHooks::AuthFailure> reports;

    std::shared_ptr<const RestSessionHooks> hooks(platform::EventLoop& loop) {
        auto h = std::make_shared<RestSessionHooks>();
        h->currentBearer = [this] { return token; };
        h->displacedSessionLatched = [] { return false; };
        h->refreshThroughOutage = [this, &loop]() -> platform::Future<bool> {
            ++refreshes;
            if (refreshThrows) throw std::runtime_error("refresh blew up");
            platform::Promise<bool> done(loop);
            auto finish = [this, done]() mutable {
                if (refreshAnswer) token = tokenAfterRefresh;
                if (whileRefreshing) whileRefreshing();
                done.setValue(refreshAnswer);
            };
            if (refreshTakes > platform::Duration::zero())
                loop.postDelayed(refreshTakes, finish);
            else
                loop.post(finish);
            return done.future();
        };
        h->lastRefreshFailureUnavailable = [this] { return refreshUnavailable; };
        h->clearExpiredSession = [this] { ++cleared; };
        h->sessionGeneration = [this] { return generation; };
        h->reportTokenRefreshFailure = [this](RestSessionHooks::AuthFailure reason, int) { reports.push_back(reason); };
        return h;
    }
};

// The flag map the fetch answers, counted.
class FakeFlagSource final : public GrpcFlagSource {
public:
    platform::Future<RemoteFlags> fetch() override {
        ++fetches;
        return platform::makeReadyFuture(flags);
    }
    RemoteFlags flags;
    int fetches = 0;
};

// The member's sign-in state as the test sets it.
inline const platform::StateProvider<AuthStatus> testAuthStatusProvider(
    "testAuthStatusProvider", [](platform::Ref) { return AuthStatus::authenticated; }, platform::Lifetime::kept);

class TransportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ca_ = new TestCertificateAuthority(); }
    static void TearDownTestSuite() {
        delete ca_;
        ca_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(ca_->ok()) << ca_->error();
        AppVersion::reset();
        server = std::make_unique<LoopbackServer>(std::vector<grpc::Service*>{&chat, &streams, &health},
                                                  LoopbackServer::tls(*ca_));
        ASSERT_TRUE(server->running());
        flagSource = std::make_shared<FakeFlagSource>();
    }
    void TearDown() override {
        container.reset();
        loop.runUntilIdle();
        server.reset();
        AppVersion::reset();
    }

    GrpcTransportConfig trustedConfig(std::string origin = {}) const {
        return GrpcTransportConfig{origin.empty() ? server->tlsOrigin() : origin, "", ca_->rootPem()};
    }

    platform::ProviderContainer& makeContainer(std::optional<GrpcTransportConfig> config = std::nullopt) {
        platform::ProviderContainer::Options options;
        options.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks(loop)));
        options.overrides.push_back(grpcTransportConfigProvider.overrideWithValue(config ? *config : trustedConfig()));
        options.overrides.push_back(
            getAuthStatusProvider.overrideWith([](platform::Ref ref) { return ref.watch(testAuthStatusProvider); }));
        options.overrides.push_back(remoteFlagsSessionStateProvider.overrideWithValue({true, 0}));
        options.overrides.push_back(
            grpcFlagSourceProvider.overrideWithValue(std::static_pointer_cast<GrpcFlagSource>(flagSource)));
        container = std::make_unique<platform::ProviderContainer>(std::move(options));
        return *container;
    }

    std::shared_ptr<GrpcChannels> channels() {
        if (!container) makeContainer();
        return platform::read(*container, grpcChannelsProvider);
    }

    static inline TestCertificateAuthority* ca_ = nullptr;
    platform::TestEventLoop loop;
    CallLog log;
    ChatServer chat{log};
    StreamServer streams{log};
    HealthServer health{log};
    std::unique_ptr<LoopbackServer> server;
    FakeSession session;
    std::shared_ptr<FakeFlagSource> flagSource;
    std::unique_ptr<platform::ProviderContainer> container;
};

// `actual` near `expected`: the deadline travels rounded up, and the server
// reads it only once the call has connected, which on a loaded machine can
// take a few seconds of the time-out. The gaps between the time-outs the
// tests tell apart (5, 15, 20 and 615 s) stay wider than that.
inline void expectAbout(std::chrono::milliseconds actual, std::chrono::milliseconds expected) {
    EXPECT_GT(actual, expected - std::chrono::seconds(3)) << actual.count() << " ms";
    EXPECT_LE(actual, expected + std::chrono::seconds(1)) << actual.count() << " ms";
}

}  // namespace quorvane::testing
