// A map card's detail across a change of member: A opens a job's card and
// the detail is still on the wire when A signs out and B signs in. B's map
// opens at B's home region with no card, and A's answer, let go afterwards,
// shows nowhere in B's session.
#include "tests/app/views/map/map_screen_harness.h"

namespace quorvane::two_member {
namespace {

class MapCardTwoMemberTest : public MapScreenHarness {
protected:
    void SetUp() override {
        // Each member's own job where they live, and its card.
        mapAnswer = [](const std::string& member) {
            const double lat = member == kMemberA ? 31.5 : 42.9, lng = member == kMemberA ? -99.3 : -75.5;
            Json pins = Json::array({{{"key", "job-of-" + member}, {"lat", lat}, {"lng", lng}, {"kind", "pin"}}});
            return Json{{"layers", {{"jobs", pins}}}, {"counts", {{"jobs", 1}}}};
        };
        detailAnswer = [](const std::string& member, const std::string&, const std::string& key) {
            return Json{{"layer", "jobs"}, {"key", key}, {"kind", "pin"}, {"title", "Listing of " + member}};
        };
        MapScreenHarness::SetUp();
    }
};

TEST_F(MapCardTwoMemberTest, AsDetailAnsweredAfterTheSwitchShowsNothingAndBsMapStartsAtBsRegion) {
    NetworkMapScreen* screenA = openScreen(kMemberA, windowA);
    ASSERT_TRUE(featureOf(std::string("job-of-") + kMemberA).has_value());
    ASSERT_TRUE(mapState().region.has_value());
    EXPECT_EQ(mapState().region->code, "TX");

    detailHold.hold();
    screenA->_onFeature(*featureOf(std::string("job-of-") + kMemberA));
    ASSERT_TRUE(settleOpen([&] { return detailHold.arrived() == 1; }));
    EXPECT_EQ(readers().front(), std::string(kMemberA) + " job-of-" + kMemberA);
    ASSERT_NE(screenA->card(), nullptr);
    EXPECT_EQ(screenA->card()->shownState(), "skeleton");

    // Signing out takes the member's pages down, as the app's shell does.
    ASSERT_NO_FATAL_FAILURE(signOut());
    windowA.reset();
    ASSERT_NO_FATAL_FAILURE(signIn(kMemberB));
    detailHold.release();
    settleFor(300ms);

    NetworkMapScreen* screenB = openScreen(kMemberB, windowB);
    ASSERT_TRUE(settleOpen([&] { return featureOf(std::string("job-of-") + kMemberB).has_value(); }));
    settleFor(300ms);
    ASSERT_TRUE(mapState().region.has_value());
    EXPECT_EQ(mapState().region->code, "NY");
    EXPECT_FALSE(featureOf(std::string("job-of-") + kMemberA).has_value()) << "A's features are not on B's map";
    EXPECT_TRUE(screenB->cards().empty());
    EXPECT_EQ(screenB->card(), nullptr);
    EXPECT_FALSE(shows(*windowB, std::string("Listing of ") + kMemberA));
    for (const std::string& read : readers())
        EXPECT_NE(read, std::string(kMemberB) + " job-of-" + kMemberA) << "A's card is not asked again for B";

    // B's own card is read with B's bearer.
    screenB->_onFeature(*featureOf(std::string("job-of-") + kMemberB));
    ASSERT_TRUE(settleOpen([&] { return screenB->card() && screenB->card()->shownState() == "content"; }));
    EXPECT_TRUE(shows(*windowB, std::string("Listing of ") + kMemberB));
    EXPECT_FALSE(shows(*windowB, std::string("Listing of ") + kMemberA));
    EXPECT_EQ(readers().back(), std::string(kMemberB) + " job-of-" + kMemberB);
}

}  // namespace
}  // namespace quorvane::two_member
