#include "platform/ui/lazy_container.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "platform/async/event_loop.h"

namespace {

struct PlatformLazyContainer {
    GtkContainer parent;
    platform::LazyContainer* core;
    GtkAdjustment* hadj;
    GtkScrollablePolicy hpolicy;
    GtkScrollablePolicy vpolicy;
};
struct PlatformLazyContainerClass {
    GtkContainerClass parent_class;
};

enum { PROP_0, PROP_HADJUSTMENT, PROP_VADJUSTMENT, PROP_HSCROLL_POLICY, PROP_VSCROLL_POLICY };

GType platform_lazy_container_get_type();
G_DEFINE_TYPE_WITH_CODE(PlatformLazyContainer, platform_lazy_container, GTK_TYPE_CONTAINER,
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_SCROLLABLE, nullptr))

PlatformLazyContainer* self(gpointer p) { return reinterpret_cast<PlatformLazyContainer*>(p); }
platform::LazyContainer* core(gpointer p) { return self(p)->core; }

void setProperty(GObject* o, guint id, const GValue* v, GParamSpec* spec) {
    auto* s = self(o);
    switch (id) {
        case PROP_HADJUSTMENT: {
            auto* adj = GTK_ADJUSTMENT(g_value_get_object(v));
            if (adj) g_object_ref_sink(adj);
            if (s->hadj) g_object_unref(s->hadj);
            s->hadj = adj;
            break;
        }
        case PROP_VADJUSTMENT:
            if (s->core) s->core->setAdjustment(GTK_ADJUSTMENT(g_value_get_object(v)));
            break;
        case PROP_HSCROLL_POLICY: s->hpolicy = GtkScrollablePolicy(g_value_get_enum(v)); break;
        case PROP_VSCROLL_POLICY: s->vpolicy = GtkScrollablePolicy(g_value_get_enum(v)); break;
        default: G_OBJECT_WARN_INVALID_PROPERTY_ID(o, id, spec);
    }
}

void getProperty(GObject* o, guint id, GValue* v, GParamSpec* spec) {
    auto* s = self(o);
    switch (id) {
        case PROP_HADJUSTMENT: g_value_set_object(v, s->hadj); break;
        case PROP_VADJUSTMENT: g_value_set_object(v, s->core ? s->core->vadjustment() : nullptr); break;
        case PROP_HSCROLL_POLICY: g_value_set_enum(v, s->hpolicy); break;
        case PROP_VSCROLL_POLICY: g_value_set_enum(v, s->vpolicy); break;
        default: G_OBJECT_WARN_INVALID_PROPERTY_ID(o, id, spec);
    }
}

void finalize(GObject* o) {
    auto* s = self(o);
    if (s->hadj) g_object_unref(s->hadj);
    G_OBJECT_CLASS(platform_lazy_container_parent_class)->finalize(o);
}

void destroy(GtkWidget* w) {
    GTK_WIDGET_CLASS(platform_lazy_container_parent_class)->destroy(w);
    if (auto* c = core(w)) {
        self(w)->core = nullptr;
        c->onDestroyed();
    }
}

void sizeAllocate(GtkWidget* w, GtkAllocation* a) {
    gtk_widget_set_allocation(w, a);
    if (gtk_widget_get_realized(w))
        gdk_window_move_resize(gtk_widget_get_window(w), a->x, a->y, a->width, a->height);
    if (auto* c = core(w)) c->onAllocate(a->x, a->y, a->width, a->height);
}

void preferredWidth(GtkWidget* w, int* min, int* nat) {
    int v = core(w) ? core(w)->preferredWidth() : 0;
    *min = v;
    *nat = v;
}

void preferredHeight(GtkWidget* w, int* min, int* nat) {
    *min = 0;
    *nat = core(w) ? int(std::ceil(core(w)->preferredHeight())) : 0;
}

void preferredHeightForWidth(GtkWidget* w, int, int* min, int* nat) { preferredHeight(w, min, nat); }

GtkSizeRequestMode requestMode(GtkWidget*) { return GTK_SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void realize(GtkWidget* w) {
    GtkAllocation a;
    gtk_widget_get_allocation(w, &a);
    gtk_widget_set_realized(w, TRUE);
    GdkWindowAttr attrs{};
    attrs.window_type = GDK_WINDOW_CHILD;
    attrs.x = a.x;
    attrs.y = a.y;
    attrs.width = a.width;
    attrs.height = a.height;
    attrs.wclass = GDK_INPUT_OUTPUT;
    attrs.visual = gtk_widget_get_visual(w);
    attrs.event_mask = gtk_widget_get_events(w) | GDK_EXPOSURE_MASK | GDK_BUTTON_PRESS_MASK |
                       GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK;
    GdkWindow* window = gdk_window_new(gtk_widget_get_parent_window(w), &attrs, GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
    gtk_widget_set_window(w, window);
    gtk_widget_register_window(w, window);
    if (auto* c = core(w)) c->onRealize();
}

void unrealize(GtkWidget* w) {
    if (auto* c = core(w)) c->onUnrealize();
    GTK_WIDGET_CLASS(platform_lazy_container_parent_class)->unrealize(w);
}

gboolean draw(GtkWidget* w, cairo_t* cr) {
    if (gtk_cairo_should_draw_window(cr, gtk_widget_get_window(w))) {
        GtkStyleContext* style = gtk_widget_get_style_context(w);
        gtk_render_background(style, cr, 0, 0, gtk_widget_get_allocated_width(w), gtk_widget_get_allocated_height(w));
    }
    return GTK_WIDGET_CLASS(platform_lazy_container_parent_class)->draw(w, cr);
}

void forall(GtkContainer* c, gboolean internals, GtkCallback cb, gpointer data) {
    if (auto* k = core(c)) k->onForall(internals, reinterpret_cast<void (*)(GtkWidget*, void*)>(cb), data);
}

void remove(GtkContainer* c, GtkWidget* child) {
    if (auto* k = core(c)) k->onRemove(child);
    else gtk_widget_unparent(child);
}

void add(GtkContainer*, GtkWidget*) { g_warning("items of a lazy container come from its source"); }

void platform_lazy_container_class_init(PlatformLazyContainerClass* klass) {
    auto* oc = G_OBJECT_CLASS(klass);
    oc->set_property = setProperty;
    oc->get_property = getProperty;
    oc->finalize = finalize;
    auto* wc = GTK_WIDGET_CLASS(klass);
    wc->destroy = destroy;
    wc->size_allocate = sizeAllocate;
    wc->get_preferred_width = preferredWidth;
    wc->get_preferred_height = preferredHeight;
    wc->get_preferred_height_for_width = preferredHeightForWidth;
    wc->get_request_mode = requestMode;
    wc->realize = realize;
    wc->unrealize = unrealize;
    wc->draw = draw;
    auto* cc = GTK_CONTAINER_CLASS(klass);
    cc->forall = forall;
    cc->remove = remove;
    cc->add = add;
    g_object_class_override_property(oc, PROP_HADJUSTMENT, "hadjustment");
    g_object_class_override_property(oc, PROP_VADJUSTMENT, "vadjustment");
    g_object_class_override_property(oc, PROP_HSCROLL_POLICY, "hscroll-policy");
    g_object_class_override_property(oc, PROP_VSCROLL_POLICY, "vscroll-policy");
    gtk_widget_class_set_css_name(wc, "list");
    gtk_widget_class_set_accessible_role(wc, ATK_ROLE_LIST);
}

void platform_lazy_container_init(PlatformLazyContainer* s) {
    gtk_widget_set_has_window(GTK_WIDGET(s), TRUE);
    gtk_widget_set_can_focus(GTK_WIDGET(s), FALSE);
    s->hpolicy = GTK_SCROLL_MINIMUM;
    s->vpolicy = GTK_SCROLL_MINIMUM;
}

bool isInside(GtkWidget* w, GtkWidget* ancestor) {
    return w && (w == ancestor || gtk_widget_is_ancestor(w, ancestor));
}

}  // namespace

namespace platform {

LazyContainer::LazyContainer(LazyItemSource& source, double cacheExtent) : source_(source), cacheExtent_(cacheExtent) {
    auto* s = self(g_object_new(platform_lazy_container_get_type(), nullptr));
    s->core = this;
    widget_ = GTK_WIDGET(s);
    setAdjustment(nullptr);
}

LazyContainer::~LazyContainer() {
    if (widget_ && !destroyed_) {
        self(widget_)->core = nullptr;
        auto built = std::move(built_);
        built_.clear();
        for (auto& [key, w] : built) unparentItem(key, w);
    }
    if (vadj_) {
        g_signal_handler_disconnect(vadj_, valueId_);
        g_object_unref(vadj_);
    }
}

void LazyContainer::setAdjustment(GtkAdjustment* adj) {
    if (adj && adj == vadj_) return;
    if (vadj_) {
        g_signal_handler_disconnect(vadj_, valueId_);
        g_object_unref(vadj_);
    }
    if (!adj) adj = gtk_adjustment_new(0, 0, 0, 0, 0, 0);
    vadj_ = GTK_ADJUSTMENT(g_object_ref_sink(adj));
    valueId_ = g_signal_connect_swapped(vadj_, "value-changed", G_CALLBACK(+[](LazyContainer* c) {
                                            c->onValueChanged();
                                        }),
                                        this);
    if (width_ > 0) gtk_widget_queue_allocate(widget_);
}

void LazyContainer::onValueChanged() {
    if (inLayout_ || destroyed_) return;
    value_ = gtk_adjustment_get_value(vadj_);
    anchor_ = {};
    // Building here, before the frame's layout, keeps the rows' own resize
    // requests inside the same frame.
    if (width_ <= 0) return;
    layoutNow(true);
    if (cachePending_) return;
    cachePending_ = true;
    EventLoop::current().post(lifetime_.guard([this]() {
        cachePending_ = false;
        layoutNow();
    }));
}

void LazyContainer::onRealize() {
    for (auto& [key, w] : built_) gtk_widget_set_parent_window(w, gtk_widget_get_window(widget_));
}

void LazyContainer::onUnrealize() {}

void LazyContainer::onDestroyed() {
    destroyed_ = true;
    lifetime_.end();
    auto built = std::move(built_);
    built_.clear();
    for (auto& [key, w] : built) unparentItem(key, w);
    auto f = std::move(onDestroy_);
    if (f) f();
}

void LazyContainer::onForall(bool, void (*callback)(GtkWidget*, void*), void* data) {
    // In position order, so focus chains and accessibility read top to bottom.
    std::vector<std::pair<std::size_t, GtkWidget*>> children;
    children.reserve(built_.size());
    for (auto& [key, w] : built_) children.emplace_back(source_.indexOfKey(key).value_or(SIZE_MAX), w);
    std::sort(children.begin(), children.end());
    for (auto& [index, w] : children) callback(w, data);
}

void LazyContainer::onRemove(GtkWidget* child) {
    for (auto it = built_.begin(); it != built_.end(); ++it) {
        if (it->second != child) continue;
        std::string key = it->first;
        built_.erase(it);
        unparentItem(key, child);
        return;
    }
}

void LazyContainer::parentItem(GtkWidget* w) {
    if (gtk_widget_get_realized(widget_)) gtk_widget_set_parent_window(w, gtk_widget_get_window(widget_));
    gtk_widget_set_parent(w, widget_);
}

void LazyContainer::unparentItem(const std::string& key, GtkWidget* w) {
    gtk_widget_unparent(w);
    source_.itemReleased(key, w);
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
    if (widget_) gtk_widget_queue_resize(widget_);
}

void LazyContainer::dropItem(const std::string& key) {
    willChangeItems();
    measured_.erase(key);
    heightsStale_ = offsetsDirty_ = true;
    if (auto it = built_.find(key); it != built_.end()) {
        GtkWidget* w = it->second;
        built_.erase(it);
        unparentItem(key, w);
    }
    gtk_widget_queue_resize(widget_);
}

void LazyContainer::remeasure(const std::string& key) {
    willChangeItems();
    measured_.erase(key);
    heightsStale_ = offsetsDirty_ = true;
    if (auto it = built_.find(key); it != built_.end()) gtk_widget_queue_resize(it->second);
    gtk_widget_queue_resize(widget_);
}

void LazyContainer::scrollToIndex(std::size_t index, double alignment) {
    if (index >= source_.itemCount()) return;
    anchor_ = {};
    anchor_.kind = Anchor::Scroll;
    anchor_.index = index;
    anchor_.key = source_.itemKey(index);
    anchor_.alignment = alignment;
    gtk_widget_queue_allocate(widget_);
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
double LazyContainer::viewportHeight() const { return height_; }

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
            parentItem(w);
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
        unparentItem(key, w);
    }
}

void LazyContainer::placeChildren(int width) {
    for (auto& [key, w] : built_) {
        auto i = source_.indexOfKey(key);
        if (!i) continue;
        int minW = 0, natW = 0;
        gtk_widget_get_preferred_width(w, &minW, &natW);
        GtkAllocation a;
        a.x = 0;
        a.y = int(std::lround(offsets_[*i] - value_));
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
    gtk_adjustment_configure(vadj_, value_, 0, std::max(totalHeight(), double(height_)), height_ * 0.1, height_ * 0.9,
                             height_);
    anchor_ = {};
    opened_ = opened_ || source_.itemCount() > 0;
    inLayout_ = false;
    source_.laidOut();
}

void LazyContainer::onAllocate(int, int, int width, int height) {
    if (width != width_) {
        measured_.clear();
        heightsStale_ = offsetsDirty_ = true;
    }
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
        if (isInside(w, item)) return source_.indexOfKey(key);
    return std::nullopt;
}

}  // namespace platform
