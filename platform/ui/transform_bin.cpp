#include "platform/ui/transform_bin.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// The whole-pixel rectangle that holds `r` drawn at `scale` from (`ox`, `oy`),
// with a pixel to spare for the rounding of frames in between.
GdkRectangle transformed(const GdkRectangle& r, double ox, double oy, double scale) {
    const double x0 = ox + scale * r.x;
    const double y0 = oy + scale * r.y;
    const double x1 = ox + scale * (r.x + r.width);
    const double y1 = oy + scale * (r.y + r.height);
    GdkRectangle out;
    out.x = static_cast<int>(std::floor(std::min(x0, x1))) - 1;
    out.y = static_cast<int>(std::floor(std::min(y0, y1))) - 1;
    out.width = static_cast<int>(std::ceil(std::max(x0, x1))) + 1 - out.x;
    out.height = static_cast<int>(std::ceil(std::max(y0, y1))) + 1 - out.y;
    return out;
}

}  // namespace

TransformBin::TransformBin() = default;

TransformBin::~TransformBin() {
    childState_.disconnect();
    tween_.cancel();
}

double TransformBin::originFor(const DrawTransform& t, int size, double pivot, double offset) const {
    const double p = size * pivot;
    // Whole device pixels: at scale 1 the child's pixels come out exactly
    // as without the bin, and scaled edges start on a pixel boundary.
    const int deviceScale = std::max(1, get_scale_factor());
    return std::round((p + offset - t.scale * p) * deviceScale) / deviceScale;
}

double TransformBin::originX() const {
    return originFor(current_, get_allocated_width(), current_.pivotX, current_.dx);
}

double TransformBin::originY() const {
    return originFor(current_, get_allocated_height(), current_.pivotY, current_.dy);
}

void TransformBin::setTransform(const DrawTransform& t) {
    tween_.cancel();
    current_ = target_ = t;
    footprintChanged();
}

Future<TweenEnd> TransformBin::animateTo(const DrawTransform& target, TweenOptions options) {
    tween_.cancel();
    if (!options.reducedMotion && !options.animateUnderReducedMotion) options.reducedMotion = reducedMotionFor(*this);
    from_ = current_;
    from_.pivotX = target.pivotX;
    from_.pivotY = target.pivotY;
    current_ = from_;
    target_ = target;
    // The clip is made to hold both ends before the first frame, so frames
    // in between only need a redraw.
    footprintChanged();
    return tween_.start(options, lifetime_.guard([this](double v) {
        current_.scale = lerp(from_.scale, target_.scale, v);
        current_.dx = lerp(from_.dx, target_.dx, v);
        current_.dy = lerp(from_.dy, target_.dy, v);
        if (v >= 1) current_ = target_;
        queue_draw();
    }));
}

void TransformBin::footprintChanged() {
    queue_draw();
    // A new clip reaches the ancestors only through a new allocation.
    queue_resize();
}

void TransformBin::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    GdkRectangle clip = *allocation.gobj();
    Gtk::Widget* child = shownChild();
    if (child) {
        child->size_allocate(allocation);
        GtkAllocation childClip;
        gtk_widget_get_clip(child->gobj(), &childClip);
        gdk_rectangle_union(&clip, &childClip, &clip);
        // The child's clip relative to this widget, drawn at both ends.
        GdkRectangle local = childClip;
        local.x -= allocation.get_x();
        local.y -= allocation.get_y();
        for (const DrawTransform* t : {&current_, &target_}) {
            const double ox = originFor(*t, allocation.get_width(), t->pivotX, t->dx);
            const double oy = originFor(*t, allocation.get_height(), t->pivotY, t->dy);
            GdkRectangle drawn = transformed(local, ox, oy, t->scale);
            drawn.x += allocation.get_x();
            drawn.y += allocation.get_y();
            gdk_rectangle_union(&clip, &drawn, &clip);
        }
    }
    gtk_widget_set_clip(GTK_WIDGET(gobj()), &clip);
}

bool TransformBin::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    Gtk::Widget* child = shownChild();
    if (!child) return false;
    cr->save();
    cr->translate(originX(), originY());
    cr->scale(current_.scale, current_.scale);
    propagate_draw(*child, cr);
    cr->restore();
    return false;
}

void TransformBin::on_add(Gtk::Widget* child) {
    PassThroughBin::on_add(child);
    childState_.disconnect();
    // A hover or focus change repaints the child's own area only; its
    // transformed picture may reach past it.
    childState_ = child->signal_state_flags_changed().connect([this](Gtk::StateFlags) { queue_draw(); });
}

void TransformBin::on_remove(Gtk::Widget* child) {
    childState_.disconnect();
    PassThroughBin::on_remove(child);
}

}  // namespace platform
