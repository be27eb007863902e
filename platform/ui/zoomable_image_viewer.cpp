#include "platform/ui/zoomable_image_viewer.h"

#include <algorithm>
#include <cmath>

#include <atk/atk.h>
#include <gdk/gdk.h>

namespace platform {

namespace {

// One wheel notch towards the member zooms in by a fifth.
constexpr double kZoomPerWheelStep = 1.2;
// What a double-click zooms to, relative to the fit.
constexpr double kDoubleClickZoom = 2.5;
// An arrow key moves the image by this many pixels.
constexpr double kArrowPan = 48;

}  // namespace

double zoomFactorForWheelSteps(double steps) { return std::pow(kZoomPerWheelStep, -steps); }

ZoomableImageViewer::ZoomableImageViewer(ZoomLimits limits) : limits_(limits) {
    set_can_focus(true);
    add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
               Gdk::BUTTON1_MOTION_MASK | Gdk::KEY_PRESS_MASK | Gdk::TOUCHPAD_GESTURE_MASK);
    get_style_context()->add_class("quorvane-image-viewer");
    signal_event().connect([this](GdkEvent* event) {
        if (event->type == GDK_TOUCHPAD_PINCH) return onPinch(&event->touchpad_pinch);
        return false;
    });
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(gobj()));
    atk_object_set_role(accessible, ATK_ROLE_IMAGE);
    setAccessibleLabel("Image");
}

ZoomableImageViewer::~ZoomableImageViewer() = default;

void ZoomableImageViewer::setImage(PixbufPtr pixels) {
    pixels_ = std::move(pixels);
    resetToFit();
}

void ZoomableImageViewer::setAccessibleLabel(const std::string& label) {
    label_ = label;
    atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(gobj())), label.c_str());
}

double ZoomableImageViewer::fitScale() const {
    if (!pixels_) return 1.0;
    const double w = gdk_pixbuf_get_width(pixels_.get());
    const double h = gdk_pixbuf_get_height(pixels_.get());
    return std::min(std::max(get_allocated_width(), 1) / w, std::max(get_allocated_height(), 1) / h);
}

double ZoomableImageViewer::minScale() const { return fitScale() * limits_.minOfContained; }

double ZoomableImageViewer::maxScale() const {
    if (!pixels_) return 1.0;
    const double w = gdk_pixbuf_get_width(pixels_.get());
    const double h = gdk_pixbuf_get_height(pixels_.get());
    const double covered = std::max(std::max(get_allocated_width(), 1) / w, std::max(get_allocated_height(), 1) / h);
    return std::max(covered * limits_.maxOfCovered, minScale());
}

std::pair<double, double> ZoomableImageViewer::imagePointAt(double x, double y) const {
    return {(x - offsetX_) / scale_, (y - offsetY_) / scale_};
}

void ZoomableImageViewer::setScaleAbout(double scale, double x, double y) {
    const double next = std::clamp(scale, minScale(), maxScale());
    const auto [ix, iy] = imagePointAt(x, y);
    scale_ = next;
    offsetX_ = x - ix * scale_;
    offsetY_ = y - iy * scale_;
    fitted_ = false;
    constrain();
    changed();
}

void ZoomableImageViewer::zoomAbout(double factor, double x, double y) {
    if (!pixels_ || !(factor > 0)) return;
    setScaleAbout(scale_ * factor, x, y);
}

bool ZoomableImageViewer::panBy(double dx, double dy) {
    if (!pixels_) return false;
    const double x = offsetX_, y = offsetY_;
    offsetX_ += dx;
    offsetY_ += dy;
    constrain();
    if (x == offsetX_ && y == offsetY_) return false;
    changed();
    return true;
}

void ZoomableImageViewer::resetToFit() {
    scale_ = fitScale();
    fitted_ = true;
    constrain();
    changed();
}

// An axis smaller than the viewport is centred; a larger one may not leave
// a gap at either edge.
void ZoomableImageViewer::constrain() {
    if (!pixels_) return;
    auto along = [](double offset, double extent, double viewport) {
        if (extent <= viewport) return (viewport - extent) / 2;
        return std::clamp(offset, viewport - extent, 0.0);
    };
    offsetX_ = along(offsetX_, gdk_pixbuf_get_width(pixels_.get()) * scale_, get_allocated_width());
    offsetY_ = along(offsetY_, gdk_pixbuf_get_height(pixels_.get()) * scale_, get_allocated_height());
}

void ZoomableImageViewer::changed() {
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(gobj()));
    const std::string zoom = "Zoom " + std::to_string(int(std::lround(scale_ * 100))) + " %";
    atk_object_set_description(accessible, zoom.c_str());
    queue_draw();
}

bool ZoomableImageViewer::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    auto style = get_style_context();
    style->render_background(cr, 0, 0, get_allocated_width(), get_allocated_height());
    if (pixels_) {
        cr->save();
        cr->translate(offsetX_, offsetY_);
        cr->scale(scale_, scale_);
        gdk_cairo_set_source_pixbuf(cr->cobj(), pixels_.get(), 0, 0);
        // Close up, the pixels themselves are what the member wants to see.
        cairo_pattern_set_filter(cairo_get_source(cr->cobj()), scale_ > 2 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
        cr->paint();
        cr->restore();
    }
    if (has_visible_focus())
        style->render_focus(cr, 1, 1, get_allocated_width() - 2, get_allocated_height() - 2);
    return true;
}

void ZoomableImageViewer::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::DrawingArea::on_size_allocate(allocation);
    if (fitted_) {
        resetToFit();
    } else {
        scale_ = std::clamp(scale_, minScale(), maxScale());
        constrain();
        changed();
    }
}

bool ZoomableImageViewer::on_scroll_event(GdkEventScroll* event) {
    double steps = 0;
    switch (event->direction) {
        case GDK_SCROLL_UP: steps = -1; break;
        case GDK_SCROLL_DOWN: steps = 1; break;
        case GDK_SCROLL_SMOOTH: steps = event->delta_y; break;
        default: return false;
    }
    if (steps == 0) return true;
    zoomAbout(zoomFactorForWheelSteps(steps), event->x, event->y);
    return true;
}

bool ZoomableImageViewer::on_button_press_event(GdkEventButton* event) {
    if (event->button != 1) return false;
    grab_focus();
    if (event->type == GDK_2BUTTON_PRESS) {
        dragging_ = false;
        if (scale_ > fitScale() * 1.01)
            resetToFit();
        else
            setScaleAbout(fitScale() * kDoubleClickZoom, event->x, event->y);
        return true;
    }
    if (event->type != GDK_BUTTON_PRESS) return true;
    dragging_ = true;
    dragX_ = event->x;
    dragY_ = event->y;
    return true;
}

bool ZoomableImageViewer::on_button_release_event(GdkEventButton* event) {
    if (event->button == 1) dragging_ = false;
    return true;
}

bool ZoomableImageViewer::on_motion_notify_event(GdkEventMotion* event) {
    if (!dragging_) return false;
    panBy(event->x - dragX_, event->y - dragY_);
    dragX_ = event->x;
    dragY_ = event->y;
    return true;
}

bool ZoomableImageViewer::onPinch(GdkEventTouchpadPinch* event) {
    if (event->phase == GDK_TOUCHPAD_GESTURE_PHASE_BEGIN) {
        pinchBase_ = scale_;
        return true;
    }
    if (event->phase != GDK_TOUCHPAD_GESTURE_PHASE_UPDATE) return true;
    panBy(event->dx, event->dy);
    setScaleAbout(pinchBase_ * event->scale, event->x, event->y);
    return true;
}

bool ZoomableImageViewer::on_key_press_event(GdkEventKey* event) {
    if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return false;
    const double cx = get_allocated_width() / 2.0;
    const double cy = get_allocated_height() / 2.0;
    switch (event->keyval) {
        case GDK_KEY_plus:
        case GDK_KEY_equal:
        case GDK_KEY_KP_Add: zoomAbout(zoomFactorForWheelSteps(-1), cx, cy); return true;
        case GDK_KEY_minus:
        case GDK_KEY_KP_Subtract: zoomAbout(zoomFactorForWheelSteps(1), cx, cy); return true;
        case GDK_KEY_0:
        case GDK_KEY_KP_0: resetToFit(); return true;
        // An arrow looks further that way: the image moves the other way.
        // At an edge the key is left to focus navigation.
        case GDK_KEY_Left: return panBy(kArrowPan, 0);
        case GDK_KEY_Right: return panBy(-kArrowPan, 0);
        case GDK_KEY_Up: return panBy(0, kArrowPan);
        case GDK_KEY_Down: return panBy(0, -kArrowPan);
        default: return false;
    }
}

}  // namespace platform
