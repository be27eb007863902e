#include "app/staggered_grid/rendering/sliver_variable_size_box_adapter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace quorvane::staggered_grid {

AxisDirection SliverConstraints::effectiveAxisDirection() const {
    if (growthDirection == GrowthDirection::forward) return axisDirection;
    switch (axisDirection) {
        case AxisDirection::up: return AxisDirection::down;
        case AxisDirection::down: return AxisDirection::up;
        case AxisDirection::left: return AxisDirection::right;
        case AxisDirection::right: return AxisDirection::left;
    }
    return axisDirection;
}

double calculatePaintOffset(const SliverConstraints& c, double from, double to) {
    double a = c.scrollOffset, b = c.scrollOffset + c.remainingPaintExtent;
    return std::clamp(std::clamp(to, a, b) - std::clamp(from, a, b), 0.0, c.remainingPaintExtent);
}

double calculateCacheOffset(const SliverConstraints& c, double from, double to) {
    double a = c.scrollOffset + c.cacheOrigin, b = c.scrollOffset + c.remainingCacheExtent;
    return std::clamp(std::clamp(to, a, b) - std::clamp(from, a, b), 0.0, c.remainingCacheExtent);
}

std::string formatDouble(double v) {
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[48];
    if (v == std::floor(v) && std::abs(v) < 1e15) std::snprintf(buf, sizeof buf, "%.1f", v);
    else std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

std::string SliverVariableSizeBoxAdaptorParentData::toString() const {
    return "crossAxisOffset=" + formatDouble(crossAxisOffset) + "; index=" + std::to_string(index) + "; " +
           (keepAlive ? "keepAlive; " : "") + "layoutOffset=" + formatDouble(layoutOffset);
}

double extrapolateMaxScrollOffset(int firstIndex, int lastIndex, double leadingScrollOffset,
                                  double trailingScrollOffset, std::optional<int> childCount) {
    if (!childCount) return kInfinity;
    int count = *childCount;
    if (lastIndex == count - 1) return trailingScrollOffset;
    int reified = lastIndex - firstIndex + 1;
    double average = (trailingScrollOffset - leadingScrollOffset) / reified;
    int remaining = count - lastIndex - 1;
    return trailingScrollOffset + average * remaining;
}

void RenderSliverVariableSizeBoxAdaptor::insert(RenderBox* child, int index) { setChild(index, child); }

void RenderSliverVariableSizeBoxAdaptor::insertParked(RenderBox* child, int index) {
    if (index < 0) throw std::invalid_argument("negative child index " + std::to_string(index));
    remove(index);
    child->parentData.index = index;
    child->parentData.keptAlive = true;
    keepAlive_[index] = child;
}

void RenderSliverVariableSizeBoxAdaptor::adoptChild(RenderBox* child) {
    if (!child->parentData.keptAlive) childManager_.didAdoptChild(child);
}

void RenderSliverVariableSizeBoxAdaptor::remove(int index) {
    RenderBox* child = childAt(index);
    if (!child) {
        keepAlive_.erase(index);
        return;
    }
    if (child->parentData.keptAlive) {
        keepAlive_.erase(child->parentData.index);
        return;
    }
    removeFromList(index);
}

RenderBox* RenderSliverVariableSizeBoxAdaptor::createOrObtainChild(int index) {
    if (auto it = keepAlive_.find(index); it != keepAlive_.end()) {
        RenderBox* child = it->second;
        keepAlive_.erase(it);
        // Still flagged kept alive, so the adoption does not renumber it.
        setChild(index, child);
        child->parentData.keptAlive = false;
        return child;
    }
    childManager_.createChild(index);
    return childAt(index);
}

RenderBox* RenderSliverVariableSizeBoxAdaptor::addAndLayoutChild(int index, const BoxConstraints& c,
                                                                 bool parentUsesSize) {
    createOrObtainChild(index);
    RenderBox* child = childAt(index);
    if (!child) {
        childManager_.setDidUnderflow(true);
        return nullptr;
    }
    child->layout(c, parentUsesSize);
    return child;
}

void RenderSliverVariableSizeBoxAdaptor::destroyOrCacheChild(int index) {
    RenderBox* child = childAt(index);
    if (!child) return;
    if (child->parentData.keepAlive) {
        remove(index);
        keepAlive_[child->parentData.index] = child;
        child->parentData.keptAlive = true;
    } else {
        childManager_.removeChild(child);
    }
}

void RenderSliverVariableSizeBoxAdaptor::collectGarbage(const std::set<int>& visible) {
    std::optional<int> retained = childManager_.retainedIndex();
    for (int index : indices())
        if (!visible.count(index) && index != retained) destroyOrCacheChild(index);
    if (childManager_.keepsEveryChildAlive()) return;
    std::vector<RenderBox*> dead;
    for (auto& [i, child] : keepAlive_)
        if (!child->parentData.keepAlive) dead.push_back(child);
    for (RenderBox* child : dead) childManager_.removeChild(child);
}

std::vector<PaintedChild> RenderSliverVariableSizeBoxAdaptor::paint(double offsetX, double offsetY) const {
    std::vector<PaintedChild> out;
    if (childCount() == 0) return out;
    double mainX = 0, mainY = 0, crossX = 0, crossY = 0, originX = offsetX, originY = offsetY;
    bool addExtent = false;
    const bool vertical = constraints.axisDirection == AxisDirection::up ||
                          constraints.axisDirection == AxisDirection::down;
    switch (constraints.effectiveAxisDirection()) {
        case AxisDirection::up:
            mainY = -1, crossX = 1, originY += geometry.paintExtent, addExtent = true;
            break;
        case AxisDirection::right: mainX = 1, crossY = 1; break;
        case AxisDirection::down: mainY = 1, crossX = 1; break;
        case AxisDirection::left:
            mainX = -1, crossY = 1, originX += geometry.paintExtent, addExtent = true;
            break;
    }
    out.reserve(childCount());
    for (auto& [index, child] : childMap()) {
        double main = childMainAxisPosition(*child), cross = childCrossAxisPosition(*child);
        double x = originX + mainX * main + crossX * cross, y = originY + mainY * main + crossY * cross;
        if (addExtent) {
            x += mainX * child->mainAxisSize;
            y += mainY * child->mainAxisSize;
        }
        double w = vertical ? child->crossAxisSize : child->mainAxisSize;
        double h = vertical ? child->mainAxisSize : child->crossAxisSize;
        out.push_back({child, x, y, w, h});
    }
    return out;
}

RenderBox* RenderSliverVariableSizeBoxAdaptor::hitTestChildren(double x, double y) const {
    for (const PaintedChild& p : paint())
        if (x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height) return p.child;
    return nullptr;
}

}  // namespace quorvane::staggered_grid
