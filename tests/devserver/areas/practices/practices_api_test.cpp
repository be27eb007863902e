// The practices area over real HTTP: the search with its place
// suggestions, create-or-link, a chain's locations and the memberships,
// each refusal naming its field, and members reaching for others' data.
#include "devserver/areas/practices/practices_api.h"
#include "devserver/server/demo_seed.h"
#include "tests/devserver/dev_server_fixture.h"

namespace quorvane::devserver::testing {
namespace {

class PracticesApiTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        token = api().signIn().access;
        marcus = api().signIn("marcus.chen@quorvane.test").access;
    }
    std::string membershipsPath(const std::string& member) { return "/api/users/" + member + "/memberships"; }
    std::string token;
    std::string marcus;
    const std::string dana = demoMemberId("dana-reyes");
};

std::vector<std::string> field(const Json& list, const char* key) {
    std::vector<std::string> out;
    for (const Json& e : list) out.push_back(e[key].get<std::string>());
    return out;
}

TEST_F(PracticesApiTest, SearchFindsStoredPracticesAndPlaces) {
    Answer a = api().post("/api/practices/search", {{"query", "lakeside"}, {"limit", 20}, {"include_google_suggestions", true}},
                          token);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    EXPECT_EQ(field(a.body["data"]["practices"], "id"),
              (std::vector<std::string>{practiceId("lakeside-dental"), practiceId("lakeside-dental-ypsilanti"),
                                        practiceId("lakeside-dental-saline")}));
    EXPECT_EQ(a.body["data"]["practices"][0]["number_of_locations"], 3);
    EXPECT_EQ(a.body["data"]["practices"][1]["parent_organization_id"], practiceId("lakeside-dental"));

    // Ann Arbor: the known practice's own place, the bakery and others.
    Answer arbor = api().post("/api/practices/search", {{"query", "ann arbor"}, {"include_google_suggestions", true}}, token);
    ASSERT_EQ(arbor.status, 200);
    const auto places = field(arbor.body["data"]["google_suggestions"], "place_id");
    EXPECT_NE(std::find(places.begin(), places.end(), "qv-place-reyes-family-dentistry"), places.end());
    EXPECT_NE(std::find(places.begin(), places.end(), "qv-place-corner-bakery"), places.end());
    EXPECT_EQ(arbor.body["data"]["practices"][0]["google_place_id"], "qv-place-reyes-family-dentistry");

    Answer limited = api().post("/api/practices/search", {{"query", "lakeside"}, {"limit", 1}}, token);
    EXPECT_EQ(limited.body["data"]["practices"].size(), 1u);
    EXPECT_TRUE(limited.body["data"]["google_suggestions"].empty());

    Answer texas = api().post("/api/practices/search", {{"query", "lone star"}}, token);
    EXPECT_EQ(field(texas.body["data"]["practices"], "state"), (std::vector<std::string>{"TX", "TX"}));
    Answer cityless = api().post("/api/practices/search", {{"query", "mobile dental"}}, token);
    ASSERT_EQ(cityless.body["data"]["practices"].size(), 1u);
    EXPECT_TRUE(cityless.body["data"]["practices"][0]["city"].is_null());
}

TEST_F(PracticesApiTest, CreateOrLinkReturnsTheKnownPracticeOrMakesOne) {
    Json body{{"google_place_id", "qv-place-reyes-family-dentistry"},
              {"practice_data", {{"name", "Anything"}}},
              {"relationship_type", "associate"},
              {"role_type", "associate"},
              {"skip_relationship_creation", true},
              {"is_public", true},
              {"is_current", true}};
    Answer known = api().post("/api/practices/create-or-link", body, token);
    ASSERT_EQ(known.status, 200) << known.body.dump();
    EXPECT_EQ(known.body["practice"]["id"], practiceId("reyes-family-dentistry"));

    body["google_place_id"] = "qv-place-beacon-orthodontics";
    body["practice_data"] = {{"name", "Beacon Hill Orthodontics"}, {"city", "Boston"}, {"state", "MA"}, {"latitude", 42.35}};
    Answer made = api().post("/api/practices/create-or-link", body, token);
    ASSERT_EQ(made.status, 201) << made.body.dump();
    EXPECT_EQ(made.body["practice"]["practice_name"], "Beacon Hill Orthodontics");
    EXPECT_EQ(made.body["practice"]["google_place_id"], "qv-place-beacon-orthodontics");
    Answer again = api().post("/api/practices/create-or-link", body, marcus);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body["practice"]["id"], made.body["practice"]["id"]);
    // No relationship was made.
    Answer mine = api().get(membershipsPath(dana), token);
    for (const Json& m : mine.body["data"]) EXPECT_NE(m["organizationId"], made.body["practice"]["id"]);
}

TEST_F(PracticesApiTest, RefusalsNameTheirField) {
    struct Case {
        const char* path;
        Json body;
        const char* field;
    };
    Json good{{"google_place_id", ""}, {"practice_data", {{"name", "A"}}}, {"relationship_type", "owner"}, {"is_current", true}};
    auto without = [&](const char* key) { Json j = good; j.erase(key); return j; };
    auto changed = [&](const char* key, Json v) { Json j = good; j[key] = std::move(v); return j; };
    const Case cases[] = {
        {"/api/practices/search", Json::object(), "query"},
        {"/api/practices/search", {{"query", "  "}}, "query"},
        {"/api/practices/search", {{"query", 5}}, "query"},
        {"/api/practices/search", {{"query", "a"}, {"limit", 0}}, "limit"},
        {"/api/practices/search", {{"query", "a"}, {"limit", "5"}}, "limit"},
        {"/api/practices/search", {{"query", "a"}, {"include_google_suggestions", "yes"}}, "include_google_suggestions"},
        {"/api/practices/create-or-link", without("google_place_id"), "google_place_id"},
        {"/api/practices/create-or-link", changed("practice_data", "A"), "practice_data"},
        {"/api/practices/create-or-link", changed("practice_data", Json{{"name", " "}}), "practice_data.name"},
        {"/api/practices/create-or-link", changed("practice_data", Json{{"name", "A"}, {"city", 3}}), "practice_data.city"},
        {"/api/practices/create-or-link", changed("practice_data", Json{{"name", "A"}, {"latitude", "1"}}),
         "practice_data.latitude"},
        {"/api/practices/create-or-link", changed("relationship_type", "boss"), "relationship_type"},
        {"/api/practices/create-or-link", without("is_current"), "is_current"},
        {"/api/practices/create-or-link", changed("start_date", 2020), "start_date"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.dump());
        Answer a = api().post(c.path, c.body, token);
        EXPECT_EQ(a.status, 400);
        EXPECT_EQ(a.body["field"], c.field);
    }
    EXPECT_EQ(api().get("/api/practices/chain-locations", token).body["field"], "parent_organization_id");
    // Without a token nothing is read or made.
    EXPECT_EQ(api().post("/api/practices/search", {{"query", "lakeside"}}).status, 401);
    EXPECT_EQ(api().post("/api/practices/create-or-link", good).status, 401);
    EXPECT_EQ(api().get("/api/practices/chain-locations?parent_organization_id=" + practiceId("lakeside-dental")).status,
              401);
}

TEST_F(PracticesApiTest, ChainLocationsListTheChainsOtherLocations) {
    Answer a = api().get("/api/practices/chain-locations?parent_organization_id=" + practiceId("lakeside-dental"), token);
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(field(a.body["practices"], "id"),
              (std::vector<std::string>{practiceId("lakeside-dental-ypsilanti"), practiceId("lakeside-dental-saline")}));
    EXPECT_EQ(api().get("/api/practices/chain-locations?parent_organization_id=nope", token).status, 404);
}

TEST_F(PracticesApiTest, TheMemberWidensHisOwnMembershipOnly) {
    Answer mine = api().get(membershipsPath(dana), token);
    ASSERT_EQ(mine.status, 200);
    const Json* lakeside = nullptr;
    for (const Json& m : mine.body["data"])
        if (m["organizationId"] == practiceId("lakeside-dental-ypsilanti")) lakeside = &m;
    ASSERT_NE(lakeside, nullptr);
    EXPECT_EQ((*lakeside)["organizationType"], "practice");
    EXPECT_EQ((*lakeside)["membershipScope"], "single_location");
    const std::string mid = (*lakeside)["id"];
    const std::string path = membershipsPath(dana) + "/by-id/" + mid;
    const std::vector<std::string> ids{practiceId("lakeside-dental-saline"), practiceId("lakeside-dental-ypsilanti")};
    Json body{{"membershipScope", "selected_locations"}, {"selectedLocationIds", ids},
              {"organizationId", practiceId("lakeside-dental")}};

    // Another member, no token, bad input: nothing changes.
    EXPECT_EQ(api().patch(path, body, marcus).status, 403);
    EXPECT_EQ(api().patch(path, body, std::nullopt).status, 401);
    // Another member reads the list a profile shows, and writes nothing.
    EXPECT_EQ(api().get(membershipsPath(dana), marcus).status, 200);
    EXPECT_EQ(api().get(membershipsPath(dana)).status, 401);
    const std::string marcusId = demoMemberId("marcus-chen");
    EXPECT_EQ(api().patch(membershipsPath(marcusId) + "/by-id/" + mid, body, marcus).status, 403);
    for (auto [key, value, named] : {std::tuple{"membershipScope", Json("everywhere"), "membershipScope"},
                                     std::tuple{"selectedLocationIds", Json("x"), "selectedLocationIds"},
                                     std::tuple{"selectedLocationIds", Json::array({"nope"}), "selectedLocationIds"},
                                     std::tuple{"selectedLocationIds", Json::array(), "selectedLocationIds"},
                                     std::tuple{"organizationId", Json(7), "organizationId"}}) {
        Json bad = body;
        bad[key] = value;
        Answer a = api().patch(path, bad, token);
        EXPECT_EQ(a.status, 400) << bad.dump();
        EXPECT_EQ(a.body["field"], named);
    }

    Answer changed = api().patch(path, body, token);
    ASSERT_EQ(changed.status, 200) << changed.body.dump();
    EXPECT_EQ(changed.body["data"]["membershipScope"], "selected_locations");
    EXPECT_EQ(changed.body["data"]["selectedLocationIds"], Json(ids));
    EXPECT_EQ(changed.body["data"]["organizationId"], practiceId("lakeside-dental"));
}

}  // namespace
}  // namespace quorvane::devserver::testing

namespace quorvane::devserver::testing {
namespace {

class PracticeMembershipWritesTest : public PracticesApiTest {};

TEST_F(PracticeMembershipWritesTest, APositionIsAddedChangedAndTransitionedByItsMemberOnly) {
    const std::string saline = practiceId("lakeside-dental-saline");
    Answer added = api().post(membershipsPath(dana),
                              {{"organizationId", saline},
                               {"roleType", "locum_tenens"},
                               {"isPrimary", false},
                               {"isCurrent", false},
                               {"startDate", "2018-01-02"},
                               {"endDate", "2018-06-30"}},
                              token);
    ASSERT_EQ(added.status, 201) << added.body.dump();
    const std::string id = added.body["data"]["id"];
    EXPECT_EQ(added.body["data"]["roleType"], "locum_tenens");
    EXPECT_EQ(added.body["data"]["isCurrent"], false);
    EXPECT_EQ(added.body["data"]["endDate"], "2018-06-30");

    // The PATCH without a scope changes the role and dates; null clears the end.
    Answer changed = api().patch(membershipsPath(dana) + "/by-id/" + id,
                                 {{"roleType", "associate"}, {"isCurrent", true}, {"endDate", nullptr}}, token);
    ASSERT_EQ(changed.status, 200) << changed.body.dump();
    EXPECT_EQ(changed.body["data"]["roleType"], "associate");
    EXPECT_EQ(changed.body["data"]["isCurrent"], true);
    EXPECT_TRUE(changed.body["data"]["endDate"].is_null());

    Answer moved = api().post(membershipsPath(dana) + "/transition",
                              {{"currentMembershipId", id},
                               {"newRoleType", "owner"},
                               {"endDate", "2023-12-31"},
                               {"newStartDate", "2024-01-01"},
                               {"keepAsPrimary", false}},
                              token);
    ASSERT_EQ(moved.status, 201) << moved.body.dump();
    EXPECT_EQ(moved.body["data"]["previousMembership"]["ended"], true);
    EXPECT_EQ(moved.body["data"]["previousMembership"]["endDate"], "2023-12-31");
    EXPECT_EQ(moved.body["data"]["newMembership"]["roleType"], "owner");
    EXPECT_EQ(moved.body["data"]["newMembership"]["startDate"], "2024-01-01");
    EXPECT_EQ(moved.body["data"]["newMembership"]["organizationId"], saline);

    // Another member: neither Dana's path nor her membership under his own.
    EXPECT_EQ(api().post(membershipsPath(dana), {{"organizationId", saline}, {"roleType", "owner"}}, marcus).status, 403);
    const std::string marcusId = demoMemberId("marcus-chen");
    EXPECT_EQ(api().post(membershipsPath(marcusId) + "/transition",
                         {{"currentMembershipId", id}, {"newRoleType", "partner"}, {"endDate", "2024-02-01"},
                          {"newStartDate", "2024-02-02"}},
                         marcus)
                  .status,
              403);
    EXPECT_EQ(api().post(membershipsPath(dana), {{"organizationId", saline}, {"roleType", "owner"}}, std::nullopt).status,
              401);
}

TEST_F(PracticeMembershipWritesTest, RefusalsNameTheirField) {
    const std::string saline = practiceId("lakeside-dental-saline");
    struct Case {
        Json body;
        const char* field;
    } adds[] = {{{{"organizationId", "nowhere"}, {"roleType", "owner"}}, "organizationId"},
                {{{"organizationId", saline}, {"roleType", "captain"}}, "roleType"},
                {{{"organizationId", saline}, {"roleType", 3}}, "roleType"},
                {{{"organizationId", saline}}, "roleType"},
                {{{"organizationId", saline}, {"roleType", "owner"}, {"startDate", "soon"}}, "startDate"},
                {{{"organizationId", saline}, {"roleType", "owner"}, {"startDate", "2020-02-01"}, {"endDate", "2020-01-01"}},
                 "endDate"}};
    for (const auto& c : adds) {
        Answer a = api().post(membershipsPath(dana), c.body, token);
        EXPECT_EQ(a.status, 400) << c.body.dump();
        EXPECT_NE(a.body.dump().find(c.field), std::string::npos) << a.body.dump();
    }
    Answer added = api().post(membershipsPath(dana), {{"organizationId", saline}, {"roleType", "associate"},
                                                      {"startDate", "2020-01-01"}},
                              token);
    ASSERT_EQ(added.status, 201);
    const std::string id = added.body["data"]["id"];
    Case moves[] = {{{{"currentMembershipId", id}, {"newRoleType", "owner"}, {"endDate", "2019-12-31"},
                      {"newStartDate", "2020-01-01"}},
                     "endDate"},
                    {{{"currentMembershipId", id}, {"newRoleType", "owner"}, {"endDate", "2021-01-02"},
                      {"newStartDate", "2021-01-01"}},
                     "newStartDate"},
                    {{{"currentMembershipId", id}, {"newRoleType", "boss"}, {"endDate", "2021-01-02"},
                      {"newStartDate", "2021-01-03"}},
                     "newRoleType"}};
    for (const auto& c : moves) {
        Answer a = api().post(membershipsPath(dana) + "/transition", c.body, token);
        EXPECT_EQ(a.status, 400) << c.body.dump();
        EXPECT_NE(a.body.dump().find(c.field), std::string::npos) << a.body.dump();
    }
    EXPECT_EQ(api().post(membershipsPath(dana) + "/transition",
                         {{"currentMembershipId", "nothing"}, {"newRoleType", "owner"}, {"endDate", "2021-01-02"},
                          {"newStartDate", "2021-01-03"}},
                         token)
                  .status,
              404);
}

}  // namespace
}  // namespace quorvane::devserver::testing

namespace quorvane::devserver::testing {
namespace {

class PracticeChainSeedTest : public PracticesApiTest {};

// Grace Liu's chain answers with its two other locations, the organizations
// list counts them under the head, and Dana Reyes's past partnership is hers.
TEST_F(PracticeChainSeedTest, GraceLiusChainAndDanaReyessPastPractice) {
    const std::string head = practiceId("liu-dental-group-downtown");
    Answer chain = api().get("/api/practices/chain-locations?parent_organization_id=" + head, token);
    ASSERT_EQ(chain.status, 200) << chain.body.dump();
    EXPECT_EQ(field(chain.body["practices"], "id"),
              (std::vector<std::string>{practiceId("liu-dental-group-bellevue"), practiceId("liu-dental-group-fremont")}));
    EXPECT_EQ(chain.body["practices"][0]["google_place_id"], "qv-place-liu-bellevue");
    Answer organization = api().get("/organizations/" + head, token);
    ASSERT_EQ(organization.status, 200);
    EXPECT_EQ(organization.body["data"]["child_count"], 2);

    Answer mine = api().get(membershipsPath(dana), token);
    ASSERT_EQ(mine.status, 200);
    const Json* past = nullptr;
    for (const Json& m : mine.body["data"])
        if (m["organizationId"] == practiceId("kerrytown-dental-associates")) past = &m;
    ASSERT_NE(past, nullptr);
    EXPECT_EQ((*past)["isCurrent"], false);
    EXPECT_EQ((*past)["roleType"], "partner");
    EXPECT_EQ((*past)["endDate"], "2020-12-31");
    // A chain-wide position of Grace goes to the head; Marcus may not add one for her.
    const std::string grace = demoMemberId("grace-liu");
    const std::string graceToken = api().signIn("grace.liu@quorvane.test").access;
    Json wide{{"organizationId", head}, {"roleType", "partner"}, {"isCurrent", true}, {"membershipScope", "all_locations"}};
    EXPECT_EQ(api().post(membershipsPath(grace), wide, marcus).status, 403);
    Answer added = api().post(membershipsPath(grace), wide, graceToken);
    ASSERT_EQ(added.status, 201) << added.body.dump();
    EXPECT_EQ(added.body["data"]["membershipScope"], "all_locations");
    EXPECT_EQ(added.body["data"]["organizationId"], head);
}

}  // namespace
}  // namespace quorvane::devserver::testing
