#pragma once
// A scrollable container that builds only the items near its viewport. It
// knows positions, heights and the scroll offset; what an item looks like and
// whether a widget that left the built range is reused, kept or dropped is
// its source's business (a list recycles rows, a grid keeps its tiles).
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/scrollable_core.h"
#include "platform/async/lifetime.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkAdjustment GtkAdjustment;
typedef struct _GdkEventKey GdkEventKey;

namespace platform {

class LazyItemSource {
public:
    virtual ~LazyItemSource() = default;
    virtual std::size_t itemCount() const = 0;
    virtual const std::string& itemKey(std::size_t index) const = 0;
    virtual std::optional<std::size_t> indexOfKey(const std::string& key) const = 0;
    // The height assumed for an item that was never measured.
    virtual double estimatedHeight(std::size_t index) const = 0;
    // A shown widget for the item: a new, unparented one (the container
    // parents it) or one released earlier, which may still be attached. The
    // source keeps its own reference.
    virtual GtkWidget* buildItem(std::size_t index) = 0;
    // The item left the built range: true lets the container unparent it,
    // false keeps it built where it is.
    virtual bool mayRelease(const std::string& key, GtkWidget* widget) = 0;
    // The item's widget is released (it left the built range, the items or
    // the container was destroyed); reuse it or drop it. One that left the
    // built range stays attached but hidden, so reusing it needs no new
    // parent, realize or style; destroying it detaches it.
    virtual void itemReleased(const std::string& key, GtkWidget* widget) = 0;
    // A built item was measured at a new height.
    virtual void itemMeasured(std::size_t /*index*/, double /*height*/) {}
    // After every layout, once the children are placed.
    virtual void laidOut() {}
};

class LazyContainer : public ScrollableCore {
public:
    LazyContainer(LazyItemSource& source, double cacheExtent);
    ~LazyContainer() override;

    // widget() implements GtkScrollable, so it goes straight into a
    // GtkScrolledWindow.
    // Runs once when the widget is destroyed, after its children are gone.
    void setOnDestroy(std::function<void()> f) { onDestroy_ = std::move(f); }

    // Call before the source's items change (keeps what is on screen in place)
    // and after they have changed.
    void willChangeItems();
    void itemsChanged();
    // The item's content changed: measure it again.
    void remeasure(const std::string& key);
    // The item's widget must be built anew (it changed kind).
    void dropItem(const std::string& key);

    // Brings the item into view: `alignment` 0 puts its top at the top of the
    // viewport, 1 its bottom at the bottom, 0.5 its middle in the middle; a
    // negative alignment scrolls only as far as needed to show it.
    void scrollToIndex(std::size_t index, double alignment);
    // Keeps the end in view while the viewport is at the end, and opens there.
    void setStickToEnd(bool on);
    // Inside a page that scrolls as a whole: the container asks for its full
    // height and builds the items the enclosing scrolled window shows;
    // scrolling to an item moves that window.
    void setInPageScroll(bool on) { inPage_ = on; }
    bool atEnd() const;

    // Lays out now rather than at the next frame. While scrolling, only the
    // viewport is built in the frame; the rows of the cache extent follow in
    // a task after it.
    void layoutNow(bool viewportOnly = false);

    // Where the item's top lies relative to the top of the viewport, as last
    // laid out (nullopt when it is not built).
    std::optional<double> itemTopInViewport(const std::string& key) const;
    std::optional<double> itemHeight(const std::string& key) const;
    double totalHeight() const;
    double viewportHeight() const;
    // The item at the top of the viewport.
    std::optional<std::size_t> firstVisibleIndex() const;
    // The built widget of a key, or null.
    GtkWidget* builtWidget(const std::string& key) const;
    std::size_t builtCount() const { return built_.size(); }
    // The index of the built item whose widget is or holds `w`.
    std::optional<std::size_t> indexOfWidget(GtkWidget* w) const;
    // The first index whose top lies at or below `y` in content coordinates.
    std::size_t indexAtOffset(double y) const;
    double offsetOfIndex(std::size_t index) const;

    void onAllocate(int x, int y, int width, int height) override;
    void onForall(bool includeInternals, void (*callback)(GtkWidget*, void*), void* data) override;
    void onRemove(GtkWidget* child) override;
    void onDestroyed() override;
    void onRealize() override;
    void onValueChanged() override;
    void onAdjustmentReplaced() override;
    void onUnrealize() override;
    double preferredHeight() const override;
    bool needsFullHeight() const override { return inPage_; }
    int preferredWidth() const override;

private:
    struct Anchor {
        enum Kind { None, Item, End, Scroll } kind = None;
        std::string key;
        double delta = 0;      // Item: value minus the item's top
        double alignment = 0;  // Scroll
        std::size_t index = 0; // Scroll
    };
    Anchor anchorFromValue() const;
    double resolve(const Anchor& a) const;
    void recomputeOffsets();
    bool buildAndMeasure(double from, double to, int width);
    void releaseOutside(double from, double to);
    void placeChildren(int width);
    double heightOf(std::size_t index) const;
    void parentItem(GtkWidget* w);
    void unparentItem(const std::string& key, GtkWidget* w);
    void parkItem(const std::string& key, GtkWidget* w);
    void unparentParked();
    // In a page: follows the enclosing scrolled window's adjustment, and
    // tells the part of the items it shows (false before it can be known).
    void followPage();
    void unfollowPage();
    bool pageWindow(double& top, double& height) const;
    void onPageScrolled();
    // After a scroll: the viewport now, the cache extent in a task after.
    void layoutScrolled();
    void layoutInPage(bool viewportOnly);

    LazyItemSource& source_;
    double cacheExtent_;
    std::function<void()> onDestroy_;

    // Heights measured at the current width, by key.
    std::unordered_map<std::string, double> measured_;
    // Those of the last few other widths, so that a width shown again (a
    // window made narrower and wide again) measures only what changed.
    std::vector<std::pair<int, std::unordered_map<std::string, double>>> otherWidths_;
    void forgetHeight(const std::string& key);
    void measureAtWidth(int width);
    // measured_ by position (negative: never measured), rebuilt after the
    // items change so that laying out never looks keys up.
    std::vector<double> heights_;
    bool heightsStale_ = true;
    std::unordered_map<std::string, GtkWidget*> built_;
    // Released rows still attached, hidden: out of the child walk that
    // focus chains and accessibility read, in the one GTK itself uses.
    std::vector<GtkWidget*> parked_;
    std::vector<double> offsets_;  // count + 1 entries
    bool offsetsDirty_ = true;
    Anchor anchor_;
    bool stickToEnd_ = false;
    bool opened_ = false;
    bool inLayout_ = false;
    bool destroyed_ = false;
    bool cachePending_ = false;
    int width_ = 0;
    int height_ = 0;
    double value_ = 0;
    bool inPage_ = false;
    GtkWidget* pageScroller_ = nullptr;
    GtkAdjustment* pageAdjustment_ = nullptr;
    unsigned long pageValueId_ = 0;
    double pageHeight_ = 0;
    // The height last told to GTK, so that a change is asked for once.
    mutable double askedHeight_ = -1;
    WidgetLifetime lifetime_;
};

}  // namespace platform
