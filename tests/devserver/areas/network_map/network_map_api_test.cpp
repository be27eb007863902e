// The network map as members and hostile members meet it: metros of the
// acting member's follows, clusters per zoom, details with their actions,
// failed layers and bad input.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/ce_offerings/ce_offerings_api.h"
#include "devserver/areas/jobs/job_board.h"
#include "devserver/areas/network_map/map_grid.h"
#include "devserver/areas/spaces/spaces_api.h"

#include <set>

namespace quorvane::devserver::testing {
namespace {

constexpr const char* kWholeWorld = "-180,-85,180,85";
constexpr const char* kColorado = "-106,39,-104,41";

class NetworkMapApiTest : public DevServerTest {
protected:
    void SetUp() override { start({}); }

    void start(const std::map<std::string, std::string>& settings) {
        DevServerOptions options = testOptions(clock());
        for (const auto& [k, v] : settings) options.settings[k] = v;
        startServer(std::move(options));
        dana = api().signIn().access;
        grace = token("grace-liu");
        marcus = token("marcus-chen");
    }

    std::string token(const std::string& name) { return api().signIn(memberEmail(name), kTestPassword).access; }

    Answer map(const std::string& bbox, int zoom, const std::string& layers, const std::string& bearer) {
        return api().get("/map/network?bbox=" + bbox + "&zoom=" + std::to_string(zoom) + "&layers=" + layers, bearer);
    }

    static std::string encoded(std::string key) {
        std::string out;
        for (char c : key) out += c == '/' ? std::string("%2F") : std::string(1, c);
        return out;
    }

    std::string dana, grace, marcus;
};

const Json* mapFeature(const Json& features, const std::string& key) {
    for (const Json& f : features)
        if (f.value("key", "") == key) return &f;
    return nullptr;
}

std::set<std::string> mapActionTypes(const Json& detail) {
    std::set<std::string> types;
    for (const Json& a : detail["actions"]) types.insert(a.value("type", ""));
    return types;
}

TEST_F(NetworkMapApiTest, ColleaguesComeOnlyAsMetrosAndNoNumberBelowThree) {
    Answer whole = map(kWholeWorld, 4, "colleagues", dana);
    ASSERT_EQ(whole.status, 200) << whole.body.dump();
    const Json& metros = whole.body["layers"]["colleagues"];
    for (const Json& f : metros) EXPECT_EQ(f["kind"], "metro") << f.dump();
    const Json* sanFrancisco = mapFeature(metros, "metro/San Francisco/CA");
    ASSERT_NE(sanFrancisco, nullptr) << metros.dump();
    EXPECT_EQ((*sanFrancisco)["count"], 4);
    const Json* austin = mapFeature(metros, "metro/Austin/TX");
    ASSERT_NE(austin, nullptr) << metros.dump();
    EXPECT_FALSE(austin->contains("count"));
    EXPECT_EQ((*austin)["fewerThan"], 3);
    // Four in San Francisco, two in Austin, one in Seattle.
    EXPECT_EQ(whole.body["counts"]["colleagues"], 7);
    // No followed member's id travels.
    EXPECT_EQ(whole.body.dump().find(demoMemberId("rafael-ortiz")), std::string::npos);

    Answer texas = map("-98.5,29.8,-97,30.8", 10, "colleagues", dana);
    ASSERT_EQ(texas.status, 200);
    EXPECT_FALSE(texas.body["counts"].contains("colleagues")) << texas.body.dump();
    EXPECT_EQ(texas.body["fewerThan"]["colleagues"], 3);
    ASSERT_EQ(texas.body["layers"]["colleagues"].size(), 1u);
}

TEST_F(NetworkMapApiTest, AnotherMembersMapShowsNoneOfTheirNetwork) {
    Answer grace_map = map(kWholeWorld, 4, "colleagues,study_clubs,ce_events", grace);
    ASSERT_EQ(grace_map.status, 200) << grace_map.body.dump();
    EXPECT_TRUE(grace_map.body["layers"]["colleagues"].empty()) << grace_map.body.dump();
    EXPECT_EQ(grace_map.body["fewerThan"]["colleagues"], 3);
    // Dana's private club and its offerings are not on Grace's map.
    const std::string dump = grace_map.body.dump();
    EXPECT_EQ(dump.find(demoSpaceId("implant-study-club")), std::string::npos);
    EXPECT_EQ(dump.find(demoCeOfferingId("implant-guided-surgery")), std::string::npos);
    Answer dana_map = map("-123,45,-122,46", 18, "study_clubs,ce_events", dana);
    EXPECT_NE(dana_map.body.dump().find(demoSpaceId("implant-study-club")), std::string::npos) << dana_map.body.dump();
    // Nor do the details of Dana's metros, club or offering answer her.
    for (const std::string& path :
         {"/map/network/pins/colleagues/" + encoded("metro/San Francisco/CA"),
          "/map/network/pins/study_clubs/" + demoSpaceId("implant-study-club"),
          "/map/network/pins/ce_events/" + demoCeOfferingId("implant-guided-surgery")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(api().get(path, grace).status, 404);
        EXPECT_EQ(api().get(path, dana).status, 200);
    }
}

TEST_F(NetworkMapApiTest, JobsClusterPerZoom) {
    Answer wide = map(kColorado, 4, "jobs", dana);
    ASSERT_EQ(wide.status, 200) << wide.body.dump();
    const int total = wide.body["counts"]["jobs"].get<int>();
    EXPECT_GT(total, 30);
    ASSERT_EQ(wide.body["layers"]["jobs"].size(), 1u) << wide.body.dump();
    EXPECT_EQ(wide.body["layers"]["jobs"][0]["kind"], "cluster");
    EXPECT_EQ(wide.body["layers"]["jobs"][0]["count"], total);

    Answer close = map(kColorado, 14, "jobs", dana);
    ASSERT_EQ(close.status, 200);
    EXPECT_EQ(close.body["counts"]["jobs"], total);
    // Denver, Boulder and Aurora apart.
    ASSERT_EQ(close.body["layers"]["jobs"].size(), 3u) << close.body.dump();
    int sum = 0;
    for (const Json& f : close.body["layers"]["jobs"]) sum += f.value("count", 1);
    EXPECT_EQ(sum, total);
    EXPECT_FALSE(close.body["truncated"].get<bool>());

    // The wide cluster's detail: the nearest 20 from Boulder, and more.
    const std::string key = wide.body["layers"]["jobs"][0]["key"];
    EXPECT_NE(key.find('/'), std::string::npos);
    Answer detail = api().get("/map/network/pins/jobs/" + encoded(key) + "?anchor=40.0176,-105.2797", dana);
    ASSERT_EQ(detail.status, 200) << detail.body.dump();
    EXPECT_EQ(detail.body["kind"], "cluster");
    EXPECT_EQ(detail.body["count"], total);
    EXPECT_TRUE(detail.body["hasMore"].get<bool>());
    ASSERT_EQ(detail.body["items"].size(), 20u);
    EXPECT_NEAR(detail.body["items"][0]["distanceMiles"].get<double>(), 0.0, 0.01);
    double last = 0;
    for (const Json& item : detail.body["items"]) {
        EXPECT_GE(item["distanceMiles"].get<double>(), last);
        last = item["distanceMiles"].get<double>();
    }
}

TEST_F(NetworkMapApiTest, ASlashInAKeyIsDecodedOnce) {
    Answer wide = map(kColorado, 4, "jobs", dana);
    ASSERT_EQ(wide.status, 200);
    std::string twice;
    for (char c : std::string(wide.body["layers"]["jobs"][0]["key"])) twice += c == '/' ? std::string("%252F") : std::string(1, c);
    Answer answer = api().get("/map/network/pins/jobs/" + twice, dana);
    EXPECT_EQ(answer.status, 404) << answer.body.dump();
    EXPECT_EQ(answer.body["error"], "map_pin_not_found");
}

TEST_F(NetworkMapApiTest, DetailsCarryTheirActions) {
    Answer harbor = api().get("/map/network/pins/practices/" + demoSpaceId("harbor-family-dental") + "?anchor=43.6,-70.2", dana);
    ASSERT_EQ(harbor.status, 200) << harbor.body.dump();
    EXPECT_EQ(harbor.body["kind"], "pin");
    EXPECT_EQ(harbor.body["title"], "Harbor Family Dental");
    EXPECT_TRUE(harbor.body["distanceMiles"].is_number());
    bool referral = false;
    for (const Json& a : harbor.body["actions"])
        if (a["type"] == "refer_patient") referral = a["url"] == "https://harborfamilydental.example/refer";
    EXPECT_TRUE(referral) << harbor.body.dump();

    const std::string meeting = "/map/network/pins/ce_events/" + demoCeOfferingId("implant-guided-surgery");
    EXPECT_EQ(mapActionTypes(api().get(meeting, dana).body), (std::set<std::string>{"open_space", "manage_meeting"}));
    // A member of the club who does not manage it only opens it.
    EXPECT_EQ(mapActionTypes(api().get(meeting, marcus).body), (std::set<std::string>{"open_space"}));

    Answer job = api().get("/map/network/pins/jobs/" + demoJobId("reyes-associate"), dana);
    ASSERT_EQ(job.status, 200) << job.body.dump();
    EXPECT_EQ(mapActionTypes(job.body), (std::set<std::string>{"view_job", "open_space"}));
    EXPECT_TRUE(job.body["distanceMiles"].is_null());

    Answer metro = api().get("/map/network/pins/colleagues/" + encoded("metro/San Francisco/CA"), dana);
    ASSERT_EQ(metro.status, 200) << metro.body.dump();
    EXPECT_EQ(metro.body["kind"], "metro");
    EXPECT_EQ(metro.body["count"], 4);
    EXPECT_EQ(mapActionTypes(metro.body), (std::set<std::string>{"invite_colleague", "find_people"}));
    Answer small = api().get("/map/network/pins/colleagues/" + encoded("metro/Austin/TX"), dana);
    ASSERT_EQ(small.status, 200) << small.body.dump();
    EXPECT_FALSE(small.body.contains("count"));
    EXPECT_EQ(small.body["fewerThan"], 3);
}

TEST_F(NetworkMapApiTest, BadInputIsAnswered400NamingIt) {
    struct Case {
        std::string query;
        std::string field;
    };
    const Case cases[] = {
        {"zoom=4&layers=jobs", "bbox"},
        {"bbox=1,2,3&zoom=4&layers=jobs", "bbox"},
        {"bbox=a,b,c,d&zoom=4&layers=jobs", "bbox"},
        {"bbox=-200,0,0,10&zoom=4&layers=jobs", "bbox"},
        {"bbox=0,-91,10,10&zoom=4&layers=jobs", "bbox"},
        {"bbox=10,0,0,10&zoom=4&layers=jobs", "bbox"},
        {"bbox=0,10,5,0&zoom=4&layers=jobs", "bbox"},
        {"bbox=0,0,10,10,&zoom=4&layers=jobs", "bbox"},
        {"bbox=0,0,nan,10&zoom=4&layers=jobs", "bbox"},
        {"bbox=0,0,10,10&layers=jobs", "zoom"},
        {"bbox=0,0,10,10&zoom=1&layers=jobs", "zoom"},
        {"bbox=0,0,10,10&zoom=19&layers=jobs", "zoom"},
        {"bbox=0,0,10,10&zoom=4.5&layers=jobs", "zoom"},
        {"bbox=0,0,10,10&zoom=-4&layers=jobs", "zoom"},
        {"bbox=0,0,10,10&zoom=abc&layers=jobs", "zoom"},
        {"bbox=0,0,10,10&zoom=4", "layers"},
        {"bbox=0,0,10,10&zoom=4&layers=", "layers"},
        {"bbox=0,0,10,10&zoom=4&layers=jobs,planets", "layers"},
        {"bbox=0,0,10,10&zoom=4&layers=JOBS", "layers"},
        {"bbox=0,0,10,10&zoom=4&layers=jobs&anchor=91,0", "anchor"},
        {"bbox=0,0,10,10&zoom=4&layers=jobs&anchor=x", "anchor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        Answer answer = api().get("/map/network?" + c.query, dana);
        EXPECT_EQ(answer.status, 400) << answer.body.dump();
        EXPECT_EQ(answer.body["field"], c.field) << answer.body.dump();
    }
    EXPECT_EQ(api().get("/map/network/pins/planets/x", dana).body["field"], "layer");
    EXPECT_EQ(api().get("/map/network/pins/jobs/" + demoJobId("reyes-associate") + "?anchor=0,181", dana).body["field"],
              "anchor");
    for (const std::string& key : {std::string("no-such-key"), std::string("cluster%2F4%2F1%2F1"),
                                   std::string("cluster%2F99%2F1%2F1"), demoSpaceId("harbor-family-dental")}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(api().get("/map/network/pins/jobs/" + key, dana).status, 404);
    }
}

TEST_F(NetworkMapApiTest, WithoutATokenNothingIsAnswered) {
    EXPECT_EQ(api().get(std::string("/map/network?bbox=") + kWholeWorld + "&zoom=4&layers=jobs").status, 401);
    EXPECT_EQ(api().get("/map/network/pins/colleagues/" + encoded("metro/San Francisco/CA")).status, 401);
    EXPECT_EQ(api().get(std::string("/map/network?bbox=") + kWholeWorld + "&zoom=4&layers=jobs", "not-a-token").status,
              401);
}

TEST_F(NetworkMapApiTest, LayersNamedToFailAreAnsweredInErrors) {
    start({{"map-layer-errors", "jobs,schools"}});
    Answer answer = map(kWholeWorld, 4, "jobs,practices,schools", dana);
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
    EXPECT_EQ(answer.body["errors"], Json::array({"jobs", "schools"}));
    EXPECT_FALSE(answer.body["layers"].contains("jobs"));
    EXPECT_FALSE(answer.body["layers"]["practices"].empty());
    EXPECT_EQ(api().get("/map/network/pins/jobs/" + demoJobId("reyes-associate"), dana).status, 503);
}

TEST(MapGridTest, ClusterKeysReadBack) {
    struct Case {
        const char* key;
        bool reads;
    };
    const Case cases[] = {{"cluster/4/1/2", true},   {"cluster/18/0/0", true},   {"cluster/1/0/0", false},
                          {"cluster/19/0/0", false}, {"cluster/4/-1/2", false},  {"cluster/4/1", false},
                          {"cluster/4/1/2/", false}, {"cluster/4/1/2x", false},  {"cluster//1/2", false},
                          {"metro/4/1/2", false},    {"", false}};
    for (const Case& c : cases) EXPECT_EQ(mapGridCellOfKey(c.key).has_value(), c.reads) << c.key;
    const MapGridCell cell = mapGridCellOf(39.7475, -104.9946, 9);
    const auto read = mapGridCellOfKey("cluster/9/" + std::to_string(cell.x) + "/" + std::to_string(cell.y));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->x, cell.x);
    EXPECT_EQ(read->y, cell.y);
}

TEST(MapGridTest, OnePointInACellIsAPinAndMoreAreAClusterAtTheirMean) {
    const std::vector<MapGridPoint> points = {
        {"a", 39.70, -104.90, "A"}, {"b", 39.72, -104.92, "B"}, {"c", 47.60, -122.33, "C"}};
    const auto wide = clusterMapPoints(points, 2);
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_FALSE(wide[0].point);
    EXPECT_EQ(wide[0].count, 2u);
    EXPECT_NEAR(wide[0].lat, 39.71, 1e-9);
    EXPECT_EQ(wide[1].point, 2u);
    EXPECT_EQ(wide[1].key, "c");
    EXPECT_EQ(clusterMapPoints(points, 18).size(), 3u);
}

TEST(MapGridTest, FeaturesAboveTheCapAreLeftOutAndSaidSo) {
    std::vector<MapGridPoint> points;
    for (int i = 0; i < 12; ++i) points.push_back({"p" + std::to_string(i), -60.0 + 10 * i, -170.0 + 25 * i, "P"});
    struct Case {
        std::size_t cap;
        std::size_t kept;
        bool truncated;
    };
    for (const Case& c : {Case{12, 12, false}, Case{20, 12, false}, Case{11, 11, true}, Case{0, 0, true}}) {
        bool truncated = !c.truncated;
        EXPECT_EQ(clusterMapPoints(points, 18, c.cap, &truncated).size(), c.kept) << c.cap;
        EXPECT_EQ(truncated, c.truncated) << c.cap;
    }
}

}  // namespace
}  // namespace quorvane::devserver::testing
