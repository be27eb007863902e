// Placement, page cache, extents and the child bookkeeping of the grid,
// without a display: children are plain boxes of known heights.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/staggered_grid/rendering/sliver_staggered_grid.h"

namespace quorvane::staggered_grid {
namespace {

class FakeBox : public RenderBox {
public:
    double contentHeight = 0;  // what a fit tile measures; a floor for a fixed one
    int layouts = 0;

protected:
    void performLayout(const BoxConstraints& c, bool) override {
        ++layouts;
        crossAxisSize = c.maxCrossAxisExtent;
        bool tight = c.minMainAxisExtent == c.maxMainAxisExtent;
        mainAxisSize = tight ? std::max(c.maxMainAxisExtent, contentHeight) : contentHeight;
    }
};

// The child manager: builds FakeBoxes, counts what it builds and removes.
class Children : public RenderSliverVariableSizeBoxChildManager {
public:
    void createChild(int index) override {
        // A live child is the same view again: nothing to build.
        if (index >= childCount || boxes.count(index)) return;
        current = index;
        auto box = std::make_unique<FakeBox>();
        box->contentHeight = contentHeight ? contentHeight(index) : 50;
        box->parentData.keepAlive = keepAlive;
        render->insert(box.get(), index);
        boxes[index] = std::move(box);
        current.reset();
        ++created[index];
    }
    void removeChild(RenderBox* child) override {
        int index = child->parentData.index;
        current = index;
        render->remove(index);
        current.reset();
        boxes.erase(index);
        ++removed;
    }
    double estimateMaxScrollOffset(const SliverConstraints&, int first, int last, double leading,
                                   double trailing) override {
        return extrapolateMaxScrollOffset(first, last, leading, trailing, childCount);
    }
    void didAdoptChild(RenderBox* child) override {
        if (current) child->parentData.index = *current;
    }
    void setDidUnderflow(bool v) override { underflow = v; }
    void didFinishLayout() override { ++finished; }

    RenderSliverStaggeredGrid* render = nullptr;
    int childCount = 0;
    bool keepAlive = true;
    std::function<double(int)> contentHeight;
    std::map<int, std::unique_ptr<FakeBox>> boxes;
    std::map<int, int> created;
    std::optional<int> current;
    int removed = 0;
    int finished = 0;
    bool underflow = false;
};

SliverConstraints at(double scrollOffset, double viewport = 600, double width = 324) {
    SliverConstraints c;
    c.scrollOffset = scrollOffset;
    c.remainingPaintExtent = viewport;
    c.viewportMainAxisExtent = viewport;
    c.crossAxisExtent = width;
    c.cacheOrigin = -std::min(250.0, scrollOffset);
    c.remainingCacheExtent = -c.cacheOrigin + viewport + 250;
    return c;
}

// A grid over `children` with `columns` columns and `tiles` tiles.
struct Grid {
    Grid(int columns, int tiles, StaggeredTileBuilder::Fn tile) {
        children.childCount = tiles;
        render = std::make_unique<RenderSliverStaggeredGrid>(
            children, std::make_shared<SliverStaggeredGridDelegateWithFixedCrossAxisCount>(columns, std::move(tile),
                                                                                           tiles));
        children.render = render.get();
    }
    const SliverGeometry& layout(const SliverConstraints& c) {
        render->performLayout(c);
        return render->geometry;
    }
    Children children;
    std::unique_ptr<RenderSliverStaggeredGrid> render;
};

StaggeredTileBuilder::Fn fixed(double extent, int span = 1) {
    return [=](int) { return std::optional<StaggeredTile>(StaggeredTile::extent(span, extent)); };
}
StaggeredTileBuilder::Fn fit(int span = 1) {
    return [=](int) { return std::optional<StaggeredTile>(StaggeredTile::fit(span)); };
}

// Three columns 100 wide with the 12-pixel gaps: a stride of 112.
StaggeredGridConfiguration threeColumns(bool rtl = false) {
    SliverConstraints c = at(0);
    c.crossAxisDirection = rtl ? AxisDirection::left : AxisDirection::right;
    return SliverStaggeredGridDelegateWithFixedCrossAxisCount(3, fixed(10), 100).getConfiguration(c);
}

TEST(StaggeredGridPlacement, PlacesATileAtTheLeftmostLowestRunWideEnough) {
    struct Case {
        std::vector<double> offsets;
        int span;
        int startIndex;
        double scrollOffset;
        int cellCount;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0}, 1, 0, 0, 1},
        {{12, 0, 0}, 1, 1, 0, 1},
        {{12, 12, 0}, 1, 2, 0, 1},
        // Level columns: the leftmost; near-equal counts as level.
        {{40, 20, 20}, 1, 1, 20, 1},
        {{20.00005, 20, 30}, 1, 0, 20.00005, 1},
        // Columns 0 and 2 are lowest but not adjacent: raised to 5 to fit.
        {{0, 5, 0}, 2, 0, 5, 2},
        {{5, 0, 0}, 2, 1, 0, 2},
        {{0, 0.00005, 30}, 2, 0, 0, 2},
        // Wider than the grid: all columns, at the lowest level they share.
        {{10, 30, 20}, 7, 0, 30, 3},
    };
    auto config = threeColumns();
    Children children;
    RenderSliverStaggeredGrid render(children,
                                     std::make_shared<SliverStaggeredGridDelegateWithFixedCrossAxisCount>(3, fixed(10), 1));
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::PrintToString(k.offsets) + " span " + std::to_string(k.span));
        config.staggeredTileBuilder = fixed(40, k.span);
        const std::vector<double> before = k.offsets;
        auto g = render.getSliverStaggeredGeometry(0, config, k.offsets);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->startIndex, k.startIndex);
        EXPECT_DOUBLE_EQ(g->scrollOffset, k.scrollOffset);
        EXPECT_EQ(g->crossAxisCellCount, k.cellCount);
        EXPECT_DOUBLE_EQ(g->crossAxisOffset, k.startIndex * 112.0);
        EXPECT_DOUBLE_EQ(g->crossAxisExtent, k.cellCount * 112.0 - 12);
        EXPECT_EQ(k.offsets, before) << "the search never raises the real offsets";
    }
}

TEST(StaggeredGridPlacement, ThreeLevelColumnsFillLeftToRightThenTheLowestLeftmost) {
    // Heights 100, 60, 60, then 10s: after the first row columns 1 and 2
    // are level and lowest, so the fourth tile goes to column 1.
    std::vector<double> heights = {100, 60, 60, 10, 10, 10};
    Grid grid(3, 6, [&](int i) { return std::optional<StaggeredTile>(StaggeredTile::extent(1, heights[i])); });
    grid.layout(at(0));
    std::vector<std::pair<int, double>> expected = {{0, 0}, {1, 0}, {2, 0}, {1, 72}, {2, 72}, {1, 94}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        auto g = grid.render->lastGeometry(i);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->startIndex, expected[i].first);
        EXPECT_DOUBLE_EQ(g->scrollOffset, expected[i].second);
    }
}

TEST(StaggeredGridPlacement, TwoColumnTileOverColumnsZeroAndOneLeavesColumnTwoLow) {
    // The first row leaves the columns at 95, 100 and 95 (offsets 0, 5, 0
    // above the lowest): the two-column tile 3 goes over columns 0 and 1 at
    // 100, and the one-column tile 4 into column 2 at 95.
    std::vector<StaggeredTile> tiles = {StaggeredTile::extent(1, 83), StaggeredTile::extent(1, 88),
                                        StaggeredTile::extent(1, 83), StaggeredTile::extent(2, 40),
                                        StaggeredTile::extent(1, 40)};
    Grid grid(3, int(tiles.size()), [&](int i) { return std::optional<StaggeredTile>(tiles[i]); });
    grid.layout(at(0));
    auto wide = grid.render->lastGeometry(3), next = grid.render->lastGeometry(4);
    ASSERT_TRUE(wide && next);
    EXPECT_EQ(wide->startIndex, 0);
    EXPECT_DOUBLE_EQ(wide->scrollOffset, 100);
    EXPECT_DOUBLE_EQ(wide->crossAxisExtent, 212);
    EXPECT_EQ(next->startIndex, 2);
    EXPECT_DOUBLE_EQ(next->scrollOffset, 95);
}

TEST(StaggeredGridPlacement, RightToLeftMirrorsTheColumnButNotTheStartIndex) {
    auto config = threeColumns(true);
    ASSERT_TRUE(config.reverseCrossAxis);
    Children children;
    RenderSliverStaggeredGrid render(children,
                                     std::make_shared<SliverStaggeredGridDelegateWithFixedCrossAxisCount>(3, fixed(10), 1));
    struct Case {
        std::vector<double> offsets;
        int span, startIndex;
        double crossAxisOffset;
    };
    for (const Case& k : std::vector<Case>{{{0, 0, 0}, 1, 0, 224}, {{12, 0, 0}, 1, 1, 112}, {{0, 5, 0}, 2, 0, 112},
                                           {{12, 12, 0}, 1, 2, 0}, {{0, 0, 0}, 3, 0, 0}}) {
        config.staggeredTileBuilder = fixed(40, k.span);
        auto g = render.getSliverStaggeredGeometry(0, config, k.offsets);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->startIndex, k.startIndex);
        EXPECT_DOUBLE_EQ(g->crossAxisOffset, k.crossAxisOffset);
    }
}

TEST(StaggeredGridPlacement, ColumnCountAndSpanBelowOneCountAsOne) {
    SliverConstraints c = at(0, 600, 300);
    auto none = SliverStaggeredGridDelegateWithFixedCrossAxisCount(0, fixed(10), 4).getConfiguration(c);
    EXPECT_EQ(none.crossAxisCount, 1);
    EXPECT_DOUBLE_EQ(none.cellExtent, 300);
    auto config = SliverStaggeredGridDelegateWithFixedCrossAxisCount(3, fixed(10, 0), 4).getConfiguration(c);
    for (int span : {0, -2}) {
        config.staggeredTileBuilder = fixed(10, span);
        auto tile = config.getStaggeredTile(0);
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->crossAxisCellCount, 1);
    }
    config.staggeredTileBuilder = fit(9);
    EXPECT_EQ(*config.getStaggeredTile(1), StaggeredTile::fit(3));
    EXPECT_FALSE(config.getStaggeredTile(4)) << "no tile at or past the count";
}

TEST(StaggeredGridPlacement, TextForms) {
    SliverStaggeredGridGeometry g{12, 112.5, 40, 100, 1, 2};
    EXPECT_EQ(g.toString(),
              "SliverStaggeredGridGeometry(scrollOffset: 12.0, crossAxisOffset: 112.5, mainAxisExtent: 40.0, "
              "crossAxisExtent: 100.0, crossAxisCellCount: 1, startIndex: 2)");
    g.mainAxisExtent.reset();
    EXPECT_NE(g.toString().find("mainAxisExtent: null,"), std::string::npos);
    ViewportOffsets v{2, 17, 5400, {3612, 3700}};
    EXPECT_EQ(v.toString(), "[2-5400.0] (17, [3612.0, 3700.0])");
    SliverVariableSizeBoxAdaptorParentData p;
    p.crossAxisOffset = 112;
    p.index = 4;
    p.keepAlive = true;
    p.layoutOffset = 300;
    EXPECT_EQ(p.toString(), "crossAxisOffset=112.0; index=4; keepAlive; layoutOffset=300.0");
}

TEST(StaggeredGridPlacement, ShouldRelayoutOnCountsAndANewTileBuilder) {
    StaggeredTileBuilder builder(fixed(10));
    SliverStaggeredGridDelegateWithFixedCrossAxisCount base(2, builder, 10);
    struct Case {
        SliverStaggeredGridDelegateWithFixedCrossAxisCount next;
        bool relayout;
    };
    std::vector<Case> cases = {{{2, builder, 10}, false},
                               {{3, builder, 10}, true},
                               {{2, builder, 11}, true},
                               {{2, StaggeredTileBuilder(fixed(10)), 10}, true}};
    for (const Case& k : cases) EXPECT_EQ(k.next.shouldRelayout(base), k.relayout);
}

TEST(StaggeredGridLayout, NoItemsGiveAnEmptyResult) {
    Grid grid(2, 0, fixed(10));
    const SliverGeometry& g = grid.layout(at(0));
    EXPECT_DOUBLE_EQ(g.scrollExtent, 0);
    EXPECT_DOUBLE_EQ(g.paintExtent, 0);
    EXPECT_FALSE(g.visible);
    EXPECT_FALSE(g.scrollOffsetCorrection);
    EXPECT_EQ(grid.render->childCount(), 0u);
    EXPECT_TRUE(grid.render->paint().empty());
    EXPECT_EQ(grid.render->hitTestChildren(10, 10), nullptr);
    EXPECT_EQ(grid.children.finished, 1);

    // A viewport of no height lays nothing out.
    Grid tall(2, 10, fixed(10));
    EXPECT_DOUBLE_EQ(tall.layout(at(0, 0)).scrollExtent, 0);
    EXPECT_EQ(tall.render->childCount(), 0u);
}

TEST(StaggeredGridLayout, ExtentIsExtrapolatedUntilTheEndThenExact) {
    // Two columns of 88-pixel tiles: a row every 100 pixels.
    Grid grid(2, 1000, fixed(88));
    const SliverGeometry& top = grid.layout(at(0));
    // Rows up to 850 (viewport and cache): 18 tiles in 900 pixels.
    EXPECT_DOUBLE_EQ(top.scrollExtent, 900 + 900.0 / 18 * (1000 - 18));
    EXPECT_FALSE(grid.children.underflow);
    EXPECT_DOUBLE_EQ(top.paintExtent, 600);
    EXPECT_TRUE(top.hasVisualOverflow);

    Grid shortGrid(2, 20, fixed(88));
    const SliverGeometry& end = shortGrid.layout(at(400));
    // The lowest tile ends at 988; the extent is 12 below it.
    EXPECT_DOUBLE_EQ(end.scrollExtent, 1000);
    EXPECT_TRUE(shortGrid.children.underflow);
    EXPECT_DOUBLE_EQ(end.paintExtent, 600);
}

TEST(StaggeredGridLayout, OnlyVisibleFixedTilesAreBuiltAndFitTilesAreMeasuredFromThePageStart) {
    // Odd tiles take their content's height (40), even ones are fixed at 88.
    Grid grid(1, 1000, [](int i) {
        return std::optional<StaggeredTile>(i % 2 ? StaggeredTile::fit(1) : StaggeredTile::extent(1, 88));
    });
    grid.children.contentHeight = [](int) { return 40.0; };
    grid.layout(at(0));
    grid.layout(at(20000));
    // Far down: no fixed tile above the cache area was built on the way.
    int fixedBuiltAbove = 0, fitBuiltAbove = 0;
    for (auto& [i, n] : grid.children.created) {
        auto g = grid.render->lastGeometry(i);
        if (g->trailingScrollOffset() < 19750 && g->scrollOffset > 850) (i % 2 ? fitBuiltAbove : fixedBuiltAbove)++;
    }
    EXPECT_EQ(fixedBuiltAbove, 0);
    EXPECT_GT(fitBuiltAbove, 0) << "fit tiles are measured to be placed";
    // Later passes start at the page and measure its fit tiles again, but
    // take them from the keep-alive store rather than building them.
    grid.layout(at(20000));
    auto start = grid.render->lastStartEntry();
    ASSERT_GT(start.firstChildIndex, 0);
    int fitIndex = start.firstChildIndex | 1;
    int layoutsBefore = grid.children.boxes.at(fitIndex)->layouts;
    auto createdBefore = grid.children.created;
    grid.layout(at(20000));
    EXPECT_EQ(grid.children.boxes.at(fitIndex)->layouts, layoutsBefore + 1);
    EXPECT_EQ(grid.children.created, createdBefore);
}

TEST(StaggeredGridLayout, LayoutDeepDownStartsFromTheCachedPage) {
    Grid grid(2, 1000, fixed(88));
    grid.layout(at(0));
    grid.layout(at(20000));
    const auto& pages = grid.render->pageCache().at(1800.0);
    EXPECT_EQ(pages.at(0).firstChildIndex, 0);
    // Page 5 begins with the first tile that reaches 9000: row 90.
    ASSERT_TRUE(pages.count(5));
    EXPECT_EQ(pages.at(5).firstChildIndex, 180);
    EXPECT_EQ(pages.at(5).mainAxisOffsets, (std::vector<double>{9000, 9000}));
    EXPECT_DOUBLE_EQ(pages.at(5).trailingScrollOffset, 6 * 1800);

    grid.layout(at(10000));
    EXPECT_EQ(grid.render->lastStartEntry().pageIndex, 5);
    grid.layout(at(0));
    EXPECT_EQ(grid.render->lastStartEntry().pageIndex, 0);
    // Every page holds its first tile: only page 0 starts at tile 0.
    for (auto& [k, entry] : pages) {
        if (k > 0) {
            EXPECT_GT(entry.firstChildIndex, 0);
        }
    }
}

TEST(StaggeredGridLayout, ANewViewportHeightBuildsANewPageTableAndTheOldOneReturns) {
    Grid grid(2, 1000, fixed(88));
    grid.layout(at(0, 600));
    grid.layout(at(10000, 600));
    std::size_t entries = grid.render->pageCache().at(1800.0).size();
    grid.layout(at(10000, 500));
    ASSERT_EQ(grid.render->pageCache().size(), 2u);
    EXPECT_TRUE(grid.render->pageCache().count(1500.0));
    EXPECT_EQ(grid.render->lastStartEntry().pageIndex, 0) << "a new table starts at tile 0";
    grid.layout(at(10000, 600));
    EXPECT_EQ(grid.render->pageCache().size(), 2u);
    EXPECT_EQ(grid.render->pageCache().at(1800.0).size(), entries);
    EXPECT_EQ(grid.render->lastStartEntry().pageIndex, 5) << "the old table is used again";
}

TEST(StaggeredGridLayout, AnOffsetPastEveryTileCorrectsBackToThePageStart) {
    Grid grid(2, 20, fixed(88));
    const SliverGeometry& g = grid.layout(at(5000));
    ASSERT_TRUE(g.scrollOffsetCorrection);
    EXPECT_DOUBLE_EQ(*g.scrollOffsetCorrection, 0 * 1800 - 4750);
    EXPECT_EQ(grid.children.finished, 0);
}

TEST(StaggeredGridChildren, ATileScrolledOutIsParkedAndComesBackUnbuilt) {
    Grid grid(2, 1000, fixed(88));
    grid.layout(at(0));
    RenderBox* first = grid.render->childAt(0);
    ASSERT_TRUE(first);
    grid.layout(at(20000));
    EXPECT_FALSE(grid.render->childAt(0));
    EXPECT_TRUE(grid.render->isParked(0));
    EXPECT_TRUE(grid.render->keepAliveBucket().at(0)->parentData.keptAlive);
    for (const PaintedChild& p : grid.render->paint()) EXPECT_NE(p.child, first) << "a parked child is not painted";
    grid.layout(at(0));
    EXPECT_EQ(grid.render->childAt(0), first);
    EXPECT_FALSE(first->parentData.keptAlive);
    EXPECT_EQ(grid.children.created.at(0), 1);
    EXPECT_EQ(grid.children.removed, 0);
}

TEST(StaggeredGridChildren, AChildParkedAheadIsObtainedByTheLayoutThatReachesIt) {
    Grid grid(2, 1000, fit());
    grid.children.contentHeight = [](int) { return 100.0; };
    grid.layout(at(0));
    const int next = grid.render->childMap().rbegin()->first + 1;
    FakeBox ahead;
    ahead.contentHeight = 100;
    ahead.parentData.keepAlive = true;
    grid.render->insertParked(&ahead, next);
    EXPECT_TRUE(grid.render->isParked(next));
    EXPECT_FALSE(grid.render->childAt(next));
    EXPECT_EQ(ahead.parentData.index, next);
    EXPECT_EQ(ahead.layouts, 0) << "not measured until a layout reaches it";
    for (const PaintedChild& p : grid.render->paint()) EXPECT_NE(p.child, &ahead);
    EXPECT_NE(grid.render->hitTestChildren(10, 10), &ahead);

    grid.layout(at(400));
    EXPECT_EQ(grid.render->childAt(next), &ahead);
    EXPECT_FALSE(grid.render->isParked(next));
    EXPECT_FALSE(ahead.parentData.keptAlive);
    EXPECT_EQ(ahead.layouts, 1);
    EXPECT_FALSE(grid.children.created.count(next)) << "the child manager was not asked for it";
    ASSERT_TRUE(grid.render->lastGeometry(next));
    EXPECT_DOUBLE_EQ(*grid.render->lastGeometry(next)->mainAxisExtent, 100);
    EXPECT_THROW(grid.render->insertParked(&ahead, -1), std::invalid_argument);
    // Taken out of the layout before the grid goes, as the manager does.
    grid.render->remove(next);
}

TEST(StaggeredGridChildren, AChildNotKeptAliveIsDestroyed) {
    Grid grid(2, 1000, fixed(88));
    grid.children.keepAlive = false;
    grid.layout(at(0));
    grid.layout(at(20000));
    EXPECT_FALSE(grid.render->childAt(0));
    EXPECT_FALSE(grid.render->isParked(0));
    EXPECT_FALSE(grid.children.boxes.count(0));
    EXPECT_GT(grid.children.removed, 0);
    // Parked children whose keep-alive turned off go at the next collection.
    Grid kept(2, 1000, fixed(88));
    kept.layout(at(0));
    kept.layout(at(20000));
    kept.render->keepAliveBucket().at(0)->parentData.keepAlive = false;
    kept.layout(at(20000));
    EXPECT_FALSE(kept.render->isParked(0));
    EXPECT_FALSE(kept.children.boxes.count(0));
}

TEST(StaggeredGridChildren, OverlappingChildrenPaintInIndexOrderAndTheLowerIndexIsHit) {
    // A fixed tile of 40 whose content needs 150 runs over the next tile.
    Grid grid(1, 3, fixed(40));
    grid.children.contentHeight = [](int i) { return i == 0 ? 100.0 : 0.0; };
    grid.layout(at(0));
    auto painted = grid.render->paint();
    ASSERT_EQ(painted.size(), 3u);
    for (std::size_t i = 0; i < painted.size(); ++i) EXPECT_EQ(painted[i].child->parentData.index, int(i));
    EXPECT_DOUBLE_EQ(painted[1].y, 52);
    EXPECT_EQ(grid.render->hitTestChildren(10, 70), grid.render->childAt(0)) << "inside both: the first wins";
    EXPECT_EQ(grid.render->hitTestChildren(10, 97), grid.render->childAt(0));
    EXPECT_EQ(grid.render->hitTestChildren(10, 120), grid.render->childAt(2));
    EXPECT_EQ(grid.render->hitTestChildren(400, 10), nullptr);
}

TEST(StaggeredGridChildren, AReversedAxisPaintsFromTheFarEdge) {
    struct Case {
        AxisDirection axis;
        GrowthDirection growth;
        double x, y;
    };
    // Tile 1 of three in a one-column grid: 52 from the start and 40 long;
    // the three paint 156 pixels.
    for (const Case& k : std::vector<Case>{{AxisDirection::down, GrowthDirection::forward, 0, 52},
                                           {AxisDirection::up, GrowthDirection::forward, 0, 156 - 52 - 40},
                                           {AxisDirection::down, GrowthDirection::reverse, 0, 156 - 52 - 40},
                                           {AxisDirection::right, GrowthDirection::forward, 52, 0},
                                           {AxisDirection::left, GrowthDirection::forward, 156 - 52 - 40, 0}}) {
        Grid grid(1, 3, fixed(40));
        grid.children.contentHeight = [](int) { return 0.0; };
        SliverConstraints c = at(0);
        c.axisDirection = k.axis;
        c.growthDirection = k.growth;
        grid.layout(c);
        auto painted = grid.render->paint();
        ASSERT_EQ(painted.size(), 3u);
        EXPECT_DOUBLE_EQ(painted[1].x, k.x);
        EXPECT_DOUBLE_EQ(painted[1].y, k.y);
    }
}

TEST(StaggeredGridChildren, ANegativeIndexIsRefused) {
    Grid grid(1, 3, fixed(40));
    FakeBox box;
    try {
        grid.render->insert(&box, -3);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("-3"), std::string::npos);
    }
}

TEST(StaggeredGridChildren, ExtrapolatesFromTheAverageTile) {
    EXPECT_DOUBLE_EQ(extrapolateMaxScrollOffset(10, 19, 1000, 2000, 100), 2000 + 100.0 * 80);
    EXPECT_DOUBLE_EQ(extrapolateMaxScrollOffset(10, 99, 1000, 2000, 100), 2000);
    EXPECT_TRUE(std::isinf(extrapolateMaxScrollOffset(0, 5, 0, 100, std::nullopt)));
}

}  // namespace
}  // namespace quorvane::staggered_grid
