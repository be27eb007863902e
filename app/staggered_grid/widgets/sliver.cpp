#include "app/staggered_grid/widgets/sliver.h"

#include <atk/atk.h>
#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <algorithm>
#include <cmath>

#include "app/staggered_grid/widgets/tile_group.h"
#include "platform/async/event_loop.h"
#include "platform/ui/list_item_row.h"

namespace quorvane::staggered_grid {

namespace {

// Tiles parked ahead of the last live one, per column: more than a fast
// fling's frame lays out, so every tile is styled a frame before it is
// measured.
constexpr int kBuildAheadPerColumn = 3;

// Tiles a group holds: a new tile restyles about this many, and a frame
// seldom builds tiles of more than one group.
constexpr int kTilesPerGroup = 32;

// Clears the currently updating index however the update ends.
struct UpdatingIndex {
    UpdatingIndex(std::optional<int>& slot, int index) : slot_(slot) { slot_ = index; }
    ~UpdatingIndex() { slot_.reset(); }
    std::optional<int>& slot_;
};

}  // namespace

class SliverStaggeredGrid::Tile : public RenderBox {
public:
    GtkWidget* item = nullptr;  // our reference
    GtkWidget* content = nullptr;

protected:
    // GTK never gives a widget less than its minimum, so a fixed-extent tile
    // whose content needs more overflows into the tile below it.
    void performLayout(const BoxConstraints& c, bool) override {
        int minW = 0, natW = 0, minH = 0, natH = 0;
        gtk_widget_get_preferred_width(item, &minW, &natW);
        double width = std::isinf(c.maxCrossAxisExtent) ? natW : c.maxCrossAxisExtent;
        crossAxisSize = std::max(width, double(minW));
        gtk_widget_get_preferred_height_for_width(item, int(std::lround(crossAxisSize)), &minH, &natH);
        if (c.minMainAxisExtent == c.maxMainAxisExtent && !std::isinf(c.maxMainAxisExtent))
            mainAxisSize = std::max(c.maxMainAxisExtent, double(minH));
        else
            mainAxisSize = std::clamp(double(std::max(minH, natH)), c.minMainAxisExtent, c.maxMainAxisExtent);
    }
};

SliverStaggeredGrid::SliverStaggeredGrid(std::shared_ptr<const SliverChildBuilderDelegate> delegate,
                                         std::shared_ptr<const SliverStaggeredGridDelegate> gridDelegate,
                                         EdgeInsets padding, double cacheExtent)
    : delegate_(std::move(delegate)), padding_(padding), cacheExtent_(cacheExtent) {
    render_ = std::make_unique<RenderSliverStaggeredGrid>(*this, std::move(gridDelegate));
    setAdjustment(nullptr);
    ensureGroups(delegate_->childCount);
    gtk_style_context_add_class(gtk_widget_get_style_context(widget()), "staggered-grid");
    g_signal_connect(widget(), "key-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventKey* e, SliverStaggeredGrid* self) -> gboolean {
                         return self->onKey(e);
                     }),
                     this);
    // Pixels kept while unmapped or drawn in the old style are stale: the
    // tiles' damage does not reach the cache then.
    for (const char* signal : {"style-updated", "unmap"})
        g_signal_connect_swapped(widget(), signal, G_CALLBACK(+[](SliverStaggeredGrid* self) { self->pixels_.clear(); }),
                                 this);
    g_signal_connect(widget(), "button-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventButton* e, SliverStaggeredGrid* self) -> gboolean {
                         return self->onBinButton(e);
                     }),
                     this);
}

SliverStaggeredGrid::~SliverStaggeredGrid() {
    lifetime_.end();
    g_signal_handlers_disconnect_by_data(widget(), this);
    if (!destroyed_) {
        detachWidget();
        auto elements = std::move(elements_);
        elements_.clear();
        for (auto& [i, t] : elements) destroyTile(std::move(t));
        destroyGroups();
    }
}

void SliverStaggeredGrid::update(std::shared_ptr<const SliverChildBuilderDelegate> delegate,
                                 std::shared_ptr<const SliverStaggeredGridDelegate> gridDelegate) {
    bool relayout = render_->setGridDelegate(std::move(gridDelegate));
    if (delegate != delegate_) {
        delegate_ = std::move(delegate);
        ensureGroups(delegate_->childCount);
        performRebuild();
        relayout = true;
    }
    if (relayout) gtk_widget_queue_resize(widget());
}

void SliverStaggeredGrid::performRebuild() {
    int first = 0, last = 0;
    if (!elements_.empty()) {
        first = elements_.begin()->first;
        last = elements_.rbegin()->first;
        // The last layout reached the end: the next index may be new.
        if (didUnderflow_) ++last;
    }
    for (int index = first; index <= last; ++index) {
        UpdatingIndex updating(currentlyUpdatingIndex_, index);
        updateChild(index, true);
    }
    for (auto& [i, t] : elements_) platform::setListItemPosition(t->item, i + 1, delegate_->childCount);
}

void SliverStaggeredGrid::updateChild(int index, bool rebuild) {
    auto it = elements_.find(index);
    bool hasView = index >= 0 && index < delegate_->childCount && delegate_->builder;
    if (!hasView) {
        if (it == elements_.end()) return;
        render_->remove(index);
        auto tile = std::move(it->second);
        elements_.erase(it);
        destroyTile(std::move(tile));
        return;
    }
    if (it == elements_.end()) {
        Tile* tile = buildTile(index);
        render_->insert(tile, index);
        return;
    }
    // Outside a rebuild the view is the one built last: nothing changes.
    if (!rebuild) return;
    Tile& tile = *it->second;
    gtk_container_remove(GTK_CONTAINER(tile.item), tile.content);
    Gtk::Widget* content = delegate_->builder(index);
    ++itemBuilds_;
    tile.content = content->gobj();
    gtk_container_add(GTK_CONTAINER(tile.item), tile.content);
    gtk_widget_show_all(tile.content);
    if (delegate_->accessibleName)
        atk_object_set_name(gtk_widget_get_accessible(tile.item), delegate_->accessibleName(index).c_str());
    tile.parentData.keepAlive = true;
}

SliverStaggeredGrid::Tile* SliverStaggeredGrid::buildTile(int index, bool parked) {
    auto tile = std::make_unique<Tile>();
    // The grid scrolls by moving the tiles' one window: a tile needs none.
    tile->item = GTK_WIDGET(g_object_ref_sink(platform::newListItemRow(platform::ListItemWindow::parents)));
    Gtk::Widget* content = delegate_->builder(index);
    ++itemBuilds_;
    tile->content = content->gobj();
    gtk_container_add(GTK_CONTAINER(tile->item), tile->content);
    gtk_widget_show_all(tile->item);
    platform::setListItemPosition(tile->item, index + 1, delegate_->childCount);
    if (delegate_->accessibleName)
        atk_object_set_name(gtk_widget_get_accessible(tile->item), delegate_->accessibleName(index).c_str());
    // Realized before it is measured, or its labels would drop their
    // measured text when it is first shown. A tile for the layout is mapped
    // too (the allocation hides it again if the layout parks it); one built
    // ahead stays unmapped.
    if (parked) gtk_widget_set_child_visible(tile->item, FALSE);
    tileGroupAdd(groupOf(index), tile->item);
    // A list item of the grid's list, not of the group between them.
    atk_object_set_parent(gtk_widget_get_accessible(tile->item), gtk_widget_get_accessible(widget()));
    if (!parked) shown_.push_back(index);
    // Every child the grid builds is kept alive once it scrolls out.
    tile->parentData.keepAlive = true;
    tile->parentData.index = index;
    Tile* raw = tile.get();
    indexOfItem_[raw->item] = index;
    elements_[index] = std::move(tile);
    return raw;
}

void SliverStaggeredGrid::buildAhead() {
    if (destroyed_ || width_ <= 0 || render_->childCount() == 0 || !delegate_->builder) return;
    const int columns = std::max(1, render_->gridDelegate().getConfiguration(render_->constraints).crossAxisCount);
    const int from = render_->childMap().rbegin()->first + 1;
    const int to = std::min(delegate_->childCount, from + kBuildAheadPerColumn * columns);
    for (int index = from; index < to; ++index) {
        if (elements_.count(index)) continue;
        UpdatingIndex updating(currentlyUpdatingIndex_, index);
        render_->insertParked(buildTile(index, true), index);
    }
}

void SliverStaggeredGrid::destroyTile(std::unique_ptr<Tile> tile) {
    indexOfItem_.erase(tile->item);
    if (GtkWidget* group = gtk_widget_get_parent(tile->item)) tileGroupRemove(group, tile->item);
    g_object_unref(tile->item);
}

void SliverStaggeredGrid::ensureGroups(int count) {
    const std::size_t needed = std::size_t((std::max(0, count) + kTilesPerGroup - 1) / kTilesPerGroup);
    if (groups_.size() < needed) groups_.resize(needed, nullptr);
    for (GtkWidget*& group : groups_) {
        if (group) continue;
        group = newTileGroup(
            +[](GtkWidget* child, void* owner) { static_cast<SliverStaggeredGrid*>(owner)->onRemove(child); }, this);
        if (bin_) gtk_widget_set_parent_window(group, bin_);
        gtk_widget_set_parent(group, widget());
    }
}

GtkWidget* SliverStaggeredGrid::groupOf(int index) {
    const std::size_t at = std::size_t(index / kTilesPerGroup);
    if (at >= groups_.size() || !groups_[at]) ensureGroups(index + 1);
    return groups_[at];
}

void SliverStaggeredGrid::allocateGroups() {
    GtkAllocation a{0, 0, std::max(1, width_), 1};
    for (GtkWidget* group : groups_) {
        if (!group) continue;
        int min = 0, nat = 0;
        gtk_widget_get_preferred_width(group, &min, &nat);
        gtk_widget_size_allocate(group, &a);
    }
}

void SliverStaggeredGrid::removeGroup(GtkWidget* group) {
    std::vector<int> held;
    for (auto& [i, t] : elements_)
        if (gtk_widget_get_parent(t->item) == group) held.push_back(i);
    for (int i : held) onRemove(elements_.at(i)->item);
    for (GtkWidget*& g : groups_)
        if (g == group) g = nullptr;
    detachTileGroup(group);
    gtk_widget_unparent(group);
}

void SliverStaggeredGrid::destroyGroups() {
    auto groups = std::move(groups_);
    groups_.clear();
    for (GtkWidget* group : groups) {
        if (!group) continue;
        detachTileGroup(group);
        gtk_widget_unparent(group);
    }
}

void SliverStaggeredGrid::createChild(int index) {
    if (index < 0 || index >= delegate_->childCount) return;
    UpdatingIndex updating(currentlyUpdatingIndex_, index);
    updateChild(index, false);
}

void SliverStaggeredGrid::removeChild(RenderBox* child) {
    int index = child->parentData.index;
    UpdatingIndex updating(currentlyUpdatingIndex_, index);
    render_->remove(index);
    auto it = elements_.find(index);
    if (it == elements_.end()) return;
    auto tile = std::move(it->second);
    elements_.erase(it);
    destroyTile(std::move(tile));
}

double SliverStaggeredGrid::estimateMaxScrollOffset(const SliverConstraints&, int firstIndex, int lastIndex,
                                                    double leadingScrollOffset, double trailingScrollOffset) {
    return extrapolateMaxScrollOffset(firstIndex, lastIndex, leadingScrollOffset, trailingScrollOffset,
                                      delegate_->childCount);
}

void SliverStaggeredGrid::didAdoptChild(RenderBox* child) {
    if (currentlyUpdatingIndex_) child->parentData.index = *currentlyUpdatingIndex_;
}

double SliverStaggeredGrid::scrollExtent() const {
    return padding_.top + render_->geometry.scrollExtent + padding_.bottom;
}

double SliverStaggeredGrid::maxValue() const { return std::max(0.0, scrollExtent() - height_); }

double SliverStaggeredGrid::paintOriginY() const { return std::max(0.0, padding_.top - value_); }

bool SliverStaggeredGrid::laidOutCoversViewport() const {
    if (sizeAsked_ || width_ != laidOutWidth_ || height_ != laidOutHeight_) return false;
    const double top = std::max(0.0, value_ - padding_.top);
    const double bottom = top + std::max(0.0, height_ - paintOriginY());
    return top >= laidOutFrom_ && bottom <= laidOutTo_;
}

void SliverStaggeredGrid::layoutNow(bool viewportOnly) {
    if (destroyed_ || width_ <= 0 || inLayout_) return;
    inLayout_ = true;
    if (viewportOnly && laidOutCoversViewport()) {
        // Every tile on screen is live where the last pass put it: moving
        // their window is the whole step.
        configureAdjustment();
        placeBin();
        inLayout_ = false;
        return;
    }
    focusedIndex_.reset();
    if (auto f = currentFocusIndex(); f && isLive(*f)) focusedIndex_ = f;
    const bool rtl = gtk_widget_get_direction(widget()) == GTK_TEXT_DIR_RTL;
    for (int round = 0; round < 16; ++round) {
        value_ = std::max(0.0, value_);
        SliverConstraints c;
        c.axisDirection = AxisDirection::down;
        c.crossAxisDirection = rtl ? AxisDirection::left : AxisDirection::right;
        c.scrollOffset = std::max(0.0, value_ - padding_.top);
        c.remainingPaintExtent = std::max(0.0, height_ - paintOriginY());
        c.crossAxisExtent = std::max(0.0, width_ - padding_.left - padding_.right);
        c.viewportMainAxisExtent = height_;
        c.cacheOrigin = -std::min(cacheExtent_, c.scrollOffset);
        // In the frame the cache area below the viewport reaches no farther
        // than the last full pass built: nothing new there is built and
        // nothing built there is parked until the pass after the frame.
        double below = cacheExtent_;
        if (viewportOnly)
            below = std::clamp(cacheEnd_ - (c.scrollOffset + c.remainingPaintExtent), 0.0, cacheExtent_);
        c.remainingCacheExtent = -c.cacheOrigin + c.remainingPaintExtent + below;
        render_->performLayout(c);
        if (!viewportOnly) {
            cacheEnd_ = c.scrollOffset + c.cacheOrigin + c.remainingCacheExtent;
            laidOutFrom_ = c.scrollOffset + c.cacheOrigin;
            laidOutTo_ = cacheEnd_;
            laidOutWidth_ = width_;
            laidOutHeight_ = height_;
        }
        if (auto correction = render_->geometry.scrollOffsetCorrection) {
            value_ += *correction;
            continue;
        }
        // The estimate shrank under the viewport.
        if (value_ > maxValue() + 0.5) {
            value_ = maxValue();
            continue;
        }
        break;
    }
    allocateTiles();
    configureAdjustment();
    placeBin();
    inLayout_ = false;
}

void SliverStaggeredGrid::allocateTiles() {
    // Only the tiles shown before and the live ones now: the parked rest
    // stays hidden as it was.
    std::vector<int> live;
    live.reserve(render_->childCount());
    for (auto& [i, child] : render_->childMap()) live.push_back(i);
    for (int i : shown_) {
        auto it = elements_.find(i);
        if (it != elements_.end() && !isLive(i) && gtk_widget_get_child_visible(it->second->item))
            gtk_widget_set_child_visible(it->second->item, FALSE);
    }
    for (auto& [i, child] : render_->childMap()) {
        GtkWidget* item = static_cast<Tile*>(child)->item;
        if (!gtk_widget_get_child_visible(item)) gtk_widget_set_child_visible(item, TRUE);
    }
    shown_ = std::move(live);
    // In the coordinates of the whole content: a tile that stays where it is
    // keeps its allocation however far the grid scrolls.
    for (const PaintedChild& p : render_->paint(padding_.left, padding_.top + render_->constraints.scrollOffset)) {
        auto* tile = static_cast<Tile*>(p.child);
        GtkAllocation a;
        a.x = int(std::lround(p.x));
        a.y = int(std::lround(p.y));
        a.width = std::max(1, int(std::lround(p.x + p.width)) - a.x);
        a.height = std::max(1, int(std::lround(p.y + p.height)) - a.y);
        gtk_widget_size_allocate(tile->item, &a);
    }
}

void SliverStaggeredGrid::placeBin() {
    if (!bin_) return;
    // A viewport more than the content for tiles whose content overflows
    // them, in steps, so a changing estimate seldom resizes the window.
    const double content = std::max(scrollExtent(), value_ + height_) + height_;
    const int h = int(std::ceil(content / 4096.0)) * 4096;
    const int w = std::max(1, width_), y = -int(std::lround(value_));
    int x0 = 0, y0 = 0;
    gdk_window_get_position(bin_, &x0, &y0);
    if (gdk_window_get_width(bin_) != w || gdk_window_get_height(bin_) != h) gdk_window_move_resize(bin_, 0, y, w, h);
    else if (x0 != 0 || y0 != y) gdk_window_move(bin_, 0, y);
}

bool SliverStaggeredGrid::onBinButton(GdkEventButton* event) {
    if (!bin_ || event->window != bin_) return false;
    int x = 0, y = 0;
    gdk_window_get_position(bin_, &x, &y);
    return onButtonPress(event->x + x, event->y + y);
}

void SliverStaggeredGrid::configureAdjustment() {
    gtk_adjustment_configure(vadjustment(), value_, 0, std::max(scrollExtent(), double(height_)), height_ * 0.1,
                             height_ * 0.9, height_);
}

void SliverStaggeredGrid::onAllocate(int, int, int width, int height) {
    width_ = width;
    height_ = height;
    // While scrolling, the frame's own allocation leaves the cache area to
    // the task that follows the frame too.
    layoutNow(cachePending_);
    allocateGroups();
    sizeAsked_ = false;
}

void SliverStaggeredGrid::onValueChanged() {
    if (inLayout_ || destroyed_) return;
    value_ = gtk_adjustment_get_value(vadjustment());
    // One layout a frame, in the frame's allocation, where only what comes
    // into view is built; the area below it follows in a task after the
    // frame.
    gtk_widget_queue_allocate(widget());
    if (!cachePending_) {
        cachePending_ = true;
        platform::EventLoop::current().post(lifetime_.guard([this]() {
            cachePending_ = false;
            layoutNow();
            buildAhead();
        }));
    }
}

void SliverStaggeredGrid::onAdjustmentReplaced() {
    if (width_ > 0) gtk_widget_queue_allocate(widget());
}

void SliverStaggeredGrid::onForall(bool includeInternals, void (*callback)(GtkWidget*, void*), void* data) {
    // GTK's internal walks (mapping, state, style) reach every tile through
    // the groups, our real children. The public walk (accessibility, show
    // all, destroy) gives the live tiles in index order, as if the grid held
    // them itself: a parked tile is left out.
    std::vector<GtkWidget*> items;
    if (includeInternals) {
        for (GtkWidget* group : groups_)
            if (group) items.push_back(group);
    } else {
        items.reserve(render_->childCount());
        for (auto& [i, t] : elements_)
            if (isLive(i)) items.push_back(t->item);
    }
    for (GtkWidget* w : items) callback(w, data);
}

void SliverStaggeredGrid::onRemove(GtkWidget* child) {
    if (isTileGroup(child) && gtk_widget_get_parent(child) == widget()) {
        removeGroup(child);
        return;
    }
    auto found = indexOfItem_.find(child);
    if (found == indexOfItem_.end()) return;
    int index = found->second;
    {
        UpdatingIndex updating(currentlyUpdatingIndex_, index);
        render_->remove(index);
    }
    auto it = elements_.find(index);
    auto tile = std::move(it->second);
    elements_.erase(it);
    destroyTile(std::move(tile));
}

void SliverStaggeredGrid::onDestroyed() {
    destroyed_ = true;
    lifetime_.end();
    auto elements = std::move(elements_);
    elements_.clear();
    for (auto& [i, t] : elements) destroyTile(std::move(t));
    destroyGroups();
    auto f = std::move(onDestroy_);
    if (f) f();
}

void SliverStaggeredGrid::onRealize() {
    GtkWidget* w = widget();
    GdkWindowAttr attrs{};
    attrs.window_type = GDK_WINDOW_CHILD;
    attrs.x = 0;
    attrs.y = -int(std::lround(value_));
    attrs.width = std::max(1, width_);
    attrs.height = std::max(1, height_);
    attrs.wclass = GDK_INPUT_OUTPUT;
    attrs.visual = gtk_widget_get_visual(w);
    attrs.event_mask = gtk_widget_get_events(w) | GDK_EXPOSURE_MASK | GDK_BUTTON_PRESS_MASK |
                       GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK;
    bin_ = gdk_window_new(gtk_widget_get_window(w), &attrs, GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
    gtk_widget_register_window(w, bin_);
    gdk_window_show(bin_);
    pixels_.attach(bin_);
    placeBin();
    for (GtkWidget* group : groups_)
        if (group) gtk_widget_set_parent_window(group, bin_);
}

void SliverStaggeredGrid::onUnrealize() {
    if (!bin_) return;
    pixels_.detach();
    gtk_widget_unregister_window(widget(), bin_);
    gdk_window_destroy(bin_);
    bin_ = nullptr;
}

double SliverStaggeredGrid::preferredHeight() const {
    sizeAsked_ = true;
    return scrollExtent();
}
int SliverStaggeredGrid::preferredWidth() const { return int(std::ceil(padding_.left + padding_.right)); }

GtkWidget* SliverStaggeredGrid::tileItem(int index) const {
    auto it = elements_.find(index);
    return it == elements_.end() ? nullptr : it->second->item;
}

GtkWidget* SliverStaggeredGrid::tileContent(int index) const {
    auto it = elements_.find(index);
    return it == elements_.end() ? nullptr : it->second->content;
}

std::optional<int> SliverStaggeredGrid::indexOfWidget(GtkWidget* w) const {
    for (; w && w != widget(); w = gtk_widget_get_parent(w)) {
        auto it = indexOfItem_.find(w);
        if (it != indexOfItem_.end()) return it->second;
    }
    return std::nullopt;
}

std::optional<int> SliverStaggeredGrid::currentFocusIndex() const {
    GtkWidget* top = gtk_widget_get_toplevel(widget());
    if (!GTK_IS_WINDOW(top)) return std::nullopt;
    return indexOfWidget(gtk_window_get_focus(GTK_WINDOW(top)));
}

std::optional<int> SliverStaggeredGrid::tileAt(double x, double y) const {
    RenderBox* hit = render_->hitTestChildren(x - padding_.left, y - paintOriginY());
    if (!hit) return std::nullopt;
    return hit->parentData.index;
}

bool SliverStaggeredGrid::showIndex(int index) {
    if (index < 0 || index >= delegate_->childCount || width_ <= 0) return false;
    for (int round = 0; round < 400; ++round) {
        auto g = render_->lastGeometry(index);
        if (!g) {
            // Past everything laid out so far: lay out from the last one known.
            int known = index - 1;
            while (known > 0 && !render_->lastGeometry(known)) --known;
            auto k = render_->lastGeometry(known);
            double before = value_;
            value_ = padding_.top + (k ? k->trailingScrollOffset() : 0.0);
            layoutNow();
            if (std::abs(value_ - before) < 0.5 && !render_->lastGeometry(index)) return false;
            continue;
        }
        double top = padding_.top + g->scrollOffset;
        double extent = isLive(index) ? elements_.at(index)->mainAxisSize : g->mainAxisExtent.value_or(0.0);
        double bottom = top + extent;
        double v = value_;
        if (top < v) v = top;
        else if (bottom > v + height_) v = std::min(top, bottom - height_);
        if (isLive(index) && std::abs(v - value_) < 0.5) return true;
        value_ = v;
        layoutNow();
        if (isLive(index) && render_->lastGeometry(index) == g) return true;
    }
    return isLive(index);
}

bool SliverStaggeredGrid::focusIndex(int index) {
    if (!showIndex(index)) return false;
    gtk_widget_grab_focus(tileItem(index));
    return true;
}

platform::ScrollableCore::Focus SliverStaggeredGrid::onFocus(int d) {
    auto direction = GtkDirectionType(d);
    bool forward = direction == GTK_DIR_TAB_FORWARD || direction == GTK_DIR_DOWN || direction == GTK_DIR_RIGHT;
    if (auto current = currentFocusIndex()) {
        Tile& tile = *elements_.at(*current);
        GtkWidget* top = gtk_widget_get_toplevel(widget());
        GtkWidget* focus = GTK_IS_WINDOW(top) ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
        // Focus inside a tile's content moves there first.
        if (focus && focus != tile.item && gtk_widget_child_focus(tile.content, direction)) return Focus::Moved;
        int next = forward ? *current + 1 : *current - 1;
        if (next < 0 || next >= delegate_->childCount) return Focus::Left;
        return focusIndex(next) ? Focus::Moved : Focus::Left;
    }
    // Coming in: the first tile on screen, or the last one going backwards.
    std::optional<int> target;
    for (const PaintedChild& p : render_->paint(padding_.left, paintOriginY())) {
        if (p.y + p.height <= 0 || p.y >= height_) continue;
        int i = p.child->parentData.index;
        if (!target || (forward ? i < *target : i > *target)) target = i;
    }
    if (!target) return Focus::Left;
    return focusIndex(*target) ? Focus::Moved : Focus::Left;
}

bool SliverStaggeredGrid::onButtonPress(double x, double y) {
    auto index = tileAt(x, y);
    if (!index) return false;
    gtk_widget_grab_focus(tileItem(*index));
    return true;
}

void SliverStaggeredGrid::drawTiles(cairo_t* cr) {
    // The live tiles in ascending index order: a later tile over an earlier
    // one. Parked tiles are not drawn. A group draws its tiles from its own
    // origin in the tiles' window, so the window's place and the group's
    // come first.
    int binX = 0, binY = 0;
    if (bin_) gdk_window_get_position(bin_, &binX, &binY);
    for (auto& [index, child] : render_->childMap()) {
        GtkWidget* item = static_cast<Tile*>(child)->item;
        GtkWidget* group = gtk_widget_get_parent(item);
        GtkAllocation at{};
        gtk_widget_get_allocation(group, &at);
        cairo_save(cr);
        cairo_translate(cr, binX + at.x, binY + at.y);
        gtk_container_propagate_draw(GTK_CONTAINER(group), item, cr);
        cairo_restore(cr);
    }
}

bool SliverStaggeredGrid::onDrawChildren(cairo_t* cr) {
    GtkWidget* w = widget();
    // A frame's paint of the window (rather than a capture of the widget)
    // takes what stayed in view from the frames before.
    if (!bin_ || !gdk_cairo_get_drawing_context(cr) || !gtk_cairo_should_draw_window(cr, bin_)) {
        drawTiles(cr);
        return true;
    }
    GtkStyleContext* style = gtk_widget_get_style_context(w);
    GdkRGBA* background = nullptr;
    gtk_style_context_get(style, gtk_style_context_get_state(style), GTK_STYLE_PROPERTY_BACKGROUND_COLOR, &background,
                          nullptr);
    const bool opaque = background && background->alpha >= 1.0;
    if (background) gdk_rgba_free(background);
    int x = 0, y = 0;
    gdk_window_get_position(bin_, &x, &y);
    pixels_.draw(cr, -y, width_, height_, opaque, [&](cairo_t* c) {
        // A background with see-through parts shows the widget's own below.
        if (opaque) gtk_render_background(style, c, 0, 0, width_, height_);
        drawTiles(c);
    });
    return true;
}

bool SliverStaggeredGrid::onKey(GdkEventKey* event) {
    auto current = currentFocusIndex();
    int count = delegate_->childCount;
    if (!current || count == 0) return false;
    int i = *current, target = i;
    auto g = render_->lastGeometry(i);
    switch (event->keyval) {
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up:
        case GDK_KEY_Left:
        case GDK_KEY_KP_Left: target = std::max(0, i - 1); break;
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down:
        case GDK_KEY_Right:
        case GDK_KEY_KP_Right: target = std::min(count - 1, i + 1); break;
        case GDK_KEY_Home:
        case GDK_KEY_KP_Home: target = 0; break;
        case GDK_KEY_End:
        case GDK_KEY_KP_End: target = count - 1; break;
        case GDK_KEY_Page_Down:
        case GDK_KEY_KP_Page_Down:
            // The last tile that starts within a viewport below this one.
            while (g && target + 1 < count) {
                auto n = render_->lastGeometry(target + 1);
                if (!n || n->scrollOffset >= g->scrollOffset + height_) break;
                ++target;
            }
            target = std::min(count - 1, std::max(target, i + 1));
            break;
        case GDK_KEY_Page_Up:
        case GDK_KEY_KP_Page_Up:
            while (g && target > 0) {
                auto n = render_->lastGeometry(target - 1);
                if (!n || n->scrollOffset <= g->scrollOffset - height_) break;
                --target;
            }
            target = std::max(0, std::min(target, i - 1));
            break;
        default: return false;
    }
    focusIndex(target);
    return true;
}

}  // namespace quorvane::staggered_grid
