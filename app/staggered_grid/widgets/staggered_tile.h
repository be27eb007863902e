#pragma once
// The size of one grid tile in grid units: how many adjacent columns it spans
// and, for a fixed-extent tile, its height; a tile without a height takes
// the height of its content at its width.
#include <optional>

namespace quorvane::staggered_grid {

struct StaggeredTile {
    int crossAxisCellCount = 1;
    std::optional<double> mainAxisExtent;

    static StaggeredTile fit(int crossAxisCellCount) { return {crossAxisCellCount, std::nullopt}; }
    static StaggeredTile extent(int crossAxisCellCount, double mainAxisExtent) {
        return {crossAxisCellCount, mainAxisExtent};
    }
    bool isFit() const { return !mainAxisExtent.has_value(); }
    bool operator==(const StaggeredTile&) const = default;
};

}  // namespace quorvane::staggered_grid
