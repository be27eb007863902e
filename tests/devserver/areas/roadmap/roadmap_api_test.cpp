// The roadmap area over real HTTP: the public and the member's reads, one
// vote per member and item, and the seeded changelog.
#include "devserver/areas/roadmap/roadmap_api.h"
#include "tests/devserver/dev_server_fixture.h"

namespace quorvane::devserver::testing {
namespace {

using RoadmapApiTest = DevServerTest;

const Json* itemNamed(const Json& answer, const std::string& id) {
    for (const Json& item : answer["items"])
        if (item["id"] == id) return &item;
    return nullptr;
}

TEST_F(RoadmapApiTest, TheSeedHoldsEveryStageAndKindAndTheChangelogSharesADay) {
    Answer roadmap = api().get("/public/roadmap");
    ASSERT_EQ(roadmap.status, 200) << roadmap.body.dump();
    std::set<std::string> stages, kinds;
    for (const Json& item : roadmap.body["items"]) {
        stages.insert(item["stage"].get<std::string>());
        kinds.insert(item["kind"].get<std::string>());
        EXPECT_FALSE(item["viewerVoted"].get<bool>());
    }
    EXPECT_EQ(stages, (std::set<std::string>{"now", "next", "exploring", "shipped"}));
    EXPECT_EQ(kinds, (std::set<std::string>{"feature", "known_issue"}));

    Answer changelog = api().get("/public/changelog");
    ASSERT_EQ(changelog.status, 200);
    std::map<std::string, int> perDay;
    for (const Json& release : changelog.body["changelog"]) ++perDay[release["date"].get<std::string>()];
    EXPECT_GE(changelog.body["changelog"].size(), 4u);
    EXPECT_TRUE(std::any_of(perDay.begin(), perDay.end(), [](const auto& d) { return d.second == 2; }));

    EXPECT_EQ(api().get("/roadmap").status, 401);
}

TEST_F(RoadmapApiTest, AMemberVotesOnceAndSeesTheirOwnFlag) {
    const std::string id = demoRoadmapItemId("case-folders");
    const std::string path = "/roadmap/" + id + "/vote";
    Tokens demo = api().signIn();
    const std::int64_t before = (*itemNamed(api().get("/public/roadmap").body, id))["votes"].get<std::int64_t>();

    Answer voted = api().post(path, Json::object(), demo.access);
    ASSERT_EQ(voted.status, 200) << voted.body.dump();
    EXPECT_EQ(voted.body, (Json{{"votes", before + 1}, {"viewerVoted", true}}));
    EXPECT_EQ(api().post(path, Json::object(), demo.access).body["votes"], before + 1);

    EXPECT_TRUE((*itemNamed(api().get("/roadmap", demo.access).body, id))["viewerVoted"].get<bool>());
    Tokens grace = api().signIn(memberEmail("grace-liu"));
    EXPECT_TRUE((*itemNamed(api().get("/roadmap", grace.access).body, id))["viewerVoted"].get<bool>());
    Tokens alex = api().signIn(memberEmail("alex-morgan"));
    EXPECT_FALSE((*itemNamed(api().get("/roadmap", alex.access).body, id))["viewerVoted"].get<bool>());
    EXPECT_EQ((*itemNamed(api().get("/public/roadmap").body, id))["votes"], before + 1);

    Answer withdrawn = api().del(path, demo.access);
    EXPECT_EQ(withdrawn.body, (Json{{"votes", before}, {"viewerVoted", false}}));
    EXPECT_EQ(api().del(path, demo.access).body["votes"], before);

    EXPECT_EQ(api().post("/roadmap/nothing/vote", Json::object(), demo.access).status, 404);
    EXPECT_EQ(api().post("/roadmap/" + demoRoadmapItemId("slow-upload-retry") + "/vote", Json::object(), demo.access)
                  .status,
              400);
    EXPECT_EQ(api().post(path, Json::object()).status, 401);
}

}  // namespace
}  // namespace quorvane::devserver::testing
