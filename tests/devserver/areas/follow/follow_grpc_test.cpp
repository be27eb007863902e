// The follow calls of SpaceService over real TLS: the same follows as the
// REST routes, one list per asked id, and the policies of the REST side.
#include "tests/devserver/dev_server_fixture.h"

#include "vorn/v1/space_service.grpc.pb.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <algorithm>

namespace quorvane::devserver::testing {
namespace {

namespace v1 = ::vorn::v1;

class DevserverFollowGrpcTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerOptions options = testOptions(clock());
        options.grpcPort = 0;
        options.settings["grpc-areas"] = "spaces";
        startServer(std::move(options));
        grpc::SslCredentialsOptions ssl;
        ssl.pem_root_certs = server_->grpcRootCertificatePem();
        auto channel =
            grpc::CreateChannel("127.0.0.1:" + std::to_string(server_->grpcPort()), grpc::SslCredentials(ssl));
        spaces_ = v1::SpaceService::NewStub(channel);
        dana_ = api().signIn().access;
    }

    std::unique_ptr<grpc::ClientContext> call(const std::optional<std::string>& bearer) {
        auto context = std::make_unique<grpc::ClientContext>();
        context->set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
        if (bearer) context->AddMetadata("authorization", "Bearer " + *bearer);
        return context;
    }

    template <class Follows>
    static std::vector<std::string> idsOf(const Follows& follows) {
        std::vector<std::string> out;
        for (const auto& f : follows) {
            if constexpr (std::is_same_v<std::decay_t<decltype(f)>, v1::Follow>)
                out.push_back(f.id());
            else
                out.push_back(f["id"].template get<std::string>());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    std::unique_ptr<v1::SpaceService::Stub> spaces_;
    std::string dana_;
};

TEST_F(DevserverFollowGrpcTest, ReadsAnswerWhatRestAnswers) {
    v1::ListFollowingRequest following;
    following.set_user_id(demoId());
    v1::ListFollowingResponse followingAnswer;
    auto c1 = call(dana_);
    ASSERT_TRUE(spaces_->ListFollowing(c1.get(), following, &followingAnswer).ok());
    EXPECT_EQ(followingAnswer.error(), "");
    EXPECT_FALSE(followingAnswer.follows().empty());
    EXPECT_EQ(idsOf(followingAnswer.follows()), idsOf(api().get("/follows/" + demoId(), dana_).body));

    v1::ListFollowersRequest followers;
    followers.set_following_id(demoId());
    v1::ListFollowersResponse followersAnswer;
    auto c2 = call(dana_);
    ASSERT_TRUE(spaces_->ListFollowers(c2.get(), followers, &followersAnswer).ok());
    EXPECT_FALSE(followersAnswer.follows().empty());
    for (const auto& f : followersAnswer.follows()) EXPECT_EQ(f.following_id(), demoId());
    EXPECT_EQ(idsOf(followersAnswer.follows()), idsOf(api().get("/follows/by_following_id/" + demoId(), dana_).body));

    v1::ListConnectRequestsRequest connects;
    connects.set_user_id(demoId());
    v1::ListConnectRequestsResponse connectsAnswer;
    auto c3 = call(dana_);
    ASSERT_TRUE(spaces_->ListConnectRequests(c3.get(), connects, &connectsAnswer).ok());
    EXPECT_EQ(connectsAnswer.follows_size(), 2);
    EXPECT_EQ(idsOf(connectsAnswer.follows()), idsOf(api().get("/follows/connect/" + demoId(), dana_).body));
}

TEST_F(DevserverFollowGrpcTest, BatchAnswersOneListPerAskedId) {
    v1::BatchListFollowersRequest request;
    request.add_following_ids(demoId());
    request.add_following_ids("nobody");
    v1::BatchListFollowersResponse answer;
    auto c = call(dana_);
    ASSERT_TRUE(spaces_->BatchListFollowers(c.get(), request, &answer).ok());
    ASSERT_EQ(answer.lists_size(), 2);
    EXPECT_EQ(answer.lists(0).following_id(), demoId());
    EXPECT_FALSE(answer.lists(0).follows().empty());
    EXPECT_EQ(answer.lists(1).following_id(), "nobody");
    EXPECT_TRUE(answer.lists(1).follows().empty());
}

TEST_F(DevserverFollowGrpcTest, CallsKeepTheRestPolicies) {
    v1::ListConnectRequestsRequest others;
    others.set_user_id(demoMemberId("sam-okafor"));
    v1::ListConnectRequestsResponse answer;
    auto mine = call(dana_);
    EXPECT_EQ(spaces_->ListConnectRequests(mine.get(), others, &answer).error_code(),
              grpc::StatusCode::PERMISSION_DENIED);
    auto anonymous = call(std::nullopt);
    v1::ListFollowingRequest following;
    following.set_user_id(demoId());
    v1::ListFollowingResponse followingAnswer;
    EXPECT_EQ(spaces_->ListFollowing(anonymous.get(), following, &followingAnswer).error_code(),
              grpc::StatusCode::UNAUTHENTICATED);
}

// Only the caller's own follow goes; a second delete finds nothing.
TEST_F(DevserverFollowGrpcTest, DeleteFollowTakesOnlyTheCallersFollow) {
    const std::string marcus = demoMemberId("marcus-chen");
    v1::DeleteFollowRequest request;
    request.set_following_id(marcus);
    request.set_follow_type("user");
    for (const char* expected : {"", "not_found"}) {
        v1::DeleteFollowResponse answer;
        auto c = call(dana_);
        ASSERT_TRUE(spaces_->DeleteFollow(c.get(), request, &answer).ok());
        EXPECT_EQ(answer.error(), expected);
    }
    // Marcus's follow of Dana stays.
    const Json followers = api().get("/follows/by_following_id/" + demoId(), dana_).body;
    EXPECT_TRUE(std::any_of(followers.begin(), followers.end(),
                            [&](const Json& f) { return f["followerId"] == marcus; }));
}

TEST_F(DevserverFollowGrpcTest, AcceptConnectJoinsTheTwoOnce) {
    const std::string sam = demoMemberId("sam-okafor");
    v1::AcceptConnectRequest request;
    request.set_requester_id(sam);
    v1::AcceptConnectResponse first;
    auto c1 = call(dana_);
    ASSERT_TRUE(spaces_->AcceptConnect(c1.get(), request, &first).ok());
    EXPECT_EQ(first.error(), "");
    EXPECT_EQ(first.removed_connect_ids_size(), 1);
    EXPECT_EQ(first.created_follow_ids_size(), 2);
    const Json following = api().get("/follows/" + demoId(), dana_).body;
    EXPECT_TRUE(std::any_of(following.begin(), following.end(), [&](const Json& f) { return f["followingId"] == sam; }));

    v1::AcceptConnectResponse again;
    auto c2 = call(dana_);
    ASSERT_TRUE(spaces_->AcceptConnect(c2.get(), request, &again).ok());
    EXPECT_EQ(again.error(), "not_found");
}

}  // namespace
}  // namespace quorvane::devserver::testing
