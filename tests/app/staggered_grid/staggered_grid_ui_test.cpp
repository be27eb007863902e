// The grid in a real scrolled window under the test display: lazy building,
// parking and its return, drawing and hit order, focus and the keyboard,
// accessibility, and screenshots light and dark.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/scrolledwindow.h>

#include <map>
#include <string>

#include "app/staggered_grid/host/grid_test_host.h"
#include "app/staggered_grid/staggered_grid.h"
#include "app/staggered_grid/widgets/sliver.h"
#include "platform/ui/list_item_row.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/ui/ui_test_support.h"

namespace quorvane::staggered_grid {
namespace {

// 0xRRGGBB of one pixel of a GdkWindow.
unsigned pixel(GdkWindow* window, int x, int y) {
    GdkPixbuf* pb = gdk_pixbuf_get_from_window(window, x, y, 1, 1);
    if (!pb) return 0;
    const guchar* p = gdk_pixbuf_get_pixels(pb);
    unsigned rgb = (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
    g_object_unref(pb);
    return rgb;
}

int brightness(unsigned rgb) { return int((rgb >> 16) & 0xff) + int((rgb >> 8) & 0xff) + int(rgb & 0xff); }

class StaggeredGridTest : public UiTest {
protected:
    void show(StaggeredGrid* g) {
        grid = g;
        scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
        scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scrolled->add(grid->widget());
        content->pack_start(*scrolled, Gtk::PACK_EXPAND_WIDGET);
        scrolled->show_all();
        pump();
    }
    void make(int columns, int tiles = testing::kHostTiles) {
        show(testing::makeHostGrid(columns, [this](int i) { ++builds[i]; }, tiles));
    }

    SliverStaggeredGrid& sliver() { return grid->sliver(); }
    GtkAdjustment* adjustment() { return sliver().vadjustment(); }
    double page() { return gtk_adjustment_get_page_size(adjustment()); }
    double value() { return gtk_adjustment_get_value(adjustment()); }
    void scrollTo(double v) {
        gtk_adjustment_set_value(adjustment(), v);
        pump();
    }
    // The tile's place in the grid's viewport (the tiles sit in a window
    // of their own that scrolling moves).
    GtkAllocation allocation(int index) {
        GtkWidget* item = sliver().tileItem(index);
        GtkAllocation a{};
        gtk_widget_get_allocation(item, &a);
        int x = 0, y = 0;
        if (gtk_widget_translate_coordinates(item, grid->gobj(), 0, 0, &x, &y)) {
            a.x = x;
            a.y = y;
        }
        return a;
    }
    bool inViewport(int index) {
        GtkAllocation a = allocation(index);
        return a.y >= 0 && a.y + std::min(a.height, int(page())) <= page() + 1;
    }
    // Every live tile lies within the viewport and its 600-pixel cache, give
    // or take one tile: once the first tile of the area is placed, the tiles
    // after it count as inside even where their column lags behind, and a
    // wide tile may have to start at the next level below the area.
    void expectLiveTilesNearTheViewport() {
        const int tallest = 300;
        for (int i = 0; i < testing::kHostTiles; ++i)
            if (sliver().isLive(i)) {
                GtkAllocation a = allocation(i);
                EXPECT_GT(a.y + a.height, -600 - tallest) << i;
                EXPECT_LT(a.y, page() + 600 + tallest) << i;
            }
    }
    int maxBuilt() { return builds.empty() ? -1 : builds.rbegin()->first; }
    // Lets the frame clock paint the window.
    void paintFrames(int n) { quorvane::viewtest::paintFrames(*window, loop, n); }

    StaggeredGrid* grid = nullptr;
    Gtk::ScrolledWindow* scrolled = nullptr;
    std::map<int, int> builds;
};

TEST_F(StaggeredGridTest, BuildsOnlyTheTilesNearTheViewport) {
    for (int columns : {2, 3}) {
        SCOPED_TRACE(columns);
        builds.clear();
        make(columns);
        ASSERT_TRUE(sliver().tileItem(0));
        EXPECT_GT(sliver().liveCount(), std::size_t(columns * 2));
        EXPECT_LT(sliver().builtCount(), std::size_t(30 * columns));
        EXPECT_FALSE(sliver().tileItem(200));
        expectLiveTilesNearTheViewport();
        // The extent so far is a guess from the tiles laid out.
        EXPECT_GT(gtk_adjustment_get_upper(adjustment()), 20 * page());

        scrollTo(6000);
        EXPECT_LT(sliver().liveCount(), std::size_t(30 * columns));
        EXPECT_TRUE(sliver().isParked(0));
        EXPECT_FALSE(sliver().tileItem(999));
        expectLiveTilesNearTheViewport();
        delete scrolled;
        scrolled = nullptr;
        pump();
    }
}

TEST_F(StaggeredGridTest, ATileScrolledOutAndBackIsTheSameWidgetAndNotBuiltAgain) {
    make(2);
    GtkWidget* first = sliver().tileItem(2);
    ASSERT_TRUE(first);
    EXPECT_TRUE(gtk_widget_get_mapped(first));
    AtkObject* list = gtk_widget_get_accessible(grid->gobj());
    EXPECT_EQ(atk_object_get_role(list), ATK_ROLE_LIST);
    EXPECT_STREQ(atk_object_get_name(list), "Posts");
    EXPECT_EQ(atk_object_get_n_accessible_children(list), int(sliver().liveCount()));
    AtkObject* tile = gtk_widget_get_accessible(first);
    EXPECT_EQ(atk_object_get_role(tile), ATK_ROLE_LIST_ITEM);
    EXPECT_STREQ(atk_object_get_name(tile), "Post 2");
    EXPECT_EQ(atk_object_get_parent(tile), list) << "an item of the grid's list, whatever holds it";
    EXPECT_EQ(atk_object_get_index_in_parent(tile), 2);
    EXPECT_EQ(platform::listItemPosition(first), 3);
    EXPECT_EQ(platform::listItemCount(first), 1000);

    scrollTo(4000);
    ASSERT_TRUE(sliver().isParked(2));
    // Parked: still attached, but neither shown, hit nor in the tree.
    EXPECT_TRUE(gtk_widget_is_ancestor(first, grid->gobj()));
    EXPECT_FALSE(gtk_widget_get_mapped(first));
    EXPECT_EQ(atk_object_get_n_accessible_children(list), int(sliver().liveCount()));
    for (int i = 0; i < atk_object_get_n_accessible_children(list); ++i) {
        AtkObject* child = atk_object_ref_accessible_child(list, i);
        EXPECT_NE(child, tile);
        g_object_unref(child);
    }
    EXPECT_LT(sliver().liveCount(), sliver().builtCount());

    scrollTo(0);
    EXPECT_EQ(sliver().tileItem(2), first);
    EXPECT_TRUE(sliver().isLive(2));
    EXPECT_TRUE(gtk_widget_get_mapped(first));
    EXPECT_EQ(builds[2], 1) << "the item builder is not called again";
    for (auto& [i, n] : builds) EXPECT_EQ(n, 1) << i;
}

TEST_F(StaggeredGridTest, TilesBuiltAheadOfAScrollStayParkedUntilALayoutReachesThem) {
    make(2);
    scrollTo(400);
    int lastLive = 0;
    for (int i = 0; i < testing::kHostTiles; ++i)
        if (sliver().isLive(i)) lastLive = i;
    const int ahead = lastLive + 1;
    GtkWidget* item = sliver().tileItem(ahead);
    ASSERT_TRUE(item) << "the tiles after the last live one are built ahead";
    EXPECT_TRUE(sliver().isParked(ahead));
    EXPECT_TRUE(gtk_widget_is_ancestor(item, grid->gobj()));
    EXPECT_TRUE(gtk_widget_get_realized(item));
    EXPECT_FALSE(gtk_widget_get_mapped(item));
    EXPECT_GT(maxBuilt(), lastLive);
    EXPECT_LE(maxBuilt(), lastLive + 6) << "a few per column, no more";
    AtkObject* list = gtk_widget_get_accessible(grid->gobj());
    EXPECT_EQ(atk_object_get_n_accessible_children(list), int(sliver().liveCount()));

    scrollTo(1600);
    ASSERT_TRUE(sliver().isLive(ahead));
    EXPECT_EQ(sliver().tileItem(ahead), item);
    EXPECT_TRUE(gtk_widget_get_mapped(item));
    EXPECT_GT(allocation(ahead).height, 1);
    for (auto& [i, n] : builds) EXPECT_EQ(n, 1) << i;
}

TEST_F(StaggeredGridTest, OverlappingTilesDrawTheHigherIndexOnTopAndHitTheLower) {
    // Tile `over` is fixed at 40 but its content needs 100: it runs 48
    // pixels into the tile below it. Tiles 31 and 32 sit in different groups
    // of the grid's children, 0 and 1 in the same one: the order holds
    // across them.
    auto colour = [](double r, double g, double b, int minHeight) {
        auto* area = Gtk::make_managed<Gtk::DrawingArea>();
        area->set_size_request(-1, minHeight);
        area->signal_draw().connect([=](const Cairo::RefPtr<Cairo::Context>& cr) {
            cr->set_source_rgb(r, g, b);
            cr->paint();
            return true;
        });
        return area;
    };
    for (int over : {0, 31}) {
        SCOPED_TRACE(over);
        show(StaggeredGrid::countBuilder(
            1,
            [&](int index) -> Gtk::Widget* {
                return index == over ? colour(1, 0, 0, 100) : colour(0, 0, 1, 10);
            },
            over + 12, EdgeInsets{},
            [over](int index) {
                return std::optional<StaggeredTile>(StaggeredTile::extent(1, index == over ? 40 : 100));
            }));
        // Every tile above it takes 100 and the spacing of 12.
        scrollTo(over * 112);
        paintFrames(2);
        ASSERT_EQ(allocation(over).y, 0);
        ASSERT_EQ(allocation(over).height, 100);
        ASSERT_EQ(allocation(over + 1).y, 52);
        GdkWindow* w = gtk_widget_get_window(grid->gobj());
        EXPECT_EQ(pixel(w, 20, 20), 0xff0000u);
        EXPECT_EQ(pixel(w, 20, 75), 0x0000ffu) << "the tile after is drawn over it";
        EXPECT_EQ(sliver().tileAt(20, 75), over) << "the hit goes to the earlier tile";
        EXPECT_EQ(sliver().tileAt(20, 120), over + 1);
        quorvane::testing::sendButtonEvent(w, GDK_BUTTON_PRESS, 20, 75);
        quorvane::testing::sendButtonEvent(w, GDK_BUTTON_RELEASE, 20, 75);
        pump();
        EXPECT_EQ(focus(), sliver().tileItem(over));
        delete scrolled;
        scrolled = nullptr;
        pump();
    }
}

TEST_F(StaggeredGridTest, PixelsKeptFromEarlierFramesFollowScrollsAndChangedTiles) {
    // Scroll steps draw only what comes into view; what stayed in view must
    // still show each tile where it now is, and a tile that draws anew must
    // show its new content.
    std::map<int, unsigned> colours;
    std::map<int, Gtk::DrawingArea*> areas;
    auto colourOf = [](int index) { return (unsigned(index * 40 % 256) << 16) | (unsigned(255 - index * 8) << 8) | 0x30u; };
    show(StaggeredGrid::countBuilder(
        1,
        [&](int index) -> Gtk::Widget* {
            colours[index] = colourOf(index);
            auto* area = Gtk::make_managed<Gtk::DrawingArea>();
            areas[index] = area;
            area->signal_draw().connect([&colours, index](const Cairo::RefPtr<Cairo::Context>& cr) {
                unsigned c = colours[index];
                cr->set_source_rgb(((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0);
                cr->paint();
                return true;
            });
            return area;
        },
        30, EdgeInsets{}, [](int) { return std::optional<StaggeredTile>(StaggeredTile::extent(1, 100)); }));
    GdkWindow* w = gtk_widget_get_window(grid->gobj());
    // Every tile on screen shows its colour at rows 5 pixels into it.
    auto expectTilesShown = [&](const char* when) {
        int checked = 0;
        for (int i = 0; i < 30; ++i) {
            if (!sliver().isLive(i)) continue;
            GtkAllocation a = allocation(i);
            for (int y : {a.y + 5, a.y + a.height - 5}) {
                if (y < 0 || y >= page()) continue;
                EXPECT_EQ(pixel(w, 20, y), colours[i]) << when << ": tile " << i << " at " << y;
                ++checked;
            }
        }
        EXPECT_GT(checked, 3) << when;
    };
    paintFrames(2);
    expectTilesShown("first paint");

    colours[0] = 0x10e020u;
    areas[0]->queue_draw();
    paintFrames(1);
    EXPECT_EQ(pixel(w, 20, 50), 0x10e020u) << "a tile drawing anew shows its new content";

    for (double v : {150.0, 300.0, 700.0, 1200.0, 900.0, 250.0, 40.0, 0.0}) {
        scrollTo(v);
        paintFrames(1);
        expectTilesShown(("at " + std::to_string(int(v))).c_str());
    }
}

TEST_F(StaggeredGridTest, AScrollStepMovesTheTilesWindowAndLeavesTheTilesWhereTheyAre) {
    make(2);
    GtkWidget* tile = sliver().tileItem(3);
    ASSERT_TRUE(tile);
    GtkAllocation before{}, after{};
    gtk_widget_get_allocation(tile, &before);
    const int onScreen = allocation(3).y;
    scrollTo(100);
    ASSERT_TRUE(sliver().isLive(3));
    gtk_widget_get_allocation(tile, &after);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    EXPECT_EQ(allocation(3).y, onScreen - 100);
    // A press on the tiles' window goes to the tile under it.
    GdkWindow* tiles = gtk_widget_get_parent_window(tile);
    ASSERT_NE(tiles, gtk_widget_get_window(grid->gobj()));
    quorvane::testing::sendButtonEvent(tiles, GDK_BUTTON_PRESS, after.x + 5, after.y + 5);
    quorvane::testing::sendButtonEvent(tiles, GDK_BUTTON_RELEASE, after.x + 5, after.y + 5);
    pump();
    EXPECT_EQ(focus(), tile);
}

TEST_F(StaggeredGridTest, TilesDrawInTheTilesWindowSoAScrollMovesOneWindowNotOnePerTile) {
    make(2);
    scrollTo(400);
    GtkWidget* first = sliver().tileItem(3);
    ASSERT_TRUE(first);
    GdkWindow* tiles = gtk_widget_get_parent_window(first);
    int seen = 0;
    for (int i = 0; i < 40; ++i) {
        GtkWidget* tile = sliver().tileItem(i);
        if (!tile) continue;
        ++seen;
        EXPECT_EQ(gtk_widget_get_window(tile), tiles) << "tile " << i;
    }
    EXPECT_GT(seen, 4);
}

TEST_F(StaggeredGridTest, TabWalksIntoTilesNotBuiltYet) {
    make(2);
    const int built = maxBuilt();
    ASSERT_FALSE(sliver().tileItem(built + 4));
    gtk_widget_grab_focus(sliver().tileItem(0));
    for (int i = 1; i <= built + 4; ++i) {
        key(GDK_KEY_Tab);
        SCOPED_TRACE(i);
        ASSERT_EQ(focus(), sliver().tileItem(i));
        EXPECT_TRUE(inViewport(i));
    }
    key(GDK_KEY_Tab, GDK_SHIFT_MASK);
    EXPECT_EQ(focus(), sliver().tileItem(built + 3));
    // Into the grid from the button above: the first tile on screen.
    below->grab_focus();
    scrollTo(3000);
    key(GDK_KEY_Tab);
    auto entered = sliver().indexOfWidget(focus());
    ASSERT_TRUE(entered);
    EXPECT_TRUE(inViewport(*entered));
}

TEST_F(StaggeredGridTest, TheFocusedTileIsNeverParked) {
    make(2);
    GtkWidget* focused = sliver().tileItem(3);
    gtk_widget_grab_focus(focused);
    for (double v : {300.0, 3000.0, 9000.0}) {
        scrollTo(v);
        SCOPED_TRACE(v);
        EXPECT_TRUE(sliver().isLive(3));
        EXPECT_FALSE(sliver().isParked(3));
        EXPECT_TRUE(gtk_widget_get_mapped(focused));
        EXPECT_EQ(focus(), focused);
    }
    // Once the focus leaves, it is parked like any other.
    below->grab_focus();
    scrollTo(9100);
    EXPECT_TRUE(sliver().isParked(3));
    scrollTo(0);
    EXPECT_EQ(sliver().tileItem(3), focused);
    EXPECT_EQ(builds[3], 1);
}

TEST_F(StaggeredGridTest, ArrowsHomeEndAndPagesMoveTheFocusAndBuildWhatTheyReach) {
    make(3);
    gtk_widget_grab_focus(sliver().tileItem(0));
    struct Step {
        guint key;
        int expected;
    };
    for (Step step : std::vector<Step>{{GDK_KEY_Down, 1}, {GDK_KEY_Right, 2}, {GDK_KEY_Left, 1}, {GDK_KEY_Up, 0},
                                       {GDK_KEY_End, 999}, {GDK_KEY_Up, 998}, {GDK_KEY_Home, 0}}) {
        key(step.key);
        SCOPED_TRACE(step.expected);
        ASSERT_EQ(focus(), sliver().tileItem(step.expected));
        EXPECT_TRUE(inViewport(step.expected));
    }
    key(GDK_KEY_Page_Down);
    auto paged = sliver().indexOfWidget(focus());
    ASSERT_TRUE(paged);
    EXPECT_GT(*paged, 3);
    EXPECT_TRUE(inViewport(*paged));
    key(GDK_KEY_Page_Up);
    EXPECT_LT(*sliver().indexOfWidget(focus()), *paged);
    // At the end the extent is exact: 12 below the lowest tile, then the
    // padding.
    key(GDK_KEY_End);
    double lowest = 0;
    for (int i = 900; i < 1000; ++i)
        if (sliver().isLive(i)) lowest = std::max(lowest, double(allocation(i).y + allocation(i).height) + value());
    EXPECT_NEAR(gtk_adjustment_get_upper(adjustment()), lowest + 12 + 12, 1.0);
}

TEST_F(StaggeredGridTest, ARebuildAfterTheEndBuildsOnePastTheLast) {
    make(2, 5);
    ASSERT_TRUE(sliver().tileItem(4));
    ASSERT_TRUE(sliver().didUnderflow());
    int calls = 0;
    grid->update(
        [&](int index) {
            ++calls;
            Gtk::Widget* tile = testing::newHostTile(testing::isPictureTile(index));
            testing::fillHostTile(*tile, index);
            return tile;
        },
        6, [](int index) { return std::optional<StaggeredTile>(testing::hostTile(index)); });
    pump();
    EXPECT_EQ(calls, 6) << "tiles 0 to 4 again, and the new tile 5";
    EXPECT_TRUE(sliver().tileItem(5));
    EXPECT_EQ(platform::listItemCount(sliver().tileItem(0)), 6);
}

TEST_F(StaggeredGridTest, RightToLeftPutsTheFirstColumnOnTheRight) {
    make(2);
    int width = grid->widget().get_allocated_width();
    EXPECT_LT(allocation(1).x, width / 2);
    gtk_widget_set_direction(grid->gobj(), GTK_TEXT_DIR_RTL);
    gtk_widget_queue_resize(grid->gobj());
    pump();
    EXPECT_GT(allocation(1).x, width / 2);
    EXPECT_LT(allocation(2).x, width / 2);
}

TEST_F(StaggeredGridTest, Screenshots) {
    window->resize(760, 760);
    GtkSettings* settings = gtk_settings_get_default();
    // The theme's colour transitions would be caught halfway.
    g_object_set(settings, "gtk-enable-animations", FALSE, nullptr);
    for (int columns : {2, 3}) {
        make(columns);
        int backgrounds[2] = {0, 0};
        for (bool dark : {false, true}) {
            g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
            scrollTo(1400);
            int first = 0;
            while (!sliver().isLive(first) || allocation(first).y < 0) ++first;
            gtk_widget_grab_focus(sliver().tileItem(first + 1));
            gtk_window_set_focus_visible(window->gobj(), TRUE);
            paintFrames(2);
            std::string name = "staggered_grid_" + std::to_string(columns) + (dark ? "_dark" : "_light");
            quorvane::viewtest::screenshotIfAsked(*window, name);
            backgrounds[dark] = brightness(pixel(gtk_widget_get_window(grid->gobj()), 4, 4));
        }
        EXPECT_GT(backgrounds[0], backgrounds[1]) << "the dark theme is darker";
        delete scrolled;
        scrolled = nullptr;
        builds.clear();
        pump();
    }
    g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, "gtk-enable-animations", TRUE, nullptr);
}

}  // namespace
}  // namespace quorvane::staggered_grid
