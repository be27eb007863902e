// The home feed's backend: its two switches on, the demo account ten days
// old, and the weekly summary of the token's member only, whatever the
// request names, and never without a token.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/clock.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverHomeTest : public DevServerTest {
protected:
    std::int64_t countOf(const Answer& a, const std::string& id) {
        for (const auto& row : a.body["rows"])
            if (row.value("id", "") == id) return row.value("count", -1);
        return -1;
    }
    Json aCase(const std::string& id) const {
        return Json{{"id", id},          {"ownerId", demoId()},       {"title", "Cracked cusp"},
                    {"description", "."}, {"published", true},         {"postableType", "case"},
                    {"spaceId", demoSpaceId("endo-forum")}};
    }
};

TEST_F(DevserverHomeTest, TheHomeCardSwitchesAreOn) {
    Answer answer = api().get("/app/flags", api().signIn().access);
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body["flags"].value("first_week_checklist", ""), "on");
    EXPECT_EQ(answer.body["flags"].value("people_suggestions", ""), "on");
}

TEST_F(DevserverHomeTest, TheDemoAccountIsTenDaysOld) {
    const std::string token = api().signIn().access;
    Answer me = api().get("/users/profile/" + demoId(), token);
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.body.value("createdAt", ""), utcTimestamp(clock().now() - 10 * 24 * 3600));
    Answer grace = api().get("/users/profile/" + demoMemberId("grace-liu"), token);
    EXPECT_NE(grace.body.value("createdAt", ""), me.body.value("createdAt", ""));
}

TEST_F(DevserverHomeTest, TheWeeklySummaryCountsTheTokensMemberOnly) {
    const std::string dana = api().signIn().access;
    const std::string marcus = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    Answer before = api().get("/api/me/this-week", dana);
    ASSERT_EQ(before.status, 200);
    ASSERT_TRUE(before.body["rows"].is_array());
    const std::int64_t posts = countOf(before, "posts");
    ASSERT_GE(posts, 0);
    ASSERT_GE(countOf(before, "likes"), 0);
    ASSERT_EQ(api().post("/cases", aCase("week-1"), dana).status, 201);
    EXPECT_EQ(countOf(api().get("/api/me/this-week", dana), "posts"), posts + 1);
    // Another member's id in the request changes nothing: the token decides.
    Answer marcusWeek = api().get("/api/me/this-week?memberId=" + demoId(), marcus);
    ASSERT_EQ(marcusWeek.status, 200);
    Answer marcusPlain = api().get("/api/me/this-week", marcus);
    EXPECT_EQ(marcusWeek.body, marcusPlain.body);
    // Eight days on, the new case is no longer this week's.
    clock().advance(std::chrono::hours(8 * 24));
    EXPECT_EQ(countOf(api().get("/api/me/this-week", api().signIn().access), "posts"), posts);
}

TEST_F(DevserverHomeTest, TheWeeklySummaryNeedsAValidToken) {
    EXPECT_EQ(api().get("/api/me/this-week").status, 401);
    EXPECT_EQ(api().get("/api/me/this-week", std::string("not-a-token")).status, 401);
}

}  // namespace
}  // namespace quorvane::devserver::testing
