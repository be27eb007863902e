#pragma once
// A bin that draws its child scaled about a point and moved by an offset,
// the way a hover lift or a press shrink looks. Only drawing changes: the
// child keeps its real allocation, so pointer input, focus and the
// accessible extents stay at its real place, and the layout around it does
// not move. The child draws through the transformed cairo context, so text
// and borders stay vector-sharp (no bitmap is scaled).
//
// A descendant with a visible GdkWindow of its own (a scrolled window's
// viewport, an event box with a visible window) is not transformed; use
// content without one.
#include <sigc++/connection.h>

#include "platform/ui/pass_through_bin.h"
#include "platform/ui/tween.h"
#include "platform/async/lifetime.h"

namespace platform {

struct DrawTransform {
    double scale = 1.0;
    // The fixed point of the scale, as fractions of the child's size.
    double pivotX = 0.5;
    double pivotY = 0.5;
    // Pixels, after scaling; a lift of 2 is dy = -2.
    double dx = 0;
    double dy = 0;
    bool operator==(const DrawTransform&) const = default;
};

class TransformBin : public PassThroughBin {
public:
    TransformBin();
    ~TransformBin() override;

    // Shows `t` at once (a running animation stops).
    void setTransform(const DrawTransform& t);
    // Moves scale and offset from what is drawn now to `target`; the pivot
    // takes the target's at once. Reduced motion is read from the widget's
    // provider scope unless `options` says.
    Future<TweenEnd> animateTo(const DrawTransform& target, TweenOptions options);
    // What is drawn now, and where a running animation ends.
    const DrawTransform& transform() const { return current_; }
    const DrawTransform& target() const { return target_; }
    bool animating() const { return tween_.running(); }

    // Where the child's top-left corner is drawn, relative to this widget,
    // and the scale it is drawn at.
    double originX() const;
    double originY() const;

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_add(Gtk::Widget* child) override;
    void on_remove(Gtk::Widget* child) override;

private:
    double originFor(const DrawTransform& t, int size, double pivot, double offset) const;
    void footprintChanged();

    DrawTransform current_;
    DrawTransform target_;
    DrawTransform from_;
    sigc::connection childState_;
    Tween tween_;
    WidgetLifetime lifetime_;
};

}  // namespace platform
