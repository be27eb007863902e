#pragma once
// The widget half of a lazy scrollable container: one GTK container class
// that implements GtkScrollable and hands allocation, child walks, removal
// and the vertical adjustment to a core object. The list and the grid are
// two cores; how children are placed is theirs alone.
typedef struct _GtkWidget GtkWidget;
typedef struct _GtkAdjustment GtkAdjustment;
typedef struct _cairo cairo_t;

namespace platform {

class ScrollableCore {
public:
    virtual ~ScrollableCore();
    ScrollableCore(const ScrollableCore&) = delete;
    ScrollableCore& operator=(const ScrollableCore&) = delete;

    // The widget (floating until added to a parent).
    GtkWidget* widget() const { return widget_; }
    GtkAdjustment* vadjustment() const { return vadj_; }
    // A null adjustment stands for a private one of our own.
    void setAdjustment(GtkAdjustment* adj);

    // Internal: the widget's virtual functions.
    virtual void onAllocate(int x, int y, int width, int height) = 0;
    virtual void onForall(bool includeInternals, void (*callback)(GtkWidget*, void*), void* data) = 0;
    virtual void onRemove(GtkWidget* child) = 0;
    virtual void onDestroyed() = 0;
    virtual void onRealize() {}
    virtual void onUnrealize() {}
    virtual void onValueChanged() = 0;
    virtual void onAdjustmentReplaced() {}
    // Focus moving through the container; nothing handled falls back to GTK's.
    enum class Focus { Unhandled, Moved, Left };
    virtual Focus onFocus(int /*GtkDirectionType*/) { return Focus::Unhandled; }
    virtual bool onButtonPress(double /*x*/, double /*y*/) { return false; }
    // Draws the children itself; false leaves it to GTK (every child in
    // the order of the child walk).
    virtual bool onDrawChildren(cairo_t* /*cr*/) { return false; }
    virtual double preferredHeight() const = 0;
    // True when the widget needs all of its preferred height (it is laid out
    // in a page rather than scrolled itself).
    virtual bool needsFullHeight() const { return false; }
    virtual int preferredWidth() const = 0;

protected:
    ScrollableCore();
    // The core goes before its widget: the widget stops calling it.
    void detachWidget();

private:
    GtkWidget* widget_ = nullptr;
    GtkAdjustment* vadj_ = nullptr;
    unsigned long valueId_ = 0;
};

// Whether `w` is `ancestor` or inside it.
bool isInsideWidget(GtkWidget* w, GtkWidget* ancestor);

}  // namespace platform
