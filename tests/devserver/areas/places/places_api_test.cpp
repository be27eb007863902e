// The places area over real HTTP: the gazetteer in the place service's
// shapes and statuses, the practice record, opening hours, the latency
// setting, and callers without a token.
#include <chrono>

#include "devserver/areas/places/places_api.h"
#include "devserver/areas/places/places_gazetteer.h"
#include "tests/devserver/dev_server_fixture.h"

namespace quorvane::devserver::testing {
namespace {

class PlacesApiTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        token = api().signIn().access;
    }
    std::string token;
};

TEST_F(PlacesApiTest, TheGazetteerHoldsAboutThirtyPlacesWithRealUsCoordinates) {
    EXPECT_GE(gazetteer().size(), 28u);
    std::set<std::string> ids;
    for (const auto& p : gazetteer()) {
        SCOPED_TRACE(p.placeId);
        EXPECT_TRUE(ids.insert(p.placeId).second);
        // Within the United States, Hawaii included; never 0, 0.
        EXPECT_GT(p.lat, 18.0);
        EXPECT_LT(p.lat, 50.0);
        EXPECT_GT(p.lng, -161.0);
        EXPECT_LT(p.lng, -66.0);
    }
}

TEST_F(PlacesApiTest, AutocompleteAnswersEachStatus) {
    struct Case {
        const char* query;
        const char* status;
        std::size_t count;
    };
    const Case cases[] = {
        {"/locations/google/places?input=350%20Fifth", "OK", 1},
        {"/locations/google/places?input=main%20st", "OK", 3},
        {"/locations/google/places?input=zzzz%20nowhere", "ZERO_RESULTS", 0},
        {"/locations/google/places?input=", "INVALID_REQUEST", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        Answer a = api().get(c.query, token);
        ASSERT_EQ(a.status, 200);
        EXPECT_EQ(a.body["status"], c.status);
        EXPECT_EQ(a.body["predictions"].size(), c.count);
    }
    Answer found = api().get("/locations/google/places?input=350%20fifth%20avenue", token);
    EXPECT_EQ(found.body["predictions"][0]["place_id"], "qv-place-empire-state");
    EXPECT_EQ(found.body["predictions"][0]["description"], "350 Fifth Avenue, New York, NY 10118, USA");
    EXPECT_EQ(api().get("/locations/google/places?input=350").status, 401);
}

TEST_F(PlacesApiTest, DetailsCarryGeometryAndComponents) {
    Answer a = api().get("/locations/google/places?place_id=qv-place-empire-state", token);
    ASSERT_EQ(a.body["status"], "OK");
    const Json& result = a.body["result"];
    EXPECT_DOUBLE_EQ(result["geometry"]["location"]["lat"].get<double>(), 40.74844);
    std::map<std::string, std::string> byType;
    for (const Json& c : result["address_components"]) byType[c["types"][0].get<std::string>()] = c["short_name"];
    EXPECT_EQ(byType["street_number"], "350");
    EXPECT_EQ(byType["route"], "Fifth Avenue");
    EXPECT_EQ(byType["administrative_area_level_1"], "NY");
    EXPECT_EQ(byType["postal_code"], "10118");
    Answer missing = api().get("/locations/google/places?place_id=qv-place-nowhere", token);
    EXPECT_EQ(missing.body["status"], "NOT_FOUND");
    EXPECT_TRUE(missing.body["result"].is_null());
}

TEST_F(PlacesApiTest, ThePracticeRecordIsOpenAndOnlyForAPractice) {
    Answer practice = api().post("/public/locations/google/enhance-practice",
                                 {{"address", "120 MAIN ST, ANN ARBOR, MI, 48104, USA"},
                                  {"practiceType", "dental"},
                                  {"providerName", nullptr}});
    ASSERT_EQ(practice.status, 200) << practice.body.dump();
    EXPECT_EQ(practice.body["enhanced"], true);
    EXPECT_EQ(practice.body["practiceName"], "Reyes Family Dentistry");
    EXPECT_EQ(practice.body["placeId"], "qv-place-reyes-family-dentistry");
    Answer landmark = api().post("/public/locations/google/enhance-practice",
                                 {{"address", "350 Fifth Avenue, New York, NY, 10118, USA"}});
    EXPECT_EQ(landmark.body["enhanced"], false);
    EXPECT_EQ(api().post("/public/locations/google/enhance-practice", {{"address", 5}}).status, 400);
    EXPECT_EQ(api().post("/public/locations/google/enhance-practice", Json::object()).status, 400);
}

TEST_F(PlacesApiTest, HoursShowALunchBreakAndAroundTheClock) {
    Answer lunch = api().get("/api/places/hours?place_id=qv-place-chen-endodontics", token);
    ASSERT_EQ(lunch.body["success"], true);
    int monday = 0;
    for (const Json& p : lunch.body["data"]["periods"]) monday += p["open"]["day"] == 1 ? 1 : 0;
    EXPECT_EQ(monday, 2);
    Answer always = api().get("/api/places/hours?place_id=qv-place-eastside-emergency", token);
    ASSERT_EQ(always.body["data"]["periods"].size(), 1u);
    EXPECT_FALSE(always.body["data"]["periods"][0].contains("close"));
    EXPECT_EQ(api().get("/api/places/hours?place_id=qv-place-nowhere", token).body["success"], false);
    EXPECT_EQ(api().get("/api/places/hours", token).status, 400);
    EXPECT_EQ(api().get("/api/places/hours?place_id=qv-place-chen-endodontics").status, 401);
}

TEST_F(PlacesApiTest, TheLatencySettingSlowsOnlyTheMatchingAnswers) {
    auto options = testOptions(clock());
    options.settings["places-latency"] = "300";
    options.settings["places-latency-match"] = "bellevue";
    startServer(std::move(options));
    token = api().signIn().access;
    auto timed = [&](const std::string& address) {
        const auto start = std::chrono::steady_clock::now();
        api().post("/public/locations/google/enhance-practice", {{"address", address}});
        return std::chrono::steady_clock::now() - start;
    };
    EXPECT_GE(timed("10500 NE 8TH ST, BELLEVUE, WA, 98004, USA"), std::chrono::milliseconds(280));
    EXPECT_LT(timed("120 MAIN ST, ANN ARBOR, MI, 48104, USA"), std::chrono::milliseconds(250));
}

}  // namespace
}  // namespace quorvane::devserver::testing
