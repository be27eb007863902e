#pragma once
// The child machinery under the staggered grid, free of any toolkit: box
// children addressed by index, each with its own size and place across the
// scroll axis, created lazily while the sliver lays out, parked in a
// keep-alive store instead of destroyed when they leave the laid-out area,
// and painted and hit-tested in ascending index order.
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/staggered_grid/rendering/tile_container_render_object_mixin.h"

namespace quorvane::staggered_grid {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

enum class AxisDirection { up, right, down, left };
enum class GrowthDirection { forward, reverse };

// Along the main axis (the scroll axis) and across it.
struct BoxConstraints {
    double minCrossAxisExtent = 0, maxCrossAxisExtent = kInfinity;
    double minMainAxisExtent = 0, maxMainAxisExtent = kInfinity;
};

struct SliverConstraints {
    AxisDirection axisDirection = AxisDirection::down;
    GrowthDirection growthDirection = GrowthDirection::forward;
    AxisDirection crossAxisDirection = AxisDirection::right;
    double scrollOffset = 0;
    double remainingPaintExtent = 0;
    double crossAxisExtent = 0;
    double viewportMainAxisExtent = 0;
    double cacheOrigin = 0;  // 0 or negative: the leading cache area
    double remainingCacheExtent = 0;

    // The axis direction with the growth direction applied.
    AxisDirection effectiveAxisDirection() const;
};

struct SliverGeometry {
    double scrollExtent = 0;
    double paintExtent = 0;
    double layoutExtent = 0;
    double maxPaintExtent = 0;
    double hitTestExtent = 0;
    double cacheExtent = 0;
    bool visible = false;
    bool hasVisualOverflow = false;
    std::optional<double> scrollOffsetCorrection;
};

// 5 as "5.0", 2.5 as "2.5": the way the grid's text forms read.
std::string formatDouble(double v);

// The part of `from` .. `to` that lies in the painted, and in the cached,
// area of the constraints.
double calculatePaintOffset(const SliverConstraints& c, double from, double to);
double calculateCacheOffset(const SliverConstraints& c, double from, double to);

struct SliverVariableSizeBoxAdaptorParentData {
    double layoutOffset = 0;
    int index = 0;
    bool keepAlive = false;
    bool keptAlive = false;  // sits in the keep-alive store
    double crossAxisOffset = 0;
    std::string toString() const;
};

// One child box. The toolkit layer says how it is measured.
class RenderBox {
public:
    virtual ~RenderBox() = default;
    // Lays the child out within `c`; sets its size.
    void layout(const BoxConstraints& c, bool parentUsesSize) { performLayout(c, parentUsesSize); }

    SliverVariableSizeBoxAdaptorParentData parentData;
    double mainAxisSize = 0;
    double crossAxisSize = 0;

protected:
    virtual void performLayout(const BoxConstraints& c, bool parentUsesSize) = 0;
};

class RenderSliverVariableSizeBoxChildManager {
public:
    virtual ~RenderSliverVariableSizeBoxChildManager() = default;
    // Builds the child at `index` and inserts it, or leaves none.
    virtual void createChild(int index) = 0;
    virtual void removeChild(RenderBox* child) = 0;
    virtual double estimateMaxScrollOffset(const SliverConstraints& c, int firstIndex, int lastIndex,
                                           double leadingScrollOffset, double trailingScrollOffset) = 0;
    virtual void didAdoptChild(RenderBox* child) = 0;
    virtual void setDidUnderflow(bool value) = 0;
    virtual void didFinishLayout() {}
    // A child the garbage collection must leave live (the keyboard focus).
    virtual std::optional<int> retainedIndex() const { return std::nullopt; }
    // Every child it makes stays kept alive for good: the garbage collection
    // need not look through the parked ones for a child let go.
    virtual bool keepsEveryChildAlive() const { return false; }
};

// The average extent of the laid-out tiles times the tiles after the last.
double extrapolateMaxScrollOffset(int firstIndex, int lastIndex, double leadingScrollOffset,
                                  double trailingScrollOffset, std::optional<int> childCount);

struct PaintedChild {
    RenderBox* child;
    double x, y;  // top left, relative to the sliver's paint origin
    double width, height;
};

class RenderSliverVariableSizeBoxAdaptor : public TileContainerRenderObjectMixin<RenderBox> {
public:
    explicit RenderSliverVariableSizeBoxAdaptor(RenderSliverVariableSizeBoxChildManager& manager)
        : childManager_(manager) {}

    // The child manager's insert, while it creates the child at `index`.
    void insert(RenderBox* child, int index);
    // Live or parked to gone.
    void remove(int index);
    // A child made ahead of layout goes straight to the keep-alive store:
    // the first layout that reaches it obtains it from there.
    void insertParked(RenderBox* child, int index);

    // Creates or obtains the child; lays it out when it is live.
    RenderBox* addAndLayoutChild(int index, const BoxConstraints& c, bool parentUsesSize);
    // Parks or destroys every live child outside `visible`.
    void collectGarbage(const std::set<int>& visible);

    const std::map<int, RenderBox*>& keepAliveBucket() const { return keepAlive_; }
    bool isParked(int index) const { return keepAlive_.count(index) > 0; }

    double childScrollOffset(const RenderBox& child) const { return child.parentData.layoutOffset; }
    double childMainAxisPosition(const RenderBox& child) const {
        return child.parentData.layoutOffset - constraints.scrollOffset;
    }
    double childCrossAxisPosition(const RenderBox& child) const { return child.parentData.crossAxisOffset; }

    // Live children in ascending index order, later ones over earlier ones.
    std::vector<PaintedChild> paint(double offsetX = 0, double offsetY = 0) const;
    // The first live child, in ascending index order, under the point.
    RenderBox* hitTestChildren(double x, double y) const;

    SliverConstraints constraints;
    SliverGeometry geometry;

protected:
    RenderSliverVariableSizeBoxChildManager& childManager() const { return childManager_; }
    RenderBox* createOrObtainChild(int index);
    void adoptChild(RenderBox* child) override;
    void dropChild(RenderBox*) override {}

private:
    void destroyOrCacheChild(int index);

    RenderSliverVariableSizeBoxChildManager& childManager_;
    std::map<int, RenderBox*> keepAlive_;
};

}  // namespace quorvane::staggered_grid
