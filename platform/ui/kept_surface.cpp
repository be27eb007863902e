#include "platform/ui/kept_surface.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

double targetScale(cairo_surface_t* target) {
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(target, &sx, &sy);
    return std::max(1.0, sx);
}

}  // namespace

KeptSurface::~KeptSurface() { reset(); }

void KeptSurface::reset() {
    if (surface_) cairo_surface_destroy(surface_);
    if (device_) cairo_device_destroy(device_);
    surface_ = nullptr;
    device_ = nullptr;
}

bool KeptSurface::fits(cairo_t* cr, int width, int height) const {
    cairo_surface_t* target = cairo_get_group_target(cr);
    return surface_ && device_ == cairo_surface_get_device(target) && type_ == cairo_surface_get_type(target) &&
           scale_ == targetScale(target) && width_ == width && height_ == height;
}

cairo_t* KeptSurface::remake(cairo_t* cr, int width, int height) {
    reset();
    if (width <= 0 || height <= 0) return nullptr;
    cairo_surface_t* target = cairo_get_group_target(cr);
    cairo_surface_t* fresh = cairo_surface_create_similar(target, CAIRO_CONTENT_COLOR_ALPHA, width, height);
    if (cairo_surface_status(fresh) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(fresh);
        return nullptr;
    }
    surface_ = fresh;
    cairo_device_t* device = cairo_surface_get_device(target);
    device_ = device ? cairo_device_reference(device) : nullptr;
    type_ = cairo_surface_get_type(target);
    scale_ = targetScale(target);
    width_ = width;
    height_ = height;
    return cairo_create(surface_);
}

bool KeptSurface::paintsAsDrawn(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    return m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0 && m.x0 == std::floor(m.x0) && m.y0 == std::floor(m.y0);
}

void KeptSurface::paint(cairo_t* cr, double x, double y, double alpha) const {
    if (!surface_) return;
    cairo_save(cr);
    cairo_set_source_surface(cr, surface_, x, y);
    cairo_rectangle(cr, x, y, width_, height_);
    if (alpha >= 1.0) {
        cairo_fill(cr);
    } else {
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

}  // namespace platform
