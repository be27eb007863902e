#pragma once
// The surface shared by cards, rows and chips: draws its style's background
// and border with rounded corners, can clip its content to them (cairo: GTK 3
// cannot clip children), and, given an action, becomes a focusable button
// that runs it on click, Enter or Space, showing hover and press through
// the style (:hover, :active).
#include <gtkmm/eventbox.h>

#include <functional>
#include <memory>

#include "platform/async/lifetime.h"

namespace quorvane {

// A rectangle with corners of radius `r` (at most half the shorter side) as
// the context's current path.
void roundedRectPath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r);

class MTappable : public Gtk::EventBox {
public:
    void setOnTap(std::function<void()> onTap);
    bool tappable() const { return static_cast<bool>(onTap_); }
    // Runs the action as a click would (nothing without one).
    void activate();
    void setCornerRadius(double r) {
        radius_ = r;
        queue_draw();
    }
    void setClipContent(bool clip) {
        clip_ = clip;
        queue_draw();
    }
    // Draws the surface `v` pixels inside the top and bottom of the
    // allocation, so the tap target stays taller than the visible shape.
    void setVerticalInset(int v) {
        inset_ = v;
        queue_resize();
    }

protected:
    explicit MTappable(const char* typeName);
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* e) override;
    bool on_button_release_event(GdkEventButton* e) override;
    bool on_key_press_event(GdkEventKey* e) override;
    bool on_leave_notify_event(GdkEventCrossing* e) override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& a) override;
    virtual void onTapChanged() {}

private:
    std::function<void()> onTap_{};
    double radius_ = 0;
    bool clip_ = false;
    int inset_ = 0;
    bool pressed_ = false;
    // Gone with the widget: a queued accessible click then does nothing.
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
