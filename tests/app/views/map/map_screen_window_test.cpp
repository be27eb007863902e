// The map screen in a real window against a loopback backend: a cluster
// tapped below zoom 11 zooms in and opens nothing, at 11 it opens its card;
// an item opens in back mode and Escape or a tap on the map returns to the
// cluster, whose closing gives the focus back to its marker; Tab walks into
// the markers and Enter opens one; the view and empty events go once each.
#include "tests/app/views/map/map_screen_harness.h"

#include "app/views/map/widgets/map_marker.h"
#include "platform/ui/map/map_view.h"
#include "tests/platform/ui/input_events.h"

namespace quorvane::two_member {
namespace {

constexpr double kClusterLat = 30.27, kClusterLng = -97.74;

class MapScreenWindowTest : public MapScreenHarness {
protected:
    void SetUp() override {
        mapAnswer = [this](const std::string&) {
            if (emptyMap) return Json{{"layers", {{"jobs", Json::array()}}}, {"counts", {{"jobs", 0}}}};
            Json jobs = Json::array({{{"key", "jobs-cluster"}, {"lat", kClusterLat}, {"lng", kClusterLng}, {"kind", "cluster"}, {"count", 3}},
                                     {{"key", "job-north"}, {"lat", kClusterLat + 0.02}, {"lng", kClusterLng}, {"kind", "pin"}}});
            return Json{{"layers", {{"jobs", jobs}}}, {"counts", {{"jobs", 4}}}};
        };
        detailAnswer = [](const std::string&, const std::string&, const std::string& key) {
            if (key == "jobs-cluster")
                return Json{{"layer", "jobs"},
                            {"key", key},
                            {"kind", "cluster"},
                            {"count", 3},
                            {"items", Json::array({{{"key", "job-one"}, {"title", "Associate dentist"}},
                                                   {{"key", "job-two"}, {"title", "Hygienist"}}})}};
            return Json{{"layer", "jobs"}, {"key", key}, {"kind", "pin"}, {"title", "Listing " + key}};
        };
        MapScreenHarness::SetUp();
    }
    // Moves the camera and waits for the map's answer at that zoom.
    void moveTo(NetworkMapScreen& screen, double zoom) {
        screen._moveTo({kClusterLat, kClusterLng}, zoom);
        ASSERT_TRUE(settleOpen([&] {
            return std::abs(screen.zoom() - zoom) < 1e-9 && !mapState().isLoading() && screen.marker("jobs-cluster");
        }));
        settleFor(400ms);
    }
    void pressKey(guint key) {
        viewtest::giveToplevelFocus(*windowA);
        quorvane::testing::sendKeyEvent(GTK_WIDGET(windowA->gobj()), key, GdkModifierType(0));
        settleFor(50ms);
    }

    static bool focusedForAssistiveTechnology(Gtk::Widget& widget) {
        AtkObject* accessible = gtk_widget_get_accessible(widget.gobj());
        AtkStateSet* states = atk_object_ref_state_set(accessible);
        const bool focused = atk_state_set_contains_state(states, ATK_STATE_FOCUSED);
        g_object_unref(states);
        return focused;
    }

    bool emptyMap = false;
};

TEST_F(MapScreenWindowTest, AClusterZoomsInBelowElevenAndOpensItsCardFromEleven) {
    NetworkMapScreen* screen = openScreen(kMemberA, windowA);
    ASSERT_NO_FATAL_FAILURE(moveTo(*screen, 10.5));
    screen->marker("jobs-cluster")->clicked();
    settleFor(100ms);
    EXPECT_NEAR(screen->zoom(), 12.5, 1e-9);
    EXPECT_NEAR(screen->mapView()->camera().zoom, 12.5, 1e-9);
    EXPECT_TRUE(screen->cards().empty());
    EXPECT_EQ(screen->card(), nullptr);
    EXPECT_TRUE(readers().empty()) << "no card was asked for";

    ASSERT_NO_FATAL_FAILURE(moveTo(*screen, 11));
    screen->marker("jobs-cluster")->clicked();
    ASSERT_TRUE(settleOpen([&] { return screen->card() && screen->card()->shownState() == "content"; }));
    ASSERT_EQ(screen->cards().size(), 1u);
    EXPECT_EQ(screen->cards().front().key, "jobs-cluster");
    EXPECT_NEAR(screen->zoom(), 11, 1e-9) << "opening a card does not move the map";
    // Only the tapped marker is selected, as assistive technology reads it.
    EXPECT_TRUE(screen->marker("jobs-cluster")->selected());
    EXPECT_FALSE(screen->marker("job-north")->selected());
    EXPECT_TRUE(uitest::accessibleOf(*screen->marker("jobs-cluster")).selected);
    EXPECT_FALSE(uitest::accessibleOf(*screen->marker("job-north")).selected);
}

TEST_F(MapScreenWindowTest, AnItemOpensInBackModeAndEveryWayBackReturnsToTheClusterThenToItsMarker) {
    NetworkMapScreen* screen = openScreen(kMemberA, windowA);
    ASSERT_NO_FATAL_FAILURE(moveTo(*screen, 11));
    screen->marker("jobs-cluster")->clicked();
    ASSERT_TRUE(settleOpen([&] { return screen->card() && screen->card()->shownState() == "content"; }));
    ASSERT_TRUE(shows(*windowA, "Hygienist"));

    auto openTheItem = [&] {
        screen->_openItem("job-two");
        ASSERT_TRUE(settleOpen([&] { return screen->card() && screen->card()->shownState() == "content"; }));
        ASSERT_EQ(screen->cards().size(), 2u);
        EXPECT_TRUE(shows(*windowA, "Listing job-two"));
        // Back mode: the card's close control goes back to the list.
        auto* back = viewtest::onlyOne(windowA.get(), "map-card-close");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(uitest::accessibleOf(*back).name, "Back to the list");
    };
    auto backAtTheCluster = [&] {
        ASSERT_TRUE(settleOpen([&] { return screen->cards().size() == 1u && screen->card() &&
                                            screen->card()->shownState() == "content"; }));
        EXPECT_EQ(screen->cards().back().key, "jobs-cluster");
        EXPECT_TRUE(shows(*windowA, "Hygienist"));
    };

    ASSERT_NO_FATAL_FAILURE(openTheItem());
    pressKey(GDK_KEY_Escape);
    ASSERT_NO_FATAL_FAILURE(backAtTheCluster());

    ASSERT_NO_FATAL_FAILURE(openTheItem());
    // A tap on the map itself, away from the markers and the card.
    platform::map::MapView* map = screen->mapView();
    GdkWindow* gw = map->get_window()->gobj();
    quorvane::testing::sendButtonEvent(gw, GDK_BUTTON_PRESS, 30, 30);
    quorvane::testing::sendButtonEvent(gw, GDK_BUTTON_RELEASE, 30, 30);
    settleFor(50ms);
    ASSERT_EQ(screen->cards().size(), 1u) << "the tap closed the item's card";
    ASSERT_NO_FATAL_FAILURE(backAtTheCluster());

    ASSERT_NO_FATAL_FAILURE(openTheItem());
    auto* back = dynamic_cast<Gtk::Button*>(viewtest::onlyOne(windowA.get(), "map-card-close"));
    ASSERT_NE(back, nullptr);
    back->clicked();
    ASSERT_NO_FATAL_FAILURE(backAtTheCluster());

    // Closing the cluster's card gives the focus back to the cluster's marker.
    pressKey(GDK_KEY_Escape);
    ASSERT_TRUE(settleOpen([&] { return screen->cards().empty(); }));
    ASSERT_TRUE(settleOpen([&] {
        viewtest::settle(loop, 1);
        return screen->marker("jobs-cluster") && screen->marker("jobs-cluster")->is_focus();
    }));
    EXPECT_TRUE(focusedForAssistiveTechnology(*screen->marker("jobs-cluster")));
    EXPECT_FALSE(screen->marker("jobs-cluster")->selected());
}

TEST_F(MapScreenWindowTest, TabWalksFromTheMapIntoItsMarkersAndEnterOpensOne) {
    NetworkMapScreen* screen = openScreen(kMemberA, windowA);
    ASSERT_NO_FATAL_FAILURE(moveTo(*screen, 11));
    viewtest::giveToplevelFocus(*windowA);
    screen->mapView()->grab_focus();
    settleFor(20ms);
    ASSERT_TRUE(screen->mapView()->is_focus());
    pressKey(GDK_KEY_Tab);
    MapMarker* first = screen->marker("jobs-cluster");
    ASSERT_TRUE(first->is_focus()) << "Tab goes from the map to its first marker";
    pressKey(GDK_KEY_Tab);
    ASSERT_TRUE(screen->marker("job-north")->is_focus());
    pressKey(GDK_KEY_Return);
    ASSERT_TRUE(settleOpen([&] { return screen->card() && screen->card()->shownState() == "content"; }));
    EXPECT_EQ(screen->cards().front().key, "job-north");
    pressKey(GDK_KEY_Escape);
    ASSERT_TRUE(settleOpen([&] { return screen->cards().empty(); }));
}

TEST_F(MapScreenWindowTest, TheViewEventGoesOnceAndEachEmptyReasonOnce) {
    homeStates.erase(kMemberA);
    emptyMap = true;
    NetworkMapScreen* screen = openScreen(kMemberA, windowA);
    ASSERT_FALSE(mapState().region.has_value());
    ASSERT_TRUE(settleOpen([&] { return mapState().viewportEmpty(); }));
    // Moving about an empty map, and over a rebuild of the body.
    for (double zoom : {5.0, 6.0, 7.0}) {
        screen->_moveTo({39.0, -98.0}, zoom);
        ASSERT_TRUE(settleOpen([&] { return !mapState().isLoading() && std::abs(screen->zoom() - zoom) < 1e-9; }));
        settleFor(400ms);
    }
    screen->_setMode(MapViewMode::list);
    settleFor(100ms);
    screen->_setMode(MapViewMode::map);
    settleFor(400ms);
    // Features again, none from people the member follows: the new member's
    // prompt, once however often the map moves.
    emptyMap = false;
    for (double zoom : {8.0, 9.0}) {
        screen->_moveTo({kClusterLat, kClusterLng}, zoom);
        ASSERT_TRUE(settleOpen([&] { return !mapState().isLoading() && screen->marker("jobs-cluster"); }));
        settleFor(400ms);
    }
    const auto sent = sentEvents();
    EXPECT_EQ(countOf(sent, "map_viewed"), 1);
    EXPECT_EQ(countOf(sent, "map_empty_shown"), 3) << "no_location, viewport and new_user, once each";
    EXPECT_EQ(countOf(sent, "map_view_switched"), 2);
}

}  // namespace
}  // namespace quorvane::two_member
