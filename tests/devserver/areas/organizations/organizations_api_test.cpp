// The organizations area as members, strangers and callers without a token
// meet it: the list and one organization (space owners, practices and the
// area's own chains, society and schools), a member's memberships in full
// to the member and as the profile shows them to anyone else, and nothing
// written.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/dental_schools/dental_schools_api.h"
#include "devserver/areas/practices/practices_api.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverOrganizationsTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        sam_ = api().signIn(memberEmail("sam-okafor"), kTestPassword).access;
    }
    static std::string path(const char* slug) { return "/organizations/" + devserver::demoId("organization", slug); }
    static std::string org(const char* slug) { return devserver::demoId("organization", slug); }
    static std::string membershipsOf(const char* member) {
        return "/api/users/" + demoMemberId(member) + "/memberships";
    }
    const Json* byId(const Json& list, const std::string& id) {
        for (const Json& o : list)
            if (o["id"] == id) return &o;
        return nullptr;
    }
    std::vector<std::string> ids(const Json& list) {
        std::vector<std::string> out;
        for (const Json& o : list) out.push_back(o["id"]);
        return out;
    }
    std::string sam_;
};

TEST_F(DevserverOrganizationsTest, TheListHoldsEverySourceAsSnakeCaseRecords) {
    Answer all = api().get("/organizations?limit=100&offset=0", sam_);
    ASSERT_EQ(all.status, 200) << all.body.dump();
    ASSERT_TRUE(all.body.is_array());
    // Space owners, the area's own, the practices.
    for (const std::string& id : {org("umich-dentistry"), org("gulf-coast-dental"), org("lone-star-dental-society"),
                                  org("school-harvard"), practiceId("lakeside-dental-saline")})
        EXPECT_NE(byId(all.body, id), nullptr) << id;
    // Three levels: DSO, regional group, location; the locations have no
    // coordinates, their parents do.
    const Json* dso = byId(all.body, org("gulf-coast-dental"));
    const Json* group = byId(all.body, org("gulf-coast-dental-san-antonio"));
    const Json* stoneOak = byId(all.body, org("gulf-coast-dental-stone-oak"));
    ASSERT_TRUE(dso && group && stoneOak);
    EXPECT_EQ((*dso)["organization_type"], "dso");
    EXPECT_TRUE((*dso)["parent_organization_id"].is_null());
    EXPECT_EQ((*dso)["child_count"], 1);
    EXPECT_EQ((*group)["parent_organization_id"], org("gulf-coast-dental"));
    EXPECT_EQ((*group)["child_count"], 2);
    EXPECT_TRUE((*group)["latitude"].is_number());
    EXPECT_EQ((*stoneOak)["parent_organization_id"], org("gulf-coast-dental-san-antonio"));
    EXPECT_TRUE((*stoneOak)["latitude"].is_null());
    EXPECT_TRUE((*stoneOak)["longitude"].is_null());
    EXPECT_EQ((*byId(all.body, org("lone-star-dental-society")))["organization_type"], "professional_organization");
    const Json* harvard = byId(all.body, org("school-harvard"));
    EXPECT_EQ((*harvard)["organization_type"], "dental_school");
    EXPECT_EQ((*harvard)["external_id"], dentalSchoolId("harvard"));
    // A chain's head is a group practice; its locations point at it.
    EXPECT_EQ((*byId(all.body, practiceId("lakeside-dental")))["organization_type"], "group_practice");
    EXPECT_EQ((*byId(all.body, practiceId("lakeside-dental-saline")))["parent_organization_id"],
              practiceId("lakeside-dental"));

    // Paged by limit and offset, 50 by default.
    Answer first = api().get("/organizations?limit=3&offset=0", sam_);
    Answer next = api().get("/organizations?limit=3&offset=3", sam_);
    ASSERT_EQ(first.body.size(), 3u);
    const std::vector<std::string> allIds = ids(all.body);
    EXPECT_EQ(ids(next.body), (std::vector<std::string>(allIds.begin() + 3, allIds.begin() + 6)));
    EXPECT_EQ(api().get("/organizations", sam_).body.size(), std::min<std::size_t>(50, all.body.size()));
    for (const char* bad : {"limit=0", "limit=101", "limit=ten", "limit=5x", "offset=-1"}) {
        Answer refused = api().get(std::string("/organizations?") + bad, sam_);
        EXPECT_EQ(refused.status, 400) << bad;
    }
    EXPECT_EQ(api().get("/organizations").status, 401);
}

TEST_F(DevserverOrganizationsTest, OneOrganizationFromAnySource) {
    Answer location = api().get(path("gulf-coast-dental-alamo-heights"), sam_);
    ASSERT_EQ(location.status, 200);
    EXPECT_EQ(location.body["data"]["name"], "Gulf Coast Dental Alamo Heights");
    EXPECT_EQ(location.body["data"]["organization_type"], "private_practice");
    Answer practice = api().get("/organizations/" + practiceId("lone-star-smiles-austin"), sam_);
    ASSERT_EQ(practice.status, 200);
    EXPECT_EQ(practice.body["data"]["city"], "Austin");
    // The space owner keeps the keys the space pages read.
    EXPECT_EQ(api().get(path("umich-dentistry"), sam_).body["data"]["organization_type"], "dental_school");
}

TEST_F(DevserverOrganizationsTest, PriyaSeesAllHerPositionsOthersWhatHerProfileShows) {
    const std::string priya = api().signIn(memberEmail("priya-natarajan"), kTestPassword).access;
    Answer own = api().get(membershipsOf("priya-natarajan"), priya);
    ASSERT_EQ(own.status, 200) << own.body.dump();
    std::vector<std::string> locum;
    bool hiddenShown = false;
    for (const Json& m : own.body["data"]) {
        EXPECT_EQ(m["userId"], demoMemberId("priya-natarajan"));
        EXPECT_TRUE(m["customFields"].is_object()) << m.dump();
        if (m["roleType"] == "locum_tenens") locum.push_back(m["organizationId"]);
        if (m["displayOnProfile"] == false) hiddenShown = true;
    }
    EXPECT_EQ(locum, (std::vector<std::string>{practiceId("lone-star-smiles-austin"), org("gulf-coast-dental-stone-oak"),
                                               practiceId("lone-star-smiles-houston")}));
    EXPECT_TRUE(hiddenShown) << "her own list holds the one she hides";
    for (const Json& m : own.body["data"]) {
        if (m["organizationId"] == org("gulf-coast-dental-stone-oak")) {
            EXPECT_EQ(m["customFields"]["membership_scope"], "selected_locations");
            EXPECT_EQ(m["organization"]["name"], "Gulf Coast Dental Stone Oak");
        }
        if (m["organizationId"] == practiceId("lone-star-smiles-houston")) {
            EXPECT_EQ(m["isCurrent"], false);
            EXPECT_EQ(m["endDate"], "2023-12-15");
        }
    }

    // Another member: the same list less what she hides.
    Answer seen = api().get(membershipsOf("priya-natarajan"), sam_);
    ASSERT_EQ(seen.status, 200);
    EXPECT_EQ(seen.body["data"].size() + 1, own.body["data"].size());
    for (const Json& m : seen.body["data"]) EXPECT_NE(m["displayOnProfile"], false) << m.dump();
    // A member with practice memberships only, read by another.
    Answer dana = api().get(membershipsOf("dana-reyes"), priya);
    ASSERT_EQ(dana.status, 200);
    // Two current practices and her past partnership at Kerrytown.
    EXPECT_EQ(dana.body["data"].size(), 3u);
}

TEST_F(DevserverOrganizationsTest, MembershipsRefuseStrangersAndOddIds) {
    EXPECT_EQ(api().get(membershipsOf("priya-natarajan")).status, 401);
    EXPECT_EQ(api().get(membershipsOf("priya-natarajan"), std::string("not-a-token")).status, 401);
    // A space's id, an organization's id and odd texts are no member.
    for (const std::string& id : {demoSpaceId("umich-dentistry"), org("gulf-coast-dental"), std::string("%2e%2e"),
                                  std::string("1%27%20OR%201%3D1"), std::string("nobody")})
        EXPECT_EQ(api().get("/api/users/" + id + "/memberships", sam_).status, 404) << id;
    for (const char* method : {"PUT", "DELETE"}) {
        Answer a = api().send(method, membershipsOf("sam-okafor"), "{}", sam_);
        EXPECT_TRUE(a.status == 404 || a.status == 405) << method << " " << a.status;
    }
    // A new membership needs the organization it is at.
    Answer added = api().send("POST", membershipsOf("sam-okafor"), "{}", sam_);
    EXPECT_EQ(added.status, 400);
    EXPECT_NE(added.body.dump().find("organizationId"), std::string::npos) << added.body.dump();
    for (const char* method : {"POST", "PATCH", "PUT", "DELETE"}) {
        Answer a = api().send(method, "/organizations", "{}", sam_);
        EXPECT_TRUE(a.status == 404 || a.status == 405) << method << " " << a.status;
    }
}

TEST_F(DevserverOrganizationsTest, AnyMemberReadsTheOwnersOfTheSeededSpaces) {
    Answer school = api().get(path("umich-dentistry"), sam_);
    ASSERT_EQ(school.status, 200) << school.body.dump();
    const Json& data = school.body["data"];
    EXPECT_EQ(data["id"], devserver::demoId("organization", "umich-dentistry"));
    EXPECT_EQ(data["name"], "University of Michigan School of Dentistry");
    EXPECT_EQ(data["externalType"], "dental_school");
    EXPECT_EQ(data["externalId"], "umich-sod");
    EXPECT_EQ(data["address"], "1011 N University Ave, Ann Arbor, MI 48109");
    Answer dso = api().get(path("bright-smiles"), sam_);
    ASSERT_EQ(dso.status, 200);
    EXPECT_EQ(dso.body["data"]["externalType"], "dso");
    EXPECT_TRUE(dso.body["data"]["externalId"].is_null());
}

TEST_F(DevserverOrganizationsTest, StrangersAndOddIdsGetNothing) {
    EXPECT_EQ(api().get(path("umich-dentistry")).status, 401) << "no token";
    EXPECT_EQ(api().get(path("umich-dentistry"), std::string("not-a-token")).status, 401);
    // A space's id, a member's id and odd texts are no organization.
    for (const std::string& id : {demoSpaceId("umich-dentistry"), demoMemberId("dana-reyes"), std::string("%2e%2e"),
                                  std::string("1%27%20OR%201%3D1")}) {
        EXPECT_EQ(api().get("/organizations/" + id, sam_).status, 404) << id;
    }
    // Read only.
    for (const char* method : {"POST", "PATCH", "PUT", "DELETE"}) {
        Answer a = api().send(method, path("umich-dentistry"), "{}", sam_);
        EXPECT_TRUE(a.status == 404 || a.status == 405) << method << " " << a.status;
    }
}

}  // namespace
}  // namespace quorvane::devserver::testing
