// The faculty area as members, strangers and callers without a token meet
// it: a member adds, changes and ends only their own faculty affiliations;
// another member's id or membership is refused, bad fields change nothing.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/dental_schools/dental_schools_api.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverFacultyTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        dana_ = api().signIn().access;
        danaId_ = demoMemberId(kDemoMemberName);
        helen_ = api().signIn(memberEmail("helen-brooks"), kTestPassword).access;
        helenId_ = demoMemberId("helen-brooks");
    }
    std::string facultyPath(const std::string& member) { return "/api/users/" + member + "/memberships/faculty"; }
    std::string byIdPath(const std::string& member, const std::string& mid) {
        return "/api/users/" + member + "/memberships/by-id/" + mid;
    }
    Json membershipsOf(const std::string& member, const std::string& bearer) {
        Answer a = api().get("/api/users/" + member + "/memberships", bearer);
        EXPECT_EQ(a.status, 200) << a.body.dump();
        return a.body["data"];
    }
    Json facultyOf(const std::string& member, const std::string& bearer) {
        Json out = Json::array();
        for (const Json& m : membershipsOf(member, bearer))
            if (m["roleType"] == "faculty") out.push_back(m);
        return out;
    }
    Json ucsf() {
        return Json{{"dentalSchoolId", dentalSchoolId("ucsf")}, {"title", "Clinical Instructor"},
                    {"isPrimary", false}, {"isCurrent", true}};
    }
    std::string dana_, danaId_, helen_, helenId_;
};

TEST_F(DevserverFacultyTest, TheSeedsHelenCurrentAndRafaelFlaggedWithoutOne) {
    Json helen = facultyOf(helenId_, helen_);
    ASSERT_EQ(helen.size(), 1u);
    EXPECT_EQ(helen[0]["id"], ::quorvane::devserver::demoId("organization-membership", "helen-brooks-umich-faculty"));
    EXPECT_EQ(helen[0]["isCurrent"], true);
    const std::string rafaelId = demoMemberId("rafael-ortiz");
    const std::string rafael = api().signIn(memberEmail("rafael-ortiz"), kTestPassword).access;
    EXPECT_TRUE(facultyOf(rafaelId, rafael).empty());
    Answer me = api().get("/users/" + rafaelId, rafael);
    ASSERT_EQ(me.status, 200);
    const Json& record = me.body.contains("data") ? me.body["data"] : me.body;
    EXPECT_EQ(record["isFacultyMember"], true);
    EXPECT_EQ(record["handle"], "rafael_ortiz");
}

TEST_F(DevserverFacultyTest, AddChangeEndAndDeleteOwnAffiliation) {
    Json body = ucsf();
    body["department"] = "Orthodontics";
    body["startDate"] = "2021-09-01";
    Answer made = api().post(facultyPath(danaId_), body, dana_);
    ASSERT_EQ(made.status, 201) << made.body.dump();
    const Json& m = made.body["data"];
    const std::string mid = m["id"];
    EXPECT_EQ(m["roleType"], "faculty");
    EXPECT_EQ(m["userId"], danaId_);
    EXPECT_EQ(m["organizationId"], ::quorvane::devserver::demoId("organization", "school-ucsf"));
    EXPECT_EQ(m["department"], "Orthodontics");
    EXPECT_TRUE(m["endDate"].is_null());
    ASSERT_EQ(facultyOf(danaId_, dana_).size(), 1u);

    Answer changed = api().patch(byIdPath(danaId_, mid),
                                 Json{{"title", "Associate Professor"}, {"department", nullptr},
                                      {"clinicalLocations", {"loc-1", "loc-1", "loc-2"}}},
                                 dana_);
    ASSERT_EQ(changed.status, 200) << changed.body.dump();
    EXPECT_EQ(changed.body["data"]["title"], "Associate Professor");
    EXPECT_TRUE(changed.body["data"]["department"].is_null()) << "null clears";
    EXPECT_EQ(changed.body["data"]["startDate"], "2021-09-01") << "a key not sent stays";
    EXPECT_EQ(changed.body["data"]["customFields"]["clinical_locations"], (Json{"loc-1", "loc-2"}));

    Answer ended = api().del("/organizations/memberships/" + mid, dana_);
    ASSERT_EQ(ended.status, 200) << ended.body.dump();
    Json after = facultyOf(danaId_, dana_);
    ASSERT_EQ(after.size(), 1u) << "ending keeps it as a past position";
    EXPECT_EQ(after[0]["isCurrent"], false);
    EXPECT_TRUE(after[0]["endDate"].is_string());

    EXPECT_EQ(api().del("/organizations/memberships/" + mid + "?hard_delete=true", dana_).status, 200);
    EXPECT_TRUE(facultyOf(danaId_, dana_).empty());
    EXPECT_EQ(api().del("/organizations/memberships/" + mid, dana_).status, 404);
}

TEST_F(DevserverFacultyTest, HostileMembersChangeNothing) {
    const std::string helensMid = ::quorvane::devserver::demoId("organization-membership", "helen-brooks-umich-faculty");
    struct Case {
        const char* what;
        std::string method;
        std::string path;
        Json body;
        std::optional<std::string> bearer;
        int status;
    };
    const std::vector<Case> cases = {
        {"no token", "POST", facultyPath(danaId_), ucsf(), std::nullopt, 401},
        {"a bad token", "POST", facultyPath(danaId_), ucsf(), std::string("not-a-token"), 401},
        {"into another member", "POST", facultyPath(helenId_), ucsf(), dana_, 403},
        {"another's membership under the own id", "PATCH", byIdPath(danaId_, helensMid), Json{{"title", "Mine"}}, dana_, 403},
        {"another's membership under its owner's id", "PATCH", byIdPath(helenId_, helensMid), Json{{"title", "Mine"}}, dana_, 403},
        {"ending another's", "DELETE", "/organizations/memberships/" + helensMid, Json(), dana_, 403},
        {"deleting another's", "DELETE", "/organizations/memberships/" + helensMid + "?hard_delete=true", Json(), dana_, 403},
        {"deleting without a token", "DELETE", "/organizations/memberships/" + helensMid, Json(), std::nullopt, 401},
        {"an unknown school", "POST", facultyPath(danaId_), Json{{"dentalSchoolId", "nowhere"}, {"title", "X"}}, dana_, 400},
        {"a school id that is a number", "POST", facultyPath(danaId_), Json{{"dentalSchoolId", 7}, {"title", "X"}}, dana_, 400},
        {"no title", "POST", facultyPath(danaId_), Json{{"dentalSchoolId", dentalSchoolId("ucsf")}}, dana_, 400},
        {"a flag in words", "POST", facultyPath(danaId_), [&] { Json b = ucsf(); b["isCurrent"] = "yes"; return b; }(), dana_, 400},
        {"a date in words", "POST", facultyPath(danaId_), [&] { Json b = ucsf(); b["startDate"] = "last fall"; return b; }(), dana_, 400},
        {"a list as a title", "PATCH", byIdPath(helenId_, helensMid), Json{{"title", Json::array({"x"})}}, helen_, 400},
        {"clinical locations as text", "PATCH", byIdPath(helenId_, helensMid), Json{{"clinicalLocations", "loc"}}, helen_, 400},
        {"hard_delete in words", "DELETE", "/organizations/memberships/" + helensMid + "?hard_delete=yes", Json(), helen_, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answer a = api().send(c.method, c.path, c.body.is_null() ? "" : c.body.dump(), c.bearer);
        EXPECT_EQ(a.status, c.status) << a.body.dump();
    }
    Json helen = facultyOf(helenId_, helen_);
    ASSERT_EQ(helen.size(), 1u);
    EXPECT_EQ(helen[0]["title"], "Professor of Prosthodontics");
    EXPECT_EQ(helen[0]["isCurrent"], true);
    EXPECT_TRUE(facultyOf(danaId_, dana_).empty());
}

}  // namespace
}  // namespace quorvane::devserver::testing
