// Every membership of every type in one store: a practice relationship, a
// school's, a residency's and a pending one are edited, made primary, moved
// to another role and removed through the same routes, only by their
// member; another member, a caller without a token and fields of the wrong
// type change nothing.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/practices/practices_api.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverMembershipsTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        dana_ = api().signIn().access;
        grace_ = api().signIn(memberEmail("grace-liu"), kTestPassword).access;
    }
    static std::string mine() { return "/api/users/" + demoMemberId("dana-reyes") + "/memberships"; }
    static std::string graces() { return "/api/users/" + demoMemberId("grace-liu") + "/memberships"; }
    Json list() {
        Answer a = api().get(mine(), dana_);
        EXPECT_EQ(a.status, 200) << a.body.dump();
        return a.body["data"];
    }
    static const Json* find(const Json& list, const std::string& id) {
        for (const Json& m : list)
            if (m["id"] == id) return &m;
        return nullptr;
    }
    struct Kind {
        const char* what;
        std::string id;
        const char* newRole;
    };
    // Dana's memberships, one of each type.
    static std::vector<Kind> kinds() {
        return {{"a practice relationship", devserver::demoId("practice-relationship", "dana-reyes-lakeside-dental-ypsilanti"), "partner"},
                {"a school's", devserver::demoId("organization-membership", "dana-reyes-harvard-alumni"), "faculty"},
                {"a residency's", devserver::demoId("organization-membership", "dana-reyes-umich-residency"), "alumni"},
                {"a pending practice organization's", devserver::demoId("organization-membership", "dana-reyes-harbor-family-dental-pending"),
                 "associate"}};
    }
    std::string dana_, grace_;
};

TEST_F(DevserverMembershipsTest, EveryTypeIsEditedMadePrimaryAndRemovedAlike) {
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.what);
        const std::string title = std::string("Title of ") + k.what;
        Answer changed = api().patch(mine() + "/by-id/" + k.id, Json{{"isPrimary", true}, {"title", title}}, dana_);
        ASSERT_EQ(changed.status, 200) << changed.body.dump();
        EXPECT_EQ(changed.body["data"]["isPrimary"], true);
        EXPECT_EQ(changed.body["data"]["title"], title);
        // The list says the same, with this one the only primary.
        const Json after = list();
        const Json* m = find(after, k.id);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ((*m)["title"], title);
        int primaries = 0;
        for (const Json& each : after) primaries += each["isPrimary"] == true ? 1 : 0;
        EXPECT_EQ(primaries, 1);
        EXPECT_EQ((*m)["isPrimary"], true);
        // An emptied title is cleared.
        Answer cleared = api().patch(mine() + "/by-id/" + k.id, Json{{"title", nullptr}}, dana_);
        ASSERT_EQ(cleared.status, 200) << cleared.body.dump();
        EXPECT_TRUE(cleared.body["data"]["title"].is_null());
    }
    // A practice relationship is still one: its scope and relationship stay.
    const Json edited = list();
    const Json* practice = find(edited, kinds()[0].id);
    ASSERT_NE(practice, nullptr);
    EXPECT_EQ((*practice)["organizationType"], "practice");
    EXPECT_EQ((*practice)["relationshipType"], "associate");
    EXPECT_EQ((*practice)["membershipScope"], "single_location");
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.what);
        Answer ended = api().del("/organizations/memberships/" + k.id, dana_);
        ASSERT_EQ(ended.status, 200) << ended.body.dump();
        const Json afterEnding = list();
        const Json* m = find(afterEnding, k.id);
        ASSERT_NE(m, nullptr) << "ending keeps it as a past position";
        EXPECT_EQ((*m)["isCurrent"], false);
        EXPECT_TRUE((*m)["endDate"].is_string());
        ASSERT_EQ(api().del("/organizations/memberships/" + k.id + "?hard_delete=true", dana_).status, 200);
        const Json afterDeleting = list();
        EXPECT_EQ(find(afterDeleting, k.id), nullptr);
    }
}

TEST_F(DevserverMembershipsTest, EveryTypeMovesToItsNextRole) {
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.what);
        const Json all = list();
        const Json* before = find(all, k.id);
        ASSERT_NE(before, nullptr);
        const std::string organization = (*before)["organizationId"];
        Answer moved = api().post(mine() + "/transition",
                                  {{"currentMembershipId", k.id},
                                   {"newRoleType", k.newRole},
                                   {"endDate", "2025-06-30"},
                                   {"newStartDate", "2025-07-01"},
                                   {"newTitle", "Next"},
                                   {"keepAsPrimary", false}},
                                  dana_);
        ASSERT_EQ(moved.status, 201) << moved.body.dump();
        const Json& previous = moved.body["data"]["previousMembership"];
        const Json& next = moved.body["data"]["newMembership"];
        EXPECT_EQ(previous["id"], k.id);
        EXPECT_EQ(previous["ended"], true);
        EXPECT_EQ(previous["endDate"], "2025-06-30");
        EXPECT_EQ(next["roleType"], k.newRole);
        EXPECT_EQ(next["organizationId"], organization);
        EXPECT_EQ(next["title"], "Next");
        const Json after = list();
        const Json* ended = find(after, k.id);
        const Json* started = find(after, next["id"].get<std::string>());
        ASSERT_TRUE(ended && started);
        EXPECT_EQ((*ended)["isCurrent"], false);
        EXPECT_EQ((*ended)["endDate"], "2025-06-30");
        EXPECT_EQ((*started)["isCurrent"], true);
        EXPECT_EQ((*started)["roleType"], k.newRole);
        EXPECT_EQ((*started)["startDate"], "2025-07-01");
        EXPECT_EQ((*started)["organizationType"], (*before)["organizationType"]);
    }
}

TEST_F(DevserverMembershipsTest, HostileCallsChangeNoMembershipOfAnyType) {
    const Json before = list();
    const std::string gracesOwn = devserver::demoId("organization-membership", "grace-liu-harbor-family-dental-owner");
    struct Case {
        std::string what;
        std::string method;
        std::string path;
        Json body;
        std::optional<std::string> bearer;
        int status;
    };
    std::vector<Case> cases;
    for (const Kind& k : kinds()) {
        const std::string w = k.what;
        const Json move{{"currentMembershipId", k.id}, {"newRoleType", "owner"}, {"endDate", "2025-01-01"},
                        {"newStartDate", "2025-01-02"}};
        cases.push_back({w + ": changed under another member's own path", "PATCH", graces() + "/by-id/" + k.id,
                         Json{{"title", "Mine"}, {"isPrimary", true}}, grace_, 403});
        cases.push_back({w + ": changed under its member's path", "PATCH", mine() + "/by-id/" + k.id,
                         Json{{"title", "Mine"}}, grace_, 403});
        cases.push_back({w + ": moved by another member", "POST", graces() + "/transition", move, grace_, 403});
        cases.push_back({w + ": moved under its member's path", "POST", mine() + "/transition", move, grace_, 403});
        cases.push_back({w + ": ended by another member", "DELETE", "/organizations/memberships/" + k.id, Json(), grace_, 403});
        cases.push_back({w + ": deleted by another member", "DELETE",
                         "/organizations/memberships/" + k.id + "?hard_delete=true", Json(), grace_, 403});
        cases.push_back({w + ": changed without a token", "PATCH", mine() + "/by-id/" + k.id, Json{{"title", "Mine"}},
                         std::nullopt, 401});
        cases.push_back({w + ": moved without a token", "POST", mine() + "/transition", move, std::nullopt, 401});
        cases.push_back({w + ": deleted without a token", "DELETE", "/organizations/memberships/" + k.id, Json(),
                         std::nullopt, 401});
        // Wrong types, by the member herself.
        for (auto [key, value] : {std::pair{"isPrimary", Json("yes")}, std::pair{"title", Json(7)},
                                  std::pair{"title", Json::array({"x"})}, std::pair{"department", Json::object()},
                                  std::pair{"roleType", Json("captain")}, std::pair{"roleType", Json(nullptr)},
                                  std::pair{"startDate", Json("soon")}, std::pair{"endDate", Json(20250101)},
                                  std::pair{"membershipScope", Json("everywhere")},
                                  std::pair{"selectedLocationIds", Json("x")},
                                  std::pair{"clinicalLocations", Json("x")}, std::pair{"organizationId", Json(7)},
                                  std::pair{"organizationId", Json("no-such-organization")},
                                  std::pair{"displayOnProfile", Json(1)}})
            cases.push_back({w + ": " + key + " " + value.dump(), "PATCH", mine() + "/by-id/" + k.id, Json{{key, value}},
                             dana_, 400});
        cases.push_back({w + ": a role that is no wire text", "POST", mine() + "/transition",
                         Json{{"currentMembershipId", k.id}, {"newRoleType", "boss"}}, dana_, 400});
        cases.push_back({w + ": hard_delete in words", "DELETE", "/organizations/memberships/" + k.id + "?hard_delete=yes",
                         Json(), dana_, 400});
    }
    cases.push_back({"an unknown membership", "PATCH", mine() + "/by-id/no-such-membership", Json{{"title", "x"}}, dana_, 404});
    cases.push_back({"moving an unknown membership", "POST", mine() + "/transition",
                     Json{{"currentMembershipId", "no-such-membership"}, {"newRoleType", "owner"}}, dana_, 404});
    cases.push_back({"deleting an unknown membership", "DELETE", "/organizations/memberships/no-such-membership", Json(),
                     dana_, 404});
    cases.push_back({"a membership id as a number", "POST", mine() + "/transition",
                     Json{{"currentMembershipId", 7}, {"newRoleType", "owner"}}, dana_, 400});
    cases.push_back({"adding into another member", "POST", graces(),
                     Json{{"organizationId", practiceId("lakeside-dental-saline")}, {"roleType", "owner"}}, dana_, 403});
    cases.push_back({"Grace's own under Dana's path", "PATCH", mine() + "/by-id/" + gracesOwn, Json{{"title", "x"}}, dana_, 403});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answer a = api().send(c.method, c.path, c.body.is_null() ? "" : c.body.dump(), c.bearer);
        EXPECT_EQ(a.status, c.status) << a.body.dump();
    }
    EXPECT_EQ(list(), before) << "nothing refused was written";
}

}  // namespace
}  // namespace quorvane::devserver::testing
