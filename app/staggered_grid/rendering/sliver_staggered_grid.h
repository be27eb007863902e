#pragma once
// Placement of tiles in equal columns, strictly in index order, each at the
// leftmost place where its columns reach least far down; a page cache of
// column offsets lets a layout deep in the list start near the viewport.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/staggered_grid/rendering/sliver_variable_size_box_adapter.h"
#include "app/staggered_grid/widgets/staggered_tile.h"

namespace quorvane::staggered_grid {

// A tile builder compared by identity: a builder made afresh is a new one.
class StaggeredTileBuilder {
public:
    using Fn = std::function<std::optional<StaggeredTile>(int index)>;
    StaggeredTileBuilder() = default;
    StaggeredTileBuilder(Fn fn) : fn_(std::make_shared<const Fn>(std::move(fn))) {}
    std::optional<StaggeredTile> operator()(int index) const {
        return fn_ && *fn_ ? (*fn_)(index) : std::nullopt;
    }
    bool operator==(const StaggeredTileBuilder& o) const { return fn_ == o.fn_; }

private:
    std::shared_ptr<const Fn> fn_;
};

struct StaggeredGridConfiguration {
    int crossAxisCount = 1;
    double cellExtent = 0;
    double mainAxisSpacing = 0;
    double crossAxisSpacing = 0;
    StaggeredTileBuilder staggeredTileBuilder;
    int staggeredTileCount = 0;
    bool reverseCrossAxis = false;
    double cellStride = 0;
    int pageExtentFactor = 3;

    std::optional<StaggeredTile> getStaggeredTile(int index) const;
    std::vector<double> generateMainAxisOffsets() const { return std::vector<double>(std::size_t(crossAxisCount), 0.0); }
};

class SliverStaggeredGridDelegate {
public:
    SliverStaggeredGridDelegate(double mainAxisSpacing, double crossAxisSpacing, StaggeredTileBuilder builder,
                                int staggeredTileCount)
        : mainAxisSpacing(mainAxisSpacing),
          crossAxisSpacing(crossAxisSpacing),
          staggeredTileBuilder(std::move(builder)),
          staggeredTileCount(staggeredTileCount) {}
    virtual ~SliverStaggeredGridDelegate() = default;
    virtual StaggeredGridConfiguration getConfiguration(const SliverConstraints& c) const = 0;
    virtual bool shouldRelayout(const SliverStaggeredGridDelegate& old) const;

    const double mainAxisSpacing;
    const double crossAxisSpacing;
    const StaggeredTileBuilder staggeredTileBuilder;
    const int staggeredTileCount;
};

class SliverStaggeredGridDelegateWithFixedCrossAxisCount : public SliverStaggeredGridDelegate {
public:
    // The spacings of every grid of the app.
    static constexpr double kSpacing = 12;

    SliverStaggeredGridDelegateWithFixedCrossAxisCount(int crossAxisCount, StaggeredTileBuilder builder,
                                                      int staggeredTileCount, double mainAxisSpacing = kSpacing,
                                                      double crossAxisSpacing = kSpacing)
        : SliverStaggeredGridDelegate(mainAxisSpacing, crossAxisSpacing, std::move(builder), staggeredTileCount),
          crossAxisCount(crossAxisCount) {}
    StaggeredGridConfiguration getConfiguration(const SliverConstraints& c) const override;
    bool shouldRelayout(const SliverStaggeredGridDelegate& old) const override;

    const int crossAxisCount;
};

struct SliverStaggeredGridGeometry {
    double scrollOffset = 0;
    double crossAxisOffset = 0;
    std::optional<double> mainAxisExtent;
    double crossAxisExtent = 0;
    int crossAxisCellCount = 1;
    int startIndex = 0;

    double trailingScrollOffset() const { return scrollOffset + mainAxisExtent.value_or(0.0); }
    bool hasTrailingScrollOffset() const { return mainAxisExtent.has_value(); }
    BoxConstraints getBoxConstraints(const SliverConstraints& c) const;
    std::string toString() const;
    bool operator==(const SliverStaggeredGridGeometry&) const = default;
};

// One column search: the leftmost run of adjacent columns at the lowest
// level, and the next higher level anywhere.
struct StaggeredBlock {
    int index = 0;
    int cellCount = 1;
    double minOffset = kInfinity;
    double maxOffset = kInfinity;
};
StaggeredBlock findFirstAvailableBlock(const std::vector<double>& offsets);
// The search on a scratch copy: `offsets` itself is never raised.
StaggeredBlock findFirstAvailableBlockWithCrossAxisCount(int crossAxisCount, const std::vector<double>& offsets);

// One entry of the page cache.
struct ViewportOffsets {
    int pageIndex = 0;
    int firstChildIndex = 0;
    double trailingScrollOffset = 0;
    std::vector<double> mainAxisOffsets;
    std::string toString() const;
};

class RenderSliverStaggeredGrid : public RenderSliverVariableSizeBoxAdaptor {
public:
    using PageCache = std::map<double, std::map<int, ViewportOffsets>>;

    RenderSliverStaggeredGrid(RenderSliverVariableSizeBoxChildManager& manager,
                              std::shared_ptr<const SliverStaggeredGridDelegate> gridDelegate);

    const SliverStaggeredGridDelegate& gridDelegate() const { return *gridDelegate_; }
    // Keeps the new delegate; true when it asks for a new layout.
    bool setGridDelegate(std::shared_ptr<const SliverStaggeredGridDelegate> delegate);

    std::optional<SliverStaggeredGridGeometry> getSliverStaggeredGeometry(
        int index, const StaggeredGridConfiguration& configuration, const std::vector<double>& offsets) const;

    // Lays out against `c`; the result goes to `geometry`.
    void performLayout(const SliverConstraints& c);

    const PageCache& pageCache() const { return pageCache_; }
    // The entry the last layout started from.
    const ViewportOffsets& lastStartEntry() const { return lastStart_; }
    // Where a tile went when it was last laid out.
    std::optional<SliverStaggeredGridGeometry> lastGeometry(int index) const;

private:
    std::shared_ptr<const SliverStaggeredGridDelegate> gridDelegate_;
    PageCache pageCache_;
    ViewportOffsets lastStart_;
    std::vector<std::optional<SliverStaggeredGridGeometry>> laidOut_;
};

}  // namespace quorvane::staggered_grid
