// The follow repository against the local backend, over REST and over its
// gRPC listener: every mode reads the same follows, and accepting a
// request goes over SpaceService when the area is on.
#include <gtest/gtest.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <algorithm>

#include "app/api/vexo_instance.h"
#include "app/repositories/follow/follow_repository.h"
#include "app/services/grpc/contract/space_service_client.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/dev_server.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/app/services/error_reporting/service_fixture.h"

namespace quorvane {
namespace {

struct FollowEvents : GrpcCallObserver {
    std::vector<GrpcCallEvent> events;
    void record(const GrpcCallEvent& e) override { events.push_back(e); }
};

std::vector<std::string> sortedIds(const std::vector<FollowModel>& follows) {
    std::vector<std::string> out;
    for (const auto& f : follows) out.push_back(f.id);
    std::sort(out.begin(), out.end());
    return out;
}

class FollowRepositoryDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        devserver::DevServerOptions options = testing_repositories::devserverOptions();
        options.grpcPort = 0;
        backend.start(fx.loop, std::move(options));
        grpc::SslCredentialsOptions ssl;
        ssl.pem_root_certs = backend.server->grpcRootCertificatePem();
        channel = grpc::CreateChannel("127.0.0.1:" + std::to_string(backend.server->grpcPort()),
                                      grpc::SslCredentials(ssl));
    }

    template <class T>
    T value(platform::Future<T> f) {
        EXPECT_TRUE(testing_repositories::settleOn(fx.loop, f));
        return f.get();
    }

    std::shared_ptr<FollowRepositoryImpl> repository(GrpcMode mode) {
        auto fallback = std::make_shared<RestFallback>([mode](GrpcArea) { return mode; }, recorder, [] { return true; });
        auto client = std::make_shared<SpaceServiceClient>(
            channel, CallOptions{std::chrono::seconds(10), {{"authorization", "Bearer " + backend.session.bearer.value_or("")}}});
        return std::make_shared<FollowRepositoryImpl>(backend.api, fallback, [client] { return client; });
    }
    std::vector<GrpcCallOutcome> outcomes() {
        fx.loop.runUntilIdle();
        std::vector<GrpcCallOutcome> out;
        for (const auto& e : recorder->events) out.push_back(e.outcome);
        recorder->events.clear();
        return out;
    }

    error_reporting_test::ServiceFixture fx;
    testing_repositories::SignedInDevserver backend;
    std::shared_ptr<grpc::Channel> channel;
    std::shared_ptr<FollowEvents> recorder = std::make_shared<FollowEvents>();
    const std::string me = devserver::demoMemberId(devserver::kDemoMemberName);
};

TEST_F(FollowRepositoryDevserverTest, EveryModeReadsTheSameFollows) {
    const auto restFollowing = sortedIds(value(repository(GrpcMode::off)->getFollowing(me)));
    const auto restFollowers = sortedIds(value(repository(GrpcMode::off)->getFollowers(me, FollowerTargetKind::postable)));
    const auto restRequests = sortedIds(value(repository(GrpcMode::off)->getConnectRequests(me)));
    ASSERT_FALSE(restFollowing.empty());
    ASSERT_FALSE(restFollowers.empty());
    ASSERT_EQ(restRequests.size(), 2u);
    (void)outcomes();
    struct Case {
        GrpcMode mode;
        GrpcCallOutcome outcome;
    };
    for (const Case c : {Case{GrpcMode::on, GrpcCallOutcome::grpc}, Case{GrpcMode::shadow, GrpcCallOutcome::shadowMatch}}) {
        auto repo = repository(c.mode);
        EXPECT_EQ(sortedIds(value(repo->getFollowing(me))), restFollowing);
        EXPECT_EQ(sortedIds(value(repo->getFollowers(me, FollowerTargetKind::postable))), restFollowers);
        EXPECT_EQ(sortedIds(value(repo->getConnectRequests(me))), restRequests);
        const auto batch = value(repo->getFollowersBatch({me, "nobody"}, FollowKind::user, FollowerTargetKind::postable));
        EXPECT_EQ(batch.size(), 2u);
        EXPECT_EQ(outcomes(), std::vector<GrpcCallOutcome>(4, c.outcome));
    }
    fx.deliver();
    EXPECT_TRUE(fx.ingest.received().empty());
}

TEST_F(FollowRepositoryDevserverTest, AcceptingOverGrpcConnectsOnce) {
    auto repo = repository(GrpcMode::on);
    const std::string sam = devserver::demoMemberId("sam-okafor");
    EXPECT_TRUE(value(repo->acceptConnectRequest(sam)));
    EXPECT_FALSE(value(repo->acceptConnectRequest(sam)));
    EXPECT_EQ(outcomes(), std::vector<GrpcCallOutcome>(2, GrpcCallOutcome::grpc));
    const auto following = value(repo->getFollowing(me));
    EXPECT_TRUE(std::any_of(following.begin(), following.end(), [&](const FollowModel& f) { return f.followingId == sam; }));
}

}  // namespace
}  // namespace quorvane
