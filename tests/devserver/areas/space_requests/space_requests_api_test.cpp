// The space-requests area as members meet it over real HTTP: the created
// record and its keys, refused bodies and wrong types, no token, the daily
// limit per member on the server's clock, and the setting that refuses
// every request with a 429 without text. Administrators list the seeded
// requests by status, record status and notes (clearing them with an empty
// text), approve one into a space the requester owns, and are refused a
// second approval; members and no token are refused on every admin route.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/space_requests/space_requests_api.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver::testing {
namespace {

class SpaceRequestsApiTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        dana = api().signIn().access;
        marcus = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    }
    static Json body(const char* name = "Lakeside Study Club") {
        return Json{{"org_name", name}, {"contact_email", "dana@lakeside.test"}};
    }
    std::string dana, marcus;
};

TEST_F(SpaceRequestsApiTest, ARequestAnswers201WithTheRecordsKeysAndTheCallerAsRequester) {
    Json full = body("  Lakeside Study Club ");
    full["org_type"] = "study_club";
    full["expected_members"] = 25;
    full["message"] = "Monthly meetings.";
    full["requester_user_id"] = demoMemberId("marcus-chen");
    Answer a = api().post("/space_requests", full, dana);
    ASSERT_EQ(a.status, 201) << a.body.dump();
    const Json& data = a.body["data"];
    std::vector<std::string> keys;
    for (auto it = data.begin(); it != data.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "requester_user_id", "org_name", "org_type", "contact_email",
                                              "expected_members", "message", "status", "notes", "contacted_at",
                                              "closed_at", "created_at", "updated_at"}));
    EXPECT_EQ(data["requester_user_id"], demoMemberId("dana-reyes")) << "the token names the requester, not the body";
    EXPECT_EQ(data["org_name"], "Lakeside Study Club");
    EXPECT_EQ(data["expected_members"], 25);
    EXPECT_EQ(data["status"], "pending");

    Answer bare = api().post("/space_requests", body(), dana);
    ASSERT_EQ(bare.status, 201);
    EXPECT_TRUE(bare.body["data"]["org_type"].is_null());
    EXPECT_TRUE(bare.body["data"]["message"].is_null());
}

TEST_F(SpaceRequestsApiTest, BadBodiesAnswer400WithASentenceAndNoTokenAnswers401) {
    struct Case {
        Json body;
        const char* why;
    };
    const Case cases[] = {
        {Json{{"contact_email", "dana@lakeside.test"}}, "no name"},
        {Json{{"org_name", "   "}, {"contact_email", "dana@lakeside.test"}}, "a blank name"},
        {Json{{"org_name", "Club"}, {"contact_email", "dana@lakeside"}}, "no dot after the at"},
        {Json{{"org_name", "Club"}, {"contact_email", "a@b@c.d"}}, "two at signs"},
        {Json{{"org_name", "Club"}}, "no address"},
        {Json{{"org_name", 12}, {"contact_email", "dana@lakeside.test"}}, "a number for a name"},
        {Json{{"org_name", "Club"}, {"contact_email", "dana@lakeside.test"}, {"org_type", "org_root"}}, "org_root"},
        {Json{{"org_name", "Club"}, {"contact_email", "dana@lakeside.test"}, {"expected_members", "25"}},
         "members as text"},
        {Json{{"org_name", "Club"}, {"contact_email", "dana@lakeside.test"}, {"message", std::string(4001, 'x')}},
         "a long message"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Answer a = api().post("/space_requests", c.body, dana);
        EXPECT_EQ(a.status, 400);
        EXPECT_TRUE(a.body["error"].is_string());
    }
    EXPECT_EQ(api().post("/space_requests", body()).status, 401);
    EXPECT_EQ(api().send("POST", "/space_requests", "[1,2]", dana).status, 400);
}

TEST_F(SpaceRequestsApiTest, AFourthRequestWithinADayAnswers429ForThatMemberOnly) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(api().post("/space_requests", body(), dana).status, 201) << i;
    Answer fourth = api().post("/space_requests", body(), dana);
    EXPECT_EQ(fourth.status, 429);
    EXPECT_TRUE(fourth.body["error"].is_string());
    EXPECT_EQ(api().post("/space_requests", body(), marcus).status, 201) << "another member has a limit of their own";
    // Refusals are not counted; a day later the first has aged out.
    clock().advance(std::chrono::hours(24));
    dana = api().signIn().access;
    EXPECT_EQ(api().post("/space_requests", body(), dana).status, 201);
}

TEST_F(SpaceRequestsApiTest, TheSettingsChangeTheLimitAndRefuseWithABare429) {
    auto options = testOptions(clock());
    options.settings["space-request-limit"] = "1";
    startServer(options);
    dana = api().signIn().access;
    EXPECT_EQ(api().post("/space_requests", body(), dana).status, 201);
    EXPECT_EQ(api().post("/space_requests", body(), dana).status, 429);

    options.settings["space-request-refusal"] = "bare-429";
    startServer(options);
    dana = api().signIn().access;
    Answer bare = api().post("/space_requests", body(), dana);
    EXPECT_EQ(bare.status, 429);
    EXPECT_EQ(bare.body, Json::object()) << "no text for the client to show";
}

class SpaceRequestsAdminTest : public SpaceRequestsApiTest {
protected:
    void SetUp() override {
        SpaceRequestsApiTest::SetUp();
        admin = api().signIn(memberEmail("alex-morgan"), kTestPassword).access;
    }
    std::vector<std::string> statusesOf(const std::string& query) {
        Answer a = api().get("/admin/space_requests" + query, admin);
        EXPECT_EQ(a.status, 200) << a.body.dump();
        std::vector<std::string> out;
        for (const Json& r : a.body["data"]["requests"]) out.push_back(r["status"].get<std::string>());
        return out;
    }
    std::string admin;
};

TEST_F(SpaceRequestsAdminTest, TheSeededRequestsListByStatusNewestFirst) {
    EXPECT_EQ(statusesOf("?status=&limit=50&offset=0"),
              (std::vector<std::string>{"pending", "contacted", "approved", "closed"}));
    for (const char* status : {"pending", "contacted", "approved", "closed"})
        EXPECT_EQ(statusesOf(std::string("?status=") + status + "&limit=50&offset=0"), std::vector<std::string>{status});
    EXPECT_EQ(statusesOf("?status=&limit=2&offset=1"), (std::vector<std::string>{"contacted", "approved"}));
    Answer one = api().get("/admin/space_requests?status=pending&limit=50&offset=0", admin);
    EXPECT_EQ(one.body["data"]["requests"][0]["id"], devserver::demoId("space-request", "lakeside-dso"));
    EXPECT_EQ(api().get("/admin/space_requests?status=lost", admin).status, 400);
    EXPECT_EQ(api().get("/admin/space_requests?limit=0", admin).status, 400);
}

TEST_F(SpaceRequestsAdminTest, StatusAndNotesAreRecordedAndAnEmptyNoteClearsThem) {
    const std::string id = devserver::demoId("space-request", "lakeside-dso");
    Answer a = api().patch("/admin/space_requests/" + id, Json{{"status", "contacted"}, {"notes", "Called on Monday."}}, admin);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    EXPECT_EQ(a.body["data"]["status"], "contacted");
    EXPECT_EQ(a.body["data"]["notes"], "Called on Monday.");
    EXPECT_TRUE(a.body["data"]["contacted_at"].is_string());
    Answer kept = api().patch("/admin/space_requests/" + id, Json{{"status", "closed"}}, admin);
    EXPECT_EQ(kept.body["data"]["notes"], "Called on Monday.") << "no key leaves the notes";
    EXPECT_TRUE(kept.body["data"]["closed_at"].is_string());
    Answer cleared = api().patch("/admin/space_requests/" + id, Json{{"status", "pending"}, {"notes", ""}}, admin);
    EXPECT_TRUE(cleared.body["data"]["notes"].is_null()) << "an empty text clears them";
    const struct {
        Json body;
        int status;
    } refused[] = {
        {Json{{"status", "approved"}}, 400},
        {Json{{"status", "archived"}}, 400},
        {Json{{"notes", "no status"}}, 400},
        {Json{{"status", 3}}, 400},
        {Json{{"status", "closed"}, {"notes", 5}}, 400},
    };
    for (const auto& row : refused) {
        Answer r = api().patch("/admin/space_requests/" + id, row.body, admin);
        EXPECT_EQ(r.status, row.status) << row.body.dump();
        EXPECT_TRUE(r.body["error"].is_string()) << r.body.dump();
    }
    EXPECT_EQ(api().patch("/admin/space_requests/nope", Json{{"status", "closed"}}, admin).status, 404);
}

TEST_F(SpaceRequestsAdminTest, ApprovalMakesTheSpaceOnceWithTheRequesterAsItsOwner) {
    const std::string id = devserver::demoId("space-request", "lakeside-dso");
    Answer a = api().post("/admin/space_requests/" + id + "/approve", Json(), admin);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    const std::string spaceId = a.body["data"]["space_id"].get<std::string>();
    ASSERT_FALSE(spaceId.empty());
    auto directory = [&] { return api().get("/admin/spaces", admin).body["data"]; };
    Json made;
    for (const Json& space : directory())
        if (space["id"] == spaceId) made = space;
    ASSERT_TRUE(made.is_object());
    EXPECT_EQ(made["space_name"], "Lakeside Dental Partners");
    EXPECT_EQ(made["template_id"], "dso");
    EXPECT_EQ(made["owner_user_id"], demoMemberId("marcus-chen"));
    EXPECT_EQ(statusesOf("?status=approved&limit=50&offset=0").size(), 2u);
    // Moved away from approved, it still has its space: no second one.
    ASSERT_EQ(api().patch("/admin/space_requests/" + id, Json{{"status", "contacted"}}, admin).status, 200);
    const std::size_t before = directory().size();
    Answer again = api().post("/admin/space_requests/" + id + "/approve", Json(), admin);
    EXPECT_EQ(again.status, 409);
    EXPECT_TRUE(again.body["error"].is_string());
    EXPECT_EQ(directory().size(), before);
    EXPECT_EQ(api().post("/admin/space_requests/" + devserver::demoId("space-request", "northgate-school") + "/approve", Json(), admin)
                  .status,
              409);
}

TEST_F(SpaceRequestsAdminTest, MembersAndNoTokenAreRefusedOnEveryAdministratorRoute) {
    const std::string id = devserver::demoId("space-request", "lakeside-dso");
    for (const std::optional<std::string>& who : {std::optional<std::string>(dana), std::optional<std::string>(marcus),
                                                  std::optional<std::string>()}) {
        const int expected = who ? 403 : 401;
        EXPECT_EQ(api().get("/admin/space_requests?status=&limit=50&offset=0", who).status, expected);
        EXPECT_EQ(api().patch("/admin/space_requests/" + id, Json{{"status", "closed"}}, who).status, expected);
        EXPECT_EQ(api().post("/admin/space_requests/" + id + "/approve", Json(), who).status, expected);
    }
    EXPECT_EQ(statusesOf("?status=pending&limit=50&offset=0"), std::vector<std::string>{"pending"}) << "nothing changed";
}

}  // namespace
}  // namespace quorvane::devserver::testing
