#pragma once
// The pixels of a scrolled window's content kept from frame to frame in a
// surface of the display's own kind: a scroll step draws only what comes
// into view. Damage to the window (its widgets queueing draws) drops the
// pixels under it.
#include <functional>

typedef struct _cairo cairo_t;
typedef struct _cairo_region cairo_region_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _GdkWindow GdkWindow;

namespace quorvane::staggered_grid {

class PixelCache {
public:
    PixelCache();
    ~PixelCache();
    PixelCache(const PixelCache&) = delete;
    PixelCache& operator=(const PixelCache&) = delete;

    // Routes the window's damage here until `detach`.
    void attach(GdkWindow* window);
    void detach();
    // Drops the pixels under `region` (window coordinates), or all of them.
    void invalidate(const cairo_region_t* region);
    void clear();

    // Paints the window's rows top .. top + height onto `cr`, whose user
    // space has the first of them at y 0. `paint` draws what is missing into
    // a context of the same user space, clipped to it; `opaque` says it
    // covers every pixel it is given.
    void draw(cairo_t* cr, int top, int width, int height, bool opaque,
              const std::function<void(cairo_t*)>& paint);

private:
    // Holds `rows` rows from `top` on, keeping what they share with the
    // rows held before.
    void hold(int top, int width, int rows, bool opaque);
    // The first row of the surface-high block that holds `row`: a row's
    // pixels sit at its offset in its block.
    int blockOf(int row) const;
    // The parts of rows from .. to, one per block.
    void forEachBlock(int from, int to, const std::function<void(int from, int to)>& f) const;

    GdkWindow* window_ = nullptr;
    cairo_surface_t* surface_ = nullptr;
    // Which pixels of the rows held are right, in window coordinates.
    cairo_region_t* valid_;
    int top_ = 0, width_ = 0, height_ = 0;
    bool opaque_ = true;
};

}  // namespace quorvane::staggered_grid
