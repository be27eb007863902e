// The spaces area as a hostile member meets it: every manager-only write
// refused to a plain member's token and taken from the owner's, bodies that
// name another owner or wrong types, no token, the join policies, leaving,
// the role rules, portfolios, and the private club's feed kept from a
// member outside it.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/space_invites/space_invites_api.h"
#include "devserver/areas/spaces/spaces_api.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverSpacesTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        dana_ = api().signIn().access;
        for (const char* name : {"grace-liu", "helen-brooks", "sam-okafor", "marcus-chen", "alex-morgan", "omar-haddad",
                                 "priya-natarajan", "aisha-bello", "chloe-dumont"}) {
            tokens_[name] = api().signIn(memberEmail(name), kTestPassword).access;
        }
    }
    const std::string& as(const char* name) { return tokens_.at(name); }
    static std::string space(const char* name) { return demoSpaceId(name); }
    Json spaceAs(const char* space, const std::string& bearer) {
        Answer a = api().get("/spaces/" + demoSpaceId(space), bearer);
        EXPECT_EQ(a.status, 200) << a.body.dump();
        return a.body;
    }

    std::string dana_;
    std::map<std::string, std::string> tokens_;
};

TEST_F(DevserverSpacesTest, ManagerOnlyWritesAreRefusedToAPlainMemberAndTakenFromTheOwner) {
    // Helen Brooks is a plain member of Grace Liu's Restorative Circle.
    const std::string circle = "/spaces/" + space("restorative-circle");
    const std::string circleMembers = "/api/spaces/" + space("restorative-circle") + "/members";
    const std::string sam = demoMemberId("sam-okafor");
    struct Write {
        const char* name;
        std::string method;
        std::string path;
        Json body;
        int accepted;
    };
    const std::vector<Write> writes = {
        {"edit", "PATCH", circle, Json{{"name", "Restorative Circle PDX"}}, 200},
        {"photo", "PUT", circle + "/photo", Json{{"photoId", "logo-1"}}, 200},
        {"photo removed", "DELETE", circle + "/photo", Json(), 200},
        {"join requests read", "GET", circle + "/join_requests", Json(), 200},
        {"member added", "POST", circleMembers, Json{{"userId", sam}, {"role", "member"}}, 201},
        {"role changed", "PUT", circleMembers + "/" + sam, Json{{"role", "viewer"}}, 200},
        {"member removed", "DELETE", circleMembers + "/" + sam, Json(), 200},
        {"ownership", "POST", "/api/spaces/" + space("restorative-circle") + "/owner",
         Json{{"userId", demoMemberId("helen-brooks")}}, 200},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.name);
        const std::string body = w.body.is_null() ? "" : w.body.dump();
        Answer refused = api().send(w.method, w.path, body, as("helen-brooks"));
        EXPECT_EQ(refused.status, 403) << refused.body.dump();
        EXPECT_EQ(refused.body["error"], "forbidden");
        EXPECT_EQ(api().send(w.method, w.path, body, std::nullopt).status, 401);
        Answer taken = api().send(w.method, w.path, body, as("grace-liu"));
        EXPECT_EQ(taken.status, w.accepted) << taken.body.dump();
    }
    // Ownership went to Helen; Grace is an admin now.
    Json after = spaceAs("restorative-circle", as("helen-brooks"));
    EXPECT_EQ(after["owner"], demoMemberId("helen-brooks"));
    EXPECT_EQ(after["currentUserRole"], "owner");
    EXPECT_EQ(spaceAs("restorative-circle", as("grace-liu"))["currentUserRole"], "admin");

    // Subspaces: Omar's DSO takes practice locations; a member he adds may
    // not make one, and the kinds the DSO does not take are refused.
    const std::string dso = "/spaces/" + space("bright-smiles") + "/subspaces";
    ASSERT_EQ(api().post("/api/spaces/" + space("bright-smiles") + "/members",
                         Json{{"userId", demoMemberId("helen-brooks")}}, as("omar-haddad"))
                  .status,
              201);
    const Json location{{"name", "Bright Smiles Golden"}, {"subspaceKind", "practice_location"}, {"isPrivate", false}};
    EXPECT_EQ(api().post(dso, location, as("helen-brooks")).status, 403);
    Answer made = api().post(dso, location, as("omar-haddad"));
    ASSERT_EQ(made.status, 201) << made.body.dump();
    EXPECT_EQ(made.body["parentSpaceId"], space("bright-smiles"));
    EXPECT_EQ(made.body["owner"], demoMemberId("omar-haddad"));
    Answer course = api().post(dso, Json{{"name", "Course"}, {"subspaceKind", "course"}}, as("omar-haddad"));
    EXPECT_EQ(course.status, 400);
    EXPECT_EQ(course.body["field"], "subspaceKind");
    // A manager of the parent manages its subspaces: the Dana admin of the
    // DSO edits a location she is not in.
    EXPECT_EQ(api().patch("/spaces/" + space("bright-smiles-aurora"), Json{{"description", "Open Saturdays"}}, dana_).status,
              200);
}

TEST_F(DevserverSpacesTest, ABodyNamingAnotherOwnerOrRoleChangesNothing) {
    const Json forged{{"name", "Circle"},
                      {"owner", demoMemberId("sam-okafor")},
                      {"members", Json::array({Json{{"userId", demoMemberId("sam-okafor")}, {"role", "owner"}}})},
                      {"currentUserRole", "owner"},
                      {"memberCount", 999},
                      {"isQuorvaneAdmin", true},
                      {"handle", "stolen"}};
    Answer edited = api().patch("/spaces/" + space("restorative-circle"), forged, as("grace-liu"));
    ASSERT_EQ(edited.status, 200) << edited.body.dump();
    Json seen = spaceAs("restorative-circle", as("sam-okafor"));
    EXPECT_EQ(seen["name"], "Circle");
    EXPECT_EQ(seen["owner"], demoMemberId("grace-liu"));
    EXPECT_TRUE(seen["currentUserRole"].is_null());
    EXPECT_EQ(seen["isQuorvaneAdmin"], false);
    EXPECT_EQ(seen["memberCount"], 3);
    EXPECT_TRUE(seen["handle"].is_null());

    // A new space is the creating administrator's, whoever the body names.
    Answer made = api().post("/spaces", forged, as("alex-morgan"));
    ASSERT_EQ(made.status, 200) << made.body.dump();
    EXPECT_EQ(made.body["owner"], demoMemberId("alex-morgan"));
    EXPECT_EQ(made.body["templateId"], "study_club");
    EXPECT_EQ(made.body["memberCount"], 1);
    EXPECT_EQ(api().post("/spaces", Json{{"name", "Mine"}}, dana_).status, 403);

    // Templates change only for platform administrators.
    const std::string circle = "/spaces/" + space("restorative-circle");
    EXPECT_EQ(api().patch(circle, Json{{"templateId", "dso"}}, as("grace-liu")).status, 403);
    EXPECT_EQ(api().patch(circle, Json{{"templateId", "study_club"}}, as("grace-liu")).status, 200);
    EXPECT_EQ(api().patch(circle, Json{{"templateId", "dso"}}, as("alex-morgan")).status, 200);
}

TEST_F(DevserverSpacesTest, WrongTypesAndUnknownIdsAreRefused) {
    const std::string circle = "/spaces/" + space("restorative-circle");
    struct Bad {
        const char* name;
        std::string method;
        std::string path;
        Json body;
        int status;
        const char* field;
    };
    for (const Bad& b : {
             Bad{"name as number", "PATCH", circle, Json{{"name", 5}}, 400, "name"},
             Bad{"blank name", "PATCH", circle, Json{{"name", "  "}}, 400, "name"},
             Bad{"visibility word", "PATCH", circle, Json{{"visibility", "members"}}, 400, "visibility"},
             Bad{"private as text", "PATCH", circle, Json{{"isPrivate", "true"}}, 400, "isPrivate"},
             Bad{"referral link", "PATCH", circle, Json{{"referralFormUrl", "javascript:alert(1)"}}, 422, nullptr},
             Bad{"member id as number", "POST", "/api/spaces/" + space("restorative-circle") + "/members",
                 Json{{"userId", 12}}, 400, "userId"},
             Bad{"owner role given", "POST", "/api/spaces/" + space("restorative-circle") + "/members",
                 Json{{"userId", demoMemberId("sam-okafor")}, {"role", "owner"}}, 403, nullptr},
             Bad{"unknown member", "POST", "/api/spaces/" + space("restorative-circle") + "/members",
                 Json{{"userId", "nobody"}}, 404, nullptr},
             Bad{"unknown space", "PATCH", "/spaces/no-such-space", Json{{"name", "X"}}, 404, nullptr},
             Bad{"request of another space", "PATCH",
                 "/spaces/" + space("restorative-circle") + "/join_requests/" + devserver::demoId("space-join-request", "dana-perio"),
                 Json{{"action", "approve"}}, 404, nullptr},
             Bad{"action word", "PATCH",
                 "/spaces/" + space("restorative-circle") + "/join_requests/x", Json{{"action", "accept"}}, 400, "action"},
         }) {
        SCOPED_TRACE(b.name);
        Answer a = api().send(b.method, b.path, b.body.dump(), as("grace-liu"));
        EXPECT_EQ(a.status, b.status) << a.body.dump();
        if (b.field) EXPECT_EQ(a.body["field"], b.field);
    }
    Answer link = api().patch(circle, Json{{"referralFormUrl", "ftp://x"}}, as("grace-liu"));
    EXPECT_EQ(link.body["error"], "The referral form link must be a web address.");
    EXPECT_EQ(link.body["code"], "invalid_referral_form_url");
    EXPECT_EQ(api().get("/spaces/no-such-space", dana_).status, 404);
    // Another member's role is not Dana's to look up.
    EXPECT_EQ(api().get("/api/spaces/" + space("endo-forum") + "/membership/" + demoMemberId("sam-okafor"), dana_).status,
              403);
    Answer mine = api().get("/api/spaces/" + space("endo-forum") + "/membership/" + demoId(), dana_);
    EXPECT_EQ(mine.body, (Json{{"isMember", true}, {"role", "member"}}));
}

TEST_F(DevserverSpacesTest, ThePrivateClubsFeedIsStillRefusedToSamOkafor) {
    const std::string club = space("implant-study-club");
    for (const std::string& path : {"/postables/space_postables/" + club, "/api/spaces/" + club + "/members"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(api().get(path, as("sam-okafor")).status, 403);
        EXPECT_EQ(api().get(path, as("marcus-chen")).status, 200);
    }
    // Hidden: to a member neither in it nor invited it is not there at all.
    EXPECT_EQ(api().get("/spaces/" + club, as("sam-okafor")).status, 404);
    EXPECT_EQ(spaceAs("implant-study-club", dana_)["members"].size(), 2u);
    // Hidden: not on Discover, nor in Dana's list as Sam reads it.
    const Answer discover = api().get("/spaces_discover", as("sam-okafor"));
    ASSERT_FALSE(discover.body["data"].empty());
    for (const Json& s : discover.body["data"]) EXPECT_NE(s["id"], club);
    const Answer danas = api().get("/users/" + demoId() + "/spaces", as("sam-okafor"));
    ASSERT_FALSE(danas.body["data"].empty());
    for (const Json& s : danas.body["data"]) EXPECT_NE(s["id"], club);
    bool listedToDana = false;
    const Answer own = api().get("/users/" + demoId() + "/spaces", dana_);
    for (const Json& s : own.body["data"]) listedToDana = listedToDana || s["id"] == club;
    EXPECT_TRUE(listedToDana);
    // Joining it is by invitation only, and it takes no requests.
    EXPECT_EQ(api().post("/spaces/" + club + "/join", Json::object(), as("sam-okafor")).status, 403);
    EXPECT_EQ(api().post("/spaces/" + club + "/join_requests", Json::object(), as("sam-okafor")).status, 403);
    EXPECT_EQ(api().get("/postables/space_postables/" + club, as("sam-okafor")).status, 403);
}

TEST_F(DevserverSpacesTest, JoinPoliciesAndLeaving) {
    // Public: a tap makes a member.
    Answer joined = api().post("/spaces/" + space("restorative-circle") + "/join", Json::object(), as("sam-okafor"));
    EXPECT_EQ(joined.status, 201);
    EXPECT_EQ(joined.body, Json::object());
    EXPECT_EQ(spaceAs("restorative-circle", as("sam-okafor"))["currentUserRole"], "member");
    // Organization spaces and courses take requests.
    Answer asked = api().post("/spaces/" + space("perio-study-club") + "/join", Json::object(), as("sam-okafor"));
    EXPECT_EQ(asked.status, 201);
    EXPECT_EQ(asked.body, (Json{{"status", "pending"}}));
    EXPECT_EQ(spaceAs("perio-study-club", as("sam-okafor"))["hasPendingJoinRequest"], true);
    Answer again = api().post("/spaces/" + space("perio-study-club") + "/join", Json::object(), as("sam-okafor"));
    EXPECT_EQ(again.body["alreadyRequested"], true);
    EXPECT_EQ(api().post("/spaces/" + space("umich-operative-2") + "/join", Json::object(), as("aisha-bello")).body["status"],
              "pending");

    // The owner may not leave; nor may anyone leave a school or its course.
    Answer owner = api().post("/spaces/" + space("restorative-circle") + "/leave", Json::object(), as("grace-liu"));
    EXPECT_EQ(owner.status, 403);
    EXPECT_TRUE(owner.body["error"].is_string());
    EXPECT_FALSE(owner.body.contains("message"));
    for (const char* school : {"umich-dentistry", "umich-fixed-pros-3"}) {
        Answer refused = api().post("/spaces/" + space(school) + "/leave", Json::object(), as("sam-okafor"));
        EXPECT_EQ(refused.status, 403) << school;
        EXPECT_EQ(refused.body["error"], "Members of a dental school leave it through the school's office.");
    }
    EXPECT_EQ(api().post("/spaces/" + space("restorative-circle") + "/leave", Json::object(), as("sam-okafor")).status, 200);
    EXPECT_TRUE(spaceAs("restorative-circle", as("sam-okafor"))["currentUserRole"].is_null());
    EXPECT_EQ(api().post("/spaces/" + space("restorative-circle") + "/leave", Json::object(), as("sam-okafor")).status, 409);
}

TEST_F(DevserverSpacesTest, RoleRules) {
    const std::string circle = "/api/spaces/" + space("restorative-circle") + "/members/";
    const std::string helen = demoMemberId("helen-brooks");
    // A manager gives an admin role; only the owner takes one away.
    EXPECT_EQ(api().send("PUT", circle + helen, Json{{"role", "admin"}}.dump(), dana_).status, 200);
    EXPECT_EQ(api().send("PUT", circle + helen, Json{{"role", "member"}}.dump(), dana_).status, 403);
    EXPECT_EQ(api().del(circle + helen, dana_).status, 403);
    EXPECT_EQ(api().send("PUT", circle + helen, Json{{"role", "member"}}.dump(), as("grace-liu")).status, 200);
    // The owner's role is not changed here, nor given.
    Answer ownerRole = api().send("PUT", circle + demoMemberId("grace-liu"), Json{{"role", "member"}}.dump(), dana_);
    EXPECT_EQ(ownerRole.status, 403);
    EXPECT_EQ(ownerRole.body["reason"], "owner_role_immutable");
    EXPECT_EQ(api().send("PUT", circle + helen, Json{{"role", "owner"}}.dump(), as("grace-liu")).body["reason"],
              "owner_role_immutable");
    EXPECT_EQ(api().del(circle + demoMemberId("grace-liu"), as("alex-morgan")).body["reason"], "owner_role_immutable");

    // Harbor Family Dental has no owner and one admin: she stays one.
    const std::string harbor = "/api/spaces/" + space("harbor-family-dental") + "/members/" + demoMemberId("grace-liu");
    Answer last = api().send("PUT", harbor, Json{{"role", "member"}}.dump(), as("alex-morgan"));
    EXPECT_EQ(last.status, 409);
    EXPECT_EQ(last.body["reason"], "last_admin");
    EXPECT_EQ(api().del(harbor, as("alex-morgan")).body["reason"], "last_admin");
    EXPECT_EQ(api().send("PUT", harbor, Json{{"role", "member"}}.dump(), as("grace-liu")).status, 403);
    // Nobody owns it, so nobody but an administrator hands it on.
    EXPECT_EQ(api().post("/api/spaces/" + space("harbor-family-dental") + "/owner", Json{{"userId", demoId()}},
                         as("grace-liu"))
                  .status,
              403);
}

TEST_F(DevserverSpacesTest, MembersAndJoinRequestsAreReadWithNamesAndNoContactDetails) {
    Answer school = api().get("/api/spaces/" + space("umich-dentistry") + "/members", as("sam-okafor"));
    ASSERT_EQ(school.status, 200);
    bool professor = false;
    for (const Json& m : school.body["members"]) {
        EXPECT_FALSE(m.contains("email"));
        EXPECT_FALSE(m.contains("phone"));
        if (m["userId"] == demoMemberId("helen-brooks")) {
            professor = true;
            EXPECT_EQ(m["firstName"], "Helen");
            EXPECT_EQ(m["jobPosition"], "prosthodontist");
            EXPECT_EQ(m["spaceRelationship"], (Json{{"kind", "faculty"}, {"title", "Professor"}, {"label", "Faculty · Professor"}}));
        }
        if (m["userId"] == demoMemberId("sam-okafor")) EXPECT_EQ(m["spaceRelationship"]["kind"], "student");
    }
    EXPECT_TRUE(professor);

    // Dana's request waits in the study club; Priya approves it and the
    // club's 45 posts page out to her.
    const std::string perio = space("perio-study-club");
    Answer requests = api().get("/spaces/" + perio + "/join_requests", as("priya-natarajan"));
    ASSERT_EQ(requests.body["data"].size(), 1u);
    EXPECT_EQ(requests.body["data"][0]["firstName"], "Dana");
    EXPECT_EQ(api().get("/postables/space_postables/" + perio, dana_).status, 403);
    const std::string requestId = requests.body["data"][0]["id"];
    ASSERT_EQ(api().patch("/spaces/" + perio + "/join_requests/" + requestId, Json{{"action", "approve"}},
                          as("priya-natarajan"))
                  .status,
              200);
    EXPECT_EQ(api().patch("/spaces/" + perio + "/join_requests/" + requestId, Json{{"action", "deny"}},
                          as("priya-natarajan"))
                  .status,
              409);
    std::vector<std::size_t> pages;
    int polls = 0;
    int shares = 0;
    for (int page = 1; page <= 3; ++page) {
        Answer a = api().get("/postables/space_postables/" + perio + "?includePolls=true&page=" + std::to_string(page), dana_);
        ASSERT_EQ(a.status, 200);
        pages.push_back(a.body.size());
        for (const Json& p : a.body) {
            polls += p["postableType"] == "poll";
            shares += p.value("description", "").rfind("REF:", 0) == 0;
        }
    }
    EXPECT_EQ(pages, (std::vector<std::size_t>{20, 20, 5}));
    EXPECT_GT(polls, 0);
    EXPECT_GT(shares, 0);
}

TEST_F(DevserverSpacesTest, TheDemoMembersSpacesRunPastOnePage) {
    Answer first = api().get("/spaces?limit=20&offset=0&includeMembers=true&sortBy=updated_at&sortOrder=desc", dana_);
    ASSERT_EQ(first.status, 200);
    EXPECT_GT(first.body["total"].get<int>(), 20);
    ASSERT_EQ(first.body["data"].size(), 20u);
    std::set<std::string> roles;
    std::string previous = "~";
    for (const Json& s : first.body["data"]) {
        roles.insert(s["currentUserRole"].get<std::string>());
        EXPECT_LE(s["updatedAt"].get<std::string>(), previous);
        previous = s["updatedAt"];
        EXPECT_FALSE(s["members"].empty());
    }
    EXPECT_EQ(roles, (std::set<std::string>{"owner", "admin", "member"}));
    EXPECT_EQ(api().get("/spaces?limit=0", dana_).body["field"], "limit");
    // Sample spaces of three templates are listed.
    int samples = 0;
    const Answer discover = api().get("/spaces_discover", dana_);
    for (const Json& s : discover.body["data"]) samples += s["isDemo"] == true;
    EXPECT_EQ(samples, 3);
}

TEST_F(DevserverSpacesTest, PortfoliosFollowPeerViewing) {
    // Sam posts a case into each course.
    for (const char* course : {"umich-fixed-pros-3", "umich-operative-2"}) {
        Answer made = api().post("/cases",
                                 Json{{"id", std::string("sam-") + course}, {"title", "Crown prep"},
                                      {"spaceId", space(course)}},
                                 as("sam-okafor"));
        ASSERT_EQ(made.status, 201) << made.body.dump();
    }
    const std::string sam = demoMemberId("sam-okafor");
    auto path = [&](const char* course) { return "/api/spaces/" + space(course) + "/members/" + sam + "/portfolio"; };
    Answer refused = api().get(path("umich-fixed-pros-3"), as("aisha-bello"));
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.body["code"], "peer_viewing_disabled");
    Answer faculty = api().get(path("umich-fixed-pros-3") + "?limit=20&offset=0", as("helen-brooks"));
    ASSERT_EQ(faculty.status, 200);
    // Sam's seeded course cases are there too, behind the one made here.
    EXPECT_EQ(faculty.body["total"], 3);
    EXPECT_EQ(faculty.body["cases"][0]["id"], "sam-umich-fixed-pros-3");
    EXPECT_EQ(faculty.body["memberRole"], "member");
    EXPECT_EQ(api().get(path("umich-fixed-pros-3"), as("sam-okafor")).status, 200);
    // The seeded course cases of Operative Dentistry II with it.
    EXPECT_EQ(api().get(path("umich-operative-2"), as("chloe-dumont")).body["total"], 3);
    Answer stranger = api().get(path("umich-operative-2"), as("marcus-chen"));
    EXPECT_EQ(stranger.status, 403);
    EXPECT_FALSE(stranger.body.contains("code"));
    EXPECT_EQ(api().get(path("umich-operative-2") + "?limit=500", as("chloe-dumont")).status, 400);
}

TEST_F(DevserverSpacesTest, AnAdminOfTheParentReadsALocationsMembersAndManagesThemWithoutARoleThere) {
    // Dana administers the DSO and holds no role in its Aurora location.
    const std::string aurora = "/api/spaces/" + space("bright-smiles-aurora") + "/members";
    const std::string helen = demoMemberId("helen-brooks");
    EXPECT_TRUE(spaceAs("bright-smiles-aurora", dana_)["currentUserRole"].is_null());
    Answer read = api().get(aurora, dana_);
    ASSERT_EQ(read.status, 200) << read.body.dump();
    EXPECT_EQ(read.body["members"].size(), 1u);
    EXPECT_EQ(api().post(aurora, Json{{"userId", helen}, {"role", "member"}}, dana_).status, 201);
    EXPECT_EQ(api().send("PUT", aurora + "/" + helen, Json{{"role", "admin"}}.dump(), dana_).status, 200);
    // Taking the admin role away again is the owner's.
    EXPECT_EQ(api().send("PUT", aurora + "/" + helen, Json{{"role", "member"}}.dump(), dana_).status, 403);
    EXPECT_EQ(api().send("PUT", aurora + "/" + helen, Json{{"role", "member"}}.dump(), as("omar-haddad")).status, 200);
    EXPECT_EQ(api().del(aurora + "/" + helen, dana_).status, 200);
    // A member of the DSO without a manager's role there may not.
    EXPECT_EQ(api().get(aurora, as("helen-brooks")).status, 403);
    EXPECT_EQ(api().post(aurora, Json{{"userId", helen}}, as("sam-okafor")).status, 403);
}

TEST_F(DevserverSpacesTest, TheLargeCourseHasSixtyMembersAndJadesPortfolioPagesOutToFortyFive) {
    const std::string rafael = api().signIn(memberEmail("rafael-ortiz"), kTestPassword).access;
    const std::string course = space("ucsf-ortho-diagnosis");
    Answer members = api().get("/api/spaces/" + course + "/members", rafael);
    ASSERT_EQ(members.status, 200) << members.body.dump();
    ASSERT_EQ(members.body["members"].size(), 60u);
    std::set<std::string> names;
    int roster = 0;
    for (const Json& m : members.body["members"]) {
        names.insert(m.value("displayName", ""));
        const bool account = api().get("/users/" + m["userId"].get<std::string>(), rafael).status == 200;
        if (!account) {
            ++roster;
            EXPECT_EQ(m["spaceRelationship"]["label"], "Student") << m.dump();
            EXPECT_FALSE(m.value("firstName", "").empty()) << m.dump();
        }
    }
    EXPECT_EQ(names.size(), 60u) << "every row has a name of its own";
    EXPECT_EQ(roster, 52);
    EXPECT_EQ(spaceAs("ucsf-ortho-diagnosis", rafael)["memberCount"], 60);
    EXPECT_EQ(spaceAs("ucsf-ortho-diagnosis", rafael)["peerViewingEnabled"], false);

    // The roster is found nowhere else: not in the people search, nor
    // among the members, and its entries cannot be added elsewhere.
    const std::string someone = members.body["members"][59]["userId"];
    const std::string first = members.body["members"][59]["firstName"];
    Answer search = api().get("/users/search?q=" + first, dana_);
    for (const Json& u : search.body["data"]) EXPECT_NE(u["id"], someone);
    EXPECT_EQ(api().post("/api/spaces/" + space("implant-study-club") + "/members", Json{{"userId", someone}}, dana_).status,
              404);

    // Jade's 45 cases, in the course and shared to the school: pages of
    // 20, 20 and 5 to her director; private to a classmate; in no feed.
    const std::string jade = demoMemberId("jade-kim");
    for (const char* where : {"ucsf-ortho-diagnosis", "ucsf-dentistry"}) {
        SCOPED_TRACE(where);
        std::vector<std::size_t> pages;
        for (int offset : {0, 20, 40}) {
            Answer page = api().get("/api/spaces/" + space(where) + "/members/" + jade + "/portfolio?limit=20&offset=" +
                                        std::to_string(offset),
                                    rafael);
            ASSERT_EQ(page.status, 200) << page.body.dump();
            EXPECT_EQ(page.body["total"], 45);
            EXPECT_EQ(page.body["offset"], offset);
            pages.push_back(page.body["cases"].size());
        }
        EXPECT_EQ(pages, (std::vector<std::size_t>{20, 20, 5}));
        Answer classmate = api().get("/api/spaces/" + space(where) + "/members/" + jade + "/portfolio",
                                     api().signIn(memberEmail("hana-ito"), kTestPassword).access);
        EXPECT_EQ(classmate.status, 403);
        EXPECT_EQ(classmate.body["code"], "peer_viewing_disabled");
    }
    for (const std::string& reader : {rafael, dana_}) {
        Answer feed = api().get("/postables/feed?limit=100", reader);
        for (const Json& p : feed.body) EXPECT_NE(p["ownerId"], jade);
    }
    // Hidden: neither the school nor the course is on Discover.
    const Answer discover = api().get("/spaces_discover", dana_);
    for (const Json& s : discover.body["data"]) {
        EXPECT_NE(s["id"], space("ucsf-dentistry"));
        EXPECT_NE(s["id"], course);
    }
}

TEST(DevserverGeneratedSpace, ASettingMakesASpaceOfThatManyRosterMembersTheDemoMemberOwns) {
    FakeClock clock;
    for (const char* size : {"0", "2000"}) {
        SCOPED_TRACE(size);
        DevServerOptions options = testOptions(clock);
        options.settings["generated-space-members"] = size;
        DevServer server(std::move(options));
        server.start();
        ApiClient api(server.port());
        const std::string dana = api.signIn().access;
        Answer members = api.get("/api/spaces/" + generatedSpaceId() + "/members", dana);
        if (std::string(size) == "0") {
            EXPECT_EQ(members.status, 404);
            continue;
        }
        ASSERT_EQ(members.status, 200);
        ASSERT_EQ(members.body["members"].size(), 2001u);
        std::set<std::string> names;
        for (const Json& m : members.body["members"]) names.insert(m.value("displayName", ""));
        EXPECT_EQ(names.size(), 2001u);
        EXPECT_EQ(api.get("/spaces/" + generatedSpaceId(), dana).body["currentUserRole"], "owner");
        EXPECT_EQ(api.get("/api/spaces/" + generatedSpaceId() + "/members",
                          api.signIn("sam.okafor@quorvane.test", kTestPassword).access)
                      .status,
                  403);
    }
    for (const char* bad : {"-1", "20001", "many"}) {
        DevServerOptions options = testOptions(clock);
        options.settings["generated-space-members"] = bad;
        EXPECT_THROW(DevServer{std::move(options)}, std::invalid_argument) << bad;
    }
}

// Invitations a test puts in the store as they are, without a manager.
class TestInvitesArea : public Area {
public:
    explicit TestInvitesArea(AreaContext& context) : invites_(context.store.part<InviteStore>()) {}
    std::string name() const override { return "test_invites"; }
    void addRoutes(Router& router) override {
        router.add("POST", "/test/invites", Access::open(), [this](ApiRequest& request) {
            ApiReply error;
            auto body = readJsonObject(request, error);
            if (!body) return error;
            StoredInvite invite;
            invite.id = "test-invite";
            invite.contextType = "space";
            invite.contextId = body->value("spaceId", "");
            invite.email = body->value("email", "");
            invites_.invites.push_back(invite);
            return jsonReply(Json::object());
        });
    }

private:
    InviteStore& invites_;
};

class DevserverHiddenSpaceTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerOptions options = testOptions(clock());
        options.extraAreas = {areaMaker<TestInvitesArea>()};
        startServer(std::move(options));
    }
};

TEST_F(DevserverHiddenSpaceTest, AHiddenSpaceShowsToAMemberInvitedToIt) {
    const std::string sam = api().signIn(memberEmail("sam-okafor"), kTestPassword).access;
    const std::string club = "/spaces/" + demoSpaceId("implant-study-club");
    EXPECT_EQ(api().get(club, sam).status, 404);
    ASSERT_EQ(api().post("/test/invites", Json{{"spaceId", demoSpaceId("implant-study-club")}, {"email", "Sam.Okafor@quorvane.test"}})
                  .status,
              200);
    const Answer invited = api().get(club, sam);
    EXPECT_EQ(invited.status, 200) << invited.body.dump();
    EXPECT_EQ(invited.body["contentLocked"], true);
}

}  // namespace
}  // namespace quorvane::devserver::testing
