// The space-requests area as members meet it over real HTTP: the created
// record and its keys, refused bodies and wrong types, no token, the daily
// limit per member on the server's clock, and the setting that refuses
// every request with a 429 without text.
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

}  // namespace
}  // namespace quorvane::devserver::testing
