#include "app/staggered_grid/widgets/pixel_cache.h"

#include <gdk/gdk.h>

#include <utility>

namespace quorvane::staggered_grid {

namespace {

const char* const kCacheKey = "quorvane-pixel-cache";

// Rows kept beyond the view on each side: a step of up to this many pixels
// copies the kept rows rather than moving the surface.
int marginOf(int height) { return height / 2; }

}  // namespace

PixelCache::PixelCache() : valid_(cairo_region_create()) {}

PixelCache::~PixelCache() {
    detach();
    clear();
    cairo_region_destroy(valid_);
}

void PixelCache::attach(GdkWindow* window) {
    detach();
    window_ = window;
    g_object_set_data(G_OBJECT(window), kCacheKey, this);
    gdk_window_set_invalidate_handler(window, +[](GdkWindow* w, cairo_region_t* region) {
        if (auto* cache = static_cast<PixelCache*>(g_object_get_data(G_OBJECT(w), kCacheKey)))
            cache->invalidate(region);
    });
}

void PixelCache::detach() {
    if (window_) {
        gdk_window_set_invalidate_handler(window_, nullptr);
        g_object_set_data(G_OBJECT(window_), kCacheKey, nullptr);
    }
    window_ = nullptr;
    clear();
}

void PixelCache::invalidate(const cairo_region_t* region) { cairo_region_subtract(valid_, region); }

void PixelCache::clear() {
    for (cairo_surface_t** s : {&surface_, &spare_}) {
        if (*s) cairo_surface_destroy(*s);
        *s = nullptr;
    }
    cairo_region_destroy(valid_);
    valid_ = cairo_region_create();
    width_ = height_ = 0;
}

void PixelCache::place(int top, int width, int height, bool opaque) {
    if (width != width_ || height != height_ || opaque != opaque_) {
        clear();
        surface_ = gdk_window_create_similar_surface(window_, opaque ? CAIRO_CONTENT_COLOR : CAIRO_CONTENT_COLOR_ALPHA,
                                                     width, height);
        spare_ = cairo_surface_create_similar(surface_, cairo_surface_get_content(surface_), width, height);
        top_ = top;
        width_ = width;
        height_ = height;
        opaque_ = opaque;
        return;
    }
    cairo_rectangle_int_t rows{0, top, width, height};
    cairo_region_intersect_rectangle(valid_, &rows);
    if (!cairo_region_is_empty(valid_)) {
        cairo_t* c = cairo_create(spare_);
        cairo_region_translate(valid_, 0, -top);
        gdk_cairo_region(c, valid_);
        cairo_region_translate(valid_, 0, top);
        cairo_clip(c);
        cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(c, surface_, 0, top_ - top);
        cairo_paint(c);
        cairo_destroy(c);
    }
    std::swap(surface_, spare_);
    top_ = top;
}

void PixelCache::draw(cairo_t* cr, int top, int width, int height, bool opaque,
                      const std::function<void(cairo_t*)>& paint) {
    if (!window_ || width <= 0 || height <= 0) return;
    const int margin = marginOf(height);
    if (!surface_ || width != width_ || opaque != opaque_ || height + 2 * margin != height_ || top < top_ ||
        top + height > top_ + height_)
        place(top - margin, width, height + 2 * margin, opaque);
    cairo_rectangle_int_t view{0, top, width, height};
    cairo_region_t* missing = cairo_region_create_rectangle(&view);
    cairo_region_subtract(missing, valid_);
    if (!cairo_region_is_empty(missing)) {
        // Right before it is drawn: damage queued while drawing still counts.
        cairo_region_union(valid_, missing);
        cairo_t* c = cairo_create(surface_);
        cairo_translate(c, 0, top - top_);
        cairo_region_translate(missing, 0, -top);
        gdk_cairo_region(c, missing);
        cairo_clip(c);
        if (!opaque) {
            cairo_set_operator(c, CAIRO_OPERATOR_CLEAR);
            cairo_paint(c);
            cairo_set_operator(c, CAIRO_OPERATOR_OVER);
        }
        paint(c);
        cairo_destroy(c);
    }
    cairo_region_destroy(missing);
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    if (opaque) cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, surface_, 0, top_ - top);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace quorvane::staggered_grid
