#pragma once
// The feeds' grid: a vertically scrolling list of tiles in equal columns,
// each tile spanning one or more columns with a fixed height or the height
// of its content, placed in index order where its columns reach least far.
// Only tiles near the viewport are built; every built tile is kept alive.
//
//   auto* grid = StaggeredGrid::countBuilder(2, buildPost, posts.size(),
//                                            EdgeInsets::all(12), tileOfPost);
//   scrolled.add(grid->widget());
//
// The grid belongs to its widget and is deleted when the widget is destroyed.
// A feed whose column count changes makes a new grid.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/staggered_grid/widgets/staggered_tile.h"
#include "app/utils/edge_insets.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkAdjustment GtkAdjustment;
namespace Gtk {
class Widget;
}

namespace quorvane::staggered_grid {

class SliverStaggeredGrid;
class SliverStaggeredGridDelegateWithFixedCrossAxisCount;

class StaggeredGrid {
public:
    // A new managed widget for tile `index`.
    using ItemBuilder = std::function<Gtk::Widget*(int index)>;
    using TileBuilder = std::function<std::optional<StaggeredTile>(int index)>;
    struct Options {
        // The scroll controller: an adjustment shared with the caller.
        GtkAdjustment* controller = nullptr;
        // Tiles are built this far beyond the viewport, above and below.
        double cacheExtent = 600;
        std::string accessibleName;
        std::function<std::string(int index)> tileAccessibleName;
    };

    static StaggeredGrid* countBuilder(int crossAxisCount, ItemBuilder itemBuilder, int itemCount,
                                       EdgeInsets padding, TileBuilder tileBuilder, Options options);
    static StaggeredGrid* countBuilder(int crossAxisCount, ItemBuilder itemBuilder, int itemCount,
                                       EdgeInsets padding, TileBuilder tileBuilder) {
        return countBuilder(crossAxisCount, std::move(itemBuilder), itemCount, padding, std::move(tileBuilder),
                            Options{});
    }

    // The caller built the grid again: new builders and count, the same
    // column count. Every tile from the first to the last built is built anew.
    void update(ItemBuilder itemBuilder, int itemCount, TileBuilder tileBuilder);

    Gtk::Widget& widget();
    GtkWidget* gobj() const;
    int crossAxisCount() const { return crossAxisCount_; }
    SliverStaggeredGrid& sliver() { return *sliver_; }
    const SliverStaggeredGrid& sliver() const { return *sliver_; }

private:
    StaggeredGrid(int crossAxisCount, ItemBuilder itemBuilder, int itemCount, EdgeInsets padding,
                  TileBuilder tileBuilder, Options options);
    ~StaggeredGrid();

    int crossAxisCount_;
    Options options_;
    std::unique_ptr<SliverStaggeredGrid> sliver_;
};

}  // namespace quorvane::staggered_grid
