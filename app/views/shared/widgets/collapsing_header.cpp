#include "app/views/shared/widgets/collapsing_header.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/viewport.h>

#include <algorithm>
#include <cmath>

#include "platform/async/event_loop.h"

namespace quorvane {

CollapsingHeader::CollapsingHeader() : box_(Gtk::ORIENTATION_VERTICAL, 0) {
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_EXTERNAL);
    // The wheel scrolls the content, never the header within its clip.
    signal_scroll_event().connect(
        [this](GdkEventScroll* e) {
            Gtk::ScrolledWindow* target = scrollTarget_ ? scrollTarget_() : nullptr;
            if (target && e) target->event(reinterpret_cast<GdkEvent*>(e));
            return true;
        },
        false);
    auto* viewport = Gtk::make_managed<Gtk::Viewport>(get_hadjustment(), get_vadjustment());
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
    viewport->add(box_);
    add(*viewport);
    auto alive = lifetime_.token();
    box_.signal_size_allocate().connect([this, alive](Gtk::Allocation& a) {
        if (!alive) return;
        // Its own height at this width: the viewport may give it more.
        int minimum = 0, natural = 0;
        box_.get_preferred_height_for_width(a.get_width(), minimum, natural);
        if (natural == natural_) return;
        natural_ = natural;
        // Not inside the allocation: the clip's size changes next frame.
        platform::EventLoop::current().post([this, alive] {
            if (alive) collapse();
        });
    });
    // The clip's range follows its new size a frame later: keep its bottom
    // (what is left above the bar) in view.
    get_vadjustment()->signal_changed().connect([this, alive] {
        if (!alive || natural_ <= 0) return;
        const double want = natural_ - visibleHeight();
        if (get_vadjustment()->get_value() != want) get_vadjustment()->set_value(want);
    });
    box_.signal_set_focus_child().connect([this, alive](Gtk::Widget* child) {
        if (alive && child && offset_ > 0 && focusWhileHidden_) focusWhileHidden_();
    });
}

CollapsingHeader::~CollapsingHeader() { lifetime_.end(); }

int CollapsingHeader::visibleHeight() const { return std::max(0, natural_ - static_cast<int>(std::lround(offset_))); }

void CollapsingHeader::setOffset(double offset) {
    offset_ = std::max(0.0, offset);
    collapse();
}

void CollapsingHeader::collapse() {
    if (natural_ <= 0) {
        int minimum = 0;
        box_.get_preferred_height(minimum, natural_);
    }
    const int visible = visibleHeight();
    int width = 0, height = 0;
    get_size_request(width, height);
    if (height != visible) set_size_request(-1, visible);
    get_vadjustment()->set_value(natural_ - visible);
    // GTK keeps a pixel of the clip: nothing of the header shows in it.
    set_opacity(visible > 0 ? 1.0 : 0.0);
}

}  // namespace quorvane
