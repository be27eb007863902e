// The map's REST client against the local backend in this process: the
// member's metros and clusters read into the map's records, details with
// their actions rewritten, failed layers and unknown keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "app/views/map/map_api.h"
#include "devserver/areas/ce_offerings/ce_offerings_api.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "tests/app/repositories/signed_in_devserver.h"

namespace quorvane {
namespace {

const MapViewport kMapWorld{-180, -85, 180, 85, 4};
const MapViewport kMapColorado{-106, 39, -104, 41, 4};

class MapApiDevserverTest : public ::testing::Test {
protected:
    void SetUp() override { start({}); }

    void start(const std::map<std::string, std::string>& settings, const std::string& email = "demo@quorvane.test") {
        devserver::DevServerOptions options = testing_repositories::devserverOptions();
        for (const auto& [k, v] : settings) options.settings[k] = v;
        backend.start(loop, std::move(options), email);
        ASSERT_TRUE(backend.session.bearer);
        mapApi = std::make_shared<VexoNetworkMapApi>(backend.api);
    }

    template <class T>
    T value(platform::Future<T> f) {
        EXPECT_TRUE(testing_repositories::settleOn(loop, f));
        return f.get();
    }
    template <class T>
    std::optional<NetworkMapException> failure(platform::Future<T> f) {
        EXPECT_TRUE(testing_repositories::settleOn(loop, f));
        try {
            f.get();
        } catch (const NetworkMapException& e) {
            return e;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not the map's failure: " << e.what();
        }
        return std::nullopt;
    }

    platform::TestEventLoop loop;
    testing_repositories::SignedInDevserver backend;
    std::shared_ptr<VexoNetworkMapApi> mapApi;
};

const MapFeature* mapFeatureKeyed(const std::vector<MapFeature>& features, const std::string& key) {
    auto it = std::find_if(features.begin(), features.end(), [&](const MapFeature& f) { return f.key == key; });
    return it == features.end() ? nullptr : &*it;
}

TEST_F(MapApiDevserverTest, TheMembersMetrosAndClustersReadIntoTheMap) {
    NetworkMapResponse map = value(mapApi->fetch(kMapWorld, {MapLayer::colleagues, MapLayer::jobs}, MapPoint{39.5, -98.35}));
    EXPECT_TRUE(map.errors.empty());
    EXPECT_TRUE(map.generatedAt.has_value());
    const auto& metros = map.layers[MapLayer::colleagues];
    ASSERT_FALSE(metros.empty());
    for (const MapFeature& f : metros) EXPECT_EQ(f.kind, MapFeatureKind::metro) << f.key;
    const MapFeature* sanFrancisco = mapFeatureKeyed(metros, "metro/San Francisco/CA");
    ASSERT_NE(sanFrancisco, nullptr);
    EXPECT_EQ(sanFrancisco->count, 4);
    const MapFeature* austin = mapFeatureKeyed(metros, "metro/Austin/TX");
    ASSERT_NE(austin, nullptr);
    EXPECT_FALSE(austin->count);
    EXPECT_EQ(austin->fewerThan, 3);
    EXPECT_EQ(map.counts[MapLayer::colleagues], 7);
    ASSERT_TRUE(map.counts[MapLayer::jobs]);
    EXPECT_GT(*map.counts[MapLayer::jobs], 30);
    EXPECT_FALSE(map.layers[MapLayer::jobs].empty());
}

TEST_F(MapApiDevserverTest, AClusterKeyWithSlashesTravelsAsOneSegment) {
    NetworkMapResponse map = value(mapApi->fetch(kMapColorado, {MapLayer::jobs}));
    ASSERT_EQ(map.layers[MapLayer::jobs].size(), 1u);
    const MapFeature cluster = map.layers[MapLayer::jobs][0];
    ASSERT_EQ(cluster.kind, MapFeatureKind::cluster);
    MapPinDetail detail = value(mapApi->pinDetail(MapLayer::jobs, cluster.key, MapPoint{40.0176, -105.2797}));
    EXPECT_EQ(detail.kind, MapCardKind::cluster);
    EXPECT_EQ(detail.title, "Jobs");
    EXPECT_EQ(detail.count, cluster.count);
    EXPECT_TRUE(detail.hasMore);
    ASSERT_EQ(detail.items.size(), 20u);
    ASSERT_TRUE(detail.items[0].distanceMiles);
    EXPECT_LT(*detail.items[0].distanceMiles, 0.01);
}

TEST_F(MapApiDevserverTest, AMeetingDetailCarriesItsSpace) {
    const std::string club = devserver::demoSpaceId("implant-study-club");
    MapPinDetail detail = value(mapApi->pinDetail(MapLayer::ceEvents,
                                                  devserver::demoCeOfferingId("implant-guided-surgery"),
                                                  MapPoint{45.5, -122.6}));
    EXPECT_EQ(detail.kind, MapCardKind::pin);
    EXPECT_EQ(detail.title, "Guided implant surgery");
    ASSERT_TRUE(detail.distanceMiles);
    ASSERT_EQ(detail.actions.size(), 2u);
    EXPECT_EQ(detail.actions[0].type, MapActionType::openSpace);
    EXPECT_EQ(detail.actions[1].type, MapActionType::manageMeeting);
    EXPECT_EQ(detail.actions[1].spaceId, club);
    EXPECT_FALSE(detail.facts.empty());

    MapPinDetail metro = value(mapApi->pinDetail(MapLayer::colleagues, "metro/Austin/TX", MapPoint{30.3, -97.7}));
    EXPECT_EQ(metro.kind, MapCardKind::metro);
    EXPECT_EQ(metro.title, "Austin, TX");
    EXPECT_EQ(metro.fewerThan, 3);
    ASSERT_EQ(metro.actions.size(), 2u);
    EXPECT_EQ(metro.actions[0].type, MapActionType::inviteColleague);
    EXPECT_EQ(metro.actions[1].type, MapActionType::findPeople);
}

TEST_F(MapApiDevserverTest, AnUnknownKeyFailsWithTheServersError) {
    auto failed = failure(mapApi->pinDetail(MapLayer::jobs, "a/b c", MapPoint{0, 0}));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 404);
    EXPECT_EQ(failed->error, "map_pin_not_found");
}

TEST_F(MapApiDevserverTest, AnotherMemberSeesNoneOfTheDemoMembersNetwork) {
    start({}, "grace.liu@quorvane.test");
    NetworkMapResponse map = value(mapApi->fetch(kMapWorld, {MapLayer::colleagues}));
    EXPECT_TRUE(map.layers[MapLayer::colleagues].empty());
    EXPECT_FALSE(map.counts.count(MapLayer::colleagues));
    EXPECT_EQ(map.fewerThan[MapLayer::colleagues], 3);
    auto failed = failure(mapApi->pinDetail(MapLayer::colleagues, "metro/San Francisco/CA", MapPoint{0, 0}));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 404);
}

TEST_F(MapApiDevserverTest, ALayerTheServerFailsComesInErrors) {
    start({{"map-layer-errors", "schools"}});
    NetworkMapResponse map = value(mapApi->fetch(kMapWorld, {MapLayer::practices, MapLayer::schools}));
    EXPECT_EQ(map.errors, std::set<MapLayer>{MapLayer::schools});
    EXPECT_FALSE(map.layers.count(MapLayer::schools));
    EXPECT_FALSE(map.layers[MapLayer::practices].empty());
}

}  // namespace
}  // namespace quorvane
