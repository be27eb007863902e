// The tiles area: a drawn PNG for every tile of a zoom's range, open to
// anyone, and refusals outside it; and the timeline choices the membership
// PATCH stores, as the member and as hostile members meet it.
#include "tests/devserver/dev_server_fixture.h"

#include <httplib.h>

#include "devserver/areas/practices/practices_api.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverTilesTest : public DevServerTest {
protected:
    httplib::Result fetch(const std::string& path) {
        httplib::Client client("127.0.0.1", server_->port());
        return client.Get(path);
    }
};

TEST_F(DevserverTilesTest, ATileIsADrawnPngForAnyoneWithinItsZoomsRange) {
    for (const char* path : {"/tiles/0/0/0.png", "/tiles/11/467/843.png", "/tiles/19/524287/0.png"}) {
        auto r = fetch(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 200) << path;
        EXPECT_EQ(r->get_header_value("Content-Type"), "image/png");
        EXPECT_EQ(r->get_header_value("Cache-Control"), "public, max-age=86400");
        ASSERT_GT(r->body.size(), 8u);
        EXPECT_EQ(r->body.substr(1, 3), "PNG");
    }
    // Each tile is drawn with its own numbers.
    EXPECT_NE(fetch("/tiles/3/1/2.png")->body, fetch("/tiles/3/2/1.png")->body);
    for (const char* path : {"/tiles/20/0/0.png", "/tiles/-1/0/0.png", "/tiles/2/4/0.png", "/tiles/2/0/4.png",
                             "/tiles/2/-1/0.png", "/tiles/x/0/0.png", "/tiles/2/0/1x.png"}) {
        auto r = fetch(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 400) << path;
    }
    EXPECT_EQ(fetch("/tiles/2/0/1.jpg")->status, 404);
}

TEST_F(DevserverTilesTest, TimelineChoicesAreStoredOnTheMembersOwnMembershipsOnly) {
    const std::string priya = api().signIn(memberEmail("priya-natarajan"), kTestPassword).access;
    const std::string sam = api().signIn(memberEmail("sam-okafor"), kTestPassword).access;
    const std::string base = "/api/users/" + demoMemberId("priya-natarajan") + "/memberships";
    const std::string houston = devserver::demoId("organization-membership", "priya-natarajan-locum-houston");

    Answer apart = api().patch(base + "/by-id/" + houston, Json{{"timelineShowSeparately", true}}, priya);
    ASSERT_EQ(apart.status, 200) << apart.body.dump();
    EXPECT_EQ(apart.body["data"]["timelineShowSeparately"], true);
    EXPECT_EQ(apart.body["data"]["customFields"]["timeline_show_separately"], true);
    Answer hide = api().patch(base + "/by-id/" + houston, Json{{"displayOnProfile", false}}, priya);
    ASSERT_EQ(hide.status, 200);
    EXPECT_EQ(hide.body["data"]["displayOnProfile"], false);

    // Others no longer see it; she does.
    auto holds = [&](const Answer& list) {
        for (const Json& m : list.body["data"])
            if (m["id"] == houston) return true;
        return false;
    };
    EXPECT_FALSE(holds(api().get(base, sam)));
    EXPECT_TRUE(holds(api().get(base, priya)));

    // A practice membership takes the same choices.
    const std::string dana = api().signIn().access;
    const std::string danaBase = "/api/users/" + demoMemberId("dana-reyes") + "/memberships";
    const std::string lakeside = devserver::demoId("practice-relationship", "dana-reyes-lakeside-dental-ypsilanti");
    const std::size_t shownBefore = api().get(danaBase, priya).body["data"].size();
    Answer practice = api().patch(danaBase + "/by-id/" + lakeside, Json{{"displayOnProfile", false}}, dana);
    ASSERT_EQ(practice.status, 200) << practice.body.dump();
    EXPECT_EQ(practice.body["data"]["displayOnProfile"], false);
    const Answer othersSee = api().get(danaBase, priya);
    EXPECT_EQ(othersSee.body["data"].size(), shownBefore - 1);
    for (const Json& m : othersSee.body["data"]) EXPECT_NE(m["id"], lakeside);

    // Hostile: another member's membership, wrong types, no token.
    EXPECT_EQ(api().patch(base + "/by-id/" + houston, Json{{"displayOnProfile", true}}, sam).status, 403);
    EXPECT_EQ(api().patch("/api/users/" + demoMemberId("sam-okafor") + "/memberships/by-id/" + houston,
                          Json{{"displayOnProfile", true}}, sam)
                  .status,
              403);
    EXPECT_EQ(api().patch(base + "/by-id/" + houston, Json{{"displayOnProfile", "no"}}, priya).status, 400);
    EXPECT_EQ(api().patch(base + "/by-id/" + houston, Json{{"timelineShowSeparately", 1}}, priya).status, 400);
    EXPECT_EQ(api().send("PATCH", base + "/by-id/" + houston, R"({"displayOnProfile":true})", std::nullopt).status, 401);
    EXPECT_FALSE(holds(api().get(base, sam)));
}

}  // namespace
}  // namespace quorvane::devserver::testing
