// The map controller on the test loop's virtual clock against a loopback
// server that can hold answers: the start view, the debounce, superseded
// requests, per-layer failures, and the detail provider's cancellation.
#include "app/views/map/map_controller.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "tests/app/views/map/map_test_fixture.h"

namespace quorvane::map_test {
namespace {

// The real API, with the tokens it was handed kept for the test; with
// `dropTokens` the request itself ignores them, so a superseded answer still
// arrives and only the generation guard stands in its way.
class RecordingMapApi final : public NetworkMapApi {
public:
    explicit RecordingMapApi(std::shared_ptr<NetworkMapApi> inner) : inner_(std::move(inner)) {}
    platform::Future<NetworkMapResponse> fetch(MapViewport viewport, std::vector<MapLayer> layers,
                                               std::optional<MapPoint> anchor,
                                               std::optional<platform::CancelToken> token) override {
        tokens.push_back(token);
        return inner_->fetch(viewport, std::move(layers), anchor, dropTokens ? std::nullopt : token);
    }
    platform::Future<MapPinDetail> pinDetail(MapLayer layer, std::string key, MapPoint anchor,
                                             std::optional<platform::CancelToken> token) override {
        tokens.push_back(token);
        return inner_->pinDetail(layer, std::move(key), anchor, token);
    }
    std::vector<std::optional<platform::CancelToken>> tokens;
    bool dropTokens = false;

private:
    std::shared_ptr<NetworkMapApi> inner_;
};

Json jobsAnswer(const std::vector<std::string>& keys, const char* layer = "jobs") {
    Json list = Json::array();
    for (const auto& k : keys) list.push_back({{"key", k}, {"lat", 40}, {"lng", -74}, {"kind", "pin"}});
    return Json{{"layers", {{layer, list}}}, {"counts", {{layer, keys.size()}}}};
}

class MapControllerTest : public MapFixture {
protected:
    void start(std::optional<std::string> homeState = std::string("ny")) {
        recording = std::make_shared<RecordingMapApi>(mapApi);
        apiInContainer = recording;
        makeContainer(std::move(homeState));
        watching = platform::listen(*container, networkMapControllerProvider, [](const auto*, const auto&) {});
    }
    std::shared_ptr<NetworkMapController> controller() {
        return platform::notifier(*container, networkMapControllerProvider);
    }
    NetworkMapState state() { return platform::read(*container, networkMapControllerProvider); }
    std::vector<std::string> keysOf(MapLayer layer) {
        std::vector<std::string> out;
        const auto s = state();
        if (auto it = s.features.find(layer); it != s.features.end())
            for (const auto& f : it->second) out.push_back(f.key);
        return out;
    }
    bool idle() { return !state().isLoading(); }
    void loadAndSettle() {
        auto f = controller()->load();
        ASSERT_TRUE(settle([&] { return f.isReady(); }));
    }

    std::shared_ptr<RecordingMapApi> recording;
};

TEST_F(MapControllerTest, TheStartViewIsTheMembersRegionOrTheCountry) {
    start(std::string(" ny "));
    NetworkMapState s = state();
    ASSERT_TRUE(s.region);
    EXPECT_EQ(s.region->name, "New York");
    EXPECT_EQ(s.viewport, viewportFor({42.9, -75.5}, 6));
    EXPECT_EQ(s.enabled, std::vector<MapLayer>(mapLayers().begin(), mapLayers().end()));
    EXPECT_EQ(controller()->anchor(), (MapPoint{42.9, -75.5}));
    EXPECT_FALSE(s.hasLoaded || s.offline || s.truncated || s.isLoading());
    settleWire(50ms);
    EXPECT_TRUE(mapRequests().empty()) << "nothing is asked before the map is ready";

    for (const std::optional<std::string>& home : {std::optional<std::string>(""), std::optional<std::string>(),
                                                    std::optional<std::string>("Puerto Rico")}) {
        watching.close();
        start(home);
        s = state();
        EXPECT_FALSE(s.region) << home.value_or("none");
        EXPECT_EQ(s.viewport, viewportFor({39.5, -98.35}, 4));
        EXPECT_EQ(controller()->anchor(), std::nullopt);
    }
}

TEST_F(MapControllerTest, ThreeReportsAHundredMillisecondsApartGiveOneRequestThreeHundredAfterTheLast) {
    start();
    const MapViewport base = viewportFor({40, -74}, 8);
    for (int i = 0; i < 3; ++i) {
        MapViewport v = base;
        v.west -= i;
        controller()->onViewportChanged(v);
        loop.advance(100ms);
        settleWire(30ms);
    }
    // 100 ms after the last report; 199 more and still nothing.
    loop.advance(199ms);
    settleWire(60ms);
    EXPECT_TRUE(mapRequests().empty());
    loop.advance(1ms);
    ASSERT_TRUE(awaitServer("/map/network", 1));
    ASSERT_TRUE(settle([&] { return idle() && state().hasLoaded; }));
    const auto sent = mapRequests();
    ASSERT_EQ(sent.size(), 1u);
    MapViewport last = base;
    last.west -= 2;
    EXPECT_EQ(param(sent[0], "bbox"), last.bboxParam());
    EXPECT_EQ(param(sent[0], "layers"), "colleagues,jobs,practices,study_clubs,schools,ce_events");
    EXPECT_EQ(param(sent[0], "anchor"), "42.9000,-75.5000");
}

TEST_F(MapControllerTest, AnEqualReportDoesNotRestartTheTimer) {
    start();
    MapViewport v = viewportFor({40, -74}, 8);
    controller()->onViewportChanged(v);
    loop.advance(200ms);
    controller()->onViewportChanged(v);
    loop.advance(100ms);
    ASSERT_TRUE(awaitServer("/map/network", 1)) << "the request leaves 300 ms after the first report";
    ASSERT_TRUE(settle([&] { return state().hasLoaded; }));
    loop.advance(1s);
    settleWire(60ms);
    EXPECT_EQ(mapRequests().size(), 1u);
}

TEST_F(MapControllerTest, MapReadyAsksAtOnceAndCancelsAPendingTimer) {
    start();
    controller()->onViewportChanged(viewportFor({40, -74}, 8));
    controller()->onMapReady(viewportFor({41, -74}, 9));
    ASSERT_TRUE(awaitServer("/map/network", 1));
    ASSERT_TRUE(settle([&] { return state().hasLoaded; }));
    loop.advance(1s);
    settleWire(60ms);
    ASSERT_EQ(mapRequests().size(), 1u);
    EXPECT_EQ(param(mapRequests()[0], "zoom"), "9");
}

TEST_F(MapControllerTest, SwitchingJobsOnMidFlightCancelsAndAsksForJobsAndTheOtherFive) {
    start();
    controller()->toggle(MapLayer::jobs);
    settleWire(30ms);
    EXPECT_TRUE(mapRequests().empty()) << "switching off asks for nothing";
    hold.hold();
    auto first = controller()->load();
    ASSERT_TRUE(awaitServer("/map/network", 1));
    EXPECT_EQ(param(mapRequests()[0], "layers"), "colleagues,practices,study_clubs,schools,ce_events");
    controller()->toggle(MapLayer::jobs);
    ASSERT_EQ(recording->tokens.size(), 2u);
    EXPECT_TRUE(recording->tokens[0]->isCancelled());
    EXPECT_FALSE(recording->tokens[1]->isCancelled());
    queueAnswer(jobsAnswer({"late"}));
    hold.release();
    ASSERT_TRUE(awaitServer("/map/network", 2));
    ASSERT_TRUE(settle([&] { return first.isReady() && idle(); }));
    EXPECT_EQ(param(mapRequests()[1], "layers"), "jobs,colleagues,practices,study_clubs,schools,ce_events");
    EXPECT_TRUE(state().hasLoaded);
}

TEST_F(MapControllerTest, AStaleAnswerIsIgnoredEvenWhenTheNewerRequestFails) {
    start();
    recording->dropTokens = true;
    queueAnswer(jobsAnswer({"stale"}));
    hold.hold();
    auto first = controller()->load();
    ASSERT_TRUE(awaitServer("/map/network", 1));
    failEvery(std::make_pair(500, Json{{"error", "boom"}}));
    auto second = controller()->retry({MapLayer::jobs});
    ASSERT_TRUE(awaitServer("/map/network", 2));
    hold.release();
    ASSERT_TRUE(settle([&] { return first.isReady() && second.isReady(); }));
    const NetworkMapState s = state();
    EXPECT_TRUE(keysOf(MapLayer::jobs).empty()) << "the superseded answer is dropped";
    EXPECT_FALSE(s.hasLoaded);
    EXPECT_TRUE(s.offline);
    EXPECT_FALSE(s.isLoading());
}

TEST_F(MapControllerTest, AFailureKeepsTheFeaturesAndWhenTheyWereFetched) {
    start();
    Json ok = jobsAnswer({"j1", "j2"});
    ok["generatedAt"] = "2026-05-01T12:00:00Z";
    queueAnswer(ok);
    loadAndSettle();
    const auto fetchedAt = state().fetchedAt;
    ASSERT_TRUE(fetchedAt);
    EXPECT_EQ(keysOf(MapLayer::jobs), (std::vector<std::string>{"j1", "j2"}));
    failEvery(std::make_pair(503, Json{{"error", "down"}}));
    loadAndSettle();
    failEvery(std::nullopt);
    const NetworkMapState s = state();
    EXPECT_TRUE(s.offline);
    EXPECT_TRUE(s.hasLoaded);
    EXPECT_EQ(s.fetchedAt, fetchedAt);
    EXPECT_EQ(keysOf(MapLayer::jobs), (std::vector<std::string>{"j1", "j2"}));
    EXPECT_EQ(s.visible().size(), 2u);
    // A later success clears offline; without a server time the device's is taken.
    queueAnswer(jobsAnswer({"j3"}));
    loadAndSettle();
    EXPECT_FALSE(state().offline);
    ASSERT_TRUE(state().fetchedAt);
    EXPECT_NE(state().fetchedAt, fetchedAt);
}

TEST_F(MapControllerTest, ALayerInErrorsKeepsWhatItHadAndSwitchingItOffClearsTheMark) {
    start();
    queueAnswer(jobsAnswer({"p1"}, "practices"));
    loadAndSettle();
    EXPECT_EQ(keysOf(MapLayer::practices), std::vector<std::string>{"p1"});
    Json partial = jobsAnswer({"j1"});
    partial["errors"] = Json::array({"practices"});
    queueAnswer(partial);
    loadAndSettle();
    NetworkMapState s = state();
    EXPECT_EQ(keysOf(MapLayer::practices), std::vector<std::string>{"p1"});
    EXPECT_EQ(s.counts.at(MapLayer::practices), 1);
    EXPECT_EQ(s.failed, std::set<MapLayer>{MapLayer::practices});
    EXPECT_EQ(keysOf(MapLayer::jobs), std::vector<std::string>{"j1"});
    EXPECT_FALSE(s.viewportEmpty());
    // Covered again without an error: the mark goes.
    queueAnswer(jobsAnswer({"p2"}, "practices"));
    auto again = controller()->retry({MapLayer::practices});
    ASSERT_TRUE(settle([&] { return again.isReady(); }));
    EXPECT_TRUE(state().failed.empty());
    EXPECT_EQ(keysOf(MapLayer::jobs), std::vector<std::string>{"j1"}) << "a layer not asked for keeps its features";
    // Failed again, then switched off.
    queueAnswer(partial);
    loadAndSettle();
    EXPECT_EQ(state().failed, std::set<MapLayer>{MapLayer::practices});
    controller()->toggle(MapLayer::practices);
    EXPECT_TRUE(state().failed.empty());
    EXPECT_EQ(keysOf(MapLayer::practices), std::vector<std::string>{"p2"}) << "kept, only not visible";
    for (const auto& f : state().visible()) EXPECT_NE(f.layer, MapLayer::practices);
}

TEST_F(MapControllerTest, WithEveryLayerOffNothingIsRequested) {
    start();
    for (MapLayer layer : mapLayers()) controller()->toggle(layer);
    loadAndSettle();
    settleWire(60ms);
    EXPECT_TRUE(mapRequests().empty());
    EXPECT_FALSE(state().viewportEmpty());
    EXPECT_TRUE(state().enabled.empty());
}

TEST_F(MapControllerTest, AnEmptyAnswerForEveryLayerIsAnEmptyViewport) {
    start();
    queueAnswer(Json::object());
    loadAndSettle();
    EXPECT_TRUE(state().viewportEmpty());
    EXPECT_TRUE(state().counts.count(MapLayer::jobs));
    EXPECT_EQ(state().counts.at(MapLayer::jobs), std::nullopt);
}

TEST_F(MapControllerTest, ALayerSwitchedOffWhoseRequestIsSupersededLeavesLoading) {
    start();
    hold.hold();
    auto first = controller()->load();
    ASSERT_TRUE(awaitServer("/map/network", 1));
    controller()->toggle(MapLayer::practices);
    EXPECT_TRUE(state().loading.count(MapLayer::practices));
    auto second = controller()->retry({MapLayer::jobs});
    EXPECT_FALSE(state().loading.count(MapLayer::practices));
    hold.release();
    ASSERT_TRUE(settle([&] { return first.isReady() && second.isReady(); }));
    ASSERT_EQ(mapRequests().size(), 2u);
    EXPECT_EQ(param(mapRequests()[1], "layers"), "jobs,colleagues,study_clubs,schools,ce_events");
    EXPECT_FALSE(state().isLoading()) << "no layer is left loading for good";
    EXPECT_TRUE(state().hasLoaded);
}

TEST_F(MapControllerTest, TheDetailProviderCancelsItsRequestWhenDisposed) {
    start();
    hold.hold();
    const MapPinRef ref{MapLayer::jobs, "j1", {40, -74}};
    auto sub = platform::listen(*container, mapPinDetailProvider(ref), [](const auto*, const auto&) {});
    ASSERT_TRUE(awaitServer("/map/network/pins/jobs/j1", 1));
    ASSERT_EQ(recording->tokens.size(), 1u);
    EXPECT_FALSE(recording->tokens[0]->isCancelled());
    sub.close();
    loop.runUntilIdle();
    EXPECT_TRUE(recording->tokens[0]->isCancelled());
    hold.release();
}

TEST_F(MapControllerTest, TheDetailProviderGivesTheDetailOrTheFailure) {
    start();
    detailFor = [](const httplib::Request& req) {
        if (req.path.find("bad") != std::string::npos) return Json{{"layer", "jobs"}};
        return Json{{"layer", "jobs"}, {"key", "j1"}, {"kind", "pin"}, {"title", "Associate"}};
    };
    const MapPinRef good{MapLayer::jobs, "j1", {40, -74}};
    const MapPinRef bad{MapLayer::jobs, "bad", {40, -74}};
    auto a = platform::listen(*container, mapPinDetailProvider(good), [](const auto*, const auto&) {});
    auto b = platform::listen(*container, mapPinDetailProvider(bad), [](const auto*, const auto&) {});
    ASSERT_TRUE(settle([&] {
        return !platform::read(*container, mapPinDetailProvider(good)).isLoading() &&
               !platform::read(*container, mapPinDetailProvider(bad)).isLoading();
    }));
    EXPECT_EQ(platform::read(*container, mapPinDetailProvider(good)).valueOrNull()->title, "Associate");
    EXPECT_TRUE(platform::read(*container, mapPinDetailProvider(bad)).hasError());
}

TEST(MapPinRef, EqualityAndHashAgree) {
    const MapPinRef a{MapLayer::jobs, "k", {1, 2}};
    const MapPinRef same{MapLayer::jobs, "k", {1, 2}};
    const MapPinRef zero{MapLayer::jobs, "k", {0.0, 2}};
    const MapPinRef negZero{MapLayer::jobs, "k", {-0.0, 2}};
    EXPECT_EQ(a, same);
    EXPECT_EQ(std::hash<MapPinRef>{}(a), std::hash<MapPinRef>{}(same));
    EXPECT_EQ(zero, negZero);
    EXPECT_EQ(std::hash<MapPinRef>{}(zero), std::hash<MapPinRef>{}(negZero));
    EXPECT_FALSE(a == (MapPinRef{MapLayer::schools, "k", {1, 2}}));
    EXPECT_FALSE(a == (MapPinRef{MapLayer::jobs, "k", {1, 2.5}}));
    std::unordered_set<MapPinRef> set{a, same, zero, negZero};
    EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace quorvane::map_test
