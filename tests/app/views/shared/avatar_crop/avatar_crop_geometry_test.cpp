// The crop geometry's limits and moves, and the pixels behind it: the
// decode cap, the rendered square, the read-back and the JPEG.
#include <gtest/gtest.h>

#include <cmath>

#include "app/views/shared/avatar_crop/avatar_crop_geometry.h"
#include "app/views/shared/avatar_crop/avatar_crop_render.h"
#include "platform/async/test_event_loop.h"
#include "platform/image/image_codec.h"
#include "tests/platform/image/image_fixtures.h"

namespace {

using quorvane::AvatarCropGeometry;
using quorvane::CropOffset;
using quorvane::CropSize;

TEST(AvatarCropGeometryTest, OutputSidesAndZoomLimits) {
    struct Case {
        CropSize image;
        double zoom;
        double expectedZoom;
        int outputSide;
        double cropSide;
    };
    const Case cases[] = {
        {{3072, 2304}, 1, 1, 1024, 2304},  // a 4000 by 3000 photo as decoded
        {{600, 800}, 1, 1, 600, 600},
        {{600, 800}, 5, 5, 120, 120},
        {{600, 800}, 0.5, 1, 600, 600},
        {{600, 800}, 7, 5, 120, 120},
        {{1, 1}, 1, 1, 1, 1},
        {{1, 1}, 5, 5, 1, 0.2},
    };
    for (const Case& c : cases) {
        auto g = AvatarCropGeometry::initial(c.image).zoomTo(c.zoom, 300);
        EXPECT_DOUBLE_EQ(g.zoom(), c.expectedZoom) << g.toString();
        EXPECT_EQ(g.outputSide(), c.outputSide) << g.toString();
        EXPECT_DOUBLE_EQ(g.cropSide(), c.cropSide) << g.toString();
    }
}

TEST(AvatarCropGeometryTest, InitialIsCentredAndItsTextNamesEveryField) {
    auto g = AvatarCropGeometry::initial({4000, 3000});
    EXPECT_EQ(g.center(), (CropOffset{2000, 1500}));
    EXPECT_EQ(g.quarterTurns(), 0);
    EXPECT_EQ(g.toString(), "AvatarCropGeometry(Size(4000.0, 3000.0), turns: 0, zoom: 1.00, center: Offset(2000.0, 1500.0))");
    EXPECT_EQ(g.hash(), AvatarCropGeometry::initial({4000, 3000}).hash());
    EXPECT_NE(g.hash(), g.zoomTo(2, 300).hash());
}

TEST(AvatarCropGeometryTest, ZoomKeepsTheImagePointUnderTheFocal) {
    const double v = 400;
    auto g = AvatarCropGeometry::initial({2000, 1000});  // crop side 1000, 2.5 image px per screen px
    const CropOffset focal{80, -40};
    const CropOffset before = g.center() + focal / (v / g.cropSide());
    auto zoomed = g.zoomTo(2, v, focal);
    const CropOffset after = zoomed.center() + focal / (v / zoomed.cropSide());
    EXPECT_NEAR(after.dx, before.dx, 1e-9);
    EXPECT_NEAR(after.dy, before.dy, 1e-9);
    // Without a focal the centre stays.
    EXPECT_EQ(g.zoomTo(2, v).center(), g.center());
}

TEST(AvatarCropGeometryTest, PanningStopsAtEachEdge) {
    const double v = 300;
    auto g = AvatarCropGeometry::initial({3000, 2000}).zoomTo(2, v);  // crop side 1000
    struct Case {
        CropOffset drag;
        CropOffset center;
    };
    const Case cases[] = {
        {{1e6, 0}, {500, 1000}},     // picture dragged right: window at the left edge
        {{-1e6, 0}, {2500, 1000}},   // left: right edge
        {{0, 1e6}, {1500, 500}},     // down: top edge
        {{0, -1e6}, {1500, 1500}},   // up: bottom edge
        {{30, 0}, {1400, 1000}},     // 30 screen px are 100 image px
    };
    for (const Case& c : cases) {
        auto moved = g.panBy(c.drag, v);
        EXPECT_NEAR(moved.center().dx, c.center.dx, 1e-9) << moved.toString();
        EXPECT_NEAR(moved.center().dy, c.center.dy, 1e-9) << moved.toString();
        const auto r = moved.cropRect();
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.left + r.width, 3000 + 1e-9);
    }
}

TEST(AvatarCropGeometryTest, FourTurnsComeBackToTheStart) {
    auto start = AvatarCropGeometry::initial({1200, 800}).zoomTo(2.5, 300).panBy({37, -12}, 300);
    auto g = start;
    for (int i = 0; i < 4; ++i) {
        auto next = g.rotateClockwise();
        EXPECT_EQ(next.quarterTurns(), (i + 1) % 4);
        EXPECT_EQ(next.rotatedSize(), (i % 2 == 0 ? CropSize{800, 1200} : CropSize{1200, 800}));
        EXPECT_DOUBLE_EQ(next.zoom(), start.zoom());
        g = next;
    }
    EXPECT_NEAR(g.center().dx, start.center().dx, 1e-9);
    EXPECT_NEAR(g.center().dy, start.center().dy, 1e-9);
    EXPECT_EQ(g.quarterTurns(), 0);
    // One turn keeps the same image point in the middle: (H - y, x).
    auto once = start.rotateClockwise();
    EXPECT_NEAR(once.center().dx, 800 - start.center().dy, 1e-9);
    EXPECT_NEAR(once.center().dy, start.center().dx, 1e-9);
}

class AvatarPixelsTest : public ::testing::Test {
protected:
    template <class T>
    T wait(platform::Future<T> f) {
        for (int i = 0; i < 2000 && !f.isReady(); ++i) loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        return f.get();
    }
    platform::TestEventLoop loop;
};

TEST_F(AvatarPixelsTest, TheSourceIsCappedOnItsLongerSideWithTheOrientationApplied) {
    struct Case {
        int width, height, orientation;
        int decodedWidth, decodedHeight;
    };
    const Case cases[] = {
        {4000, 3000, 1, 3072, 2304},
        {3000, 4000, 1, 2304, 3072},
        {4000, 3000, 6, 2304, 3072},  // a portrait phone photo stored sideways
        {640, 480, 1, 640, 480},
        {640, 480, 8, 480, 640},
    };
    for (const Case& c : cases) {
        auto bytes = quorvane::testing::splitJpeg(c.width, c.height);
        if (c.orientation != 1) bytes = quorvane::testing::withPhoneMetadata(bytes, c.orientation);
        auto image = wait(quorvane::decodeAvatarSource(bytes));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), c.decodedWidth) << c.width << "x" << c.height << " o" << c.orientation;
        EXPECT_EQ(image->height(), c.decodedHeight) << c.width << "x" << c.height << " o" << c.orientation;
    }
}

TEST_F(AvatarPixelsTest, UndecodableBytesFail) {
    auto f = quorvane::decodeAvatarSource({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    for (int i = 0; i < 2000 && !f.isReady(); ++i) loop.runUntilIdle();
    ASSERT_TRUE(f.isReady());
    EXPECT_TRUE(f.hasError());
}

TEST_F(AvatarPixelsTest, TheCropRendersReadsBackStraightAndEncodesAsJpeg) {
    // Left half red, right half blue (the fixture's split).
    auto image = wait(quorvane::decodeAvatarSource(quorvane::testing::splitJpeg(800, 600)));
    auto g = AvatarCropGeometry::initial({800, 600});
    auto rendered = quorvane::renderAvatarCropSync(*image, g);
    ASSERT_EQ(cairo_image_surface_get_width(rendered.get()), 600);
    auto rgba = quorvane::readAvatarRgba(rendered.get());
    ASSERT_TRUE(rgba);
    ASSERT_EQ(rgba->size(), 600u * 600 * 4);
    auto at = [&](int x, int y) { return &(*rgba)[(std::size_t(y) * 600 + x) * 4]; };
    const std::uint8_t* left = at(50, 300);
    const std::uint8_t* right = at(550, 300);
    EXPECT_GT(left[0], 200);
    EXPECT_LT(left[2], 60);
    EXPECT_LT(right[0], 60);
    EXPECT_GT(right[2], 200);
    EXPECT_EQ(left[3], 255);

    auto jpeg = wait(quorvane::encodeAvatarJpeg(rendered));
    auto header = platform::image::readHeader(jpeg);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->format, platform::image::ImageFormat::jpeg);
    EXPECT_EQ(header->width, 600);
    EXPECT_EQ(header->height, 600);
    // Baseline: a start-of-frame marker 0xFFC0, never the progressive 0xFFC2.
    bool baseline = false, progressive = false;
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] != 0xFF) continue;
        baseline |= jpeg[i + 1] == 0xC0;
        progressive |= jpeg[i + 1] == 0xC2;
    }
    EXPECT_TRUE(baseline);
    EXPECT_FALSE(progressive);
}

TEST_F(AvatarPixelsTest, ReadBackUndoesPremultiplication) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 1);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgba(cr, 1, 0.5, 0, 0.5);
    cairo_paint(cr);
    cairo_destroy(cr);
    auto rgba = quorvane::readAvatarRgba(s);
    cairo_surface_destroy(s);
    ASSERT_TRUE(rgba);
    EXPECT_NEAR((*rgba)[0], 255, 2);
    EXPECT_NEAR((*rgba)[1], 128, 3);
    EXPECT_EQ((*rgba)[2], 0);
    EXPECT_NEAR((*rgba)[3], 128, 1);
    EXPECT_FALSE(quorvane::readAvatarRgba(nullptr));
}

TEST_F(AvatarPixelsTest, TheTurnedCropShowsTheTurnedPicture) {
    // Red left, blue right; a quarter turn clockwise puts red on top.
    auto image = wait(quorvane::decodeAvatarSource(quorvane::testing::splitJpeg(400, 400)));
    auto g = AvatarCropGeometry::initial({400, 400}).rotateClockwise();
    auto rgba = quorvane::readAvatarRgba(quorvane::renderAvatarCropSync(*image, g).get());
    ASSERT_TRUE(rgba);
    const std::uint8_t* top = &(*rgba)[(std::size_t(20) * 400 + 200) * 4];
    const std::uint8_t* bottom = &(*rgba)[(std::size_t(380) * 400 + 200) * 4];
    EXPECT_GT(top[0], 200);
    EXPECT_GT(bottom[2], 200);
}

}  // namespace
