#include "dev_server_fixture.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverFollowsTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        token_ = api().signIn().access;
    }
    std::string token_;
};

TEST_F(DevserverFollowsTest, TheDemoMemberHasColleaguesAndPendingRequests) {
    Answer following = api().get("/follows/" + demoId(), token_);
    ASSERT_EQ(following.status, 200);
    ASSERT_TRUE(following.body.is_array());
    ASSERT_FALSE(following.body.empty());
    for (const auto& f : following.body) {
        EXPECT_EQ(f["followerId"], demoId());
        EXPECT_EQ(f["followType"], "user");
        EXPECT_TRUE(f["id"].is_string());
        EXPECT_TRUE(f["followingId"].is_string());
    }
    Answer followers = api().get("/follows/by_following_id/" + demoId(), token_);
    ASSERT_FALSE(followers.body.empty());
    for (const auto& f : followers.body) EXPECT_EQ(f["followingId"], demoId());

    Answer requests = api().get("/follows/connect/" + demoId(), token_);
    ASSERT_EQ(requests.status, 200);
    bool received = false;
    bool sent = false;
    for (const auto& f : requests.body) {
        EXPECT_EQ(f["followType"], "connect");
        received = received || f["followingId"] == demoId();
        sent = sent || f["followerId"] == demoId();
    }
    EXPECT_TRUE(received);
    EXPECT_TRUE(sent);
}

TEST_F(DevserverFollowsTest, ConnectRequestsAreTheMembersOwnBusiness) {
    const std::string other = demoMemberId("sam-okafor");
    Answer refused = api().get("/follows/connect/" + other, token_);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.body["error"], "forbidden");
    std::string admin = api().signIn(memberEmail("alex-morgan"), kTestPassword).access;
    EXPECT_EQ(api().get("/follows/connect/" + other, admin).status, 200);
    EXPECT_EQ(api().get("/follows/" + demoId()).status, 401);
}

TEST_F(DevserverFollowsTest, UnknownIdsHaveNoFollows) {
    for (const char* path : {"/follows/nobody", "/follows/by_following_id/nobody"}) {
        Answer answer = api().get(path, token_);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, Json::array());
    }
}

}  // namespace
}  // namespace quorvane::devserver::testing
