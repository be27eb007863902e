#include "platform/ui/lazy_container.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "platform/async/event_loop.h"

namespace platform {

LazyContainer::LazyContainer(LazyItemSource& source, double cacheExtent) : source_(source), cacheExtent_(cacheExtent) {
    setAdjustment(nullptr);
}

LazyContainer::~LazyContainer() {
    unfollowPage();
    if (!destroyed_) {
        detachWidget();
        auto built = std::move(built_);
        built_.clear();
        for (auto& [key, w] : built) unparentItem(key, w);
        unparentParked();
    }
}

void LazyContainer::onAdjustmentReplaced() {
    if (width_ > 0) gtk_widget_queue_allocate(widget());
}

void LazyContainer::onValueChanged() {
    if (inLayout_ || destroyed_ || inPage_) return;
    value_ = gtk_adjustment_get_value(vadjustment());
    anchor_ = {};
    // Building here, before the frame's layout, keeps the rows' own resize
    // requests inside the same frame.
    if (width_ <= 0) return;
    layoutScrolled();
}

void LazyContainer::layoutScrolled() {
    layoutNow(true);
    if (cachePending_) return;
    cachePending_ = true;
    EventLoop::current().post(lifetime_.guard([this]() {
        cachePending_ = false;
        layoutNow();
    }));
}

void LazyContainer::onRealize() {
    for (auto& [key, w] : built_) gtk_widget_set_parent_window(w, gtk_widget_get_window(widget()));
    for (GtkWidget* w : parked_) gtk_widget_set_parent_window(w, gtk_widget_get_window(widget()));
}

void LazyContainer::onUnrealize() { unfollowPage(); }

void LazyContainer::onDestroyed() {
    unfollowPage();
    destroyed_ = true;
    lifetime_.end();
    auto built = std::move(built_);
    built_.clear();
    for (auto& [key, w] : built) unparentItem(key, w);
    unparentParked();
    auto f = std::move(onDestroy_);
    if (f) f();
}

void LazyContainer::onForall(bool includeInternals, void (*callback)(GtkWidget*, void*), void* data) {
    // In position order, so focus chains and accessibility read top to bottom.
    std::vector<std::pair<std::size_t, GtkWidget*>> children;
    children.reserve(built_.size());
    for (auto& [key, w] : built_) children.emplace_back(source_.indexOfKey(key).value_or(SIZE_MAX), w);
    std::sort(children.begin(), children.end());
    // Parked rows only for GTK's own walks (realize, styles, destroy).
    if (includeInternals) {
        std::vector<GtkWidget*> parked = parked_;
        for (auto& [index, w] : children) callback(w, data);
        for (GtkWidget* w : parked) callback(w, data);
        return;
    }
    for (auto& [index, w] : children) callback(w, data);
}

void LazyContainer::onRemove(GtkWidget* child) {
    if (auto p = std::find(parked_.begin(), parked_.end(), child); p != parked_.end()) {
        // Already released: the source is done with it.
        parked_.erase(p);
        gtk_widget_unparent(child);
        return;
    }
    for (auto it = built_.begin(); it != built_.end(); ++it) {
        if (it->second != child) continue;
        std::string key = it->first;
        built_.erase(it);
        unparentItem(key, child);
        return;
    }
}

void LazyContainer::parentItem(GtkWidget* w) {
    if (gtk_widget_get_realized(widget())) gtk_widget_set_parent_window(w, gtk_widget_get_window(widget()));
    gtk_widget_set_parent(w, widget());
}

void LazyContainer::unparentItem(const std::string& key, GtkWidget* w) {
    gtk_widget_unparent(w);
    source_.itemReleased(key, w);
}

void LazyContainer::parkItem(const std::string& key, GtkWidget* w) {
    // Hidden, it takes no focus and is neither drawn nor shown to assistive
    // tools; it stays realized and styled for its next item.
    gtk_widget_hide(w);
    parked_.push_back(w);
    source_.itemReleased(key, w);
}

void LazyContainer::unparentParked() {
    auto parked = std::move(parked_);
    parked_.clear();
    for (GtkWidget* w : parked) gtk_widget_unparent(w);
}

void LazyContainer::willChangeItems() {
    if (anchor_.kind != Anchor::None) return;
    anchor_ = anchorFromValue();
}

void LazyContainer::itemsChanged() {
    heightsStale_ = offsetsDirty_ = true;
    // Keys that left the items go now; a focused one cannot stay.
    for (auto it = built_.begin(); it != built_.end();) {
        if (source_.indexOfKey(it->first)) {
            ++it;
            continue;
        }
        GtkWidget* w = it->second;
        std::string key = it->first;
        it = built_.erase(it);
        unparentItem(key, w);
    }
    if (widget()) gtk_widget_queue_resize(widget());
}

void LazyContainer::forgetHeight(const std::string& key) {
    measured_.erase(key);
    for (auto& [width, heights] : otherWidths_) heights.erase(key);
}

void LazyContainer::measureAtWidth(int width) {
    constexpr std::size_t kKeptWidths = 3;
    if (width_ > 0) otherWidths_.emplace_back(width_, std::move(measured_));
    measured_.clear();
    for (auto it = otherWidths_.begin(); it != otherWidths_.end(); ++it) {
        if (it->first != width) continue;
        measured_ = std::move(it->second);
        otherWidths_.erase(it);
        break;
    }
    if (otherWidths_.size() > kKeptWidths) otherWidths_.erase(otherWidths_.begin());
    heightsStale_ = offsetsDirty_ = true;
}

void LazyContainer::dropItem(const std::string& key) {
    willChangeItems();
    forgetHeight(key);
    heightsStale_ = offsetsDirty_ = true;
    if (auto it = built_.find(key); it != built_.end()) {
        GtkWidget* w = it->second;
        built_.erase(it);
        unparentItem(key, w);
    }
    gtk_widget_queue_resize(widget());
}

void LazyContainer::remeasure(const std::string& key) {
    willChangeItems();
    forgetHeight(key);
    // One item: its height alone is forgotten, not every item's looked up.
    auto i = source_.indexOfKey(key);
    if (!heightsStale_ && i && *i < heights_.size()) heights_[*i] = -1.0;
    else heightsStale_ = true;
    offsetsDirty_ = true;
    if (auto it = built_.find(key); it != built_.end()) gtk_widget_queue_resize(it->second);
    gtk_widget_queue_resize(widget());
}

void LazyContainer::scrollToIndex(std::size_t index, double alignment) {
    if (index >= source_.itemCount()) return;
    if (inPage_) {
        // The page's scrolled window moves; twice, as building the item may
        // move it.
        for (int round = 0; round < 2; ++round) {
            if (offsetsDirty_) recomputeOffsets();
            double top = 0, page = 0;
            if (!pageAdjustment_ || !pageWindow(top, page)) return;
            double itemTop = offsets_[index], h = offsets_[index + 1] - itemTop, want = top;
            if (alignment < 0) {
                if (itemTop < top) want = itemTop;
                else if (itemTop + h > top + page) want = itemTop + h - page;
            } else {
                want = itemTop - alignment * (page - h);
            }
            if (std::abs(want - top) < 0.5) break;
            gtk_adjustment_set_value(pageAdjustment_, gtk_adjustment_get_value(pageAdjustment_) + (want - top));
            layoutNow();
        }
        return;
    }
    anchor_ = {};
    anchor_.kind = Anchor::Scroll;
    anchor_.index = index;
    anchor_.key = source_.itemKey(index);
    anchor_.alignment = alignment;
    gtk_widget_queue_allocate(widget());
}

void LazyContainer::setStickToEnd(bool on) { stickToEnd_ = on; }

bool LazyContainer::atEnd() const { return value_ + height_ >= totalHeight() - 1.0; }

double LazyContainer::heightOf(std::size_t index) const {
    double h = heights_[index];
    return h >= 0 ? h : source_.estimatedHeight(index);
}

void LazyContainer::recomputeOffsets() {
    std::size_t n = source_.itemCount();
    if (heightsStale_ || heights_.size() != n) {
        heights_.assign(n, -1.0);
        for (std::size_t i = 0; i < n; ++i)
            if (auto it = measured_.find(source_.itemKey(i)); it != measured_.end()) heights_[i] = it->second;
        heightsStale_ = false;
    }
    offsets_.resize(n + 1);
    offsets_[0] = 0;
    for (std::size_t i = 0; i < n; ++i) offsets_[i + 1] = offsets_[i] + heightOf(i);
    offsetsDirty_ = false;
}

double LazyContainer::totalHeight() const { return offsets_.empty() ? 0 : offsets_.back(); }
double LazyContainer::viewportHeight() const { return inPage_ ? pageHeight_ : height_; }

double LazyContainer::preferredHeight() const {
    // In a page the height asked for is the layout itself: it must be current.
    if (inPage_ && offsetsDirty_) const_cast<LazyContainer*>(this)->recomputeOffsets();
    askedHeight_ = std::ceil(totalHeight());
    return totalHeight();
}

double LazyContainer::offsetOfIndex(std::size_t index) const {
    if (offsets_.empty()) return 0;
    return offsets_[std::min(index, offsets_.size() - 1)];
}

std::size_t LazyContainer::indexAtOffset(double y) const {
    if (offsets_.size() < 2) return 0;
    // The item whose span holds y.
    auto it = std::upper_bound(offsets_.begin(), offsets_.end(), y);
    std::size_t i = it == offsets_.begin() ? 0 : std::size_t(it - offsets_.begin()) - 1;
    return std::min(i, offsets_.size() - 2);
}

std::optional<std::size_t> LazyContainer::firstVisibleIndex() const {
    if (offsets_.size() < 2) return std::nullopt;
    return indexAtOffset(value_);
}

LazyContainer::Anchor LazyContainer::anchorFromValue() const {
    Anchor a;
    if (offsets_.size() < 2) {
        // Never laid out against these items: nothing on screen to keep.
        if (stickToEnd_ && !opened_) a.kind = Anchor::End;
        return a;
    }
    if (stickToEnd_ && (atEnd() || !opened_)) {
        a.kind = Anchor::End;
        return a;
    }
    std::size_t i = indexAtOffset(value_);
    a.kind = Anchor::Item;
    a.key = source_.itemKey(i);
    a.delta = value_ - offsets_[i];
    return a;
}

double LazyContainer::resolve(const Anchor& a) const {
    double maxValue = std::max(0.0, totalHeight() - height_);
    double v = value_;
    switch (a.kind) {
        case Anchor::None: break;
        case Anchor::End: v = maxValue; break;
        case Anchor::Item:
            if (auto i = source_.indexOfKey(a.key)) v = offsets_[*i] + a.delta;
            break;
        case Anchor::Scroll: {
            auto i = source_.indexOfKey(a.key);
            if (!i) break;
            double top = offsets_[*i], h = offsets_[*i + 1] - top;
            if (a.alignment < 0) {
                if (top < value_) v = top;
                else if (top + h > value_ + height_) v = top + h - height_;
            } else {
                v = top - a.alignment * (height_ - h);
            }
            break;
        }
    }
    return std::clamp(v, 0.0, maxValue);
}

int LazyContainer::preferredWidth() const {
    int best = 0;
    for (auto& [key, w] : built_) {
        int min = 0, nat = 0;
        gtk_widget_get_preferred_width(w, &min, &nat);
        best = std::max(best, min);
    }
    return best;
}

bool LazyContainer::buildAndMeasure(double from, double to, int width) {
    std::size_t n = source_.itemCount();
    if (n == 0) return false;
    bool changed = false;
    for (std::size_t i = indexAtOffset(std::max(0.0, from)); i < n && offsets_[i] < to; ++i) {
        const std::string& key = source_.itemKey(i);
        GtkWidget* w;
        if (auto it = built_.find(key); it != built_.end()) {
            w = it->second;
        } else {
            w = source_.buildItem(i);
            built_.emplace(key, w);
            if (auto p = std::find(parked_.begin(), parked_.end(), w); p != parked_.end()) {
                parked_.erase(p);
                gtk_widget_show(w);
            } else {
                parentItem(w);
            }
        }
        int minW = 0, natW = 0, minH = 0, natH = 0;
        gtk_widget_get_preferred_width(w, &minW, &natW);
        gtk_widget_get_preferred_height_for_width(w, std::max(width, minW), &minH, &natH);
        double h = std::max(minH, natH);
        auto m = measured_.find(key);
        if (m == measured_.end() || m->second != h) {
            if (h != offsets_[i + 1] - offsets_[i]) changed = true;
            measured_[key] = h;
            heights_[i] = h;
            source_.itemMeasured(i, h);
        }
    }
    return changed;
}

void LazyContainer::releaseOutside(double from, double to) {
    for (auto it = built_.begin(); it != built_.end();) {
        auto i = source_.indexOfKey(it->first);
        bool inside = i && offsets_[*i + 1] > from && offsets_[*i] < to;
        if (inside || (i && !source_.mayRelease(it->first, it->second))) {
            ++it;
            continue;
        }
        GtkWidget* w = it->second;
        std::string key = it->first;
        it = built_.erase(it);
        parkItem(key, w);
    }
}

void LazyContainer::placeChildren(int width) {
    // In a page the container is as tall as its items and the page scrolls.
    const double origin = inPage_ ? 0.0 : value_;
    for (auto& [key, w] : built_) {
        auto i = source_.indexOfKey(key);
        if (!i) continue;
        int minW = 0, natW = 0;
        gtk_widget_get_preferred_width(w, &minW, &natW);
        GtkAllocation a;
        a.x = 0;
        a.y = int(std::lround(offsets_[*i] - origin));
        a.width = std::max(width, minW);
        a.height = int(std::lround(offsets_[*i + 1] - offsets_[*i]));
        if (!measured_.count(key)) {
            int minH = 0, natH = 0;
            gtk_widget_get_preferred_height_for_width(w, a.width, &minH, &natH);
        }
        gtk_widget_size_allocate(w, &a);
    }
}

void LazyContainer::layoutNow(bool viewportOnly) {
    if (destroyed_ || width_ <= 0) return;
    if (inPage_) {
        layoutInPage(viewportOnly);
        return;
    }
    double ahead = viewportOnly ? 0.0 : cacheExtent_;
    inLayout_ = true;
    if (offsetsDirty_) recomputeOffsets();
    Anchor a = anchor_.kind != Anchor::None ? anchor_ : anchorFromValue();
    if (a.kind == Anchor::None && stickToEnd_ && !opened_) a.kind = Anchor::End;
    // Measuring can move things; a few rounds settle it.
    for (int round = 0; round < 6; ++round) {
        value_ = resolve(a);
        bool changed = buildAndMeasure(value_ - ahead, value_ + height_ + ahead, width_);
        if (!changed) break;
        recomputeOffsets();
    }
    value_ = resolve(a);
    releaseOutside(value_ - cacheExtent_, value_ + height_ + cacheExtent_);
    placeChildren(width_);
    gtk_adjustment_configure(vadjustment(), value_, 0, std::max(totalHeight(), double(height_)), height_ * 0.1, height_ * 0.9,
                             height_);
    anchor_ = {};
    opened_ = opened_ || source_.itemCount() > 0;
    inLayout_ = false;
    source_.laidOut();
}

void LazyContainer::followPage() {
    GtkWidget* scroller = gtk_widget_get_ancestor(widget(), GTK_TYPE_SCROLLED_WINDOW);
    GtkAdjustment* adj = scroller ? gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller)) : nullptr;
    if (adj == pageAdjustment_ && scroller == pageScroller_) return;
    unfollowPage();
    if (!adj) return;
    pageScroller_ = scroller;
    pageAdjustment_ = GTK_ADJUSTMENT(g_object_ref(adj));
    pageValueId_ = g_signal_connect(adj, "value-changed", G_CALLBACK(+[](GtkAdjustment*, gpointer self) {
                                        static_cast<LazyContainer*>(self)->onPageScrolled();
                                    }),
                                    this);
}

void LazyContainer::unfollowPage() {
    if (!pageAdjustment_) return;
    g_signal_handler_disconnect(pageAdjustment_, pageValueId_);
    g_object_unref(pageAdjustment_);
    pageAdjustment_ = nullptr;
    pageScroller_ = nullptr;
    pageValueId_ = 0;
}

bool LazyContainer::pageWindow(double& top, double& height) const {
    if (!pageScroller_ || !gtk_widget_get_realized(widget())) return false;
    // The viewport shows [0, page size) of itself; where our top lies in it
    // says which part of us that is.
    GtkWidget* view = gtk_bin_get_child(GTK_BIN(pageScroller_));
    GtkWidget* to = view && GTK_IS_VIEWPORT(view) ? view : pageScroller_;
    int x = 0, y = 0;
    if (!gtk_widget_translate_coordinates(widget(), to, 0, 0, &x, &y)) return false;
    top = -y;
    height = gtk_adjustment_get_page_size(pageAdjustment_);
    if (height <= 0) height = gtk_widget_get_allocated_height(to);
    return true;
}

void LazyContainer::onPageScrolled() {
    if (inLayout_ || destroyed_ || width_ <= 0) return;
    layoutScrolled();
}

void LazyContainer::layoutInPage(bool viewportOnly) {
    followPage();
    double ahead = viewportOnly ? 0.0 : cacheExtent_;
    inLayout_ = true;
    if (offsetsDirty_) recomputeOffsets();
    double top = 0, page = 0;
    if (!pageWindow(top, page)) {
        // Not shown in a page yet: the first screenful, or every item when
        // nothing around us scrolls.
        top = 0;
        page = pageScroller_ ? std::max(cacheExtent_, double(height_ > 0 ? std::min(height_, 1200) : 1200))
                             : totalHeight() + 1e6;
    }
    pageHeight_ = page;
    for (int round = 0; round < 6; ++round) {
        bool changed = buildAndMeasure(top - ahead, top + page + ahead, width_);
        if (!changed) break;
        recomputeOffsets();
    }
    value_ = std::clamp(top, 0.0, std::max(0.0, totalHeight()));
    releaseOutside(top - cacheExtent_, top + page + cacheExtent_);
    placeChildren(width_);
    anchor_ = {};
    opened_ = opened_ || source_.itemCount() > 0;
    inLayout_ = false;
    // Measured rows change how tall the page must make us.
    if (std::ceil(totalHeight()) != askedHeight_) gtk_widget_queue_resize(widget());
    source_.laidOut();
}

void LazyContainer::onAllocate(int, int, int width, int height) {
    if (width != width_) measureAtWidth(width);
    width_ = width;
    height_ = height;
    layoutNow(cachePending_);
}

std::optional<double> LazyContainer::itemTopInViewport(const std::string& key) const {
    if (!built_.count(key)) return std::nullopt;
    auto i = source_.indexOfKey(key);
    if (!i || *i + 1 >= offsets_.size()) return std::nullopt;
    return offsets_[*i] - value_;
}

std::optional<double> LazyContainer::itemHeight(const std::string& key) const {
    auto it = measured_.find(key);
    if (it == measured_.end()) return std::nullopt;
    return it->second;
}

GtkWidget* LazyContainer::builtWidget(const std::string& key) const {
    auto it = built_.find(key);
    return it == built_.end() ? nullptr : it->second;
}

std::optional<std::size_t> LazyContainer::indexOfWidget(GtkWidget* w) const {
    for (auto& [key, item] : built_)
        if (isInsideWidget(w, item)) return source_.indexOfKey(key);
    return std::nullopt;
}

}  // namespace platform
