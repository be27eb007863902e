#pragma once
// A drawing kept on a surface like the one it is painted on (a server-side
// pixmap under X), for widgets drawn with every scrolled frame whose look
// seldom changes: painting the copy is one composite, where drawing again
// rasterises every shadow, curve and scaled picture anew. The copy is made again when the
// target's kind, device or scale, or the size, changes; the owner says when
// its look did.
#include <cairo.h>

namespace platform {

class KeptSurface {
public:
    KeptSurface() = default;
    ~KeptSurface();
    KeptSurface(const KeptSurface&) = delete;
    KeptSurface& operator=(const KeptSurface&) = delete;

    // Whether the copy can be painted on `cr`'s target at that size.
    bool fits(cairo_t* cr, int width, int height) const;
    // A new empty copy like `cr`'s target, its origin at the area's top
    // left, for the owner to draw on; null (and no copy) when none can be made.
    cairo_t* remake(cairo_t* cr, int width, int height);
    // Paints the copy with its top left at (x, y), at `alpha`.
    void paint(cairo_t* cr, double x, double y, double alpha = 1.0) const;
    void reset();
    bool empty() const { return !surface_; }
    // Whether `cr` draws unscaled on whole pixels, where a copy painted as
    // it is looks as the drawing would (a scaled or shifted drawing draws
    // directly instead).
    static bool paintsAsDrawn(cairo_t* cr);

private:
    cairo_surface_t* surface_ = nullptr;
    cairo_device_t* device_ = nullptr;
    cairo_surface_type_t type_ = CAIRO_SURFACE_TYPE_IMAGE;
    double scale_ = 1;
    int width_ = 0, height_ = 0;
};

}  // namespace platform
