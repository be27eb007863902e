// The client's gRPC road against the local backend program's own server:
// the shared channel trusting the authority the backend made, the bearer
// layer with its refresh and replay, and the channel warm-up.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/services/grpc/contract/grpc_channel_warmup.h"
#include "app/services/grpc/contract/user_service_client.h"
#include "app/services/grpc/transport/grpc_channel_warmup_provider.h"
#include "devserver/server/dev_server.h"
#include "tests/app/services/grpc/transport/transport_fixture.h"

namespace quorvane {
namespace {

class LocalBackendGrpcTest : public testing::TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        devserver::DevServerOptions options;
        options.port = 0;
        options.grpcPort = 0;
        options.demoEmail = "demo@quorvane.test";
        options.demoPassword = "test-demo-password";
        options.signingKey = "a signing key for tests, 32+ bytes long";
        options.passwordHashIterations = 1000;
        options.settings["grpc-areas"] = "users";
        options.requestLog = [this](const std::string& line) {
            std::lock_guard lock(linesMutex);
            lines.push_back(line);
        };
        backend = std::make_unique<devserver::DevServer>(std::move(options));
        backend->start();

        httplib::Client http("127.0.0.1", backend->port());
        nlohmann::json body = {{"email", "demo@quorvane.test"}, {"password", "test-demo-password"}};
        auto answer = http.Post("/sso/public/auth/v2", body.dump(), "application/json");
        ASSERT_TRUE(answer);
        accessToken = nlohmann::json::parse(answer->body).value("access_token", "");
        ASSERT_FALSE(accessToken.empty());
        session.token = accessToken;

        makeContainer(GrpcTransportConfig{"https://127.0.0.1:" + std::to_string(backend->grpcPort()), "",
                                          backend->grpcRootCertificatePem()});
    }
    void TearDown() override {
        TransportTest::TearDown();
        backend.reset();
    }
    bool logged(const std::string& line) {
        std::lock_guard lock(linesMutex);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::unique_ptr<devserver::DevServer> backend;
    std::string accessToken;
    std::mutex linesMutex;
    std::vector<std::string> lines;
};

TEST_F(LocalBackendGrpcTest, UserServiceAnswersForTheSignedInMember) {
    auto client = channels()->client<UserServiceClient>();
    ASSERT_TRUE(client);
    auto f = client->listConnectedApps({});
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasValue());
    ASSERT_EQ(f.get().apps_size(), 1);
    EXPECT_EQ(f.get().apps(0).name(), "Chairside Notes");
    EXPECT_EQ(session.refreshes, 0);
    EXPECT_TRUE(logged("gRPC /vorn.v1.UserService/ListConnectedApps OK"));
}

TEST_F(LocalBackendGrpcTest, AnExpiredBearerIsRefreshedAndTheCallReplayed) {
    session.token = "no-longer-valid";
    session.tokenAfterRefresh = accessToken;
    auto client = channels()->client<UserServiceClient>();
    ASSERT_TRUE(client);
    auto f = client->listConnectedApps({});
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasValue());
    EXPECT_EQ(session.refreshes, 1);
    EXPECT_TRUE(logged("gRPC /vorn.v1.UserService/ListConnectedApps UNAUTHENTICATED"));
    EXPECT_TRUE(logged("gRPC /vorn.v1.UserService/ListConnectedApps OK"));
}

TEST_F(LocalBackendGrpcTest, TheWarmUpReachesTheHealthService) {
    auto f = warmGrpcChannel(channels());
    loop.runUntilIdle();
    EXPECT_TRUE(f.isReady());
    EXPECT_TRUE(logged("gRPC /grpc.health.v1.Health/Check OK"));
}

}  // namespace
}  // namespace quorvane
