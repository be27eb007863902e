// The connected-apps repository against the local backend with the users
// area off, shadow and on: the same apps listed over both roads, the shadow
// comparison matching, and a revoke over one road seen by the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "app/repositories/connected_apps/connected_apps_repository.h"
#include "app/services/grpc/contract/user_service_client.h"
#include "app/services/grpc/dispatch/grpc_call_event.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "devserver/server/demo_seed.h"
#include "tests/app/repositories/signed_in_devserver.h"

namespace connected_apps_devserver_test {
namespace {

using namespace quorvane;
namespace tr = quorvane::testing_repositories;

class RecordingObserver final : public GrpcCallObserver {
public:
    void record(const GrpcCallEvent& event) override { events.push_back(event); }
    std::vector<GrpcCallEvent> events;
};

class ConnectedAppsDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend.start(loop, tr::devserverOptionsWithGrpc(logMutex, log));
        channel = tr::devserverGrpcChannel(*backend.server);
    }
    std::shared_ptr<ConnectedAppsRepositoryImpl> repository(GrpcMode mode) {
        auto dispatch = std::make_shared<RestFallback>([mode](GrpcArea) { return mode; }, observer, [] { return true; });
        auto client = std::make_shared<UserServiceClient>(
            channel,
            CallOptions{std::chrono::seconds(10), {{"authorization", "Bearer " + backend.session.bearer.value_or("")}}});
        return std::make_shared<ConnectedAppsRepositoryImpl>(
            backend.api, dispatch,
            [client](const vorn::v1::ListConnectedAppsRequest& r) { return client->listConnectedApps(r); },
            [client](const vorn::v1::RevokeConnectedAppRequest& r) { return client->revokeConnectedApp(r); });
    }
    template <class T>
    T settled(platform::Future<T> f) {
        EXPECT_TRUE(tr::settleOn(loop, f));
        return f.get();
    }
    std::vector<std::string> listed(GrpcMode mode) {
        ConnectedAppsResult result = settled(repository(mode)->listConnectedApps());
        EXPECT_EQ(result.status, ConnectedAppsStatus::loaded);
        std::vector<std::string> out;
        for (const auto& app : result.apps) out.push_back(app.clientId + " " + app.name);
        return out;
    }
    std::size_t logged(const std::string& part) {
        std::lock_guard lock(logMutex);
        return static_cast<std::size_t>(
            std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
    std::mutex logMutex;
    std::vector<std::string> log;
    platform::TestEventLoop loop;
    tr::SignedInDevserver backend;
    std::shared_ptr<grpc::Channel> channel;
    std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();
};

TEST_F(ConnectedAppsDevserverTest, BothRoadsListTheSameAppsAndTheShadowMatches) {
    const std::vector<std::string> seeded{devserver::demoId("oauth-client", "chairside-notes") + " Chairside Notes"};
    EXPECT_EQ(listed(GrpcMode::off), seeded);
    EXPECT_EQ(listed(GrpcMode::on), seeded);
    EXPECT_EQ(listed(GrpcMode::shadow), seeded);
    for (int i = 0; i < 200 && logged("gRPC /vorn.v1.UserService/ListConnectedApps") < 2; ++i) {
        loop.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    loop.runUntilIdle();
    EXPECT_EQ(logged("GET /users/me/connected-apps"), 2u);
    EXPECT_EQ(logged("gRPC /vorn.v1.UserService/ListConnectedApps"), 2u);
    bool matched = false;
    for (const auto& e : observer->events) {
        EXPECT_NE(e.outcome, GrpcCallOutcome::shadowMismatch);
        matched |= e.outcome == GrpcCallOutcome::shadowMatch;
    }
    EXPECT_TRUE(matched);
}

TEST_F(ConnectedAppsDevserverTest, ARevokeOverOneRoadIsSeenByTheOther) {
    const std::string chairside = devserver::demoId("oauth-client", "chairside-notes");
    for (GrpcMode revokeMode : {GrpcMode::on, GrpcMode::off}) {
        SCOPED_TRACE(revokeMode == GrpcMode::on ? "revoked over gRPC" : "revoked over REST");
        backend.server.reset();
        SetUp();
        const GrpcMode other = revokeMode == GrpcMode::on ? GrpcMode::off : GrpcMode::on;
        EXPECT_EQ(listed(other).size(), 1u);
        EXPECT_TRUE(settled(repository(revokeMode)->disconnect(chairside)));
        EXPECT_TRUE(listed(other).empty());
        EXPECT_TRUE(listed(revokeMode).empty());
        // Gone already: still done, over either road.
        EXPECT_TRUE(settled(repository(other)->disconnect(chairside)));
        EXPECT_TRUE(settled(repository(revokeMode)->disconnect(chairside)));
    }
    // Each road revoked once and repeated once or twice.
    EXPECT_EQ(logged("gRPC /vorn.v1.UserService/RevokeConnectedApp"), 3u);
    EXPECT_EQ(logged("DELETE /users/me/connected-apps/"), 3u);
}

}  // namespace
}  // namespace connected_apps_devserver_test
