#include "tests/devserver/dev_server_fixture.h"

#include <set>

namespace quorvane::devserver::testing {
namespace {

std::set<std::string> referralIds(const Json& people) {
    std::set<std::string> out;
    for (const Json& p : people) out.insert(p.value("id", ""));
    return out;
}

class DevserverReferralsTest : public DevServerTest {};

TEST_F(DevserverReferralsTest, EachMemberReadsOnlyTheirOwnNetwork) {
    const std::string token = api().signIn().access;
    Answer mine = api().get("/users/me/referrals", token);
    ASSERT_EQ(mine.status, 200);
    EXPECT_EQ(referralIds(mine.body["referTo"]),
              (std::set<std::string>{demoMemberId("marcus-chen"), demoMemberId("priya-natarajan")}));
    EXPECT_EQ(referralIds(mine.body["referredBy"]), std::set<std::string>{demoMemberId("helen-brooks")});
    for (const Json& p : mine.body["referTo"]) EXPECT_TRUE(p["firstName"].is_string()) << p.dump();

    // Helen's token reads Helen's side: she refers to the demo member.
    const std::string helen = api().signIn(memberEmail("helen-brooks"), kTestPassword).access;
    Answer hers = api().get("/users/me/referrals", helen);
    ASSERT_EQ(hers.status, 200);
    EXPECT_EQ(referralIds(hers.body["referTo"]), std::set<std::string>{demoId()});
    EXPECT_TRUE(hers.body["referredBy"].empty());

    // A member on neither side has none; no token, no answer.
    const std::string alex = api().signIn(memberEmail("alex-morgan"), kTestPassword).access;
    EXPECT_EQ(api().get("/users/me/referrals", alex).status, 404);
    EXPECT_EQ(api().get("/users/me/referrals").status, 401);
}

}  // namespace
}  // namespace quorvane::devserver::testing
