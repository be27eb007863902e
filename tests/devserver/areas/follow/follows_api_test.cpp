#include "tests/devserver/dev_server_fixture.h"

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
        // Her own referral links are hers to read too.
        EXPECT_TRUE(f["followType"] == "user" || f["followType"] == "referral") << f.dump();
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


Json follow(const std::string& from, const std::string& to, const char* kind, const std::string& id = "") {
    Json f{{"followerId", from}, {"followingId", to}, {"followType", kind}};
    if (!id.empty()) f["id"] = id;
    return f;
}

bool hasFollow(const Json& list, const std::string& from, const std::string& to, const char* kind) {
    for (const auto& f : list) {
        if (f["followerId"] == from && f["followingId"] == to && f["followType"] == kind) return true;
    }
    return false;
}

TEST_F(DevserverFollowsTest, AFollowIsMadeOnlyByTheFollowerAndRemovedByEitherSide) {
    const std::string omar = demoMemberId("omar-haddad");
    EXPECT_EQ(api().post("/follows", follow(omar, demoId(), "user"), token_).status, 403);
    EXPECT_EQ(api().post("/follows", follow(demoId(), "nobody", "user"), token_).status, 404);
    Answer made = api().post("/follows", follow(demoId(), omar, "user", "f-new"), token_);
    ASSERT_EQ(made.status, 200);
    EXPECT_EQ(made.body, (Json{{"success", true}}));
    EXPECT_TRUE(hasFollow(api().get("/follows/" + demoId(), token_).body, demoId(), omar, "user"));

    std::string stranger = api().signIn(memberEmail("alex-morgan"), kTestPassword).access;
    EXPECT_EQ(api().del("/follows/f-new", stranger).status, 403);
    std::string followed = api().signIn(memberEmail("omar-haddad"), kTestPassword).access;
    EXPECT_EQ(api().del("/follows/f-new", followed).status, 200);
    EXPECT_FALSE(hasFollow(api().get("/follows/" + demoId(), token_).body, demoId(), omar, "user"));
    EXPECT_EQ(api().del("/follows/f-new", token_).status, 404);
}

TEST_F(DevserverFollowsTest, AConnectRequestIsPendingOnceAndAcceptedAtOnceWhenTheOtherHadAsked) {
    const std::string omar = demoMemberId("omar-haddad");
    Answer sent = api().post("/follows", follow(demoId(), omar, "connect", "c-1"), token_);
    ASSERT_EQ(sent.status, 200);
    EXPECT_EQ(sent.body, (Json{{"success", true}, {"autoAccepted", false}}));
    EXPECT_EQ(api().post("/follows", follow(demoId(), omar, "connect", "c-2"), token_).status, 302);

    // Sam had asked the demo member already.
    const std::string sam = demoMemberId("sam-okafor");
    Answer mutual = api().post("/follows", follow(demoId(), sam, "connect", "c-3"), token_);
    ASSERT_EQ(mutual.status, 200);
    EXPECT_EQ(mutual.body["autoAccepted"], true);
    Json requests = api().get("/follows/connect/" + demoId(), token_).body;
    EXPECT_FALSE(hasFollow(requests, sam, demoId(), "connect"));
    EXPECT_FALSE(hasFollow(requests, demoId(), sam, "connect"));
    EXPECT_TRUE(hasFollow(api().get("/follows/" + demoId(), token_).body, demoId(), sam, "user"));
    EXPECT_TRUE(hasFollow(api().get("/follows/" + sam, token_).body, sam, demoId(), "user"));
}

TEST_F(DevserverFollowsTest, AcceptingTakesThePendingRequestOfThatMemberOnly) {
    const std::string sam = demoMemberId("sam-okafor");
    const std::string grace = demoMemberId("grace-liu");
    // The demo member asked Grace: only Grace can accept that one.
    EXPECT_EQ(api().post("/follows/connect/" + grace + "/accept", Json::object(), token_).status, 404);
    Answer accepted = api().post("/follows/connect/" + sam + "/accept", Json::object(), token_);
    ASSERT_EQ(accepted.status, 200);
    EXPECT_EQ(accepted.body["removedConnectIds"].size(), 1u);
    EXPECT_EQ(accepted.body["createdFollowIds"].size(), 2u);
    EXPECT_EQ(api().post("/follows/connect/" + sam + "/accept", Json::object(), token_).status, 404);
}

}  // namespace
}  // namespace quorvane::devserver::testing
