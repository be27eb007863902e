#include "platform/ui/animated_size.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

int whole(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

AnimatedSize::AnimatedSize() = default;

AnimatedSize::~AnimatedSize() { tween_.cancel(); }

int AnimatedSize::currentWidth() const { return width_.now < 0 ? followChild : whole(width_.now); }

int AnimatedSize::currentHeight() const { return height_.now < 0 ? followChild : whole(height_.now); }

void AnimatedSize::setSize(int width, int height) {
    tween_.cancel();
    width_ = {double(width), double(width), double(width)};
    height_ = {double(height), double(height), double(height)};
    queue_resize();
}

double AnimatedSize::shownSize(const Axis& axis, bool horizontal) const {
    if (axis.now >= 0) return axis.now;
    if (get_child() && get_realized()) return horizontal ? get_allocated_width() : get_allocated_height();
    return followChild;
}

Future<TweenEnd> AnimatedSize::animateTo(int width, int height, TweenOptions options) {
    tween_.cancel();
    if (!options.reducedMotion && !options.animateUnderReducedMotion) options.reducedMotion = reducedMotionFor(*this);
    width_.from = width < 0 ? followChild : shownSize(width_, true);
    height_.from = height < 0 ? followChild : shownSize(height_, false);
    width_.to = width;
    height_.to = height;
    // An axis with no size to start from takes the new one at once.
    if (width_.from < 0) width_.from = width;
    if (height_.from < 0) height_.from = height;
    width_.now = width_.from;
    height_.now = height_.from;
    queue_resize();
    return tween_.start(options, lifetime_.guard([this](double v) {
        for (Axis* a : {&width_, &height_}) a->now = v >= 1 ? a->to : lerp(a->from, a->to, v);
        queue_resize();
    }));
}

Future<TweenEnd> AnimatedSize::openToChild(int width, TweenOptions options, std::function<bool()> stillOpen) {
    if (width <= 1) width = get_allocated_width();
    if (width <= 1 && get_parent()) width = get_parent()->get_allocated_width();
    if (width <= 1) width = 600;
    int minimum = 0, natural = 0;
    if (Gtk::Widget* child = get_child()) child->get_preferred_height_for_width(width, minimum, natural);
    auto done = animateTo(followChild, natural, options);
    return done.then([this, alive = lifetime_.token(), stillOpen = std::move(stillOpen)](TweenEnd end) {
        if (alive && stillOpen && stillOpen()) setSize(followChild, followChild);
        return end;
    });
}

Future<TweenEnd> AnimatedSize::closeToNothing(TweenOptions options) {
    if (currentHeight() == followChild && get_child()) setSize(followChild, get_child()->get_allocated_height());
    return animateTo(followChild, 0, options);
}

void AnimatedSize::get_preferred_width_vfunc(int& minimum, int& natural) const {
    if (width_.now < 0) return PassThroughBin::get_preferred_width_vfunc(minimum, natural);
    minimum = natural = whole(width_.now);
}

void AnimatedSize::get_preferred_height_vfunc(int& minimum, int& natural) const {
    if (height_.now < 0) return PassThroughBin::get_preferred_height_vfunc(minimum, natural);
    minimum = natural = whole(height_.now);
}

void AnimatedSize::get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const {
    if (width_.now < 0) return PassThroughBin::get_preferred_width_for_height_vfunc(height, minimum, natural);
    minimum = natural = whole(width_.now);
}

void AnimatedSize::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    if (height_.now >= 0) {
        minimum = natural = whole(height_.now);
        return;
    }
    minimum = natural = 0;
    const Gtk::Widget* child = shownChild();
    if (!child) return;
    // The child is laid out at its minimum when the bin is narrower.
    int childMin = 0, childNat = 0;
    child->get_preferred_width(childMin, childNat);
    child->get_preferred_height_for_width(std::max(width, childMin), minimum, natural);
}

void AnimatedSize::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    Gtk::Widget* child = shownChild();
    clipping_ = false;
    if (!child) {
        gtk_widget_set_clip(GTK_WIDGET(gobj()), allocation.gobj());
        return;
    }
    Gtk::Allocation inner = allocation;
    int minW = 0, natW = 0;
    child->get_preferred_width(minW, natW);
    inner.set_width(std::max(allocation.get_width(), minW));
    int minH = 0, natH = 0;
    child->get_preferred_height_for_width(inner.get_width(), minH, natH);
    inner.set_height(std::max(allocation.get_height(), minH));
    clipping_ = inner.get_width() > allocation.get_width() || inner.get_height() > allocation.get_height();
    child->size_allocate(inner);
    if (clipping_) {
        gtk_widget_set_clip(GTK_WIDGET(gobj()), allocation.gobj());
    } else {
        GtkAllocation clip;
        gtk_widget_get_clip(child->gobj(), &clip);
        gdk_rectangle_union(&clip, allocation.gobj(), &clip);
        gtk_widget_set_clip(GTK_WIDGET(gobj()), &clip);
    }
}

bool AnimatedSize::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    Gtk::Widget* child = shownChild();
    if (!child) return false;
    if (clipping_) {
        cr->save();
        cr->rectangle(0, 0, get_allocated_width(), get_allocated_height());
        cr->clip();
        propagate_draw(*child, cr);
        cr->restore();
        return false;
    }
    propagate_draw(*child, cr);
    return false;
}

}  // namespace platform
