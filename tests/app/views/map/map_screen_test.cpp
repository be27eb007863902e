// The map screen's pieces: the distance and title texts, marker and glyph
// sizes, the chips' names and the status line, the tile template rule and
// the stored view mode; then the glyphs painted once per look and the
// markers and chips as assistive technology reads them.
#include "app/views/map/map_page.h"

#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <string>
#include <vector>

#include "app/views/map/map_card.h"
#include "app/views/map/map_list_view.h"
#include "app/views/map/widgets/map_controls.h"
#include "app/views/map/widgets/map_marker.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace quorvane {
namespace {

MapFeature pin(const std::string& label, MapLayer layer = MapLayer::jobs) {
    MapFeature f;
    f.kind = MapFeatureKind::pin;
    f.key = "k-" + label;
    f.layer = layer;
    f.label = label;
    return f;
}

MapFeature cluster(MapLayer layer, std::int64_t count) {
    MapFeature f;
    f.kind = MapFeatureKind::cluster;
    f.key = "c";
    f.layer = layer;
    f.count = count;
    return f;
}

MapFeature metro(std::optional<std::int64_t> count, std::optional<std::int64_t> fewer = std::nullopt) {
    MapFeature f;
    f.kind = MapFeatureKind::metro;
    f.key = "m";
    f.layer = MapLayer::colleagues;
    f.count = count;
    f.fewerThan = fewer;
    return f;
}

TEST(MapScreenTexts, DistancesAndMiles) {
    struct Row {
        double miles;
        const char* distance;
        const char* short_;
    };
    for (const Row& r : {Row{0.4, "under a mile away", "under a mile"}, Row{0.49, "under a mile away", "under a mile"},
                         Row{0.5, "1 mile away", "1 mile"}, Row{1.4, "1 mile away", "1 mile"},
                         Row{1.49, "1 mile away", "1 mile"}, Row{1.5, "2 miles away", "2 miles"},
                         Row{2.5, "3 miles away", "3 miles"}, Row{5.2, "5 miles away", "5 miles"}}) {
        EXPECT_EQ(mapDistanceText(r.miles), r.distance) << r.miles;
        EXPECT_EQ(mapMilesText(r.miles), r.short_) << r.miles;
    }
}

TEST(MapScreenTexts, FeatureTitlesAndWhatIsAnnounced) {
    struct Row {
        MapFeature feature;
        double miles;
        bool zoomsIn;
        const char* title;
        const char* spoken;
    };
    const std::vector<Row> rows = {
        {pin("Associate dentist"), 0.3, false, "Associate dentist", "Associate dentist, job, under a mile"},
        {cluster(MapLayer::practices, 12), 4, false, "12 practices in this area",
         "12 practices in this area, double tap to see them."},
        {cluster(MapLayer::practices, 12), 4, true, "12 practices in this area",
         "12 practices in this area, double tap to zoom in."},
        {cluster(MapLayer::jobs, 1), 4, true, "1 job in this area", "1 job in this area, double tap to zoom in."},
        {metro(1), 2.5, false, "1 colleague nearby", "1 colleague nearby, 3 miles"},
        {metro(4), 12, false, "4 colleagues nearby", "4 colleagues nearby, 12 miles"},
        {metro(std::nullopt, 5), 0.2, false, "Fewer than 5 colleagues nearby",
         "Fewer than 5 colleagues nearby, under a mile"},
        {metro(std::nullopt), 0.2, false, "Fewer than 3 colleagues nearby",
         "Fewer than 3 colleagues nearby, under a mile"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(mapFeatureTitle(r.feature), std::optional<std::string>(r.title));
        EXPECT_EQ(mapFeatureSemantics(r.feature, r.miles, r.zoomsIn), std::optional<std::string>(r.spoken));
    }
}

TEST(MapScreenMarkers, BoxAndGlyphSizesAndClusterCounts) {
    struct Row {
        MapFeature feature;
        int box;
        int glyph;
    };
    for (const Row& r : {Row{pin("a"), 48, 30}, Row{cluster(MapLayer::jobs, 3), 48, 40}, Row{metro(std::nullopt), 48, 36},
                         Row{metro(2), 48, 36}, Row{metro(3), 60, 48}, Row{metro(9), 60, 48}, Row{metro(10), 76, 64},
                         Row{metro(24), 76, 64}, Row{metro(25), 96, 84}, Row{metro(300), 96, 84}}) {
        const MapMarkerSize s = mapMarkerSize(r.feature);
        EXPECT_EQ(s.box, r.box) << r.feature.count.value_or(-1);
        EXPECT_EQ(s.glyph, r.glyph) << r.feature.count.value_or(-1);
    }
    EXPECT_EQ(mapClusterCountText(99), "99");
    EXPECT_EQ(mapClusterCountText(100), "99+");
    EXPECT_EQ(mapClusterCountText(1), "1");
}

TEST(MapScreenControls, ChipNamesAndTheStatusLinesPrecedence) {
    NetworkMapState s;
    s.enabled = {MapLayer::jobs, MapLayer::schools};
    s.counts[MapLayer::jobs] = 1;
    s.counts[MapLayer::practices] = 7;
    s.counts[MapLayer::schools] = 4;
    s.failed = {MapLayer::schools};
    EXPECT_EQ(mapChipAccessibleName(MapLayer::jobs, s), "Jobs, 1 result, selected");
    EXPECT_EQ(mapChipAccessibleName(MapLayer::practices, s), "Practices, not selected");
    EXPECT_EQ(mapChipAccessibleName(MapLayer::schools, s), "Schools, could not load, selected");
    s.counts[MapLayer::jobs] = 12;
    EXPECT_EQ(mapChipAccessibleName(MapLayer::jobs, s), "Jobs, 12 results, selected");

    struct Row {
        bool loading, offline, truncated;
        MapStatusLine line;
    };
    for (const Row& r : {Row{true, true, true, MapStatusLine::loading}, Row{false, true, true, MapStatusLine::offline},
                         Row{false, false, true, MapStatusLine::truncated}, Row{false, false, false, MapStatusLine::none}}) {
        NetworkMapState t;
        if (r.loading) t.loading = {MapLayer::jobs};
        t.offline = r.offline;
        t.truncated = r.truncated;
        EXPECT_EQ(mapStatusLineOf(t), r.line);
    }
    NetworkMapState never;
    never.offline = true;
    EXPECT_EQ(mapOfflineText(never), "Could not load the map.");
    never.fetchedAt = platform::DateTime::utc(2026, 3, 4, 15, 4);
    EXPECT_EQ(mapOfflineText(never).rfind("Offline. Updated ", 0), 0u) << mapOfflineText(never);
}

TEST(MapScreenTiles, OnlyHttpsTemplatesOfAnotherHostAndTheLocalBackendsOwnTiles) {
    struct Row {
        std::string tileTemplate;
        std::string apiBase;
        bool loopback;
        std::optional<std::string> expected;
    };
    const std::string good = "https://tiles.example.com/{z}/{x}/{y}.png";
    const std::vector<Row> rows = {
        {"", "https://api.quorvane.test", false, std::nullopt},
        {"  " + good + " ", "https://api.quorvane.test", false, good},
        {"http://tiles.example.com/{z}/{x}/{y}.png", "https://api.quorvane.test", false, std::nullopt},
        {"https:///{z}/{x}/{y}.png", "https://api.quorvane.test", false, std::nullopt},
        {"https://tile.openstreetmap.org/{z}/{x}/{y}.png", "", false, std::nullopt},
        {"https://a.TILE.OpenStreetMap.org/{z}/{x}/{y}.png", "", false, std::nullopt},
        {"https://openstreetmap.org.example.com/{z}/{x}/{y}.png", "", false,
         std::string("https://openstreetmap.org.example.com/{z}/{x}/{y}.png")},
        {"https://user@tiles.example.com/{z}/{x}/{y}.png", "", false, std::nullopt},
        // The local backend's tiles: only in the dev and test flavours.
        {"", "http://127.0.0.1:8080", true, std::string("http://127.0.0.1:8080/tiles/{z}/{x}/{y}.png")},
        {"", "http://127.0.0.1:8080", false, std::nullopt},
        {"http://127.0.0.1:8080/other/{z}/{x}/{y}.png", "", true, std::nullopt},
        {"http://tiles.example.com/tiles/{z}/{x}/{y}.png", "", true, std::nullopt},
    };
    for (const Row& r : rows)
        EXPECT_EQ(mapTileUrlFor({r.tileTemplate, r.apiBase, r.loopback}), r.expected) << r.tileTemplate << " " << r.apiBase;
}

TEST(MapScreenMode, NamesAreExact) {
    EXPECT_EQ(mapViewModeFromName(std::string("map")), MapViewMode::map);
    EXPECT_EQ(mapViewModeFromName(std::string("list")), MapViewMode::list);
    for (const char* other : {"List", "MAP", " map", "", "grid"})
        EXPECT_EQ(mapViewModeFromName(std::string(other)), std::nullopt) << other;
    EXPECT_EQ(mapViewModeFromName(std::nullopt), std::nullopt);
    EXPECT_EQ(mapViewModeName(MapViewMode::list), "list");
    EXPECT_EQ(mapEmptyReasonWire(MapEmptyReason::newUser), "new_user");
    EXPECT_EQ(mapEmptyReasonWire(MapEmptyReason::noLocation), "no_location");
}

TEST(MapCardTexts, HeadingsAndSubtitles) {
    MapPinDetail c;
    c.layer = MapLayer::jobs;
    c.kind = MapCardKind::cluster;
    c.count = 30;
    c.items.resize(20);
    c.hasMore = true;
    EXPECT_EQ(mapCardHeading(c), "30 jobs here");
    EXPECT_EQ(mapCardSubtitle(c), std::optional<std::string>("The nearest 20"));
    c.count.reset();
    c.hasMore = false;
    c.items.resize(1);
    c.layer = MapLayer::practices;
    EXPECT_EQ(mapCardHeading(c), "1 practice here");
    EXPECT_EQ(mapCardSubtitle(c), std::nullopt);

    MapPinDetail m;
    m.kind = MapCardKind::metro;
    m.layer = MapLayer::colleagues;
    m.title = "San Francisco, CA";
    EXPECT_EQ(mapCardHeading(m), "San Francisco, CA");
    EXPECT_EQ(mapCardSubtitle(m), std::optional<std::string>("Fewer than 3 colleagues you follow"));
    m.count = 1;
    EXPECT_EQ(mapCardSubtitle(m), std::optional<std::string>("1 colleague you follow"));
    m.count = 4;
    EXPECT_EQ(mapCardSubtitle(m), std::optional<std::string>("4 colleagues you follow"));

    MapPinDetail p;
    p.kind = MapCardKind::pin;
    EXPECT_EQ(mapCardSubtitle(p), std::nullopt);
    p.distanceMiles = 0.4;
    EXPECT_EQ(mapCardSubtitle(p), std::optional<std::string>("under a mile away"));
    p.subtitle = "Portland, ME";
    EXPECT_EQ(mapCardSubtitle(p), std::optional<std::string>("Portland, ME · under a mile away"));
    EXPECT_EQ(mapActionLabel(MapActionType::viewJob), "View job");
    EXPECT_EQ(mapActionLabel(MapActionType::inviteColleague), "Invite a colleague");
}

class MapScreenWidgets : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewtest::startGtk(); }
};

TEST_F(MapScreenWidgets, EachLookIsPaintedOnceAndAMarkerIsOneNamedButton) {
    const std::size_t before = MapGlyph::cachedLooks();
    const MapFeature a = cluster(MapLayer::schools, 150);
    auto first = MapGlyph::paint(a, false);
    auto again = MapGlyph::paint(a, false);
    EXPECT_EQ(first->cobj(), again->cobj());
    EXPECT_EQ(first->get_width(), 48);
    auto selected = MapGlyph::paint(a, true);
    EXPECT_NE(selected->cobj(), first->cobj());
    EXPECT_EQ(MapGlyph::cachedLooks(), before + 2);
    EXPECT_EQ(MapGlyph::paint(metro(25), false)->get_width(), 96);

    MapMarker marker(pin("Hygienist"), false, "Hygienist, job, 1 mile", {});
    EXPECT_EQ(marker.get_name(), "map-marker-k-Hygienist");
    EXPECT_EQ(uitest::accessibleOf(marker).name, "Hygienist, job, 1 mile");
    EXPECT_TRUE(marker.get_can_focus());
}

// A marker at rest is painted by the map at once: what it paints must be
// what the toolkit draws of it; hovered, pressed or focused it is left to
// the toolkit.
TEST_F(MapScreenWidgets, AMarkerAtRestPaintsAsTheToolkitDrawsItAndOtherwiseLeavesItToTheToolkit) {
    Gtk::Window window;
    window.set_default_size(200, 200);
    auto* marker = Gtk::make_managed<MapMarker>(cluster(MapLayer::jobs, 12), true, "12 jobs in this area", [](const MapFeature&) {});
    marker->set_halign(Gtk::ALIGN_CENTER);
    marker->set_valign(Gtk::ALIGN_CENTER);
    window.add(*marker);
    window.show_all();
    for (int i = 0; i < 200 && marker->get_allocated_width() <= 1; ++i) {
        while (gtk_events_pending()) gtk_main_iteration_do(false);
        gtk_container_check_resize(GTK_CONTAINER(window.gobj()));
    }
    const int w = marker->get_allocated_width(), h = marker->get_allocated_height();
    ASSERT_GE(w, 48);
    // Shown, a window gives its first control the focus.
    window.unset_focus();
    auto drawnBy = [&](bool plain) {
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
        auto cr = Cairo::Context::create(surface);
        if (plain) EXPECT_TRUE(marker->paintPlain(cr));
        else gtk_widget_draw(GTK_WIDGET(marker->gobj()), cr->cobj());
        surface->flush();
        return surface;
    };
    auto toolkit = drawnBy(false), plain = drawnBy(true);
    int differing = 0, painted = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* a = toolkit->get_data() + y * toolkit->get_stride() + x * 4;
            const unsigned char* b = plain->get_data() + y * plain->get_stride() + x * 4;
            painted += a[3] > 0;
            for (int k = 0; k < 4; ++k) differing += std::abs(a[k] - b[k]) > 2;
        }
    EXPECT_GT(painted, 500) << "the glyph is drawn";
    EXPECT_EQ(differing, 0);

    auto scratch = Cairo::Context::create(Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h));
    marker->set_state_flags(Gtk::STATE_FLAG_PRELIGHT, false);
    EXPECT_FALSE(marker->paintPlain(scratch));
    marker->unset_state_flags(Gtk::STATE_FLAG_PRELIGHT);
    EXPECT_TRUE(marker->paintPlain(scratch));
    marker->grab_focus();
    EXPECT_FALSE(marker->paintPlain(scratch));
}

}  // namespace
}  // namespace quorvane
