#include "app/staggered_grid/rendering/sliver_staggered_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorvane::staggered_grid {

namespace {

constexpr double kEpsilon = 0.0001;

bool nearEqual(double a, double b) { return std::abs(a - b) < kEpsilon; }

// A tile's span is kept within 1 .. the column count.
std::optional<StaggeredTile> normalizeStaggeredTile(std::optional<StaggeredTile> tile, int crossAxisCount) {
    if (!tile) return std::nullopt;
    int n = std::clamp(tile->crossAxisCellCount, 1, std::max(1, crossAxisCount));
    return tile->isFit() ? StaggeredTile::fit(n) : StaggeredTile::extent(n, *tile->mainAxisExtent);
}

bool reversed(AxisDirection d) { return d == AxisDirection::up || d == AxisDirection::left; }

}  // namespace

std::optional<StaggeredTile> StaggeredGridConfiguration::getStaggeredTile(int index) const {
    if (index < 0 || index >= staggeredTileCount) return std::nullopt;
    return normalizeStaggeredTile(staggeredTileBuilder(index), crossAxisCount);
}

bool SliverStaggeredGridDelegate::shouldRelayout(const SliverStaggeredGridDelegate& old) const {
    return old.mainAxisSpacing != mainAxisSpacing || old.crossAxisSpacing != crossAxisSpacing ||
           old.staggeredTileCount != staggeredTileCount || !(old.staggeredTileBuilder == staggeredTileBuilder);
}

StaggeredGridConfiguration SliverStaggeredGridDelegateWithFixedCrossAxisCount::getConfiguration(
    const SliverConstraints& c) const {
    StaggeredGridConfiguration g;
    // Fewer than one column would give every tile a negative width.
    g.crossAxisCount = std::max(1, crossAxisCount);
    g.cellExtent = (c.crossAxisExtent - (g.crossAxisCount - 1) * crossAxisSpacing) / g.crossAxisCount;
    g.mainAxisSpacing = mainAxisSpacing;
    g.crossAxisSpacing = crossAxisSpacing;
    g.staggeredTileBuilder = staggeredTileBuilder;
    g.staggeredTileCount = staggeredTileCount;
    g.reverseCrossAxis = reversed(c.crossAxisDirection);
    g.cellStride = g.cellExtent + crossAxisSpacing;
    return g;
}

bool SliverStaggeredGridDelegateWithFixedCrossAxisCount::shouldRelayout(const SliverStaggeredGridDelegate& old) const {
    auto* o = dynamic_cast<const SliverStaggeredGridDelegateWithFixedCrossAxisCount*>(&old);
    if (!o || o->crossAxisCount != crossAxisCount) return true;
    if (o->staggeredTileCount != staggeredTileCount) return true;
    return !(o->staggeredTileBuilder == staggeredTileBuilder);
}

BoxConstraints SliverStaggeredGridGeometry::getBoxConstraints(const SliverConstraints&) const {
    BoxConstraints b;
    b.minCrossAxisExtent = b.maxCrossAxisExtent = crossAxisExtent;
    if (mainAxisExtent) b.minMainAxisExtent = b.maxMainAxisExtent = *mainAxisExtent;
    return b;
}

std::string SliverStaggeredGridGeometry::toString() const {
    return "SliverStaggeredGridGeometry(scrollOffset: " + formatDouble(scrollOffset) +
           ", crossAxisOffset: " + formatDouble(crossAxisOffset) +
           ", mainAxisExtent: " + (mainAxisExtent ? formatDouble(*mainAxisExtent) : std::string("null")) +
           ", crossAxisExtent: " + formatDouble(crossAxisExtent) +
           ", crossAxisCellCount: " + std::to_string(crossAxisCellCount) +
           ", startIndex: " + std::to_string(startIndex) + ")";
}

std::string ViewportOffsets::toString() const {
    std::string offsets = "[";
    for (std::size_t i = 0; i < mainAxisOffsets.size(); ++i)
        offsets += (i ? ", " : "") + formatDouble(mainAxisOffsets[i]);
    offsets += "]";
    return "[" + std::to_string(pageIndex) + "-" + formatDouble(trailingScrollOffset) + "] (" +
           std::to_string(firstChildIndex) + ", " + offsets + ")";
}

StaggeredBlock findFirstAvailableBlock(const std::vector<double>& offsets) {
    StaggeredBlock b;
    bool contiguous = false;
    for (int i = 0; i < int(offsets.size()); ++i) {
        double o = offsets[std::size_t(i)];
        if (o < b.minOffset && !nearEqual(o, b.minOffset)) {
            b.index = i;
            b.maxOffset = b.minOffset;
            b.minOffset = o;
            b.cellCount = 1;
            contiguous = true;
        } else if (nearEqual(o, b.minOffset) && contiguous) {
            ++b.cellCount;
        } else {
            contiguous = false;
            if (o < b.maxOffset && o > b.minOffset && !nearEqual(o, b.minOffset)) b.maxOffset = o;
        }
    }
    return b;
}

StaggeredBlock findFirstAvailableBlockWithCrossAxisCount(int crossAxisCount, const std::vector<double>& offsets) {
    std::vector<double> scratch = offsets;
    for (;;) {
        StaggeredBlock b = findFirstAvailableBlock(scratch);
        if (b.cellCount >= crossAxisCount || std::isinf(b.maxOffset)) return b;
        for (int j = 0; j < b.cellCount; ++j) scratch[std::size_t(b.index + j)] = b.maxOffset;
    }
}

RenderSliverStaggeredGrid::RenderSliverStaggeredGrid(RenderSliverVariableSizeBoxChildManager& manager,
                                                     std::shared_ptr<const SliverStaggeredGridDelegate> gridDelegate)
    : RenderSliverVariableSizeBoxAdaptor(manager), gridDelegate_(std::move(gridDelegate)) {}

bool RenderSliverStaggeredGrid::setGridDelegate(std::shared_ptr<const SliverStaggeredGridDelegate> delegate) {
    if (delegate == gridDelegate_) return false;
    bool relayout = delegate->shouldRelayout(*gridDelegate_);
    gridDelegate_ = std::move(delegate);
    return relayout;
}

std::optional<SliverStaggeredGridGeometry> RenderSliverStaggeredGrid::getSliverStaggeredGeometry(
    int index, const StaggeredGridConfiguration& configuration, const std::vector<double>& offsets) const {
    auto tile = configuration.getStaggeredTile(index);
    if (!tile) return std::nullopt;
    int n = tile->crossAxisCellCount;
    StaggeredBlock block = findFirstAvailableBlockWithCrossAxisCount(n, offsets);
    int column = configuration.reverseCrossAxis ? configuration.crossAxisCount - n - block.index : block.index;
    SliverStaggeredGridGeometry g;
    g.scrollOffset = block.minOffset;
    g.crossAxisOffset = column * configuration.cellStride;
    g.mainAxisExtent = tile->mainAxisExtent;
    g.crossAxisExtent = configuration.cellStride * n - configuration.crossAxisSpacing;
    g.crossAxisCellCount = n;
    g.startIndex = block.index;
    return g;
}

std::optional<SliverStaggeredGridGeometry> RenderSliverStaggeredGrid::lastGeometry(int index) const {
    if (index < 0 || std::size_t(index) >= laidOut_.size()) return std::nullopt;
    return laidOut_[std::size_t(index)];
}

void RenderSliverStaggeredGrid::performLayout(const SliverConstraints& c) {
    constraints = c;
    RenderSliverVariableSizeBoxChildManager& manager = childManager();
    manager.setDidUnderflow(false);
    const double scrollOffset = c.scrollOffset + c.cacheOrigin;
    const double targetEndScrollOffset = scrollOffset + c.remainingCacheExtent;
    const StaggeredGridConfiguration configuration = gridDelegate_->getConfiguration(c);
    const double pageSize = configuration.pageExtentFactor * c.viewportMainAxisExtent;
    if (pageSize == 0.0) {
        geometry = SliverGeometry{};
        manager.didFinishLayout();
        return;
    }
    const int pageIndex = int(scrollOffset / pageSize);

    auto& pages = pageCache_[pageSize];
    ViewportOffsets* current;
    if (pages.empty()) {
        ViewportOffsets first;
        first.mainAxisOffsets = configuration.generateMainAxisOffsets();
        first.trailingScrollOffset = pageSize;
        current = &(pages[0] = std::move(first));
    } else {
        auto it = pages.upper_bound(pageIndex);
        current = &std::prev(it)->second;
    }
    lastStart_ = *current;

    std::vector<double> mainAxisOffsets = current->mainAxisOffsets;
    std::set<int> visibleIndices;
    bool reachedEnd = false, visible = false;
    double leadingScrollOffset = kInfinity, trailingScrollOffset = 0;
    int firstIndex = 0, lastIndex = 0;
    auto anyWithin = [&]() {
        return std::any_of(mainAxisOffsets.begin(), mainAxisOffsets.end(),
                           [&](double o) { return o <= targetEndScrollOffset; });
    };

    for (int index = current->firstChildIndex; anyWithin(); ++index) {
        auto g = getSliverStaggeredGeometry(index, configuration, mainAxisOffsets);
        if (!g) {
            reachedEnd = true;
            break;
        }
        RenderBox* child = nullptr;
        if (!g->hasTrailingScrollOffset()) {
            BoxConstraints fit;
            fit.minCrossAxisExtent = fit.maxCrossAxisExtent = g->crossAxisExtent;
            child = addAndLayoutChild(index, fit, true);
            g->mainAxisExtent = child ? child->mainAxisSize : 0.0;
        }
        if (!visible && targetEndScrollOffset >= g->scrollOffset && scrollOffset <= g->trailingScrollOffset()) {
            visible = true;
            leadingScrollOffset = g->scrollOffset;
            firstIndex = index;
        }
        if (visible && g->hasTrailingScrollOffset() && !child) {
            child = addAndLayoutChild(index, g->getBoxConstraints(c), false);
            // A fit tile's child came from the first step.
        }
        if (child) {
            child->parentData.layoutOffset = g->scrollOffset;
            child->parentData.crossAxisOffset = g->crossAxisOffset;
        }
        if (visible && childAt(index)) visibleIndices.insert(index);
        if (std::size_t(index) >= laidOut_.size()) laidOut_.resize(std::size_t(index) + 1);
        laidOut_[std::size_t(index)] = g;

        if (g->trailingScrollOffset() >= current->trailingScrollOffset) {
            ViewportOffsets next;
            next.pageIndex = current->pageIndex + 1;
            next.trailingScrollOffset = (current->pageIndex + 2) * pageSize;
            next.firstChildIndex = index;
            next.mainAxisOffsets = mainAxisOffsets;
            current = &(pages[next.pageIndex] = std::move(next));
        }
        const double end = g->trailingScrollOffset() + configuration.mainAxisSpacing;
        for (int j = 0; j < g->crossAxisCellCount; ++j) mainAxisOffsets[std::size_t(g->startIndex + j)] = end;
        trailingScrollOffset = *std::max_element(mainAxisOffsets.begin(), mainAxisOffsets.end());
        lastIndex = index;
    }

    collectGarbage(visibleIndices);

    if (!visible) {
        if (scrollOffset > current->trailingScrollOffset) {
            geometry = SliverGeometry{};
            geometry.scrollOffsetCorrection = current->pageIndex * pageSize - scrollOffset;
        } else {
            geometry = SliverGeometry{};
            manager.didFinishLayout();
        }
        return;
    }

    double estimatedMaxScrollOffset =
        reachedEnd ? trailingScrollOffset
                   : manager.estimateMaxScrollOffset(c, firstIndex, lastIndex, leadingScrollOffset,
                                                     trailingScrollOffset);
    double paintExtent = calculatePaintOffset(c, leadingScrollOffset, trailingScrollOffset);
    double cacheExtent = calculateCacheOffset(c, leadingScrollOffset, trailingScrollOffset);
    geometry = SliverGeometry{};
    geometry.scrollExtent = estimatedMaxScrollOffset;
    geometry.paintExtent = paintExtent;
    geometry.layoutExtent = paintExtent;
    geometry.hitTestExtent = paintExtent;
    geometry.cacheExtent = cacheExtent;
    geometry.maxPaintExtent = estimatedMaxScrollOffset;
    geometry.visible = paintExtent > 0;
    geometry.hasVisualOverflow = trailingScrollOffset > targetEndScrollOffset || c.scrollOffset > 0;
    if (estimatedMaxScrollOffset == trailingScrollOffset) manager.setDidUnderflow(true);
    manager.didFinishLayout();
}

}  // namespace quorvane::staggered_grid
