// The locations area over real HTTP as the owner and as hostile callers:
// another member's ids, wrong types, missing fields, no token.
#include "devserver/areas/locations/locations_api.h"
#include "devserver/server/demo_seed.h"
#include "tests/devserver/dev_server_fixture.h"

namespace quorvane::devserver::testing {
namespace {

class LocationsApiTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        dana = api().signIn().access;
        marcus = api().signIn(memberEmail("marcus-chen")).access;
    }
    Json home() const {
        return Json{{"location_type", "home"}, {"address_line1", "350 Fifth Avenue"}, {"city", "New York"},
                    {"state", "NY"},           {"postal_code", "10118"},              {"country", "USA"},
                    {"latitude", 40.74844},    {"longitude", -73.98566},              {"is_primary", false}};
    }
    std::string dana, marcus;
};

TEST_F(LocationsApiTest, EachMemberListsOnlyTheirOwnSeededLocations) {
    Answer mine = api().get("/locations", dana);
    ASSERT_EQ(mine.status, 200) << mine.body.dump();
    ASSERT_EQ(mine.body["data"].size(), 2u);
    EXPECT_EQ(mine.body["data"][0]["id"], ::quorvane::devserver::demoId("location", "dana-home"));
    EXPECT_EQ(mine.body["data"][0]["location_type"], "home");
    EXPECT_EQ(mine.body["data"][1]["is_primary"], true);
    EXPECT_EQ(mine.body["data"][1]["practice_name"], "Reyes Family Dentistry");
    for (const Json& l : mine.body["data"]) EXPECT_EQ(l["user_id"], demoId());
    Answer his = api().get("/locations", marcus);
    ASSERT_EQ(his.body["data"].size(), 1u);
    EXPECT_EQ(his.body["data"][0]["is_primary"], false);
    EXPECT_EQ(his.body["data"][0]["city"], "San Francisco");
    EXPECT_EQ(api().get("/locations").status, 401);
}

TEST_F(LocationsApiTest, ACreatedPrimaryLocationIsTheOnlyPrimaryOneAndBelongsToTheCaller) {
    Json body = home();
    body["is_primary"] = true;
    body["user_id"] = demoMemberId("marcus-chen");
    body["id"] = "chosen-by-the-caller";
    Answer created = api().post("/locations", body, dana);
    ASSERT_EQ(created.status, 201) << created.body.dump();
    EXPECT_EQ(created.body["user_id"], demoId());
    EXPECT_NE(created.body["id"], "chosen-by-the-caller");
    EXPECT_DOUBLE_EQ(created.body["latitude"].get<double>(), 40.74844);
    Answer mine = api().get("/locations", dana);
    int primaries = 0;
    for (const Json& l : mine.body["data"]) primaries += l["is_primary"].get<bool>() ? 1 : 0;
    EXPECT_EQ(primaries, 1);
    EXPECT_EQ(mine.body["data"].back()["id"], created.body["id"]);
    EXPECT_EQ(api().get("/locations", marcus).body["data"].size(), 1u);
}

TEST_F(LocationsApiTest, UnknownCoordinatesStayNull) {
    Json body = home();
    body["latitude"] = nullptr;
    body.erase("longitude");
    Answer created = api().post("/locations", body, dana);
    ASSERT_EQ(created.status, 201);
    EXPECT_TRUE(created.body["latitude"].is_null());
    EXPECT_TRUE(created.body["longitude"].is_null());
}

TEST_F(LocationsApiTest, BadTypesAndMissingFieldsAreRefusedNamingTheField) {
    struct Case {
        const char* field;
        Json value;
        bool remove;
    };
    const Case cases[] = {
        {"city", nullptr, true},        {"city", "   ", false},          {"state", 12, false},
        {"country", nullptr, true},     {"location_type", true, false},  {"location_type", nullptr, true},
        {"latitude", "40.7", false},    {"longitude", 181.0, false},     {"is_primary", "yes", false},
        {"practice_name", 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value.dump());
        Json body = home();
        if (c.remove) body.erase(c.field);
        else body[c.field] = c.value;
        Answer refused = api().post("/locations", body, dana);
        EXPECT_EQ(refused.status, 400);
        EXPECT_EQ(refused.body["field"], c.field);
    }
    EXPECT_EQ(api().send("POST", "/locations", "[1,2]", dana).status, 400);
    EXPECT_EQ(api().get("/locations", dana).body["data"].size(), 2u);
}

TEST_F(LocationsApiTest, AnotherMembersLocationAnswersNotFoundAndStaysAsItWas) {
    const std::string his = ::quorvane::devserver::demoId("location", "marcus-practice");
    Answer put = api().send("PUT", "/locations/" + his, home().dump(), dana);
    EXPECT_EQ(put.status, 404) << put.body.dump();
    EXPECT_EQ(api().patch("/locations/" + his + "/primary", Json::object(), dana).status, 404);
    EXPECT_EQ(api().patch("/locations/no-such-location/primary", Json::object(), dana).status, 404);
    EXPECT_EQ(api().patch("/locations/" + his + "/primary", Json::object(), std::nullopt).status, 401);
    Answer still = api().get("/locations", marcus);
    EXPECT_EQ(still.body["data"][0]["is_primary"], false);
    EXPECT_EQ(still.body["data"][0]["city"], "San Francisco");
}

TEST_F(LocationsApiTest, TheOwnerUpdatesAndChoosesThePrimaryLocation) {
    const std::string homeId = ::quorvane::devserver::demoId("location", "dana-home");
    Json change{{"city", "Ypsilanti"}, {"postal_code", nullptr}, {"is_primary", nullptr}};
    Answer updated = api().send("PUT", "/locations/" + homeId, change.dump(), dana);
    ASSERT_EQ(updated.status, 200) << updated.body.dump();
    EXPECT_EQ(updated.body["city"], "Ypsilanti");
    EXPECT_TRUE(updated.body["postal_code"].is_null());
    EXPECT_EQ(updated.body["is_primary"], false);
    EXPECT_EQ(api().send("PUT", "/locations/" + homeId, Json{{"state", 4}}.dump(), dana).status, 400);

    Answer primary = api().patch("/locations/" + homeId + "/primary", Json::object(), dana);
    ASSERT_EQ(primary.status, 200);
    EXPECT_EQ(primary.body["already_primary"], false);
    EXPECT_EQ(api().patch("/locations/" + homeId + "/primary", Json::object(), dana).body["already_primary"], true);
    Answer mine = api().get("/locations", dana);
    EXPECT_EQ(mine.body["data"][0]["is_primary"], true);
    EXPECT_EQ(mine.body["data"][1]["is_primary"], false);
}

}  // namespace
}  // namespace quorvane::devserver::testing
