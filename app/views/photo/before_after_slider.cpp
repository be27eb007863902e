#include "app/views/photo/before_after_slider.h"

#include <atkmm/object.h>

#include <algorithm>
#include <cmath>

#include "platform/image/image_jobs.h"
#include "platform/image/image_memory_cache.h"

namespace quorvane {

namespace {

constexpr int kSliderDecodeWidth = 1600;
constexpr double kKnobDiameter = 28;
constexpr double kLabelInset = 8;
// The theme's primary blue, for the knob's swap mark.
constexpr double kPrimaryRgb[3] = {0x1E / 255.0, 0x88 / 255.0, 0xE5 / 255.0};

void roundedBoxPath(cairo_t* c, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(c);
    cairo_arc(c, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(c, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(c, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(c, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(c);
}

// Fitted inside the box, centred, as the image would be shown alone.
void paintFitted(cairo_t* c, cairo_surface_t* image, double x, double y, double w, double h) {
    const double iw = cairo_image_surface_get_width(image), ih = cairo_image_surface_get_height(image);
    if (iw <= 0 || ih <= 0) return;
    const double s = std::min(w / iw, h / ih);
    cairo_save(c);
    cairo_translate(c, x + (w - iw * s) / 2, y + (h - ih * s) / 2);
    cairo_scale(c, s, s);
    cairo_set_source_surface(c, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_GOOD);
    cairo_paint(c);
    cairo_restore(c);
}

void paintCornerLabel(cairo_t* c, const char* text, double x, double bottom, bool alignRight) {
    cairo_select_font_face(c, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(c, 11 * 96.0 / 72.0);
    cairo_text_extents_t ext;
    cairo_text_extents(c, text, &ext);
    const double padX = 6, padY = 3;
    const double w = ext.width + 2 * padX, h = ext.height + 2 * padY;
    const double left = alignRight ? x - w : x;
    cairo_set_source_rgba(c, 0, 0, 0, 0.55);
    roundedBoxPath(c, left, bottom - h, w, h, 4);
    cairo_fill(c);
    cairo_set_source_rgb(c, 1, 1, 1);
    cairo_move_to(c, left + padX - ext.x_bearing, bottom - padY - (ext.height + ext.y_bearing));
    cairo_show_text(c, text);
}

}  // namespace

BeforeAfterSlider::BeforeAfterSlider(std::vector<std::uint8_t> before, std::vector<std::uint8_t> after,
                                     double aspectRatio, double cornerRadius)
    : aspectRatio_(aspectRatio > 0 ? aspectRatio : 1), cornerRadius_(cornerRadius) {
    set_name("before-after-slider");
    set_can_focus(true);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK | Gdk::KEY_PRESS_MASK);
    if (auto atk = get_accessible()) {
        atk->set_name("Before and after comparison");
        atk->set_role(Atk::ROLE_SLIDER);
    }
    setImages(std::move(before), std::move(after));
}

BeforeAfterSlider::~BeforeAfterSlider() {
    lifetime_.end();
    if (before_) cairo_surface_destroy(before_);
    if (after_) cairo_surface_destroy(after_);
}

void BeforeAfterSlider::setImages(std::vector<std::uint8_t> before, std::vector<std::uint8_t> after) {
    ++generation_;
    decode(std::move(before), true);
    decode(std::move(after), false);
}

void BeforeAfterSlider::decode(std::vector<std::uint8_t> bytes, bool before) {
    auto decodeF = platform::image::decodeRgbaAtWidthAsync(std::move(bytes), kSliderDecodeWidth);
    const int generation = generation_;
    decodeF.onResult(lifetime_.guard(
        [this, before, generation](const std::optional<platform::image::RgbaImage>* image, std::exception_ptr) {
            // A decode for pictures replaced meanwhile is dropped.
            if (generation != generation_ || !image || !*image) return;
            cairo_surface_t*& slot = before ? before_ : after_;
            if (slot) cairo_surface_destroy(slot);
            slot = platform::image::DecodedImage(**image).newSurface();
            queue_draw();
        }));
}

BeforeAfterSlider::Box BeforeAfterSlider::box() const {
    const double w = get_allocated_width(), h = get_allocated_height();
    if (w <= 0 || h <= 0) return {};
    double bw = w, bh = w / aspectRatio_;
    if (bh > h) {
        bh = h;
        bw = h * aspectRatio_;
    }
    return {(w - bw) / 2, (h - bh) / 2, bw, bh};
}

void BeforeAfterSlider::setFraction(double f) {
    f = std::clamp(f, 0.0, 1.0);
    if (f == fraction_) return;
    fraction_ = f;
    queue_draw();
}

void BeforeAfterSlider::moveDividerTo(double x) {
    const Box b = box();
    if (b.width <= 0) return;
    setFraction((x - b.x) / b.width);
}

bool BeforeAfterSlider::on_button_press_event(GdkEventButton* e) {
    if (e->button != 1) return false;
    grab_focus();
    dragging_ = true;
    moveDividerTo(e->x);
    return true;
}

bool BeforeAfterSlider::on_motion_notify_event(GdkEventMotion* e) {
    if (!dragging_) return false;
    moveDividerTo(e->x);
    return true;
}

bool BeforeAfterSlider::on_button_release_event(GdkEventButton* e) {
    if (e->button != 1) return false;
    dragging_ = false;
    return true;
}

bool BeforeAfterSlider::on_key_press_event(GdkEventKey* e) {
    if (e->keyval == GDK_KEY_Left || e->keyval == GDK_KEY_KP_Left) {
        setFraction(fraction_ - kSliderKeyStep);
        return true;
    }
    if (e->keyval == GDK_KEY_Right || e->keyval == GDK_KEY_KP_Right) {
        setFraction(fraction_ + kSliderKeyStep);
        return true;
    }
    return Gtk::DrawingArea::on_key_press_event(e);
}

bool BeforeAfterSlider::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    cairo_t* c = cr->cobj();
    const Box b = box();
    if (b.width <= 0) return true;
    cairo_save(c);
    roundedBoxPath(c, b.x, b.y, b.width, b.height, cornerRadius_);
    cairo_clip(c);
    cairo_set_source_rgb(c, 0.1, 0.1, 0.1);
    cairo_paint(c);
    if (after_) paintFitted(c, after_, b.x, b.y, b.width, b.height);
    const double divider = b.x + fraction_ * b.width;
    if (before_) {
        cairo_save(c);
        cairo_rectangle(c, b.x, b.y, divider - b.x, b.height);
        cairo_clip(c);
        paintFitted(c, before_, b.x, b.y, b.width, b.height);
        cairo_restore(c);
    }
    paintCornerLabel(c, "Before", b.x + kLabelInset, b.y + b.height - kLabelInset, false);
    paintCornerLabel(c, "After", b.x + b.width - kLabelInset, b.y + b.height - kLabelInset, true);
    // The divider: a white line above and below the knob.
    const double cy = b.y + b.height / 2, r = kKnobDiameter / 2;
    cairo_set_source_rgb(c, 1, 1, 1);
    cairo_rectangle(c, divider - 1, b.y, 2, cy - r - b.y);
    cairo_rectangle(c, divider - 1, cy + r, 2, b.y + b.height - cy - r);
    cairo_fill(c);
    cairo_arc(c, divider, cy, r, 0, 2 * M_PI);
    cairo_fill(c);
    // The swap mark: two small arrows, left and right.
    cairo_set_source_rgb(c, kPrimaryRgb[0], kPrimaryRgb[1], kPrimaryRgb[2]);
    for (int side : {-1, 1}) {
        cairo_move_to(c, divider + side * 9, cy);
        cairo_line_to(c, divider + side * 3, cy - 5);
        cairo_line_to(c, divider + side * 3, cy + 5);
        cairo_close_path(c);
        cairo_fill(c);
    }
    cairo_restore(c);
    return true;
}

}  // namespace quorvane
