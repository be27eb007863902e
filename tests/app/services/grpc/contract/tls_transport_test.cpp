// The health check and the channel warm-up against a real gRPC server on
// loopback over TLS, with a certificate authority made for the test run.
#include <grpcpp/channel.h>
#include <gtest/gtest.h>

#include <mutex>
#include <optional>

#include "app/services/grpc/contract/chat_stream_service_client.h"
#include "app/services/grpc/contract/client_defaults.h"
#include "app/services/grpc/contract/grpc_channel_factory.h"
#include "app/services/grpc/contract/grpc_channel_warmup.h"
#include "app/services/grpc/contract/health_client.h"
#include "health/v1/health.grpc.pb.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/services/grpc/contract/loopback_server.h"
#include "tests/app/services/grpc/contract/test_certificate_authority.h"
#include "vorn/v1/realtime.grpc.pb.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;
using testing::TestCertificateAuthority;

struct CheckSeen {
    std::string service;
    std::multimap<std::string, std::string> metadata;
    std::optional<std::chrono::system_clock::time_point> deadline;

    bool has(const std::string& key) const { return metadata.count(key) > 0; }
    std::string header(const std::string& key) const {
        auto it = metadata.find(key);
        return it == metadata.end() ? std::string() : it->second;
    }
};

class HealthServer final : public grpc::health::v1::Health::Service {
public:
    grpc::Status Check(grpc::ServerContext* ctx, const grpc::health::v1::HealthCheckRequest* req,
                       grpc::health::v1::HealthCheckResponse* resp) override {
        CheckSeen s;
        s.service = req->service();
        for (const auto& [k, v] : ctx->client_metadata())
            s.metadata.emplace(std::string(k.data(), k.size()), std::string(v.data(), v.size()));
        if (ctx->deadline() != std::chrono::system_clock::time_point::max()) s.deadline = ctx->deadline();
        {
            std::lock_guard<std::mutex> lock(m_);
            calls_.push_back(std::move(s));
        }
        resp->set_status(grpc::health::v1::HealthCheckResponse::SERVING);
        return grpc::Status::OK;
    }

    std::vector<CheckSeen> calls() {
        std::lock_guard<std::mutex> lock(m_);
        return calls_;
    }

private:
    std::mutex m_;
    std::vector<CheckSeen> calls_;
};

class TokenStreamServer final : public vorn::v1::ChatStreamService::Service {
public:
    grpc::Status StreamUnreadCounts(grpc::ServerContext* ctx, const vorn::v1::StreamUnreadCountsRequest*,
                                    grpc::ServerWriter<vorn::v1::StreamUnreadCountsResponse>* writer) override {
        auto it = ctx->client_metadata().find("authorization");
        if (it == ctx->client_metadata().end() || it->second != "Bearer secret-token")
            return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "no bearer");
        vorn::v1::StreamUnreadCountsResponse frame;
        frame.mutable_snapshot()->set_total(4);
        writer->Write(frame);
        return grpc::Status::OK;
    }
};

class TlsTransportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ca_ = new TestCertificateAuthority();
        otherCa_ = new TestCertificateAuthority("Unrelated Test CA");
    }
    static void TearDownTestSuite() {
        delete ca_;
        delete otherCa_;
        ca_ = otherCa_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(ca_->ok()) << ca_->error();
        ASSERT_TRUE(otherCa_->ok()) << otherCa_->error();
        server_ = std::make_unique<LoopbackServer>(std::vector<grpc::Service*>{&health_, &streams_},
                                                   LoopbackServer::tls(*ca_));
        ASSERT_TRUE(server_->running());
    }
    std::shared_ptr<grpc::Channel> trustedChannel() {
        auto made = createGrpcChannel({server_->tlsOrigin(), false, ca_->rootPem()});
        EXPECT_TRUE(made) << made.refusal;
        return made.channel;
    }

    static TestCertificateAuthority* ca_;
    static TestCertificateAuthority* otherCa_;
    platform::TestEventLoop loop_;
    HealthServer health_;
    TokenStreamServer streams_;
    std::unique_ptr<LoopbackServer> server_;
};

TestCertificateAuthority* TlsTransportTest::ca_ = nullptr;
TestCertificateAuthority* TlsTransportTest::otherCa_ = nullptr;

TEST_F(TlsTransportTest, TheHealthCheckAnswersOverTls) {
    HealthClient client(trustedChannel());
    auto f = client.check({}, healthCheckCallOptions());
    loop_.runUntilIdle();
    ASSERT_TRUE(f.hasValue());
    EXPECT_EQ(f.get().status(), grpc::health::v1::HealthCheckResponse::SERVING);
}

TEST_F(TlsTransportTest, TheWarmUpChecksWithFiveSecondsAndNoBearer) {
    CallMetadata holder = sharedChannelDefaultMetadata();
    int asked = 0;
    const auto started = std::chrono::system_clock::now();
    auto f = warmGrpcChannel(
        true, true,
        [&] {
            ++asked;
            return trustedChannel();
        },
        holder);
    loop_.runUntilIdle();
    ASSERT_TRUE(f.hasValue());
    EXPECT_EQ(asked, 1);
    auto calls = health_.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].service, "");
    EXPECT_EQ(calls[0].header("x-quorvane-errors"), "status");
    EXPECT_FALSE(calls[0].has("authorization"));
    ASSERT_TRUE(calls[0].deadline.has_value());
    // Measured from the start, not from the arrival: a slow TLS handshake on a
    // loaded machine takes nothing off. The time-out travels rounded up to a
    // coarser unit: allow a second.
    const auto allowed = *calls[0].deadline - started;
    EXPECT_GT(allowed, 4s);
    EXPECT_LE(allowed, 6s);
}

TEST_F(TlsTransportTest, NoWarmUpWhenSignedOutOrNoAreaIsOn) {
    int asked = 0;
    auto source = [&] {
        ++asked;
        return trustedChannel();
    };
    auto a = warmGrpcChannel(false, true, source, {});
    auto b = warmGrpcChannel(true, false, source, {});
    loop_.runUntilIdle();
    EXPECT_TRUE(a.hasValue());
    EXPECT_TRUE(b.hasValue());
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(health_.calls().empty());
}

TEST_F(TlsTransportTest, NoWarmUpWithoutAChannel) {
    auto f = warmGrpcChannel(true, true, [] { return std::shared_ptr<grpc::Channel>(); }, {});
    auto g = warmGrpcChannel(true, true, nullptr, {});
    loop_.runUntilIdle();
    EXPECT_TRUE(f.hasValue());
    EXPECT_TRUE(g.hasValue());
    EXPECT_TRUE(health_.calls().empty());
}

TEST_F(TlsTransportTest, AWarmUpAgainstADownServerFailsQuietly) {
    std::string origin = "https://127.0.0.1:" + std::to_string(testing::closedLoopbackPort());
    auto channel = createGrpcChannel({origin, false, ca_->rootPem()}).channel;
    ASSERT_NE(channel, nullptr);
    // The check itself fails as unavailable ...
    HealthClient client(channel);
    auto direct = client.check({}, healthCheckCallOptions());
    // ... and the warm-up swallows that.
    auto f = warmGrpcChannel(
        true, true, [&] { return channel; }, sharedChannelDefaultMetadata());
    loop_.runUntilIdle();
    ASSERT_TRUE(direct.hasError());
    try {
        direct.get();
    } catch (const GrpcStatusError& e) {
        EXPECT_EQ(e.code(), GrpcStatusCode::unavailable);
    }
    EXPECT_TRUE(f.hasValue());
}

TEST_F(TlsTransportTest, AServerOfAnotherAuthorityIsNotTrusted) {
    auto made = createGrpcChannel({server_->tlsOrigin(), false, otherCa_->rootPem()});
    ASSERT_TRUE(made);
    HealthClient client(made.channel);
    auto f = client.check({}, healthCheckCallOptions());
    auto warm = warmGrpcChannel(true, true, [&] { return made.channel; }, {});
    loop_.runUntilIdle();
    ASSERT_TRUE(f.hasError());
    try {
        f.get();
    } catch (const GrpcStatusError& e) {
        EXPECT_EQ(e.code(), GrpcStatusCode::unavailable);
    }
    EXPECT_TRUE(warm.hasValue());
    EXPECT_TRUE(health_.calls().empty());
}

TEST_F(TlsTransportTest, RealtimeStreamsCarryTheBearerOverTls) {
    // The realtime streams carry the bearer: their channel follows the
    // shared channel's rule, so the token travels over TLS, and plain text
    // to anything but loopback is refused before a channel exists.
    auto channel = trustedChannel();
    ChatStreamServiceClient client(channel);
    std::vector<vorn::v1::StreamUnreadCountsResponse> frames;
    std::exception_ptr error;
    bool done = false;
    auto sub = client.streamUnreadCounts({}, realtimeCallOptions("secret-token"))
                   .listen([&](const vorn::v1::StreamUnreadCountsResponse& f) { frames.push_back(f); },
                           [&](std::exception_ptr e) { error = e; }, [&] { done = true; });
    loop_.runUntilIdle();
    EXPECT_FALSE(error);
    EXPECT_TRUE(done);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].snapshot().total(), 4);
    EXPECT_FALSE(createGrpcChannel({"http://203.0.113.7:443", true, ""}));
}

}  // namespace
}  // namespace quorvane
