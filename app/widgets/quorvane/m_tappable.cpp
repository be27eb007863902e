#include "app/widgets/quorvane/m_tappable.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/stylecontext.h>

#include <cmath>

#include "app/widgets/quorvane/accessibility.h"

namespace quorvane {

void roundedRectPath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    cr->begin_new_sub_path();
    cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
    cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
    cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
    cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
}

MTappable::MTappable(const char* typeName) : Glib::ObjectBase(typeName) {
    set_visible_window(false);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK | Gdk::ENTER_NOTIFY_MASK |
               Gdk::LEAVE_NOTIFY_MASK);
}

void MTappable::setOnTap(std::function<void()> onTap) {
    onTap_ = std::move(onTap);
    set_can_focus(tappable());
    // A screen reader's click does what a click does.
    if (tappable())
        a11y::setClickAction(*this, lifetime_.guard([this] { activate(); }));
    else
        a11y::setClickAction(*this, nullptr);
    if (tappable())
        get_style_context()->add_class("tappable");
    else
        get_style_context()->remove_class("tappable");
    onTapChanged();
}

void MTappable::activate() {
    if (onTap_) {
        auto f = onTap_;  // the action may replace it
        f();
    }
}

void MTappable::get_preferred_height_vfunc(int& minimum, int& natural) const {
    Gtk::EventBox::get_preferred_height_vfunc(minimum, natural);
    minimum += 2 * inset_;
    natural += 2 * inset_;
}

void MTappable::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    Gtk::EventBox::get_preferred_height_for_width_vfunc(width, minimum, natural);
    minimum += 2 * inset_;
    natural += 2 * inset_;
}

void MTappable::on_size_allocate(Gtk::Allocation& a) {
    // The event box places its input window and its child; the child then
    // moves inside the inset.
    Gtk::EventBox::on_size_allocate(a);
    if (inset_ > 0) {
        if (auto* child = get_child()) {
            Gtk::Allocation inner(a.get_x(), a.get_y() + inset_, a.get_width(),
                                  std::max(1, a.get_height() - 2 * inset_));
            child->size_allocate(inner);
        }
    }
}

bool MTappable::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    auto style = get_style_context();
    const double w = get_allocated_width();
    const double h = get_allocated_height() - 2 * inset_;
    const double y = inset_;
    style->render_background(cr, 0, y, w, h);
    if (auto* child = get_child()) {
        cr->save();
        if (clip_) {
            roundedRectPath(cr, 0, y, w, h, radius_);
            cr->clip();
        }
        propagate_draw(*child, cr);
        cr->restore();
    }
    style->render_frame(cr, 0, y, w, h);
    if (has_visible_focus()) style->render_focus(cr, 2, y + 2, w - 4, h - 4);
    return true;
}

bool MTappable::on_button_press_event(GdkEventButton* e) {
    if (!tappable() || e->button != 1 || e->type != GDK_BUTTON_PRESS) return false;
    pressed_ = true;
    set_state_flags(Gtk::STATE_FLAG_ACTIVE, false);
    if (get_can_focus()) grab_focus();
    return true;
}

bool MTappable::on_button_release_event(GdkEventButton* e) {
    if (!pressed_ || e->button != 1) return false;
    pressed_ = false;
    unset_state_flags(Gtk::STATE_FLAG_ACTIVE);
    const bool inside = e->x >= 0 && e->y >= 0 && e->x < get_allocated_width() && e->y < get_allocated_height();
    if (inside) activate();
    return true;
}

bool MTappable::on_leave_notify_event(GdkEventCrossing* e) {
    if (pressed_) unset_state_flags(Gtk::STATE_FLAG_ACTIVE);
    return Gtk::EventBox::on_leave_notify_event(e);
}

bool MTappable::on_key_press_event(GdkEventKey* e) {
    if (tappable() && (e->keyval == GDK_KEY_Return || e->keyval == GDK_KEY_KP_Enter || e->keyval == GDK_KEY_space ||
                       e->keyval == GDK_KEY_KP_Space)) {
        activate();
        return true;
    }
    return Gtk::EventBox::on_key_press_event(e);
}

}  // namespace quorvane
