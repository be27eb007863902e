#pragma once
// A bin whose size moves to a new width or height over a duration (a rail
// that narrows to its compact form). It asks its parent for the size drawn
// now; the child gets that size, or its own minimum when that is larger,
// and is clipped to the bin while it does not fit.
#include <functional>

#include "platform/ui/pass_through_bin.h"
#include "platform/ui/tween.h"
#include "platform/async/lifetime.h"

namespace platform {

class AnimatedSize : public PassThroughBin {
public:
    // Means "the child's own size" for an axis.
    static constexpr int followChild = -1;

    AnimatedSize();
    ~AnimatedSize() override;

    // Takes the size at once.
    void setSize(int width, int height);
    // Moves from the size shown now to `width` by `height` (followChild
    // leaves that axis to the child, at once). Reduced motion is read from
    // the widget's provider scope unless `options` says.
    Future<TweenEnd> animateTo(int width, int height, TweenOptions options);

    // A fold's two moves, the width left to the child: opening grows to the
    // child's height for `width` (a width of 1 or less: the bin's own, else
    // its parent's, else 600) and then follows the child while `stillOpen`
    // answers true; closing shrinks from the height shown to none.
    Future<TweenEnd> openToChild(int width, TweenOptions options, std::function<bool()> stillOpen);
    Future<TweenEnd> closeToNothing(TweenOptions options);

    // The size asked for now; followChild on an axis the child decides.
    int currentWidth() const;
    int currentHeight() const;
    bool animating() const { return tween_.running(); }

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    struct Axis {
        double from = followChild;
        double to = followChild;
        double now = followChild;
    };
    // Where an axis starts from: what it shows now, or the child's size.
    double shownSize(const Axis& axis, bool horizontal) const;

    Axis width_;
    Axis height_;
    bool clipping_ = false;
    Tween tween_;
    WidgetLifetime lifetime_;
};

}  // namespace platform
