#include <gtest/gtest.h>

#include <cairo.h>

#include "app/views/annotation/annotation_compositor.h"
#include "platform/async/test_event_loop.h"
#include "platform/image/image_codec.h"
#include "tests/platform/image/image_fixtures.h"

using quorvane::AnnotationDrawing;
using quorvane::AnnotationPenLayer;
using platform::image::RgbaImage;

namespace {

bool darkAt(const RgbaImage& img, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * img.width + x) * 4;
    return img.pixels[i] < 70 && img.pixels[i + 1] < 70 && img.pixels[i + 2] < 70;
}

int darkRunVertical(const RgbaImage& img, int x, int from, int to) {
    int n = 0;
    for (int y = from; y < to; ++y) n += darkAt(img, x, y) ? 1 : 0;
    return n;
}

int darkRunHorizontal(const RgbaImage& img, int y, int from, int to) {
    int n = 0;
    for (int x = from; x < to; ++x) n += darkAt(img, x, y) ? 1 : 0;
    return n;
}

// Black: a horizontal stroke, a vertical stroke and a tap, drawn at 800x600.
AnnotationDrawing compositorDrawing() {
    AnnotationPenLayer pen;
    pen.colorRgb = 0x000000;
    pen.strokes = {{{100, 300}, {400, 300}, {700, 300}}, {{600, 100}, {600, 250}}, {{200, 100}}};
    AnnotationDrawing d;
    d.layers = {pen};
    d.canvasWidth = 800;
    d.canvasHeight = 600;
    return d;
}

class AnnotationCompositorTest : public ::testing::Test {
protected:
    RgbaImage composite(const platform::image::Bytes& source) {
        auto f = quorvane::compositeAnnotation(compositorDrawing(), source);
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        auto jpeg = f.get();
        EXPECT_TRUE(jpeg.has_value());
        if (!jpeg) return {};
        EXPECT_EQ(platform::image::readHeader(*jpeg)->format, platform::image::ImageFormat::jpeg);
        EXPECT_FALSE(quorvane::testing::readExif(*jpeg).any) << "no metadata of the source survives";
        EXPECT_EQ(quorvane::testing::jpegLumaDcStep(*jpeg), 3) << "quality 92 and 90 share the DC step 3";
        auto decoded = platform::image::decodeRgbaAtWidth(*jpeg, 100000);
        EXPECT_TRUE(decoded.has_value());
        return decoded ? *decoded : RgbaImage{};
    }
    void expectStrokesWhereDrawn(const RgbaImage& img) {
        ASSERT_EQ(img.width, 4000);
        ASSERT_EQ(img.height, 3000);
        // 5 on screen times the factor 5; JPEG blurs the edge by a pixel or two.
        EXPECT_NEAR(darkRunVertical(img, 2500, 1400, 1600), 25, 2) << "horizontal stroke at y 1500";
        EXPECT_TRUE(darkAt(img, 2500, 1500));
        EXPECT_NEAR(darkRunHorizontal(img, 900, 2900, 3100), 25, 2) << "vertical stroke at x 3000";
        EXPECT_TRUE(darkAt(img, 3000, 900));
        // A tap: one dot of diameter 5 on screen.
        EXPECT_NEAR(darkRunHorizontal(img, 500, 900, 1100), 25, 2);
        EXPECT_NEAR(darkRunVertical(img, 1000, 400, 600), 25, 2);
        // Butt caps: nothing past the stroke's last point; the dot at its
        // first point rounds the start.
        EXPECT_FALSE(darkAt(img, 3506, 1500));
        EXPECT_TRUE(darkAt(img, 3495, 1500));
        EXPECT_TRUE(darkAt(img, 491, 1500));
        EXPECT_FALSE(darkAt(img, 491, 1490)) << "the start is round, not square";
        // Untouched photo elsewhere: left red, right blue.
        EXPECT_EQ(quorvane::testing::colourAt(img, 300, 2500), "red");
        EXPECT_EQ(quorvane::testing::colourAt(img, 3700, 2500), "blue");
    }
    platform::TestEventLoop loop;
};

TEST_F(AnnotationCompositorTest, ALargePhotoGetsStrokesScaledToItsFullSize) {
    expectStrokesWhereDrawn(composite(quorvane::testing::splitJpeg(4000, 3000)));
}

TEST_F(AnnotationCompositorTest, APhoneTurnedPhotoIsDecodedUprightBeforePainting) {
    // Stored 3000 wide and 4000 tall with orientation 6: shown 4000x3000.
    const auto stored = quorvane::testing::splitJpeg(3000, 4000);
    const auto tagged = quorvane::testing::withPhoneMetadata(stored, 6);
    const RgbaImage img = composite(tagged);
    ASSERT_EQ(img.width, 4000);
    ASSERT_EQ(img.height, 3000);
    EXPECT_NEAR(darkRunVertical(img, 2500, 1400, 1600), 25, 2);
    EXPECT_NEAR(darkRunHorizontal(img, 900, 2900, 3100), 25, 2);
    EXPECT_NEAR(darkRunHorizontal(img, 500, 900, 1100), 25, 2);
    EXPECT_NEAR(darkRunVertical(img, 1000, 400, 600), 25, 2);
}

TEST_F(AnnotationCompositorTest, NothingMeasuredOrUndecodableGivesNone) {
    AnnotationDrawing unmeasured = compositorDrawing();
    unmeasured.canvasHeight = 0;
    auto a = quorvane::compositeAnnotation(unmeasured, quorvane::testing::splitJpeg(40, 30));
    auto b = quorvane::compositeAnnotation(compositorDrawing(), platform::image::Bytes{'n', 'o', 'p', 'e'});
    loop.runUntilIdle();
    EXPECT_FALSE(a.get().has_value());
    EXPECT_FALSE(b.get().has_value());
}

TEST(PaintSignatureLayer, AnEmptyLayerPaintsNothingAndALayerUsesItsColour) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40);
    cairo_t* cr = cairo_create(s);
    AnnotationPenLayer empty;
    empty.strokes = {{}};
    quorvane::paintSignatureLayer(cr, empty);
    AnnotationPenLayer green;
    green.colorRgb = 0x4CAF50;
    green.strokes = {{{20, 20}}};
    quorvane::paintSignatureLayer(cr, green);
    cairo_surface_flush(s);
    const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s));
    const int stride = cairo_image_surface_get_stride(s) / 4;
    EXPECT_EQ(data[5 * stride + 5], 0u) << "nothing away from the dot";
    EXPECT_EQ(data[20 * stride + 20], 0xFF4CAF50u);
    EXPECT_EQ(data[20 * stride + 24] >> 24, 0u) << "radius 2.5";
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

}  // namespace
