#include "app/views/shared/images/image_canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace quorvane {

ImageCanvas::ImageCanvas(ImageShape shape, double cornerRadius) : shape_(shape), cornerRadius_(cornerRadius) {
    set_hexpand(true);
    set_vexpand(true);
}

ImageCanvas::~ImageCanvas() {
    if (surface_) cairo_surface_destroy(surface_);
}

void ImageCanvas::setImage(std::shared_ptr<const platform::image::DecodedImage> image) {
    if (image == image_) return;
    image_ = std::move(image);
    kept_.reset();
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = image_ ? image_->newSurface() : nullptr;
    queue_draw();
    // What lies over a contained picture follows where it is drawn.
    if (fit_ == ImageFit::contain) queue_resize();
}

std::optional<Gdk::Rectangle> ImageCanvas::drawnArea() const {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    if (!image_ || w <= 1 || h <= 1 || image_->width() <= 0 || image_->height() <= 0) return std::nullopt;
    if (fit_ == ImageFit::cover) return Gdk::Rectangle(0, 0, static_cast<int>(w), static_cast<int>(h));
    const double scale = std::min(w / image_->width(), h / image_->height());
    const int dw = static_cast<int>(std::lround(image_->width() * scale));
    const int dh = static_cast<int>(std::lround(image_->height() * scale));
    return Gdk::Rectangle(static_cast<int>(std::lround((w - dw) / 2)), static_cast<int>(std::lround((h - dh) / 2)), dw,
                          dh);
}

void ImageCanvas::setShownOpacity(double opacity) {
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    queue_draw();
}

void ImageCanvas::setFit(ImageFit fit) {
    if (fit == fit_) return;
    fit_ = fit;
    kept_.reset();
    queue_draw();
}

platform::Future<platform::TweenEnd> ImageCanvas::fadeIn(platform::Duration duration, bool immediate) {
    if (immediate || duration.count() <= 0) {
        fade_.cancel();
        setShownOpacity(1.0);
        return platform::makeReadyFuture(platform::TweenEnd::finished);
    }
    setShownOpacity(0.0);
    platform::TweenOptions options;
    options.duration = duration;
    options.curve = platform::Curve::linear;
    options.reducedMotion = platform::reducedMotionFor(*this);
    return fade_.start(options, [this](double v) { setShownOpacity(v); });
}

void ImageCanvas::on_unmap() {
    // A row parked off screen keeps no copy on the display.
    kept_.reset();
    Gtk::DrawingArea::on_unmap();
}

bool ImageCanvas::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    if (!surface_ || !image_ || opacity_ <= 0) return true;
    cairo_t* cr = context->cobj();
    const int w = get_allocated_width();
    const int h = get_allocated_height();
    if (w <= 0 || h <= 0) return true;
    // A tile lifting under the pointer is drawn directly.
    if (!platform::KeptSurface::paintsAsDrawn(cr)) {
        drawPicture(cr, w, h, opacity_);
        return true;
    }
    if (!kept_.fits(cr, w, h)) {
        cairo_t* copy = kept_.remake(cr, w, h);
        if (!copy) {
            drawPicture(cr, w, h, opacity_);
            return true;
        }
        drawPicture(copy, w, h, 1.0);
        cairo_destroy(copy);
        ++copiesMade_;
    }
    kept_.paint(cr, 0, 0, opacity_);
    return true;
}

void ImageCanvas::drawPicture(cairo_t* cr, double w, double h, double opacity) const {
    cairo_save(cr);
    if (shape_ == ImageShape::circle) {
        cairo_arc(cr, w / 2, h / 2, std::min(w, h) / 2, 0, 2 * M_PI);
    } else {
        const double r = std::min({cornerRadius_, w / 2, h / 2});
        cairo_new_sub_path(cr);
        cairo_arc(cr, w - r, r, r, -M_PI / 2, 0);
        cairo_arc(cr, w - r, h - r, r, 0, M_PI / 2);
        cairo_arc(cr, r, h - r, r, M_PI / 2, M_PI);
        cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
    }
    cairo_clip(cr);
    // Cover: the larger scale fills the box, the overflow is cut centred;
    // contain: the smaller one shows it whole, centred.
    const double sx = w / image_->width();
    const double sy = h / image_->height();
    const double scale = fit_ == ImageFit::cover ? std::max(sx, sy) : std::min(sx, sy);
    const double dx = (w - image_->width() * scale) / 2;
    const double dy = (h - image_->height() * scale) / 2;
    cairo_translate(cr, dx, dy);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, opacity);
    cairo_restore(cr);
}

}  // namespace quorvane
