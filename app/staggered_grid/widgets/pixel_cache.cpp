#include "app/staggered_grid/widgets/pixel_cache.h"

#include <gdk/gdk.h>

#include <algorithm>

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
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = nullptr;
    cairo_region_destroy(valid_);
    valid_ = cairo_region_create();
    width_ = height_ = 0;
}

void PixelCache::hold(int top, int width, int rows, bool opaque) {
    if (!surface_ || width != width_ || rows != height_ || opaque != opaque_) {
        clear();
        surface_ = gdk_window_create_similar_surface(window_, opaque ? CAIRO_CONTENT_COLOR : CAIRO_CONTENT_COLOR_ALPHA,
                                                     width, rows);
        width_ = width;
        height_ = rows;
        opaque_ = opaque;
    }
    // Rows sit at their place modulo the surface's height, so moving on
    // copies nothing: only the rows that left are forgotten.
    top_ = top;
    cairo_rectangle_int_t held{0, top, width, rows};
    cairo_region_intersect_rectangle(valid_, &held);
}

void PixelCache::forEachBlock(int from, int to, const std::function<void(int from, int to)>& f) const {
    for (int base = blockOf(from); base < to; base += height_) f(std::max(from, base), std::min(to, base + height_));
}

void PixelCache::draw(cairo_t* cr, int top, int width, int height, bool opaque,
                      const std::function<void(cairo_t*)>& paint) {
    if (!window_ || width <= 0 || height <= 0) return;
    const int margin = marginOf(height);
    if (!surface_ || width != width_ || opaque != opaque_ || height + 2 * margin != height_ || top < top_ ||
        top + height > top_ + height_)
        hold(top - margin, width, height + 2 * margin, opaque);
    cairo_rectangle_int_t view{0, top, width, height};
    cairo_region_t* missing = cairo_region_create_rectangle(&view);
    cairo_region_subtract(missing, valid_);
    if (!cairo_region_is_empty(missing)) {
        // Right before it is drawn: damage queued while drawing still counts.
        cairo_region_union(valid_, missing);
        forEachBlock(top, top + height, [&](int from, int to) {
            cairo_rectangle_int_t rows{0, from, width, to - from};
            cairo_region_t* part = cairo_region_copy(missing);
            cairo_region_intersect_rectangle(part, &rows);
            if (!cairo_region_is_empty(part)) {
                cairo_t* c = cairo_create(surface_);
                cairo_translate(c, 0, top - blockOf(from));
                cairo_region_translate(part, 0, -top);
                gdk_cairo_region(c, part);
                cairo_clip(c);
                if (!opaque) {
                    cairo_set_operator(c, CAIRO_OPERATOR_CLEAR);
                    cairo_paint(c);
                    cairo_set_operator(c, CAIRO_OPERATOR_OVER);
                }
                paint(c);
                cairo_destroy(c);
            }
            cairo_region_destroy(part);
        });
    }
    cairo_region_destroy(missing);
    forEachBlock(top, top + height, [&](int from, int to) {
        cairo_save(cr);
        cairo_rectangle(cr, 0, from - top, width, to - from);
        cairo_clip(cr);
        if (opaque) cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, surface_, 0, blockOf(from) - top);
        cairo_paint(cr);
        cairo_restore(cr);
    });
}

int PixelCache::blockOf(int row) const {
    return row >= 0 ? row / height_ * height_ : -((-row + height_ - 1) / height_) * height_;
}

}  // namespace quorvane::staggered_grid
