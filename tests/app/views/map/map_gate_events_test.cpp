// The map's switch from the remote flag map (through the real flags
// provider over a held flag source) and the map's product events reaching
// the events route with only their allowed properties.
#include <gtest/gtest.h>

#include <deque>

#include "app/api/grpc_remote_flags.h"
#include "app/providers/map/map_network_gate.h"
#include "app/services/product_events/product_events_client.h"
#include "app/services/product_events/product_events_providers.h"
#include "app/views/map/map_analytics.h"
#include "tests/app/views/map/map_test_fixture.h"

namespace quorvane::map_test {
namespace {

class HeldFlagSource final : public GrpcFlagSource {
public:
    platform::Future<RemoteFlags> fetch() override {
        ++fetches;
        held.emplace_back();
        return held.back().future();
    }
    std::deque<platform::Promise<RemoteFlags>> held;
    int fetches = 0;
};

const platform::StateProvider<RemoteFlagsSessionState> testMapSessionState(
    "testMapSessionState", [](platform::Ref) { return RemoteFlagsSessionState{true, 0}; });

TEST(MapNetworkAllowed, OnlyTheTextOnInAnyCaseAndSpacing) {
    struct Case {
        Json value;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {Json("on"), true},   {Json("On"), true},     {Json(" on "), true},   {Json("ON"), true},
        {Json("true"), false}, {Json("1"), false},    {Json("yes"), false},   {Json(1), false},
        {Json(true), false},   {Json("off"), false},  {Json(nullptr), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapNetworkAllowed(RemoteFlags::fromJsonObject(Json{{"map_network", c.value}})), c.allowed)
            << c.value.dump();
    EXPECT_FALSE(mapNetworkAllowed(RemoteFlags::fromJsonObject(Json::object())));
}

class MapGateTest : public ::testing::Test {
protected:
    void SetUp() override {
        source = std::make_shared<HeldFlagSource>();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(grpcFlagSourceProvider.overrideWithValue(std::static_pointer_cast<GrpcFlagSource>(source)));
        o.overrides.push_back(remoteFlagsSessionStateProvider.overrideWith(
            [](platform::Ref ref) { return ref.watch(testMapSessionState); }));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        watching = platform::listen(*container, mapNetworkEnabledProvider, [](const auto*, const auto&) {});
        loop.runUntilIdle();
    }
    void TearDown() override {
        for (auto& p : source->held) p.setValue(RemoteFlags());
        watching.close();
        container.reset();
        loop.runUntilIdle();
    }
    MapGate gate() { return platform::read(*container, mapNetworkGateProvider); }
    void answer(const Json& flags) {
        source->held.back().setValue(RemoteFlags::fromJsonObject(flags));
        loop.runUntilIdle();
    }
    void setSession(bool signedIn, std::uint64_t ends) {
        platform::notifier(*container, testMapSessionState)->setState(RemoteFlagsSessionState{signedIn, ends});
        loop.runUntilIdle();
    }

    platform::TestEventLoop loop;
    std::shared_ptr<HeldFlagSource> source;
    std::unique_ptr<platform::ProviderContainer> container;
    platform::ProviderSubscription watching;
};

TEST_F(MapGateTest, PendingDuringEveryFetchThenByTheFlag) {
    EXPECT_EQ(gate(), MapGate::pending);
    EXPECT_FALSE(platform::read(*container, mapNetworkEnabledProvider));
    answer(Json{{"map_network", " ON "}});
    EXPECT_EQ(gate(), MapGate::on);
    EXPECT_TRUE(platform::read(*container, mapNetworkEnabledProvider));

    // A session end fetches again: the map held from before does not count.
    setSession(true, 1);
    ASSERT_EQ(source->fetches, 2);
    EXPECT_EQ(gate(), MapGate::pending);
    EXPECT_FALSE(platform::read(*container, mapNetworkEnabledProvider));
    answer(Json{{"map_network", true}});
    EXPECT_EQ(gate(), MapGate::off);
}

TEST_F(MapGateTest, SignedOutIsOff) {
    answer(Json{{"map_network", "on"}});
    setSession(false, 1);
    EXPECT_EQ(gate(), MapGate::off);
}

TEST_F(MapGateTest, AFailedFetchIsOff) {
    for (int i = 0; i < 4; ++i) {
        ASSERT_FALSE(source->held.empty());
        source->held.back().setError(std::make_exception_ptr(std::runtime_error("flags down")));
        loop.runUntilIdle();
        loop.advance(std::chrono::seconds(10));
    }
    EXPECT_EQ(gate(), MapGate::off);
}

class MapEventsTest : public MapFixture {};

TEST_F(MapEventsTest, EachEventReachesTheEventsRouteWithOnlyItsProperties) {
    auto client = std::make_shared<ProductEventsClient>(api->client(), [] { return ProductEventsSwitch::on; });
    makeContainer(std::nullopt, {productEventsClientProvider.overrideWithValue(client)});
    std::shared_ptr<MapAnalytics> analytics = platform::read(*container, mapAnalyticsProvider);
    EXPECT_EQ(analytics.get(), platform::read(*container, mapAnalyticsProvider).get());
    analytics->viewed("map", 6);
    analytics->pinTapped(MapLayer::studyClubs, MapCardKind::cluster);
    analytics->actionTapped(MapLayer::ceEvents, MapActionType::manageMeeting);
    analytics->layerToggled(MapLayer::jobs, false);
    analytics->viewSwitched("list");
    analytics->emptyShown("no_location");
    auto flushed = client->flush();
    ASSERT_TRUE(settle([&] { return flushed.isReady(); }));
    std::vector<testing_http::SeenRequest> posts;
    for (auto& r : http.requests())
        if (r.path == "/api/events") posts.push_back(r);
    ASSERT_EQ(posts.size(), 1u);
    const Json sent = Json::parse(posts[0].body);
    const Json expected = Json::parse(R"({"events": [
        {"name": "map_viewed", "props": {"view": "map", "layers_on": 6}},
        {"name": "map_pin_tapped", "props": {"layer": "study_clubs", "kind": "cluster"}},
        {"name": "map_action_tapped", "props": {"layer": "ce_events", "action": "manage_meeting"}},
        {"name": "map_layer_toggled", "props": {"layer": "jobs", "on": false}},
        {"name": "map_view_switched", "props": {"to": "list"}},
        {"name": "map_empty_shown", "props": {"reason": "no_location"}}]})");
    EXPECT_EQ(sent, expected) << sent.dump();
    client->dispose();
}

}  // namespace
}  // namespace quorvane::map_test
