// The map's wire records and their tolerant readers, the regions and the
// viewport and distance arithmetic.
#include "app/views/map/models/network_map.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "app/views/map/map_regions.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

TEST(NetworkMapViewport, BboxParamClampsAndWritesFourDecimals) {
    struct Case {
        MapViewport viewport;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {{-122.5, 37, -121, 38.25, 9}, "-122.5000,37.0000,-121.0000,38.2500"},
        {{-200, -90, 200, 90, 3}, "-180.0000,-85.0000,180.0000,85.0000"},
        {{0.00004, -0.00006, 1.23456, 84.99999, 3}, "0.0000,-0.0001,1.2346,85.0000"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.viewport.bboxParam(), c.expected);
}

TEST(NetworkMapViewport, EqualityHashAndCentre) {
    const MapViewport a{-10, 20, 10, 40, 5};
    MapViewport b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<MapViewport>{}(a), std::hash<MapViewport>{}(b));
    b.zoom = 6;
    EXPECT_NE(a, b);
    const MapViewport nan{NAN, 0, 0, 0, 3};
    EXPECT_FALSE(nan == nan);
    EXPECT_EQ(a.center(), (MapPoint{30, 0}));
}

TEST(NetworkMapViewport, AnchorText) {
    EXPECT_EQ(mapAnchorParam({39.5, -98.35}), "39.5000,-98.3500");
    EXPECT_EQ(mapAnchorParam({0, 0}), "0.0000,0.0000");
}

TEST(NetworkMapReaders, Counts) {
    struct Case {
        Json value;
        std::optional<std::int64_t> expected;
    };
    const std::vector<Case> cases = {
        {Json(4), 4},       {Json(0), 0},           {Json(4.0), 4},       {Json(-1), std::nullopt},
        {Json(2.5), std::nullopt}, {Json(-0.5), std::nullopt}, {Json("3"), std::nullopt},
        {Json(true), std::nullopt}, {Json(nullptr), std::nullopt}, {Json(1e300 * 1e10), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(_count(c.value), c.expected) << c.value.dump();
    EXPECT_EQ(_num(Json(2.5)), 2.5);
    EXPECT_EQ(_num(Json(-3)), -3.0);
    EXPECT_EQ(_num(Json("1")), std::nullopt);
}

TEST(NetworkMapReaders, AnEmptyObjectIsTheEmptyResponse) {
    for (const Json& value : {Json::object(), Json::array(), Json("x"), Json(nullptr)}) {
        const NetworkMapResponse r = NetworkMapResponse::fromJson(value);
        EXPECT_TRUE(r.counts.empty() && r.fewerThan.empty() && r.layers.empty() && r.errors.empty());
        EXPECT_FALSE(r.truncated);
        EXPECT_FALSE(r.generatedAt);
    }
    EXPECT_FALSE(NetworkMapResponse::fromJson(Json{{"truncated", "true"}}).truncated);
    EXPECT_TRUE(NetworkMapResponse::fromJson(Json{{"truncated", true}}).truncated);
}

TEST(NetworkMapReaders, CountsFewerThanErrorsAndTime) {
    const Json body = Json::parse(R"({
        "counts": {"jobs": 4.0, "practices": -1, "planets": 3},
        "fewerThan": {"colleagues": 2.5, "jobs": 3, "nope": 1},
        "errors": ["practices", 7, "planets", "schools"],
        "generatedAt": "2026-03-01T10:00:00Z"
    })");
    const NetworkMapResponse r = NetworkMapResponse::fromJson(body);
    ASSERT_EQ(r.counts.size(), 2u);
    EXPECT_EQ(r.counts.at(MapLayer::jobs), 4);
    EXPECT_EQ(r.counts.at(MapLayer::practices), std::nullopt);
    ASSERT_EQ(r.fewerThan.size(), 1u);
    EXPECT_EQ(r.fewerThan.at(MapLayer::jobs), 3);
    EXPECT_EQ(r.errors, (std::set<MapLayer>{MapLayer::practices, MapLayer::schools}));
    ASSERT_TRUE(r.generatedAt);
    EXPECT_FALSE(NetworkMapResponse::fromJson(Json{{"generatedAt", "soon"}}).generatedAt);
}

TEST(NetworkMapReaders, FeaturesByLayerAndKind) {
    struct Case {
        const char* name;
        const char* layer;
        Json item;
        bool kept;
    };
    const std::string key200(200, 'k');
    const std::string key201(201, 'k');
    const std::vector<Case> cases = {
        {"a 200-character key", "jobs", {{"key", key200}, {"lat", 1}, {"lng", 1}, {"kind", "pin"}}, true},
        {"a 201-character key", "jobs", {{"key", key201}, {"lat", 1}, {"lng", 1}, {"kind", "pin"}}, false},
        {"an empty key", "jobs", {{"key", ""}, {"lat", 1}, {"lng", 1}, {"kind", "pin"}}, false},
        {"a number key", "jobs", {{"key", 5}, {"lat", 1}, {"lng", 1}, {"kind", "pin"}}, false},
        {"latitude 90, longitude -180", "jobs", {{"key", "a"}, {"lat", 90}, {"lng", -180}, {"kind", "pin"}}, true},
        {"latitude 90.0001", "jobs", {{"key", "a"}, {"lat", 90.0001}, {"lng", 0}, {"kind", "pin"}}, false},
        {"longitude 180.5", "jobs", {{"key", "a"}, {"lat", 0}, {"lng", 180.5}, {"kind", "pin"}}, false},
        {"latitude as text", "jobs", {{"key", "a"}, {"lat", "1"}, {"lng", 0}, {"kind", "pin"}}, false},
        {"no longitude", "jobs", {{"key", "a"}, {"lat", 1}, {"kind", "pin"}}, false},
        {"a cluster of 3", "practices", {{"key", "c"}, {"lat", 1}, {"lng", 1}, {"kind", "cluster"}, {"count", 3}}, true},
        {"a cluster of 0", "practices", {{"key", "c"}, {"lat", 1}, {"lng", 1}, {"kind", "cluster"}, {"count", 0}}, false},
        {"a cluster without count", "practices", {{"key", "c"}, {"lat", 1}, {"lng", 1}, {"kind", "cluster"}}, false},
        {"a colleague pin", "colleagues", {{"key", "p"}, {"lat", 1}, {"lng", 1}, {"kind", "pin"}}, false},
        {"a colleague cluster", "colleagues", {{"key", "p"}, {"lat", 1}, {"lng", 1}, {"kind", "cluster"}, {"count", 4}}, false},
        {"a metro without count", "colleagues", {{"key", "m"}, {"lat", 1}, {"lng", 1}, {"kind", "metro"}}, true},
        {"a jobs metro", "jobs", {{"key", "m"}, {"lat", 1}, {"lng", 1}, {"kind", "metro"}, {"count", 4}}, false},
        {"no kind", "schools", {{"key", "s"}, {"lat", 1}, {"lng", 1}}, false},
        {"not an object", "schools", Json::array({1, 2}), false},
    };
    for (const Case& c : cases) {
        Json body{{"layers", {{c.layer, Json::array({c.item})}}}};
        const NetworkMapResponse r = NetworkMapResponse::fromJson(body);
        const auto layer = mapLayerFromWire(Json(c.layer));
        ASSERT_TRUE(layer);
        ASSERT_TRUE(r.layers.count(*layer)) << c.name;
        EXPECT_EQ(r.layers.at(*layer).size(), c.kept ? 1u : 0u) << c.name;
    }
}

TEST(NetworkMapReaders, LabelsCountsAndOrderOfFeatures) {
    const Json body = Json::parse(R"({"layers": {
        "jobs": [{"key": "j1", "lat": 1, "lng": 2, "kind": "pin", "label": "   "},
                 {"key": "j2", "lat": 1, "lng": 2, "kind": "pin", "label": "  Hygienist  "},
                 {"key": "j3", "lat": 1, "lng": 2, "kind": "cluster", "count": 7.0}],
        "colleagues": [{"key": "m1", "lat": 40, "lng": -74, "kind": "metro", "fewerThan": 3, "mayKnow": 2}],
        "planets": [{"key": "x", "lat": 1, "lng": 1, "kind": "pin"}],
        "schools": {"key": "s"}}})");
    const NetworkMapResponse r = NetworkMapResponse::fromJson(body);
    EXPECT_EQ(r.layers.size(), 2u);
    const auto& jobs = r.layers.at(MapLayer::jobs);
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].label, "Jobs");
    EXPECT_EQ(jobs[1].label, "Hygienist");
    EXPECT_EQ(jobs[2].kind, MapFeatureKind::cluster);
    EXPECT_EQ(jobs[2].count, 7);
    const auto& metro = r.layers.at(MapLayer::colleagues).at(0);
    EXPECT_EQ(metro.kind, MapFeatureKind::metro);
    EXPECT_EQ(metro.count, std::nullopt);
    EXPECT_EQ(metro.fewerThan, 3);
    EXPECT_EQ(metro.position, (MapPoint{40, -74}));
}

TEST(NetworkMapDetail, TheMeetingActionIsRewrittenIntoItsSpace) {
    const Json withSpace = Json::parse(R"({"layer": "ce_events", "key": "e1", "kind": "pin", "actions": [
        {"type": "manage_meeting", "offeringId": "o1"}, {"type": "open_space", "spaceId": "s1"}]})");
    const auto d = MapPinDetail::tryParse(withSpace);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->actions.size(), 2u);
    EXPECT_EQ(d->actions[0].type, MapActionType::manageMeeting);
    EXPECT_EQ(d->actions[0].spaceId, "s1");
    EXPECT_EQ(d->actions[0].offeringId, "o1");
    EXPECT_EQ(d->actions[1].type, MapActionType::openSpace);
    EXPECT_EQ(d->actions[1].spaceId, "s1");

    const Json without = Json::parse(R"({"layer": "ce_events", "key": "e1", "kind": "pin", "actions": [
        {"type": "manage_meeting", "offeringId": "o1"}]})");
    EXPECT_TRUE(MapPinDetail::tryParse(without)->actions.empty());
}

TEST(NetworkMapDetail, AMetroKeepsOnlyInviteAndFind) {
    const Json body = Json::parse(R"({"layer": "colleagues", "key": "m1", "kind": "metro", "label": "  ",
        "count": 4, "mayKnow": 2, "actions": [{"type": "open_space", "spaceId": "s1"},
        {"type": "invite_colleague"}, {"type": "find_people"}]})");
    const auto d = MapPinDetail::tryParse(body);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->title, "Colleagues nearby");
    EXPECT_EQ(d->count, 4);
    EXPECT_EQ(d->mayKnow, 2);
    ASSERT_EQ(d->actions.size(), 2u);
    EXPECT_EQ(d->actions[0].type, MapActionType::inviteColleague);
    EXPECT_EQ(d->actions[1].type, MapActionType::findPeople);
}

TEST(NetworkMapDetail, UnreadableDetails) {
    const std::vector<Json> refused = {
        Json::parse(R"({"layer": "colleagues", "key": "p", "kind": "pin"})"),
        Json::parse(R"({"layer": "jobs", "key": "p", "kind": "metro"})"),
        Json::parse(R"({"layer": "jobs", "key": "", "kind": "pin"})"),
        Json::parse(R"({"layer": "Jobs", "key": "p", "kind": "pin"})"),
        Json::parse(R"({"layer": "jobs", "key": "p", "kind": "marker"})"),
        Json::parse(R"({"layer": "jobs", "key": "p"})"),
        Json::array(),
    };
    for (const Json& body : refused) EXPECT_FALSE(MapPinDetail::tryParse(body)) << body.dump();
}

TEST(NetworkMapDetail, PinAndClusterFields) {
    const Json pin = Json::parse(R"({"layer": "practices", "key": "p1", "kind": "pin", "title": " Harbor ",
        "subtitle": " ", "distanceMiles": 3.25, "inMyReferralNetwork": "true", "facts": {"npi_number": "123"},
        "actions": [{"type": "refer_patient", "url": ""}, {"type": "refer_patient", "url": "https://r.example/x"},
        {"type": "view_job"}, {"type": "teleport"}, "open_space"]})");
    const auto p = MapPinDetail::tryParse(pin);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->title, "Harbor");
    EXPECT_EQ(p->subtitle, std::nullopt);
    EXPECT_EQ(p->distanceMiles, 3.25);
    EXPECT_FALSE(p->inMyReferralNetwork);
    EXPECT_EQ(p->facts, std::vector<std::string>{"Npi number: 123"});
    ASSERT_EQ(p->actions.size(), 1u);
    EXPECT_EQ(p->actions[0].url, "https://r.example/x");

    const Json cluster = Json::parse(R"({"layer": "jobs", "key": "c1", "kind": "cluster", "count": 3,
        "hasMore": true, "title": "ignored", "items": [{"key": "a", "title": " ", "distanceMiles": 1},
        {"key": ""}, {"key": "b", "title": "B", "subtitle": " near "}]})");
    const auto c = MapPinDetail::tryParse(cluster);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->title, "Jobs");
    EXPECT_EQ(c->count, 3);
    EXPECT_TRUE(c->hasMore);
    ASSERT_EQ(c->items.size(), 2u);
    EXPECT_EQ(c->items[0].title, "a");
    EXPECT_EQ(c->items[0].distanceMiles, 1.0);
    EXPECT_EQ(c->items[1].subtitle, "near");
}

TEST(NetworkMapReaders, FactsOnTheSevenEntryExample) {
    const Json facts = Json::parse(R"({"a": "", "b": null, "c": true, "d": 1, "e": "x", "f": "y", "g": "z"})");
    EXPECT_EQ(_facts(facts), (std::vector<std::string>{"C: Yes", "D: 1", "E: x", "F: y"}));
    EXPECT_EQ(_facts(Json::parse(R"({"yearsInPractice": 12, "rating": 2.5, "score": 3.0, "open": false})")),
              (std::vector<std::string>{"Years in practice: 12", "Rating: 2.5", "Score: 3.0", "Open: No"}));
    EXPECT_TRUE(_facts(Json::array({1})).empty());
    EXPECT_TRUE(_facts(Json::parse(R"({"a": [1], "b": {"c": 1}, "c": "  "})")).empty());
}

TEST(NetworkMapReaders, Humanize) {
    struct Case {
        const char* name;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"npi_number", "Npi number"}, {"acceptsNewPatients", "Accepts new patients"},
        {"yearsInPractice", "Years in practice"}, {"room2Beds", "Room2 beds"}, {"ABC", "Abc"},
        {"_", "_"}, {"  ", "  "}, {"", ""}, {"x", "X"}, {"level3A", "Level3 a"},
    };
    for (const Case& c : cases) EXPECT_EQ(_humanize(c.name), c.expected) << c.name;
}

TEST(NetworkMapLayer, NounsWiresAndColours) {
    EXPECT_EQ(mapLayerCountNoun(MapLayer::ceEvents, 1), "1 CE event");
    EXPECT_EQ(mapLayerCountNoun(MapLayer::ceEvents, 0), "0 CE events");
    EXPECT_EQ(mapLayerCountNoun(MapLayer::studyClubs, 1), "1 study club");
    EXPECT_EQ(mapLayerCountNoun(MapLayer::jobs, 0), "0 jobs");
    EXPECT_EQ(mapLayerCountNoun(MapLayer::practices, 3), "3 practices");
    for (MapLayer layer : mapLayers()) EXPECT_EQ(mapLayerFromWire(Json(std::string(mapLayerWire(layer)))), layer);
    EXPECT_EQ(mapLayerFromWire(Json("Jobs")), std::nullopt);
    EXPECT_EQ(mapLayerFromWire(Json(1)), std::nullopt);
    EXPECT_EQ(mapActionFromWire(Json("manage_meeting")), MapActionType::manageMeeting);
    EXPECT_EQ(mapActionFromWire(Json("Open_space")), std::nullopt);

    struct Case {
        MapLayer layer;
        std::uint32_t on;
    };
    const std::uint32_t white = 0xFFFFFF, black = 0;
    for (const Case& c : std::vector<Case>{{MapLayer::jobs, black},
                                           {MapLayer::studyClubs, black},
                                           {MapLayer::practices, white},
                                           {MapLayer::ceEvents, white}})
        EXPECT_EQ(mapLayerOnColor(c.layer, 0, 0), c.on) << static_cast<int>(c.layer);
    // The theme's colours decide for colleagues and schools.
    EXPECT_EQ(mapLayerOnColor(MapLayer::colleagues, 0x1A237E, 0), white);
    EXPECT_EQ(mapLayerOnColor(MapLayer::colleagues, 0xFFEB3B, 0), black);
    EXPECT_EQ(mapLayerOnColor(MapLayer::schools, 0, 0xE0E0E0), black);
    EXPECT_EQ(mapLayerOnColor(MapLayer::schools, 0, 0x1C1B1F), white);
    EXPECT_EQ(mapLayerColor(MapLayer::jobs, 0, 0), 0xF59E0Bu);
}

TEST(NetworkMapException, TextForm) {
    EXPECT_STREQ(NetworkMapException(503, std::nullopt).what(), "NetworkMapException(503, null)");
    EXPECT_EQ(NetworkMapException(200, std::string("shape")).toString(), "NetworkMapException(200, shape)");
}

TEST(MapRegions, Lookup) {
    struct Case {
        std::optional<std::string> text;
        const char* code;
    };
    const std::vector<Case> cases = {
        {" ny ", "NY"}, {"ca", "CA"}, {" California ", "CA"}, {"CALIFORNIA", "CA"}, {"Washington", "WA"},
        {"washington, dc", "DC"}, {"DC", "DC"}, {"Calif", nullptr}, {"District of Columbia", nullptr},
        {"Puerto Rico", nullptr}, {"", nullptr}, {std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        const auto r = mapRegionFor(c.text);
        if (!c.code) {
            EXPECT_FALSE(r) << c.text.value_or("none");
        } else {
            ASSERT_TRUE(r) << *c.text;
            EXPECT_EQ(r->code, c.code);
        }
    }
    EXPECT_EQ(mapRegions().size(), 51u);
    EXPECT_EQ(mapRegionFor(std::string("ny"))->center(), (MapPoint{42.9, -75.5}));
    EXPECT_EQ(mapCountryRegion().name, "the United States");
}

TEST(MapRegions, ViewportForOnTheFigures) {
    const MapViewport us = viewportFor({39.5, -98.35}, 4);
    EXPECT_DOUBLE_EQ(us.west, -115.928125);
    EXPECT_DOUBLE_EQ(us.east, -80.771875);
    EXPECT_NEAR(us.south, 17.7981, 1e-4);
    EXPECT_NEAR(us.north, 61.2019, 1e-4);
    EXPECT_EQ(us.zoom, 4);
    const MapViewport ca = viewportFor({37.2, -119.5}, 6);
    EXPECT_DOUBLE_EQ(ca.east - ca.west, 8.7890625);
    EXPECT_NEAR(ca.west, -123.8945, 1e-4);
    EXPECT_NEAR(ca.east, -115.1055, 1e-4);
    const MapViewport world = viewportFor({0, 0}, 2);
    EXPECT_DOUBLE_EQ(world.south, -112.5);
    EXPECT_DOUBLE_EQ(world.north, 112.5);
    EXPECT_EQ(world.bboxParam(), "-70.3125,-85.0000,70.3125,85.0000");
    const MapViewport z14 = viewportFor({0, 0}, 1.4);
    EXPECT_DOUBLE_EQ(z14.east - z14.west, 144000.0 / (std::pow(2.0, 1.4) * 256));
    EXPECT_EQ(z14.zoom, 2);
    EXPECT_EQ(viewportFor({0, 0}, 20).zoom, 18);
    EXPECT_EQ(viewportFor({0, 0}, 2.5).zoom, 3);
    const MapViewport polar = viewportFor({89, 0}, 5);
    EXPECT_DOUBLE_EQ((polar.north - polar.south) / (polar.east - polar.west), 1.6 * 0.2);
}

TEST(MapRegions, MilesBetween) {
    EXPECT_NEAR(milesBetween({0, 0}, {0, 1}), 69.094, 1e-3);
    EXPECT_EQ(milesBetween({42.9, -75.5}, {42.9, -75.5}), 0.0);
    EXPECT_NEAR(milesBetween({0, 0}, {0, 180}), 7917.6 * 3.14159265358979 / 2, 1e-3);
}

}  // namespace
}  // namespace quorvane
