// The network map as a member meets it, the application built and wired as
// main() does, against the local backend program with the map switched on,
// another process reading the window over the accessibility bus: the map
// asks nothing before its tab is first chosen and is kept over a change of
// tab; Dana Reyes opens "Map" from the rail and hears the "Jobs" chip with its count;
// she opens a job's card, presses "View job" and reaches that listing's
// page, and back on the map the card is still open; she switches to the
// list, and after the application starts again the list comes back.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <gtkmm/togglebutton.h>

#include "app/config/router/app_router.h"
#include "app/config/router/records/invites.h"
#include "app/config/router/records/main.h"
#include "app/config/router/records/spaces.h"
#include "app/config/router/records/users.h"
#include "app/views/jobs/jobs_paths.h"
#include "app/config/theme/color_scheme.h"
#include "app/views/main/nav/c_nav_item.h"
#include "app/views/map/map_card.h"
#include "app/views/map/map_list_view.h"
#include "app/views/map/map_page.h"
#include "app/views/map/widgets/map_marker.h"
#include "platform/http/url.h"
#include "platform/ui/map/map_view.h"
#include "platform/ui/selection_controls.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class MapJourneyTest : public ProgramJourneyTest {
protected:
    void SetUp() override {
        programSettings = {"--map-network", "on"};
        ProgramJourneyTest::SetUp();
    }
    void start(int width, int height) {
        wireAsTheStartUp();
        openTheApp(width, height);
        ASSERT_NO_FATAL_FAILURE(signInToTheProgram());
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    NetworkMapScreen* screen() { return shown<NetworkMapScreen>("network-map-screen"); }
    NetworkMapState state() { return platform::read(*container, networkMapControllerProvider); }
    void openTheMapFromTheRail() {
        ASSERT_TRUE(waitFor([&] { return shown<CNavItem>("desktop-rail-map") != nullptr; }));
        shown<CNavItem>("desktop-rail-map")->activate();
        ASSERT_TRUE(waitFor([&] { return screen() && state().hasLoaded && !state().isLoading(); }))
            << router().location();
    }
    // A job's own marker: a jobs cluster is tapped (zooming in) until pins show.
    MapMarker* aJobPin() {
        for (int round = 0; round < 8; ++round) {
            MapMarker* cluster = nullptr;
            for (const MapFeature& f : state().visible()) {
                if (f.layer != MapLayer::jobs) continue;
                MapMarker* m = screen()->marker(f.key);
                if (!m) continue;
                if (f.kind == MapFeatureKind::pin) return m;
                if (!cluster) cluster = m;
            }
            if (!cluster) return nullptr;
            const double before = screen()->zoom();
            cluster->clicked();
            if (!waitFor([&] { return screen()->zoom() > before && !state().isLoading(); })) return nullptr;
            waitFor([&] { return state().viewport.zoom >= static_cast<int>(before) + 2 && !state().isLoading(); });
        }
        return nullptr;
    }
    void shot(const std::string& name) {
        int rounds = 0;
        waitFor([&] { return ++rounds > 25; });
        viewtest::screenshotIfAsked(*window, name);
    }
};

TEST_F(MapJourneyTest, DanaHearsTheJobsChipOpensAJobAndKeepsTheListAcrossARestart) {
    ASSERT_NO_FATAL_FAILURE(start(1440, 900));
    // Signed in on another tab, the map has asked nothing yet.
    ASSERT_TRUE(waitFor([&] { return mapped("main-page") != nullptr; }));
    EXPECT_FALSE(container->exists(networkMapControllerProvider.def())) << "the map was built before its tab";
    ASSERT_NO_FATAL_FAILURE(openTheMapFromTheRail());
    ASSERT_EQ(screen()->mode(), MapViewMode::map);
    // Kept over a change of tab.
    {
        NetworkMapScreen* first = screen();
        router().go("/?tab=feed");
        ASSERT_TRUE(waitFor([&] { return screen() == nullptr; })) << router().location();
        router().go("/?tab=map");
        ASSERT_TRUE(waitFor([&] { return screen() != nullptr; })) << router().location();
        EXPECT_EQ(screen(), first);
    }
    const auto jobs = state().counts[MapLayer::jobs];
    ASSERT_TRUE(jobs.has_value());
    ASSERT_GT(*jobs, 0);
    const std::string chip = "Jobs, " + (*jobs == 1 ? std::string("1 result") : std::to_string(*jobs) + " results") +
                             ", selected";
    const auto nodes = overTheBus();
    EXPECT_TRUE(named(nodes, chip)) << chip << "\n" << listOf(nodes);
    shot("map_screen_1440");

    // A job's card, "View job", that listing's page; back, the card stays.
    MapMarker* pin = aJobPin();
    ASSERT_NE(pin, nullptr) << "no job pin on the map";
    const std::string key = pin->feature().key;
    pin->clicked();
    ASSERT_TRUE(waitFor([&] { return screen()->card() && screen()->card()->shownState() == "content"; }));
    shot("map_job_card_1440");
    // The card is drawn whole: the overlay's window is as tall as the card.
    {
        Gtk::Widget* card = screen()->card();
        int x = 0, y = 0, w = 0, h = 0;
        card->get_window()->get_geometry(x, y, w, h);
        EXPECT_GE(h, card->get_allocated_height());
        EXPECT_GT(card->get_allocated_height(), 100);
    }
    Gtk::Button* view = nullptr;
    ASSERT_TRUE(waitFor([&] { return (view = shown<Gtk::Button>("map-action-view_job")) != nullptr; }));
    EXPECT_EQ(uitest::accessibleOf(*view).name, "View job");
    view->clicked();
    ASSERT_TRUE(waitFor([&] { return router().location().rfind("/jobs/", 0) == 0; })) << router().location();
    EXPECT_NE(router().location().find(platform::encodeUriComponent(key)), std::string::npos) << router().location();
    ASSERT_TRUE(waitFor([&] { return mapped("job-detail-page") != nullptr; }));
    router().pop();
    ASSERT_TRUE(waitFor([&] { return screen() && screen()->card(); })) << router().location();
    ASSERT_EQ(screen()->cards().size(), 1u);
    EXPECT_EQ(screen()->cards().front().key, key);

    // Back closes the card before it would leave the map.
    const std::string onTheMap = router().location();
    EXPECT_TRUE(router().backDispatcher().handleBack());
    ASSERT_TRUE(waitFor([&] { return screen()->cards().empty(); }));
    EXPECT_EQ(router().location(), onTheMap);
    ASSERT_NE(screen()->marker(key), nullptr);
    screen()->marker(key)->clicked();
    ASSERT_TRUE(waitFor([&] { return screen()->card() && screen()->card()->shownState() == "content"; }));

    // Escape closes the card and the focus goes back to its marker.
    viewtest::giveToplevelFocus(*window);
    viewtest::sendKey(*window, loop, GDK_KEY_Escape);
    ASSERT_TRUE(waitFor([&] { return screen()->cards().empty(); }));
    EXPECT_TRUE(waitFor([&] { return screen()->marker(key) && screen()->marker(key)->is_focus(); }));

    // "List", remembered on the device.
    auto* segments = shown<platform::SegmentedControl>("map-view-switch");
    ASSERT_NE(segments, nullptr);
    segments->segment("list")->clicked();
    ASSERT_TRUE(waitFor([&] { return screen() && screen()->listView() != nullptr; }));
    shot("map_list_1440");
    window.reset();
    viewtest::settle(loop, 2);
    container.reset();
    loop.runUntilIdle();
    openTheApp(900, 800);
    ASSERT_TRUE(waitFor([&] { return mapped("main-page") != nullptr; }));
    router().go("/?tab=map");
    ASSERT_TRUE(waitFor([&] { return screen() && screen()->listView() != nullptr; })) << router().location();
    EXPECT_EQ(screen()->mode(), MapViewMode::list);
    shot("map_list_900");

    // Back on the map at this width, a job's card fits the narrower page.
    shown<platform::SegmentedControl>("map-view-switch")->segment("map")->clicked();
    ASSERT_TRUE(waitFor([&] { return screen()->listView() == nullptr && state().hasLoaded && !state().isLoading(); }));
    MapMarker* narrowPin = aJobPin();
    ASSERT_NE(narrowPin, nullptr);
    narrowPin->clicked();
    ASSERT_TRUE(waitFor([&] { return screen()->card() && screen()->card()->shownState() == "content"; }));
    shot("map_job_card_900");
    // The map paints only its own area: the controls above stay in sight.
    {
        auto* controls = screen()->get_children().front();
        int x = 0, y = 0;
        controls->translate_coordinates(*window, 0, 0, x, y);
        auto pixels = Gdk::Pixbuf::create(window->get_window(), x, y, controls->get_allocated_width(),
                                          controls->get_allocated_height());
        ASSERT_TRUE(pixels);
        const Color low = ColorScheme::light().surfaceContainerLow;
        int asMap = 0, all = 0;
        for (int py = 0; py < pixels->get_height(); py += 3)
            for (int px = 0; px < pixels->get_width(); px += 3, ++all) {
                const guint8* p = pixels->get_pixels() + py * pixels->get_rowstride() + px * pixels->get_n_channels();
                if (p[0] == low.red() && p[1] == low.green() && p[2] == low.blue()) ++asMap;
            }
        EXPECT_LT(asMap * 10, all) << asMap << " of " << all << " pixels in the map's own colour";
    }
    EXPECT_LE(screen()->card()->get_allocated_width(), screen()->get_allocated_width());
}

// Each of a card's actions leads to its page; finding people opens the
// colleagues tab on a wide window and the colleagues page on a narrow one.
TEST_F(MapJourneyTest, EveryActionReachesItsPageAndFindingPeopleFollowsTheWidth) {
    ASSERT_NO_FATAL_FAILURE(start(1440, 900));
    ASSERT_NO_FATAL_FAILURE(openTheMapFromTheRail());
    const std::string mapAt = router().location();
    auto perform = [&](MapLayer layer, MapAction action) {
        MapPinDetail detail;
        detail.layer = layer;
        detail.title = "Seen on the map";
        screen()->_perform(detail, action);
    };
    auto reaches = [&](const std::string& where) {
        EXPECT_TRUE(waitFor([&] { return router().location() == where; })) << router().location() << " not " << where;
        router().go(mapAt);
        EXPECT_TRUE(waitFor([&] { return screen() != nullptr; })) << router().location();
    };
    SpaceDetailPageRoute space;
    space.spaceId = "space-on-the-map";
    perform(MapLayer::studyClubs, {MapActionType::openSpace, std::string("space-on-the-map")});
    ASSERT_NO_FATAL_FAILURE(reaches(space.location()));
    perform(MapLayer::jobs, {MapActionType::viewJob, std::nullopt, std::string("job-on-the-map")});
    ASSERT_NO_FATAL_FAILURE(reaches(JobsPaths::detail("job-on-the-map")));
    perform(MapLayer::ceEvents, {MapActionType::manageMeeting, std::string("club-one"), std::nullopt, std::nullopt,
                                 std::string("offering-two")});
    ASSERT_NO_FATAL_FAILURE(reaches("/spaces/club-one/ce-offerings/offering-two"));
    perform(MapLayer::colleagues, {MapActionType::inviteColleague});
    ASSERT_NO_FATAL_FAILURE(reaches(CreateInvitePageRoute{}.location()));
    perform(MapLayer::colleagues, {MapActionType::findPeople});
    MainPageRoute colleaguesTab;
    colleaguesTab.tab = "colleagues";
    ASSERT_NO_FATAL_FAILURE(reaches(colleaguesTab.location()));
    // The referral is the card's own button: the action leads nowhere.
    perform(MapLayer::practices, {MapActionType::referPatient});
    viewtest::settle(loop, 2);
    EXPECT_EQ(router().location(), mapAt);

    // Under 550 pixels wide the same action opens the colleagues page.
    window.reset();
    viewtest::settle(loop, 2);
    container.reset();
    loop.runUntilIdle();
    openTheApp(500, 900);
    ASSERT_TRUE(waitFor([&] { return mapped("main-page") != nullptr; }));
    router().go("/?tab=map");
    ASSERT_TRUE(waitFor([&] { return screen() != nullptr && state().hasLoaded; })) << router().location();
    ASSERT_LT(window->get_width(), 550);
    perform(MapLayer::colleagues, {MapActionType::findPeople});
    EXPECT_TRUE(waitFor([&] { return router().location() == ColleaguesPageRoute{}.location(); })) << router().location();
}

}  // namespace
