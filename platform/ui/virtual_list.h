#pragma once
// A list of any length that builds only the rows near its viewport, from a
// sequence of stable keys and a row builder. Rows are measured when built;
// rows not built yet count at the mean height of their type, and the rows on
// screen stay where they are when measuring or a change elsewhere moves the
// rest. Rows that leave are recycled by type, except one holding the focus.
//
//   auto* list = platform::VirtualList::create(builder);
//   scrolled.add(list->widget());
//   list->setKeys(ids);
//
// The list belongs to its widget and is deleted when the widget is destroyed.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/async/lifetime.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkEventKey GdkEventKey;
namespace Gtk {
class Widget;
}

namespace platform {

class LazyContainer;
class RowRecycler;

class VirtualList {
public:
    struct RowBuilder {
        // The row's type; rows are reused only for rows of the same type.
        std::function<int(const std::string& key)> typeOf;
        // A new, empty row of a type (a managed widget).
        std::function<Gtk::Widget*(int type)> create;
        // Shows the key's data in a row of its type (new or reused).
        std::function<void(Gtk::Widget& row, const std::string& key)> bind;
        // The height assumed for a row of a type before any was measured.
        std::function<double(int type)> estimatedHeight;
        // The row's accessible name.
        std::function<std::string(const std::string& key)> accessibleName;
    };
    struct Options {
        // Rows are built this far beyond the viewport, above and below.
        double cacheExtent = 600;
        // Chat: opens at the end, stays there while the reader is there as
        // rows arrive, and rows added above move nothing on screen; the
        // load-more callback then watches the start (the older end).
        bool bottomAnchored = false;
        // A section of a page that scrolls as a whole (comments under a
        // post): the list is as tall as its rows, put in a box rather than a
        // scrolled window, and builds the rows the page's scrolled window
        // shows.
        bool inPageScroll = false;
        std::string accessibleName;
    };

    static VirtualList* create(RowBuilder builder, Options options);
    static VirtualList* create(RowBuilder builder) { return create(std::move(builder), Options{}); }

    Gtk::Widget& widget();
    GtkWidget* gobj() const;

    void setKeys(std::vector<std::string> keys);
    // Inserts before `position` of all keys (the filter aside).
    void insert(std::size_t position, std::vector<std::string> keys);
    void append(std::vector<std::string> keys) { insert(keys_.size(), std::move(keys)); }
    void prepend(std::vector<std::string> keys) { insert(0, std::move(keys)); }
    void remove(const std::string& key);
    void move(const std::string& key, std::size_t position);
    // The key's data changed: binds its row again (built anew if its type
    // changed) and measures it again.
    void update(const std::string& key);
    const std::vector<std::string>& keys() const { return keys_; }

    // Shows the row: alignment 0 at the top of the viewport, 1 at the bottom,
    // 0.5 in the middle.
    void scrollToKey(const std::string& key, double alignment = 0.0);
    // `callback` runs once each time the end comes within `distance` pixels
    // of the viewport, and again only after it went farther or rows arrived.
    // A list too short to scroll never asks.
    void setLoadMore(double distance, std::function<void()> callback);
    // Rows whose key fails `keep` are hidden; shown rows stay as built. An
    // empty predicate shows all.
    void setFilter(std::function<bool(const std::string&)> keep);

    // The rows shown (after the filter).
    std::size_t count() const { return shown_.size(); }
    // The built content of a row, or null.
    Gtk::Widget* rowContent(const std::string& key) const;
    // The focusable list item around a built row, or null.
    GtkWidget* rowItem(const std::string& key) const;
    // Where a built row's top lies relative to the viewport's top.
    std::optional<double> rowTop(const std::string& key) const;
    std::optional<double> rowHeight(const std::string& key) const;
    // The key of the row at the top of the viewport.
    std::optional<std::string> firstVisibleKey() const;
    std::size_t builtCount() const;
    // Rows built since the list was made (not reused ones).
    std::size_t createdCount() const { return created_; }
    LazyContainer& container() { return *core_; }

private:
    class Source;
    friend class Source;
    struct Built {
        GtkWidget* item = nullptr;  // our reference
        Gtk::Widget* content = nullptr;
        int type = 0;
    };

    VirtualList(RowBuilder builder, Options options);
    ~VirtualList();
    void reindex();
    void changeKeys(const std::function<void()>& change);
    int typeOf(const std::string& key) const;
    double estimate(int type) const;
    GtkWidget* build(std::size_t index);
    void released(const std::string& key, GtkWidget* item);
    void measured(std::size_t index, double height);
    void laidOut();
    bool onKey(GdkEventKey* event);
    void bindRow(Built& b, const std::string& key);

    RowBuilder builder_;
    Options options_;
    std::unique_ptr<Source> source_;
    std::unique_ptr<RowRecycler> recycler_;
    std::unique_ptr<LazyContainer> core_;
    std::vector<std::string> keys_;
    std::vector<std::string> shown_;
    std::vector<int> shownTypes_;
    std::unordered_map<std::string, std::size_t> index_;
    std::unordered_map<std::string, Built> built_;
    std::function<bool(const std::string&)> filter_;
    struct Mean {
        double sum = 0;
        std::size_t n = 0;
    };
    std::unordered_map<int, Mean> means_;
    std::size_t created_ = 0;
    double loadMoreDistance_ = 0;
    std::function<void()> loadMore_;
    bool loadMoreArmed_ = true;
    std::size_t lastCount_ = 0;
    WidgetLifetime lifetime_;
};

}  // namespace platform
