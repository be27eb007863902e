// The organization locations and schedule patterns areas as members,
// strangers and callers without a token meet them: any member reads an
// organization's offices and a profile's schedule patterns, a hidden
// membership's patterns only its member, and nothing answers without a token.
#include "devserver/areas/practices/practices_api.h"
#include "tests/devserver/dev_server_fixture.h"

namespace quorvane::devserver::testing {
namespace {

std::string locationsOf(const std::string& organization) { return "/api/organizations/" + organization + "/locations"; }

std::string patternsOf(const std::string& member, const std::string& membership) {
    return "/api/users/" + member + "/memberships/by-id/" + membership + "/schedule-patterns";
}

class DevserverOrganizationLocationsTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        dana_ = api().signIn().access;
        grace_ = api().signIn(memberEmail("grace-liu"), kTestPassword).access;
        priya_ = api().signIn(memberEmail("priya-natarajan"), kTestPassword).access;
    }
    std::string dana_, grace_, priya_;
};

TEST_F(DevserverOrganizationLocationsTest, AnyMemberReadsAnOrganizationsOffices) {
    Answer lakeside = api().get(locationsOf(practiceId("lakeside-dental")), grace_);
    ASSERT_EQ(lakeside.status, 200) << lakeside.body.dump();
    EXPECT_EQ(lakeside.body["success"], true);
    const Json& list = lakeside.body["data"];
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["location_type"], "main");
    EXPECT_EQ(list[0]["organization_id"], practiceId("lakeside-dental"));
    // The template is a weekly schedule as the editor reads one.
    const Json& monday = list[0]["default_schedule_template"]["days"]["1"];
    EXPECT_EQ(monday["open_time"], "08:00") << monday.dump();
    EXPECT_EQ(monday["close_time"], "17:00");
    EXPECT_EQ(list[1]["google_place_id"], "qv-place-chen-endodontics");
    EXPECT_EQ(list[0]["id"], devserver::demoId("organization-location", "lakeside-dental-ann-arbor"));
    EXPECT_EQ(list[2]["is_active"], false);
    EXPECT_EQ(list[1]["city"], "Ypsilanti");
    // An organization without offices of its own, and an id that names nothing, have none.
    for (const std::string& id : {devserver::demoId("organization", "lone-star-dental-society"), std::string("no-such-org")}) {
        Answer none = api().get(locationsOf(id), dana_);
        EXPECT_EQ(none.status, 200);
        EXPECT_TRUE(none.body["data"].empty());
    }
    EXPECT_EQ(api().get(locationsOf(practiceId("lakeside-dental")), std::string()).status, 401);
}

// The editor offers the offices of a pattern's organization, so a seeded
// pattern's office must be one of them.
TEST_F(DevserverOrganizationLocationsTest, ASeededPatternsOfficeBelongsToItsOrganization) {
    const std::string dana = demoMemberId("dana-reyes");
    int placed = 0;
    for (const char* slug : {"dana-reyes-reyes-family-dentistry", "dana-reyes-lakeside-dental-ypsilanti"}) {
        Answer patterns = api().get(patternsOf(dana, devserver::demoId("practice-relationship", slug)), dana_);
        ASSERT_EQ(patterns.status, 200) << patterns.body.dump();
        for (const Json& p : patterns.body["data"]) {
            if (!p["location_id"].is_string()) continue;
            SCOPED_TRACE(p["pattern_name"].dump());
            Answer offices = api().get(locationsOf(p["organization_id"].get<std::string>()), dana_);
            ASSERT_EQ(offices.status, 200);
            bool found = false;
            for (const Json& o : offices.body["data"]) found = found || o["id"] == p["location_id"];
            EXPECT_TRUE(found) << offices.body.dump();
            ++placed;
        }
    }
    EXPECT_GE(placed, 2);
}

TEST_F(DevserverOrganizationLocationsTest, SchedulePatternsOfAShownMembership) {
    const std::string grace = demoMemberId("grace-liu");
    const std::string downtown = devserver::demoId("practice-relationship", "grace-liu-liu-dental-group-downtown");
    for (const std::string* token : {&grace_, &dana_}) {
        Answer a = api().get(patternsOf(grace, downtown), *token);
        ASSERT_EQ(a.status, 200) << a.body.dump();
        ASSERT_EQ(a.body["data"].size(), 2u);
        EXPECT_EQ(a.body["data"][0]["days"].size(), 3u);
        EXPECT_EQ(a.body["data"][0]["days"][2]["day_of_week"], 5);
        EXPECT_EQ(a.body["data"][1]["is_active"], false);
    }
    // Another member's id with Grace's membership holds nothing of hers.
    Answer swapped = api().get(patternsOf(demoMemberId("dana-reyes"), downtown), dana_);
    EXPECT_EQ(swapped.status, 200);
    EXPECT_TRUE(swapped.body["data"].empty());
    EXPECT_EQ(api().get(patternsOf("no-such-member", downtown), dana_).status, 404);
    EXPECT_EQ(api().get(patternsOf(grace, downtown), std::string()).status, 401);
}

TEST_F(DevserverOrganizationLocationsTest, AHiddenMembershipIsItsMembersAlone) {
    const std::string priya = demoMemberId("priya-natarajan");
    const std::string hidden = devserver::demoId("organization-membership", "priya-natarajan-gulf-coast-guest");
    EXPECT_EQ(api().get(patternsOf(priya, hidden), priya_).status, 200);
    EXPECT_EQ(api().get(patternsOf(priya, hidden), dana_).status, 404);
    // Asking under another member's id for it does not get round that.
    const std::string helen = demoMemberId("helen-brooks");
    EXPECT_EQ(api().get(patternsOf(helen, hidden), dana_).status, 404);
}

}  // namespace
}  // namespace quorvane::devserver::testing
