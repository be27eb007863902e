// The tile card's resting shadow painted from its pieces: the same picture
// as the shadow drawn whole at every size and scale, outside the card only,
// deeper below it than above.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "app/views/shared/tiles/tile_shadow.h"

namespace quorvane {
namespace {

struct ShadowCanvas {
    ShadowCanvas(int w, int h, double scale)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w * scale),
                                             static_cast<int>(h * scale))) {
        cairo_surface_set_device_scale(surface, scale, scale);
        cr = cairo_create(surface);
    }
    ~ShadowCanvas() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    ShadowCanvas(const ShadowCanvas&) = delete;
    ShadowCanvas& operator=(const ShadowCanvas&) = delete;
    int alphaAt(int x, int y) {
        cairo_surface_flush(surface);
        const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                                                 y * cairo_image_surface_get_stride(surface));
        return static_cast<int>(row[x] >> 24);
    }
    cairo_surface_t* surface;
    cairo_t* cr;
};

TEST(TileShadow, ThePiecesPaintTheShadowDrawnWholeAtEverySizeAndScale) {
    struct Case {
        int w, h;
        double scale;
    };
    const Case cases[] = {{860, 330, 1}, {300, 200, 1}, {42, 42, 1}, {43, 120, 1}, {120, 48, 2}, {30, 20, 1}};
    const int margin = 10;
    for (const Case& c : cases) {
        ShadowCanvas pieces(c.w + 2 * margin, c.h + 2 * margin, c.scale);
        ShadowCanvas whole(c.w + 2 * margin, c.h + 2 * margin, c.scale);
        paintTileShadow(pieces.cr, margin, margin, c.w, c.h);
        paintTileShadowWhole(whole.cr, margin, margin, c.w, c.h, c.scale);
        const int pw = static_cast<int>((c.w + 2 * margin) * c.scale), ph = static_cast<int>((c.h + 2 * margin) * c.scale);
        int worst = 0, drawn = 0;
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x) {
                const int a = pieces.alphaAt(x, y);
                worst = std::max(worst, std::abs(a - whole.alphaAt(x, y)));
                drawn += a > 0;
            }
        EXPECT_LE(worst, 1) << c.w << "x" << c.h << " at " << c.scale;
        EXPECT_GT(drawn, 0) << c.w << "x" << c.h << " at " << c.scale;
    }
}

TEST(TileShadow, ItFallsOutsideTheCardOnlyAndDeeperBelowThanAbove) {
    const int margin = 10, w = 300, h = 200;
    ShadowCanvas canvas(w + 2 * margin, h + 2 * margin, 1);
    paintTileShadow(canvas.cr, margin, margin, w, h);
    EXPECT_EQ(canvas.alphaAt(margin + w / 2, margin + h / 2), 0) << "inside the card";
    EXPECT_EQ(canvas.alphaAt(margin + 20, margin + 1), 0) << "inside, by its top edge";
    const int below = canvas.alphaAt(margin + w / 2, margin + h + 1);
    const int above = canvas.alphaAt(margin + w / 2, margin - 2);
    EXPECT_GT(below, above);
    EXPECT_GT(below, 5);
    EXPECT_LE(below, 21) << "black at 8 % at most";
    EXPECT_EQ(canvas.alphaAt(margin + w / 2, margin + h + tileShadowReach()), 0) << "past its reach";
    EXPECT_EQ(canvas.alphaAt(margin - tileShadowReach() - 1, margin + h / 2), 0) << "past its reach";
}

}  // namespace
}  // namespace quorvane
