// The map API against a loopback REST server: the request's query, the
// answer's shape, errors with and without an answer, cancellation, and the
// pin key as one path segment.
#include <gtest/gtest.h>

#include "platform/async/errors.h"
#include "platform/http/vexo_exception.h"
#include "tests/app/views/map/map_test_fixture.h"

namespace quorvane::map_test {
namespace {

class MapApiTest : public MapFixture {
protected:
    template <class T>
    std::exception_ptr failureOf(platform::Future<T>& f) {
        EXPECT_TRUE(settle([&] { return f.isReady(); }));
        try {
            f.get();
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
    static std::pair<int, std::optional<std::string>> mapFailure(const std::exception_ptr& e) {
        try {
            if (e) std::rethrow_exception(e);
        } catch (const NetworkMapException& m) {
            return {m.status, m.error};
        } catch (...) {
            return {-1, std::string("other failure")};
        }
        return {-2, std::string("no failure")};
    }
};

TEST_F(MapApiTest, TheMapRequestSendsBboxZoomLayersAndAnchorInOrder) {
    const auto q = VexoNetworkMapApi::_mapQuery({-122.5, 37, -121, 38.25, 1},
                                                {MapLayer::colleagues, MapLayer::jobs, MapLayer::studyClubs},
                                                MapPoint{39.5, -98.35});
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[0], (std::pair<std::string, std::vector<std::string>>{"bbox", {"-122.5000,37.0000,-121.0000,38.2500"}}));
    EXPECT_EQ(q[1].first, "zoom");
    EXPECT_EQ(q[2], (std::pair<std::string, std::vector<std::string>>{"layers", {"colleagues,jobs,study_clubs"}}));
    EXPECT_EQ(q[3], (std::pair<std::string, std::vector<std::string>>{"anchor", {"39.5000,-98.3500"}}));

    struct Case {
        int zoom;
        const char* sent;
    };
    for (const Case& c : std::vector<Case>{{1, "2"}, {19, "18"}, {9, "9"}}) {
        auto f = mapApi->fetch({-1, -1, 1, 1, c.zoom}, {MapLayer::schools});
        ASSERT_TRUE(settle([&] { return f.isReady(); }));
        f.get();
        const auto sent = mapRequests().back();
        EXPECT_EQ(param(sent, "zoom"), c.sent);
        EXPECT_EQ(param(sent, "layers"), "schools");
        EXPECT_EQ(param(sent, "anchor"), "<absent>");
        EXPECT_EQ(param(sent, "bbox"), "-1.0000,-1.0000,1.0000,1.0000");
    }
}

TEST_F(MapApiTest, AnAnswerIsReadTolerantly) {
    queueAnswer(Json::parse(R"({"counts": {"jobs": 2}, "layers": {"jobs": [
        {"key": "j1", "lat": 40, "lng": -74, "kind": "pin", "label": "Hygienist"},
        {"key": "j2", "lat": 400, "lng": -74, "kind": "pin"}]}, "truncated": true})"));
    auto f = mapApi->fetch({-80, 30, -70, 45, 6}, {MapLayer::jobs}, MapPoint{40, -74});
    ASSERT_TRUE(settle([&] { return f.isReady(); }));
    const NetworkMapResponse r = f.get();
    ASSERT_EQ(r.layers.at(MapLayer::jobs).size(), 1u);
    EXPECT_EQ(r.layers.at(MapLayer::jobs)[0].label, "Hygienist");
    EXPECT_EQ(r.counts.at(MapLayer::jobs), 2);
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(param(mapRequests().back(), "anchor"), "40.0000,-74.0000");
}

TEST_F(MapApiTest, FailuresCarryTheStatusAndTheServersErrorText) {
    struct Case {
        int status;
        Json body;
        int expectedStatus;
        std::optional<std::string> expectedError;
    };
    const std::vector<Case> cases = {
        {503, Json{{"error", "map_disabled"}}, 503, std::string("map_disabled")},
        {400, Json{{"error", 7}}, 400, std::nullopt},
        {404, Json::array({"x"}), 404, std::nullopt},
        {200, Json::array({1}), 200, std::string("shape")},
        {200, Json(nullptr), 200, std::string("shape")},
    };
    for (const Case& c : cases) {
        failEvery(std::make_pair(c.status, c.body));
        auto f = mapApi->fetch({-1, -1, 1, 1, 5}, {MapLayer::jobs});
        const auto failure = mapFailure(failureOf(f));
        EXPECT_EQ(failure.first, c.expectedStatus) << c.body.dump();
        EXPECT_EQ(failure.second, c.expectedError) << c.body.dump();
    }
}

TEST_F(MapApiTest, NoAnswerIsStatusZero) {
    testing_http::LoopbackServer gone;
    gone.start();
    const std::string url = gone.url();
    gone.stop();
    ApiConfig config;
    config.apiBaseUrl = url;
    auto offline = std::make_shared<VexoNetworkMapApi>(VexoInstance::create(session.hooks(), std::nullopt, config));
    auto f = offline->fetch({-1, -1, 1, 1, 5}, {MapLayer::jobs});
    for (int i = 0; i < 200 && !f.isReady(); ++i) {
        loop.runUntil([&] { return f.isReady(); }, 25ms);
        if (!f.isReady()) loop.advanceOpen(1s);
    }
    ASSERT_TRUE(f.isReady());
    std::exception_ptr e;
    try {
        f.get();
    } catch (...) {
        e = std::current_exception();
    }
    EXPECT_EQ(mapFailure(e), (std::pair<int, std::optional<std::string>>{0, std::nullopt}));
}

TEST_F(MapApiTest, ACancelledRequestFailsWithTheClientsCancellationUnchanged) {
    hold.hold();
    platform::CancelToken token;
    auto f = mapApi->fetch({-1, -1, 1, 1, 5}, {MapLayer::jobs}, std::nullopt, token);
    ASSERT_TRUE(awaitServer("/map/network", 1));
    token.cancel("moved on");
    ASSERT_TRUE(settle([&] { return f.isReady(); }));
    try {
        f.get();
        ADD_FAILURE() << "a cancelled request must fail";
    } catch (const platform::VexoException& e) {
        EXPECT_EQ(e.type, platform::VexoExceptionType::cancel);
    } catch (...) {
        ADD_FAILURE() << "the cancellation must pass unchanged";
    }
    hold.release();
}

TEST_F(MapApiTest, ThePinKeyTravelsAsOneSegmentAndTheDetailIsRead) {
    std::string target;
    detailFor = [&target](const httplib::Request& req) {
        target = req.target;
        return Json{{"layer", "jobs"}, {"key", "a/b c"}, {"kind", "pin"}, {"title", "Associate"},
                    {"actions", Json::array({Json{{"type", "view_job"}, {"jobId", "j1"}}})}};
    };
    EXPECT_EQ(VexoNetworkMapApi::_pinPath(MapLayer::studyClubs, "a/b c"), "/map/network/pins/study_clubs/a%2Fb%20c");
    auto f = mapApi->pinDetail(MapLayer::jobs, "a/b c", {39.5, -98.35});
    ASSERT_TRUE(settle([&] { return f.isReady(); }));
    const MapPinDetail d = f.get();
    EXPECT_EQ(d.title, "Associate");
    ASSERT_EQ(d.actions.size(), 1u);
    EXPECT_EQ(d.actions[0].jobId, "j1");
    EXPECT_EQ(target, "/map/network/pins/jobs/a%2Fb%20c?anchor=39.5000%2C-98.3500");
}

TEST_F(MapApiTest, AColleaguesPinDetailIsRefusedAsShape) {
    detailFor = [](const httplib::Request&) { return Json{{"layer", "colleagues"}, {"key", "p1"}, {"kind", "pin"}}; };
    auto f = mapApi->pinDetail(MapLayer::colleagues, "p1", {0, 0});
    EXPECT_EQ(mapFailure(failureOf(f)), (std::pair<int, std::optional<std::string>>{200, std::string("shape")}));
    detailStatus = 404;
    detailFor = [](const httplib::Request&) { return Json{{"error", "not_found"}}; };
    auto g = mapApi->pinDetail(MapLayer::jobs, "nope", {0, 0});
    EXPECT_EQ(mapFailure(failureOf(g)), (std::pair<int, std::optional<std::string>>{404, std::string("not_found")}));
}

}  // namespace
}  // namespace quorvane::map_test
