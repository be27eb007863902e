#include "tests/devserver/dev_server_fixture.h"

#include <set>

namespace quorvane::devserver::testing {
namespace {

std::set<std::string> referralIds(const Json& people) {
    std::set<std::string> out;
    for (const Json& p : people) out.insert(p.value("id", ""));
    return out;
}

std::string followIdOf(const Json& people, const std::string& memberId) {
    for (const Json& p : people)
        if (p.value("id", "") == memberId) return p.value("followId", "");
    return "";
}

bool holdsReferral(const Json& follows, const std::string& from, const std::string& to) {
    for (const Json& f : follows)
        if (f.value("followType", "") == "referral" && f.value("followerId", "") == from &&
            f.value("followingId", "") == to)
            return true;
    return false;
}

class DevserverReferralsTest : public DevServerTest {
protected:
    std::string tokenOf(const std::string& name) { return api().signIn(memberEmail(name), kTestPassword).access; }
    Json referral(const std::string& from, const std::string& to) {
        return Json{{"id", ""}, {"followerId", from}, {"followingId", to}, {"followType", "referral"}};
    }
};

TEST_F(DevserverReferralsTest, EachMemberReadsOnlyTheirOwnNetwork) {
    const std::string token = api().signIn().access;
    Answer mine = api().get("/users/me/referrals", token);
    ASSERT_EQ(mine.status, 200);
    EXPECT_EQ(referralIds(mine.body["referTo"]),
              (std::set<std::string>{demoMemberId("marcus-chen"), demoMemberId("priya-natarajan"),
                                     demoMemberId("grace-liu")}));
    EXPECT_EQ(referralIds(mine.body["referredBy"]),
              (std::set<std::string>{demoMemberId("grace-liu"), demoMemberId("marcus-chen"),
                                     demoMemberId("helen-brooks")}));
    for (const char* list : {"referTo", "referredBy"})
        for (const Json& p : mine.body[list]) {
            EXPECT_TRUE(p["firstName"].is_string()) << p.dump();
            EXPECT_TRUE(p["followId"].is_string() && !p["followId"].get<std::string>().empty()) << p.dump();
        }

    // The job title in words, as a person reads it.
    for (const Json& p : mine.body["referTo"])
        if (p.value("id", "") == demoMemberId("grace-liu")) EXPECT_EQ(p.value("position", ""), "General dentist");

    // Helen's token reads Helen's side: she refers to the demo member.
    Answer hers = api().get("/users/me/referrals", tokenOf("helen-brooks"));
    ASSERT_EQ(hers.status, 200);
    EXPECT_EQ(referralIds(hers.body["referTo"]), std::set<std::string>{demoId()});
    EXPECT_TRUE(hers.body["referredBy"].empty());

    // A member on neither side has an empty network; no token, no answer.
    Answer alex = api().get("/users/me/referrals", tokenOf("alex-morgan"));
    ASSERT_EQ(alex.status, 200);
    EXPECT_TRUE(alex.body["referTo"].empty());
    EXPECT_TRUE(alex.body["referredBy"].empty());
    EXPECT_EQ(api().get("/users/me/referrals").status, 401);
}

// A link is a follow of kind referral, made by its follower only and read
// by its two members only.
TEST_F(DevserverReferralsTest, ALinkIsAFollowOnlyItsTwoMembersSee) {
    const std::string alex = tokenOf("alex-morgan");
    const std::string alexId = demoMemberId("alex-morgan");
    const std::string samId = demoMemberId("sam-okafor");
    ASSERT_EQ(api().post("/follows", referral(alexId, samId), alex).status, 200);
    // Twice keeps one.
    ASSERT_EQ(api().post("/follows", referral(alexId, samId), alex).status, 200);
    Answer mine = api().get("/users/me/referrals", alex);
    ASSERT_EQ(mine.status, 200);
    EXPECT_EQ(referralIds(mine.body["referTo"]), std::set<std::string>{samId});
    const std::string sam = tokenOf("sam-okafor");
    EXPECT_EQ(referralIds(api().get("/users/me/referrals", sam).body["referredBy"]), std::set<std::string>{alexId});

    // The two see the follow; a third member does not, whichever way she asks.
    EXPECT_TRUE(holdsReferral(api().get("/follows/" + alexId, alex).body, alexId, samId));
    EXPECT_TRUE(holdsReferral(api().get("/follows/by_following_id/" + samId, sam).body, alexId, samId));
    const std::string grace = tokenOf("grace-liu");
    EXPECT_FALSE(holdsReferral(api().get("/follows/" + alexId, grace).body, alexId, samId));
    EXPECT_FALSE(holdsReferral(api().get("/follows/by_following_id/" + samId, grace).body, alexId, samId));
    Answer batch = api().post("/follows/batch/by_following_ids",
                              {{"followingIds", {samId}}, {"followType", "referral"}}, grace);
    ASSERT_EQ(batch.status, 200);
    EXPECT_TRUE(batch.body["data"][samId].empty()) << batch.body.dump();

    // Removed by its follower, it is gone from both sides.
    ASSERT_EQ(api().del("/follows", alex, referral(alexId, samId)).status, 200);
    EXPECT_TRUE(api().get("/users/me/referrals", alex).body["referTo"].empty());
    EXPECT_TRUE(api().get("/users/me/referrals", sam).body["referredBy"].empty());
}

TEST_F(DevserverReferralsTest, AHostileMemberCannotMakeAnotherMembersLink) {
    const std::string alex = tokenOf("alex-morgan");
    const std::string alexId = demoMemberId("alex-morgan");
    const std::string samId = demoMemberId("sam-okafor");
    struct Case {
        const char* what;
        Json body;
        std::optional<std::string> token;
        int status;
    };
    const Case cases[] = {
        {"in another member's name", referral(samId, alexId), alex, 403},
        {"to oneself", referral(alexId, alexId), alex, 400},
        {"to nobody", referral(alexId, "no-such-member"), alex, 404},
        {"a follower of the wrong type", Json{{"followerId", 7}, {"followingId", samId}, {"followType", "referral"}},
         alex, 400},
        {"a kind of the wrong type", Json{{"followerId", alexId}, {"followingId", samId}, {"followType", 3}}, alex,
         400},
        {"no token", referral(alexId, samId), std::nullopt, 401},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(api().post("/follows", c.body, c.token).status, c.status);
    }
    EXPECT_TRUE(api().get("/users/me/referrals", tokenOf("sam-okafor")).body["referredBy"].empty());
}

// Only the member a link points to hides it from their "Refers to me"; the
// follower still has it, and showing it again brings it back.
TEST_F(DevserverReferralsTest, OnlyTheLinksTargetHidesIt) {
    const std::string demo = api().signIn().access;
    const std::string graceId = demoMemberId("grace-liu");
    const std::string link = followIdOf(api().get("/users/me/referrals", demo).body["referredBy"], graceId);
    ASSERT_FALSE(link.empty());
    const std::string path = "/users/me/referrals/" + link + "/hidden";

    // Grace made it, Alex has nothing to do with it: neither may hide it.
    EXPECT_EQ(api().send("PUT", path, "", tokenOf("grace-liu")).status, 404);
    EXPECT_EQ(api().send("PUT", path, "", tokenOf("alex-morgan")).status, 404);
    EXPECT_EQ(api().send("PUT", path).status, 401);
    EXPECT_EQ(api().send("PUT", "/users/me/referrals/no%2Fsuch%20link/hidden", "", demo).status, 404);
    // The demo member's own link to Grace is Grace's to hide, not hers.
    const std::string own = followIdOf(api().get("/users/me/referrals", demo).body["referTo"], graceId);
    EXPECT_EQ(api().send("PUT", "/users/me/referrals/" + own + "/hidden", "", demo).status, 404);

    ASSERT_EQ(api().send("PUT", path, "", demo).status, 200);
    Answer hidden = api().get("/users/me/referrals", demo);
    EXPECT_EQ(referralIds(hidden.body["referredBy"]).count(graceId), 0u);
    EXPECT_EQ(referralIds(hidden.body["referTo"]).count(graceId), 1u);
    EXPECT_EQ(referralIds(api().get("/users/me/referrals", tokenOf("grace-liu")).body["referTo"]),
              std::set<std::string>{demoId()});

    ASSERT_EQ(api().del(path, demo).status, 200);
    EXPECT_EQ(referralIds(api().get("/users/me/referrals", demo).body["referredBy"]).count(graceId), 1u);
}

TEST_F(DevserverReferralsTest, TheListCanBeSwitchedOff) {
    DevServerOptions options = testOptions(clock());
    options.settings["referral-list"] = "off";
    startServer(std::move(options));
    EXPECT_EQ(api().get("/users/me/referrals", api().signIn().access).status, 404);
}

}  // namespace
}  // namespace quorvane::devserver::testing
