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
    // Two current practices and her past partnership at Kerrytown; her
    // school, her past residency and a pending position.
    EXPECT_EQ(dana.body["data"].size(), 6u);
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
    // Nothing else is written here; the address switch is its owners' and admins'.
    for (const char* method : {"POST", "PUT", "DELETE"}) {
        Answer a = api().send(method, path("umich-dentistry"), "{}", sam_);
        EXPECT_TRUE(a.status == 404 || a.status == 405) << method << " " << a.status;
    }
    EXPECT_EQ(api().send("PATCH", path("umich-dentistry"), R"({"addressPublic":false})", sam_).status, 403);
    EXPECT_EQ(api().send("PATCH", "/organizations/no-such-organization", R"({"addressPublic":false})", sam_).status, 404);
}


TEST_F(DevserverOrganizationsTest, TheAddressSwitchIsItsOwnersAndAdminsAlone) {
    const std::string grace = api().signIn(memberEmail("grace-liu"), kTestPassword).access;
    const std::string dana = api().signIn().access;  // the demo member
    const std::string harbor = path("harbor-family-dental");
    Answer own = api().get(harbor, grace);
    ASSERT_EQ(own.status, 200) << own.body.dump();
    EXPECT_EQ(own.body["data"]["can_edit_address_public"], true);
    EXPECT_EQ(own.body["data"]["address_public"], true);
    EXPECT_EQ(own.body["data"]["parent_organization_id"], org("bright-smiles"));
    EXPECT_TRUE(own.body["data"]["address_public_inherited_from"].is_null()) << "the DSO above keeps its address";
    // Off and on again, each answer what was stored.
    for (bool shown : {false, true}) {
        Answer changed = api().patch(harbor, Json{{"addressPublic", shown}}, grace);
        ASSERT_EQ(changed.status, 200) << changed.body.dump();
        EXPECT_EQ(changed.body["data"]["address_public"], shown);
        EXPECT_EQ(api().get(harbor, sam_).body["data"]["address_public"], shown);
    }
    // A pending member, another member, a stranger without a token.
    EXPECT_EQ(api().get(harbor, dana).body["data"]["can_edit_address_public"], false);
    EXPECT_EQ(api().patch(harbor, Json{{"addressPublic", false}}, dana).status, 403);
    EXPECT_EQ(api().patch(harbor, Json{{"addressPublic", false}}, sam_).status, 403);
    EXPECT_EQ(api().send("PATCH", harbor, R"({"addressPublic":false})").status, 401);
    EXPECT_EQ(api().get(harbor, sam_).body["data"]["address_public"], true) << "nothing refused was stored";
    // Bodies that are no switch.
    for (const char* body : {R"({})", R"({"addressPublic":"yes"})", R"({"addressPublic":null})", R"([true])", "not json"}) {
        Answer a = api().send("PATCH", harbor, body, grace);
        EXPECT_EQ(a.status, 400) << body;
    }
    // A DSO's public address covers the practices under it.
    Answer stoneOak = api().get(path("gulf-coast-dental-stone-oak"), sam_);
    EXPECT_EQ(stoneOak.body["data"]["address_public"], false);
    EXPECT_EQ(stoneOak.body["data"]["address_public_inherited_from"], org("gulf-coast-dental"));
    EXPECT_EQ(stoneOak.body["data"]["address_public_inherited_from_name"], "Gulf Coast Dental Partners");
    EXPECT_EQ(stoneOak.body["data"]["can_edit_address_public"], false);
}

TEST_F(DevserverOrganizationsTest, AnOrganizationsMembersShowOthersOnlyWhatIsPublic) {
    const std::string grace = api().signIn(memberEmail("grace-liu"), kTestPassword).access;
    const std::string dana = api().signIn().access;  // the demo member
    const std::string members = "/organizations/members/by_org/" + org("harbor-family-dental");
    auto byMember = [](const Json& list, const std::string& member) -> const Json* {
        for (const Json& m : list)
            if (m["userId"] == member) return &m;
        return nullptr;
    };
    const std::vector<std::string> publicKeys = {"id", "userId", "organizationId", "roleType",
                                                 "title", "startDate", "endDate", "isCurrent"};
    auto keysOf = [](const Json& m) {
        std::vector<std::string> out;
        for (auto it = m.begin(); it != m.end(); ++it) out.push_back(it.key());
        return out;
    };
    Answer asSam = api().get(members, sam_);
    ASSERT_EQ(asSam.status, 200) << asSam.body.dump();
    const Json* graceSeen = byMember(asSam.body["data"], demoMemberId("grace-liu"));
    ASSERT_NE(graceSeen, nullptr);
    EXPECT_EQ(keysOf(*graceSeen), publicKeys);
    EXPECT_EQ((*graceSeen)["roleType"], "owner");
    // The owner sees every record whole; a member sees her own whole.
    Answer asGrace = api().get(members, grace);
    const Json* danaSeen = byMember(asGrace.body["data"], demoMemberId("dana-reyes"));
    ASSERT_NE(danaSeen, nullptr);
    EXPECT_EQ((*danaSeen)["membershipStatus"], "pending");
    EXPECT_TRUE(danaSeen->contains("customFields"));
    Answer asDana = api().get(members, dana);
    EXPECT_TRUE(byMember(asDana.body["data"], demoMemberId("dana-reyes"))->contains("customFields"));
    EXPECT_EQ(keysOf(*byMember(asDana.body["data"], demoMemberId("grace-liu"))), publicKeys);
    EXPECT_EQ(api().get("/organizations/members/by_org/no-such-organization", sam_).status, 404);
    EXPECT_EQ(api().get(members).status, 401);
}

TEST_F(DevserverOrganizationsTest, AMemberWritesOwnMembershipsAtEveryKindOfOrganization) {
    const std::string dana = api().signIn().access;  // the demo member
    const std::string grace = api().signIn(memberEmail("grace-liu"), kTestPassword).access;
    const std::string mine = membershipsOf("dana-reyes");
    Answer added = api().post(mine,
                              {{"organizationId", org("school-ucsf")},
                               {"roleType", "faculty"},
                               {"title", "Visiting Lecturer"},
                               {"department", "Periodontics"},
                               {"isPrimary", true},
                               {"isCurrent", true},
                               {"startDate", "2024-09-01T00:00:00.000"}},
                              dana);
    ASSERT_EQ(added.status, 201) << added.body.dump();
    const std::string id = added.body["data"]["id"];
    EXPECT_EQ(added.body["data"]["organizationType"], "dental_school");
    EXPECT_EQ(added.body["data"]["startDate"], "2024-09-01");
    // Partial: null clears a text, what is not sent stays.
    Answer cleared = api().patch(mine + "/by-id/" + id, Json{{"title", nullptr}}, dana);
    ASSERT_EQ(cleared.status, 200) << cleared.body.dump();
    EXPECT_TRUE(cleared.body["data"]["title"].is_null());
    EXPECT_EQ(cleared.body["data"]["department"], "Periodontics");
    EXPECT_EQ(api().patch(mine + "/by-id/" + id, Json{{"roleType", "resident"}}, dana)
                  .body["data"]["roleType"],
              "resident");
    // One primary at a time: the residency becomes it, the school is not.
    const std::string residency = devserver::demoId("organization-membership", "dana-reyes-umich-residency");
    EXPECT_EQ(api().patch(mine + "/by-id/" + residency, Json{{"isPrimary", true}}, dana).status, 200);
    const Answer afterPrimary = api().get(mine, dana);
    for (const Json& m : afterPrimary.body["data"])
        if (m["id"] == id) EXPECT_EQ(m["isPrimary"], false);
    // Refusals the page can meet.
    struct Refusal {
        const char* what;
        Answer answer;
        int status;
    };
    const std::string graces = devserver::demoId("organization-membership", "grace-liu-harbor-family-dental-owner");
    const Refusal refusals[] = {
        {"a role that is no wire text", api().post(mine, {{"organizationId", org("school-ucsf")}, {"roleType", "Chief"}}, dana), 400},
        {"an unknown organization", api().post(mine, {{"organizationId", "no-such-organization"}, {"roleType", "member"}}, dana), 400},
        {"another member's path", api().post(membershipsOf("grace-liu"), {{"organizationId", org("school-ucsf")}, {"roleType", "member"}}, dana), 403},
        {"another member's membership", api().patch(membershipsOf("grace-liu") + "/by-id/" + graces, Json{{"title", "x"}}, dana), 403},
        {"another member's membership under one's own path", api().patch(mine + "/by-id/" + graces, Json{{"title", "x"}}, dana), 403},
        {"a role change to no wire text", api().patch(mine + "/by-id/" + id, Json{{"roleType", "boss"}}, dana), 400},
        {"removing another's", api().del("/organizations/memberships/" + graces, dana), 403},
    };
    for (const Refusal& r : refusals) EXPECT_EQ(r.answer.status, r.status) << r.what << " " << r.answer.body.dump();
    bool stillHers = false;
    const Answer hers = api().get(membershipsOf("grace-liu"), grace);
    for (const Json& m : hers.body["data"])
        if (m["id"] == graces) stillHers = m["title"] == "Practice Owner";
    EXPECT_TRUE(stillHers) << "nothing refused was written";
    // The own one goes.
    EXPECT_EQ(api().del("/organizations/memberships/" + id + "?hard_delete=true", dana).status, 200);
    const Answer afterRemoval = api().get(mine, dana);
    for (const Json& m : afterRemoval.body["data"]) EXPECT_NE(m["id"], id);
}

TEST_F(DevserverOrganizationsTest, TheListRunsPastOneRequest) {
    EXPECT_EQ(api().get("/organizations", sam_).body.size(), 50u);
    Answer rest = api().get("/organizations?limit=50&offset=50", sam_);
    EXPECT_FALSE(rest.body.empty());
    // The filler comes last, after every practice.
    Answer all = api().get("/organizations?limit=100", sam_);
    ASSERT_GT(all.body.size(), 50u);
    EXPECT_EQ(all.body.back()["name"], "Wichita Family Dental");
    EXPECT_NE(byId(api().get("/organizations", sam_).body, practiceId("lakeside-dental-saline")), nullptr);
}

}  // namespace
}  // namespace quorvane::devserver::testing
