#include "platform/ui/virtual_list.h"

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <algorithm>

#include "platform/async/event_loop.h"
#include "platform/ui/lazy_container.h"
#include "platform/ui/list_item_row.h"
#include "platform/ui/row_recycler.h"

namespace platform {

class VirtualList::Source : public LazyItemSource {
public:
    explicit Source(VirtualList& list) : list_(list) {}
    std::size_t itemCount() const override { return list_.shown_.size(); }
    const std::string& itemKey(std::size_t index) const override { return list_.shown_[index]; }
    std::optional<std::size_t> indexOfKey(const std::string& key) const override {
        auto it = list_.index_.find(key);
        if (it == list_.index_.end()) return std::nullopt;
        return it->second;
    }
    double estimatedHeight(std::size_t index) const override {
        return list_.estimate(list_.shownTypes_[index]);
    }
    GtkWidget* buildItem(std::size_t index) override { return list_.build(index); }
    bool mayRelease(const std::string&, GtkWidget* widget) override { return RowRecycler::mayRecycle(widget); }
    void itemReleased(const std::string& key, GtkWidget* widget) override { list_.released(key, widget); }
    void itemMeasured(std::size_t index, double height) override { list_.measured(index, height); }
    void laidOut() override { list_.laidOut(); }

private:
    VirtualList& list_;
};

VirtualList* VirtualList::create(RowBuilder builder, Options options) {
    return new VirtualList(std::move(builder), std::move(options));
}

VirtualList::VirtualList(RowBuilder builder, Options options)
    : builder_(std::move(builder)), options_(std::move(options)) {
    source_ = std::make_unique<Source>(*this);
    recycler_ = std::make_unique<RowRecycler>();
    core_ = std::make_unique<LazyContainer>(*source_, options_.cacheExtent);
    core_->setStickToEnd(options_.bottomAnchored);
    core_->setInPageScroll(options_.inPageScroll);
    core_->setOnDestroy([this]() { delete this; });
    GtkWidget* w = core_->widget();
    if (!options_.accessibleName.empty())
        atk_object_set_name(gtk_widget_get_accessible(w), options_.accessibleName.c_str());
    g_signal_connect(w, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* e, VirtualList* self) -> gboolean {
                         return self->onKey(e);
                     }),
                     this);
}

VirtualList::~VirtualList() {
    lifetime_.end();
    g_signal_handlers_disconnect_by_data(core_->widget(), this);
    for (auto& [key, b] : built_) g_object_unref(b.item);
}

Gtk::Widget& VirtualList::widget() { return *Glib::wrap(core_->widget()); }
GtkWidget* VirtualList::gobj() const { return core_->widget(); }

int VirtualList::typeOf(const std::string& key) const { return builder_.typeOf ? builder_.typeOf(key) : 0; }

double VirtualList::estimate(int type) const {
    if (auto it = means_.find(type); it != means_.end() && it->second.n > 0) return it->second.sum / it->second.n;
    return builder_.estimatedHeight ? builder_.estimatedHeight(type) : 48.0;
}

void VirtualList::measured(std::size_t index, double height) {
    auto& m = means_[shownTypes_[index]];
    m.sum += height;
    m.n += 1;
}

void VirtualList::reindex() {
    shown_.clear();
    shown_.reserve(keys_.size());
    for (const auto& k : keys_)
        if (!filter_ || filter_(k)) shown_.push_back(k);
    index_.clear();
    index_.reserve(shown_.size());
    shownTypes_.resize(shown_.size());
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        index_.emplace(shown_[i], i);
        shownTypes_[i] = typeOf(shown_[i]);
    }
}

void VirtualList::changeKeys(const std::function<void()>& change) {
    core_->willChangeItems();
    change();
    reindex();
    if (shown_.size() > lastCount_) loadMoreArmed_ = true;
    lastCount_ = shown_.size();
    core_->itemsChanged();
}

void VirtualList::setKeys(std::vector<std::string> keys) {
    changeKeys([&]() { keys_ = std::move(keys); });
}

void VirtualList::insert(std::size_t position, std::vector<std::string> keys) {
    changeKeys([&]() {
        position = std::min(position, keys_.size());
        keys_.insert(keys_.begin() + std::ptrdiff_t(position), std::make_move_iterator(keys.begin()),
                     std::make_move_iterator(keys.end()));
    });
}

void VirtualList::remove(const std::string& key) {
    changeKeys([&]() { keys_.erase(std::remove(keys_.begin(), keys_.end(), key), keys_.end()); });
}

void VirtualList::move(const std::string& key, std::size_t position) {
    auto it = std::find(keys_.begin(), keys_.end(), key);
    if (it == keys_.end()) return;
    changeKeys([&]() {
        keys_.erase(it);
        position = std::min(position, keys_.size());
        keys_.insert(keys_.begin() + std::ptrdiff_t(position), key);
    });
}

void VirtualList::update(const std::string& key) {
    if (auto i = index_.find(key); i != index_.end()) shownTypes_[i->second] = typeOf(key);
    auto it = built_.find(key);
    if (it == built_.end()) {
        core_->remeasure(key);
        return;
    }
    if (it->second.type != typeOf(key)) {
        core_->dropItem(key);
        return;
    }
    bindRow(it->second, key);
    core_->remeasure(key);
}

void VirtualList::setFilter(std::function<bool(const std::string&)> keep) {
    changeKeys([&]() { filter_ = std::move(keep); });
}

void VirtualList::scrollToKey(const std::string& key, double alignment) {
    auto it = index_.find(key);
    if (it == index_.end()) return;
    core_->scrollToIndex(it->second, std::clamp(alignment, 0.0, 1.0));
}

void VirtualList::setLoadMore(double distance, std::function<void()> callback) {
    loadMoreDistance_ = distance;
    loadMore_ = std::move(callback);
    loadMoreArmed_ = true;
}

void VirtualList::bindRow(Built& b, const std::string& key) {
    builder_.bind(*b.content, key);
    if (builder_.accessibleName)
        atk_object_set_name(gtk_widget_get_accessible(b.item), builder_.accessibleName(key).c_str());
}

GtkWidget* VirtualList::build(std::size_t index) {
    const std::string& key = shown_[index];
    Built b;
    b.type = typeOf(key);
    if (GtkWidget* item = recycler_->take(b.type)) {
        b.item = item;
        b.content = Glib::wrap(gtk_bin_get_child(GTK_BIN(item)));
    } else {
        b.item = GTK_WIDGET(g_object_ref_sink(newListItemRow()));
        b.content = builder_.create(b.type);
        gtk_container_add(GTK_CONTAINER(b.item), b.content->gobj());
        ++created_;
    }
    bindRow(b, key);
    setListItemPosition(b.item, int(index) + 1, int(shown_.size()));
    gtk_widget_show_all(b.item);
    built_[key] = b;
    return b.item;
}

void VirtualList::released(const std::string& key, GtkWidget* item) {
    auto it = built_.find(key);
    if (it == built_.end() || it->second.item != item) return;
    Built b = it->second;
    built_.erase(it);
    if (gtk_widget_in_destruction(item) || !lifetime_.alive()) {
        g_object_unref(item);
        return;
    }
    recycler_->give(b.type, item);
}

void VirtualList::laidOut() {
    int count = int(shown_.size());
    for (auto& [key, b] : built_)
        if (auto it = index_.find(key); it != index_.end()) setListItemPosition(b.item, int(it->second) + 1, count);
    if (!loadMore_) return;
    double total = core_->totalHeight(), page = core_->viewportHeight();
    if (total <= page) return;
    double value = gtk_adjustment_get_value(core_->vadjustment());
    double distance = options_.bottomAnchored ? value : total - (value + page);
    if (distance > loadMoreDistance_) {
        loadMoreArmed_ = true;
        return;
    }
    if (!loadMoreArmed_) return;
    loadMoreArmed_ = false;
    // Not from inside the layout: the callback may change the rows.
    EventLoop::current().post(lifetime_.guard([this]() {
        if (loadMore_) loadMore_();
    }));
}

bool VirtualList::onKey(GdkEventKey* event) {
    GtkWidget* top = gtk_widget_get_toplevel(gobj());
    if (!GTK_IS_WINDOW(top) || shown_.empty()) return false;
    auto current = core_->indexOfWidget(gtk_window_get_focus(GTK_WINDOW(top)));
    if (!current) return false;
    std::size_t i = *current, last = shown_.size() - 1, target = i;
    double page = core_->viewportHeight();
    switch (event->keyval) {
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up: target = i == 0 ? 0 : i - 1; break;
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down: target = std::min(last, i + 1); break;
        case GDK_KEY_Home:
        case GDK_KEY_KP_Home: target = 0; break;
        case GDK_KEY_End:
        case GDK_KEY_KP_End: target = last; break;
        case GDK_KEY_Page_Up:
        case GDK_KEY_KP_Page_Up:
            target = core_->indexAtOffset(std::max(0.0, core_->offsetOfIndex(i) - page));
            if (target == i && i > 0) --target;
            break;
        case GDK_KEY_Page_Down:
        case GDK_KEY_KP_Page_Down:
            target = std::min(last, std::max(i + 1, core_->indexAtOffset(core_->offsetOfIndex(i) + page)));
            break;
        default: return false;
    }
    core_->scrollToIndex(target, -1);
    core_->layoutNow();
    if (GtkWidget* item = rowItem(shown_[target])) gtk_widget_grab_focus(item);
    return true;
}

Gtk::Widget* VirtualList::rowContent(const std::string& key) const {
    auto it = built_.find(key);
    return it == built_.end() ? nullptr : it->second.content;
}

GtkWidget* VirtualList::rowItem(const std::string& key) const {
    auto it = built_.find(key);
    return it == built_.end() ? nullptr : it->second.item;
}

std::optional<double> VirtualList::rowTop(const std::string& key) const { return core_->itemTopInViewport(key); }
std::optional<double> VirtualList::rowHeight(const std::string& key) const { return core_->itemHeight(key); }

std::optional<std::string> VirtualList::firstVisibleKey() const {
    auto i = core_->firstVisibleIndex();
    if (!i || *i >= shown_.size()) return std::nullopt;
    return shown_[*i];
}

std::size_t VirtualList::builtCount() const { return built_.size(); }

}  // namespace platform
