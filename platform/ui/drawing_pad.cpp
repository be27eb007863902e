#include "platform/ui/drawing_pad.h"

#include <cmath>

namespace platform::ui {

DrawingPad::DrawingPad(Painter painter) : painter_(std::move(painter)) {
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::BUTTON1_MOTION_MASK);
}

bool DrawingPad::hasPoints() const {
    for (const auto& s : strokes_)
        if (!s.empty()) return true;
    return false;
}

void DrawingPad::clear() {
    down_ = false;
    if (strokes_.empty()) return;
    strokes_.clear();
    queue_draw();
    changed_.emit();
}

void DrawingPad::penDown(double x, double y) {
    down_ = true;
    strokes_.push_back({{x, y}});
    queue_draw();
    changed_.emit();
}

void DrawingPad::penMove(double x, double y) {
    if (!down_ || strokes_.empty()) return;
    const PadPoint& last = strokes_.back().back();
    // Sub-pixel jitter adds points without adding ink.
    if (std::hypot(x - last.x, y - last.y) < 0.5) return;
    strokes_.back().push_back({x, y});
    queue_draw();
    changed_.emit();
}

void DrawingPad::penUp() { down_ = false; }

bool DrawingPad::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (painter_ && !strokes_.empty()) painter_(cr->cobj(), strokes_);
    return true;
}

bool DrawingPad::on_button_press_event(GdkEventButton* e) {
    if (e->button != 1 || e->type != GDK_BUTTON_PRESS) return false;
    penDown(e->x, e->y);
    return true;
}

bool DrawingPad::on_motion_notify_event(GdkEventMotion* e) {
    if (!down_) return false;
    penMove(e->x, e->y);
    return true;
}

bool DrawingPad::on_button_release_event(GdkEventButton* e) {
    if (e->button != 1) return false;
    penUp();
    return true;
}

}  // namespace platform::ui
