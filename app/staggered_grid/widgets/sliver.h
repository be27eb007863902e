#pragma once
// The grid's GTK half: one scrollable container that lays its tiles out with
// the staggered grid render object and serves it as the child manager. Each
// tile is a focusable list item; a tile that leaves the laid-out area is
// parked (kept attached but neither allocated, drawn, hit nor in the
// accessibility tree) and comes back without being built again. The tiles
// sit in groups of consecutive indices, the grid's own children, so adding
// one restyles its group rather than every tile built.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/staggered_grid/rendering/sliver_staggered_grid.h"
#include "app/staggered_grid/widgets/pixel_cache.h"
#include "app/utils/edge_insets.h"
#include "platform/ui/scrollable_core.h"
#include "platform/async/lifetime.h"

typedef struct _GdkEventKey GdkEventKey;
typedef struct _GdkEventButton GdkEventButton;
typedef struct _GdkWindow GdkWindow;
namespace Gtk {
class Widget;
}

namespace quorvane::staggered_grid {

// Index to child view; the one count governs tiles and children.
struct SliverChildBuilderDelegate {
    // A new managed widget for the index.
    std::function<Gtk::Widget*(int index)> builder;
    int childCount = 0;
    // The accessible name of a tile; none leaves it to the content.
    std::function<std::string(int index)> accessibleName;
};

class SliverStaggeredGrid : public platform::ScrollableCore, public RenderSliverVariableSizeBoxChildManager {
public:
    SliverStaggeredGrid(std::shared_ptr<const SliverChildBuilderDelegate> delegate,
                        std::shared_ptr<const SliverStaggeredGridDelegate> gridDelegate, EdgeInsets padding,
                        double cacheExtent);
    ~SliverStaggeredGrid() override;

    // A new component: hands over the grid delegate and, for a new child
    // delegate, builds the existing range again.
    void update(std::shared_ptr<const SliverChildBuilderDelegate> delegate,
                std::shared_ptr<const SliverStaggeredGridDelegate> gridDelegate);
    void setOnDestroy(std::function<void()> f) { onDestroy_ = std::move(f); }

    // Lays out now rather than at the next allocation; `viewportOnly` leaves
    // the cache area below the viewport for later.
    void layoutNow(bool viewportOnly = false);
    // Scrolls until the tile is built and wholly in view (as far as it fits).
    bool showIndex(int index);
    // Builds, shows and focuses the tile.
    bool focusIndex(int index);

    // The tile's frame (the focusable list item), built or parked; or null.
    GtkWidget* tileItem(int index) const;
    // The item builder's widget inside it.
    GtkWidget* tileContent(int index) const;
    bool isLive(int index) const { return render_->childAt(index) != nullptr; }
    bool isParked(int index) const { return render_->isParked(index); }
    // Tiles that exist, live and parked.
    std::size_t builtCount() const { return elements_.size(); }
    std::size_t liveCount() const { return render_->childCount(); }
    // Calls of the item builder since the grid was made.
    std::size_t itemBuildCount() const { return itemBuilds_; }
    // The tile under a point of the widget, as hit-testing finds it.
    std::optional<int> tileAt(double x, double y) const;
    // The index of the tile that is or holds `w`.
    std::optional<int> indexOfWidget(GtkWidget* w) const;
    const RenderSliverStaggeredGrid& renderObject() const { return *render_; }
    double viewportHeight() const { return height_; }
    double scrollExtent() const;

    // RenderSliverVariableSizeBoxChildManager.
    void createChild(int index) override;
    void removeChild(RenderBox* child) override;
    double estimateMaxScrollOffset(const SliverConstraints& c, int firstIndex, int lastIndex,
                                   double leadingScrollOffset, double trailingScrollOffset) override;
    void didAdoptChild(RenderBox* child) override;
    void setDidUnderflow(bool value) override { didUnderflow_ = value; }
    std::optional<int> retainedIndex() const override { return focusedIndex_; }
    bool keepsEveryChildAlive() const override { return true; }
    bool didUnderflow() const { return didUnderflow_; }

    // platform::ScrollableCore.
    void onAllocate(int x, int y, int width, int height) override;
    void onForall(bool includeInternals, void (*callback)(GtkWidget*, void*), void* data) override;
    void onRemove(GtkWidget* child) override;
    void onDestroyed() override;
    void onRealize() override;
    void onUnrealize() override;
    void onValueChanged() override;
    void onAdjustmentReplaced() override;
    Focus onFocus(int direction) override;
    bool onButtonPress(double x, double y) override;
    bool onDrawChildren(cairo_t* cr) override;
    double preferredHeight() const override;
    int preferredWidth() const override;

private:
    class Tile;
    void performRebuild();
    // Creates, updates or removes the element at the currently updating
    // index; a rebuild builds the view of an existing one anew.
    void updateChild(int index, bool rebuild);
    // A parked tile is made for a later layout: it is styled in the next
    // frame and measured by the first pass that reaches it.
    Tile* buildTile(int index, bool parked = false);
    // Parks new tiles just past the last live one, so the frames that show
    // them do not style them as well.
    void buildAhead();
    void destroyTile(std::unique_ptr<Tile> tile);
    // Groups for every index below `count`, made before any tile of theirs.
    void ensureGroups(int count);
    GtkWidget* groupOf(int index);
    // Clears what GTK asked of the groups (a tile's resize stops at a group
    // still waiting for its own).
    void allocateGroups();
    void removeGroup(GtkWidget* group);
    void destroyGroups();
    void allocateTiles();
    void configureAdjustment();
    // Whether the viewport at the current value lies inside the area the
    // last full pass laid out, with nothing else changed since.
    bool laidOutCoversViewport() const;
    // Moves and sizes the tiles' window to the scroll position and extent.
    void placeBin();
    void drawTiles(cairo_t* cr);
    double paintOriginY() const;
    bool onKey(GdkEventKey* event);
    bool onBinButton(GdkEventButton* event);
    std::optional<int> currentFocusIndex() const;
    double maxValue() const;

    std::shared_ptr<const SliverChildBuilderDelegate> delegate_;
    EdgeInsets padding_;
    double cacheExtent_;
    std::unique_ptr<RenderSliverStaggeredGrid> render_;
    // Every tile that exists, live or parked, by index.
    std::map<int, std::unique_ptr<Tile>> elements_;
    std::unordered_map<GtkWidget*, int> indexOfItem_;
    // The tile groups by index / kTilesPerGroup.
    std::vector<GtkWidget*> groups_;
    std::optional<int> currentlyUpdatingIndex_;
    std::optional<int> focusedIndex_;
    bool didUnderflow_ = false;
    std::size_t itemBuilds_ = 0;
    std::function<void()> onDestroy_;
    bool inLayout_ = false;
    bool cachePending_ = false;
    bool destroyed_ = false;
    int width_ = 0;
    int height_ = 0;
    double value_ = 0;
    // Where the last full pass's cache area ended, in grid coordinates.
    double cacheEnd_ = 0;
    // The area the last full pass laid out, and the viewport it had: a
    // scroll that stays inside needs no layout until the pass after the
    // frame.
    double laidOutFrom_ = 0, laidOutTo_ = -1;
    int laidOutWidth_ = 0, laidOutHeight_ = 0;
    // GTK asked for the grid's size since the last allocation: a tile or
    // the grid's own settings changed, so the next allocation lays out.
    mutable bool sizeAsked_ = true;
    // The tiles live in a window of the whole content's size that scrolling
    // moves, so a scroll step leaves their allocations alone.
    GdkWindow* bin_ = nullptr;
    // That window's pixels from the frames before.
    PixelCache pixels_;
    // The tiles shown (child-visible) after the last allocation.
    std::vector<int> shown_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane::staggered_grid
