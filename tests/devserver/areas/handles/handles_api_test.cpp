// The handles area and the handle, subspace and create writes of the spaces
// area, as members, strangers and callers without a token meet them.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/spaces/spaces_api.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverHandlesTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        dana_ = api().signIn().access;
        marcus_ = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
        admin_ = api().signIn(memberEmail("alex-morgan"), kTestPassword).access;
    }
    static std::string availability(const std::string& handle, const std::string& spaceId = "") {
        return "/public/handles/" + handle + "/availability" + (spaceId.empty() ? "" : "?space_id=" + spaceId);
    }
    static std::string handleOf(const char* space) { return "/spaces/" + demoSpaceId(space) + "/handle"; }
    Answer put(const std::string& path, const Json& b, const std::string& bearer) {
        return api().send("PUT", path, b.dump(), bearer);
    }
    std::string dana_, marcus_, admin_;
};

TEST_F(DevserverHandlesTest, AvailabilityKnowsSpacesMembersAndKeptWords) {
    const std::string endo = demoSpaceId("endo-forum");
    struct Case {
        std::string path;
        Json expected;
    };
    const std::vector<Case> cases{
        {availability("brand_new_club"), {{"available", true}}},
        {availability("ENDO-FORUM"), {{"available", false}}},
        {availability("endo-forum", endo), {{"available", true}, {"mine", true}}},
        {availability("endo-forum", demoSpaceId("restorative-circle")), {{"available", false}}},
        {availability("dana_reyes"), {{"available", false}}},
        {availability("dana-reyes"), {{"available", true}}},
        {availability("admin"), {{"available", false}, {"code", "handle_reserved"}}},
    };
    for (const auto& c : cases) {
        // Public, as the profile links are: the same answer with or without a token.
        for (const std::string& bearer : {std::string(), marcus_}) {
            Answer a = api().get(c.path, bearer);
            ASSERT_EQ(a.status, 200) << c.path;
            EXPECT_EQ(a.body, c.expected) << c.path;
        }
    }
    EXPECT_EQ(api().get(availability("ab")).status, 400);
    EXPECT_EQ(api().get(availability("has%20space")).status, 400);
}

TEST_F(DevserverHandlesTest, ManagersClaimChangeAndDropTheirSpaceHandle) {
    Answer claimed = put(handleOf("restorative-circle"), Json{{"handle", " @Circle_Club "}}, dana_);
    ASSERT_EQ(claimed.status, 200) << claimed.body.dump();
    EXPECT_EQ(claimed.body, (Json{{"handle", "circle_club"}}));
    EXPECT_EQ(api().get("/spaces/" + demoSpaceId("restorative-circle"), dana_).body["handle"], "circle_club");
    EXPECT_EQ(api().get(availability("circle_club")).body["available"], false);

    Answer taken = put(handleOf("restorative-circle"), Json{{"handle", "endo-forum"}}, dana_);
    EXPECT_EQ(taken.status, 409);
    EXPECT_EQ(taken.body["code"], "handle_taken");
    EXPECT_EQ(put(handleOf("restorative-circle"), Json{{"handle", "marcus_chen"}}, dana_).status, 409);
    Answer kept = put(handleOf("restorative-circle"), Json{{"handle", "support"}}, dana_);
    EXPECT_EQ(kept.status, 422);
    EXPECT_EQ(kept.body["code"], "handle_reserved");
    // Its own handle again is no conflict.
    EXPECT_EQ(put(handleOf("restorative-circle"), Json{{"handle", "circle_club"}}, dana_).status, 200);

    Answer dropped = put(handleOf("restorative-circle"), Json{{"handle", nullptr}}, dana_);
    ASSERT_EQ(dropped.status, 200);
    EXPECT_EQ(dropped.body, (Json{{"handle", nullptr}}));
    EXPECT_EQ(api().get(availability("circle_club")).body["available"], true);
}

TEST_F(DevserverHandlesTest, HandleWritesRefuseStrangersWrongTypesAndNoToken) {
    EXPECT_EQ(put(handleOf("restorative-circle"), Json{{"handle", "mine_now"}}, marcus_).status, 403);
    EXPECT_EQ(put(handleOf("restorative-circle"), Json{{"handle", "mine_now"}}, "").status, 401);
    EXPECT_EQ(put(handleOf("restorative-circle"), Json{{"handle", 42}}, dana_).status, 400);
    EXPECT_EQ(put(handleOf("restorative-circle"), Json::object(), dana_).status, 400);
    EXPECT_EQ(put(handleOf("restorative-circle"), Json{{"handle", "a b"}}, dana_).status, 400);
    EXPECT_EQ(put("/spaces/no-such-space/handle", Json{{"handle", "fine_one"}}, admin_).status, 404);
    // Nothing of the refused writes stayed.
    EXPECT_EQ(api().get(availability("mine_now")).body["available"], true);
}

TEST_F(DevserverHandlesTest, AMemberSetsTheirOwnHandleByTheMemberRule) {
    const std::string me = "/users/" + demoMemberId("dana-reyes");
    auto patch = [&](const std::string& path, const Json& body, const std::string& bearer) {
        return api().send("PATCH", path, body.dump(), bearer);
    };
    // Her own handle reads as hers; to anyone else it is taken.
    EXPECT_EQ(api().get(availability("dana_reyes"), dana_).body, (Json{{"available", true}, {"mine", true}}));
    EXPECT_EQ(api().get(availability("dana_reyes"), marcus_).body, (Json{{"available", false}}));

    Answer claimed = patch(me, Json{{"handle", " @Dana_Smiles "}}, dana_);
    ASSERT_EQ(claimed.status, 200) << claimed.body.dump();
    EXPECT_EQ(claimed.body, (Json{{"handle", "dana_smiles"}}));
    EXPECT_EQ(api().get("/users/profile/" + demoMemberId("dana-reyes"), dana_).body["handle"], "dana_smiles");
    EXPECT_EQ(api().get(availability("dana_reyes")).body["available"], true);

    struct Case {
        Json body;
        int status;
        const char* code;
    };
    const std::vector<Case> cases{
        {{{"handle", "marcus_chen"}}, 409, "handle_taken"},
        {{{"handle", "endo-forum"}}, 400, ""},
        {{{"handle", "dana.reyes"}}, 400, ""},
        {{{"handle", "ab"}}, 400, ""},
        {{{"handle", std::string(31, 'a')}}, 400, ""},
        {{{"handle", "support"}}, 400, "handle_reserved"},
        {{{"handle", 42}}, 400, ""},
        {Json::object(), 400, ""},
    };
    for (const Case& c : cases) {
        Answer a = patch(me, c.body, dana_);
        EXPECT_EQ(a.status, c.status) << c.body.dump();
        if (*c.code) EXPECT_EQ(a.body["code"], c.code) << c.body.dump();
    }
    // Another member's handle, or none without a token; an admin may.
    EXPECT_EQ(patch("/users/" + demoMemberId("grace-liu"), Json{{"handle", "not_yours"}}, dana_).status, 403);
    EXPECT_EQ(patch(me, Json{{"handle", "no_token"}}, "").status, 401);
    EXPECT_EQ(patch(me, Json{{"handle", "no_token"}}, "forged").status, 401);
    EXPECT_EQ(patch("/users/" + demoMemberId("grace-liu"), Json{{"handle", "grace_admin_set"}}, admin_).status, 200);
    EXPECT_EQ(patch("/users/nobody", Json{{"handle", "ghost_one"}}, admin_).status, 404);
    EXPECT_EQ(api().get("/users/profile/" + demoMemberId("dana-reyes"), dana_).body["handle"], "dana_smiles");
    // The member seeded without a handle has none.
    const Json noor = api().get("/users/profile/" + demoMemberId("noor-khalil"), dana_).body;
    EXPECT_TRUE(!noor.contains("handle") || noor["handle"].is_null()) << noor.dump();
}

TEST_F(DevserverHandlesTest, SubspacesNeedANameAnAllowedKindAndAnOrderedCourseTerm) {
    const std::string school = "/spaces/" + demoSpaceId("umich-dentistry") + "/subspaces";
    struct Case {
        Json body;
        int status;
    };
    const std::vector<Case> cases{
        {{{"name", "   "}, {"subspaceKind", "course"}, {"startsAt", "2026-01-12T00:00:00Z"}, {"endsAt", "2026-05-01T00:00:00Z"}}, 400},
        {{{"name", "Endo 2"}, {"subspaceKind", "practice_location"}}, 400},
        {{{"name", "Endo 2"}, {"subspaceKind", "course"}}, 400},
        {{{"name", "Endo 2"}, {"subspaceKind", "course"}, {"startsAt", "2026-05-01T00:00:00Z"}, {"endsAt", "2026-05-01T00:00:00Z"}}, 400},
        {{{"name", "Endo 2"}, {"subspaceKind", "course"}, {"startsAt", "2026-05-01T00:00:00-04:00"}, {"endsAt", "2026-05-01T01:00:00Z"}}, 400},
        {{{"name", "Endo 2"}, {"subspaceKind", "course"}, {"startsAt", "2026-01-12T00:00:00-05:00"}, {"endsAt", "2026-05-01T00:00:00-04:00"}}, 201},
    };
    for (const auto& c : cases) {
        Answer a = api().post(school, c.body, admin_);
        EXPECT_EQ(a.status, c.status) << c.body.dump() << " " << a.body.dump();
    }
    EXPECT_EQ(api().post(school, cases.back().body, marcus_).status, 403);
}

TEST_F(DevserverHandlesTest, ANewSpaceWithoutATemplateIsAStudyClub) {
    Answer made = api().post("/spaces",
                             Json{{"name", "Night Club"}, {"description", "Late cases"}, {"isPrivate", false},
                                  {"visibility", "public"}, {"type", "public"}, {"createdAt", "2026-01-05T10:00:00Z"}},
                             admin_);
    ASSERT_EQ(made.status, 200) << made.body.dump();
    EXPECT_EQ(made.body["templateId"], "study_club");
    EXPECT_EQ(made.body["visibility"], "public");
    EXPECT_EQ(made.body["isPrivate"], false);
    EXPECT_EQ(api().post("/spaces", Json{{"name", "Mine"}, {"description", "x"}}, dana_).status, 403);
}

TEST_F(DevserverHandlesTest, ATemplateOpensItsSubspaceKinds) {
    Answer dso = api().post("/spaces", Json{{"name", "Peak Dental Group"}, {"description", "x"}, {"templateId", "dso"}},
                            admin_);
    ASSERT_EQ(dso.status, 200) << dso.body.dump();
    EXPECT_EQ(dso.body["allowedSubspaceKinds"], Json::array({"practice_location"}));
    const std::string subspaces = "/spaces/" + dso.body["id"].get<std::string>() + "/subspaces";
    Answer location = api().post(subspaces, Json{{"name", "Peak Golden"}, {"subspaceKind", "practice_location"}}, admin_);
    ASSERT_EQ(location.status, 201) << location.body.dump();
    EXPECT_EQ(location.body["allowedSubspaceKinds"], Json::array()) << "one level only";

    // The administrator turns a study club into a school and back.
    const std::string circle = "/spaces/" + demoSpaceId("restorative-circle");
    struct Case {
        const char* templateId;
        Json kinds;
    };
    for (const Case& c : {Case{"dental_school", Json::array({"course"})}, Case{"study_club", Json::array()}}) {
        Answer changed = api().patch(circle, Json{{"templateId", c.templateId}}, admin_);
        ASSERT_EQ(changed.status, 200) << changed.body.dump();
        EXPECT_EQ(changed.body["allowedSubspaceKinds"], c.kinds) << c.templateId;
    }
    EXPECT_EQ(api().post(circle + "/subspaces", Json{{"name", "Endo"}, {"subspaceKind", "course"},
                                                     {"startsAt", "2026-01-12T00:00:00Z"}, {"endsAt", "2026-05-01T00:00:00Z"}},
                         admin_)
                  .status,
              400);
    // A name change keeps what the seed allows.
    const std::string school = "/spaces/" + demoSpaceId("umich-dentistry");
    Answer renamed = api().patch(school, Json{{"name", "Michigan Dentistry"}, {"templateId", "dental_school"}}, admin_);
    ASSERT_EQ(renamed.status, 200) << renamed.body.dump();
    EXPECT_EQ(renamed.body["allowedSubspaceKinds"], Json::array({"course"}));
}

}  // namespace
}  // namespace quorvane::devserver::testing
