#include <gtest/gtest.h>

#include "app/services/screen_crop/screen_rect_detector.h"

namespace quorvane {
namespace {

using platform::image::RgbImage;
using screen_rect::Line;

// Lines are found to a degree and a pixel, so corners land within a few
// pixels. A dark photo with a bright, sharply bounded quadrilateral (pixel corners,
// clockwise on screen) in it.
RgbImage screenRaster(int w, int h, const CropQuad& screen, std::uint8_t dark = 40, std::uint8_t bright = 225) {
    RgbImage img{w, h, platform::image::PixelBuffer(std::size_t(w) * h * 3, dark)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const CropPoint p{x + 0.5, y + 0.5};
            bool inside = true;
            for (int i = 0; i < 4 && inside; ++i) {
                const CropPoint a = screen[i], b = screen[(i + 1) % 4];
                inside = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) >= 0;
            }
            if (inside) {
                std::uint8_t* px = &img.pixels[(std::size_t(y) * w + x) * 3];
                px[0] = bright;
                px[1] = bright;
                px[2] = static_cast<std::uint8_t>(bright - 20);
            }
        }
    }
    return img;
}

void expectCornersNear(const CropQuad& found, const CropQuad& pixels, int w, int h, double tolerance) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(found[i].x, pixels[i].x / w, tolerance) << "corner " << i << " of " << found.toString();
        EXPECT_NEAR(found[i].y, pixels[i].y / h, tolerance) << "corner " << i << " of " << found.toString();
    }
}

TEST(ScreenRectDetector, FindsABrightScreenWithItsCornersInOrder) {
    const CropQuad screen({62, 48}, {268, 40}, {279, 196}, {52, 203});
    const RgbImage photo = screenRaster(320, 240, screen);
    auto found = ScreenRectDetector().detect(photo);
    ASSERT_TRUE(found);
    expectCornersNear(*found, screen, 320, 240, 0.025);
    EXPECT_TRUE(found->isConvex());
}

TEST(ScreenRectDetector, ALargerPhotoIsAnalysedOnAReducedCopy) {
    const CropQuad screen({186, 144}, {804, 120}, {837, 588}, {156, 609});
    const RgbImage photo = screenRaster(960, 720, screen);
    auto found = ScreenRectDetector().detect(photo);
    ASSERT_TRUE(found);
    expectCornersNear(*found, screen, 960, 720, 0.025);
}

TEST(ScreenRectDetector, ACornerJustOutsideThePhotoIsClampedOntoItsBorder) {
    // The top-left corner lies 2% to the left of the photo.
    const CropQuad screen({-6, 40}, {270, 44}, {276, 200}, {44, 196});
    auto found = ScreenRectDetector().detect(screenRaster(320, 240, screen));
    ASSERT_TRUE(found);
    EXPECT_EQ((*found)[0].x, 0.0);
    EXPECT_NEAR((*found)[0].y, 40.0 / 240, 0.02);
    EXPECT_NEAR((*found)[2].x, 276.0 / 320, 0.015);
    EXPECT_NEAR((*found)[2].y, 200.0 / 240, 0.015);
}

TEST(ScreenRectDetector, FlatSmallAndTinyScreenPhotosGiveNone) {
    const ScreenRectDetector detector;
    // Flat, and a gentle ramp whose gradient stays below the floor.
    EXPECT_FALSE(detector.detect(RgbImage{320, 240, platform::image::PixelBuffer(320 * 240 * 3, 128)}));
    RgbImage ramp{320, 240, platform::image::PixelBuffer(320 * 240 * 3)};
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            for (int c = 0; c < 3; ++c) ramp.pixels[(y * 320 + x) * 3 + c] = static_cast<std::uint8_t>(40 + x / 2);
    EXPECT_FALSE(detector.detect(ramp));
    // A working image of 15 pixels on one side.
    EXPECT_FALSE(detector.detect(screenRaster(15, 60, CropQuad({3, 10}, {12, 10}, {12, 50}, {3, 50}))));
    // 15 pixels after the reduction: 640 by 30 becomes 320 by 15.
    EXPECT_FALSE(detector.detect(screenRaster(640, 30, CropQuad({100, 5}, {500, 5}, {500, 25}, {100, 25}))));
    // A screen of 6% of the frame is too small to be one.
    EXPECT_FALSE(detector.detect(screenRaster(320, 240, CropQuad({120, 80}, {190, 80}, {190, 150}, {120, 150}))));
}

TEST(ScreenRectLines, NormalisedLinesFallIntoTwoClassesWithStrictBounds) {
    const std::vector<Line> lines = {
        {40, 1, 9}, {50, 2, 9}, {130, 3, 9}, {39.5, 4, 9}, {50.5, 5, 9}, {129, 6, 9}, {170, 7, 9}, {136, 8, 9}, {0, 9, 9},
    };
    const auto classes = screen_rect::classify(lines);
    ASSERT_EQ(classes.vertical.size(), 3u);
    EXPECT_EQ(classes.vertical[0].rho, 4);
    EXPECT_EQ(classes.vertical[1].theta, -10);  // 170 turned round
    EXPECT_EQ(classes.vertical[1].rho, -7);
    EXPECT_EQ(classes.vertical[2].rho, 9);
    ASSERT_EQ(classes.horizontal.size(), 2u);
    EXPECT_EQ(classes.horizontal[0].rho, 5);
    EXPECT_EQ(classes.horizontal[1].rho, 6);
    EXPECT_EQ((Line{135, 3, 1}).normalized().theta, 135);
}

TEST(ScreenRectLines, PairsFollowTheSeparationAndAngleRulesAndTheFirstBestWins) {
    // 200 by 100: horizontal lines at least 15 apart, vertical at least 30.
    screen_rect::LineClasses lines;
    lines.horizontal = {{90, 10, 1}, {90, 20, 1}, {90, 80, 1}, {125, 90, 1}};
    lines.vertical = {{0, 10, 1}, {0, 30, 1}, {0, 150, 1}, {-5, 190, 1}};
    std::vector<std::array<double, 4>> seen;
    auto best = screen_rect::bestCandidate(lines, 200, 100, [&](const Line& h1, const Line& h2, const Line& v1, const Line& v2) {
        seen.push_back({h1.rho, h2.rho, v1.rho, v2.rho});
        return screen_rect::Candidate{CropQuad({v1.rho, h1.rho}, {v2.rho, h1.rho}, {v2.rho, h2.rho}, {v1.rho, h2.rho}), 1.0};
    });
    // h: (10, 80), (20, 80); 10-20 too close, 125 more than 30 degrees off
    // the others. v: (10, 150), (10, 190), (30, 150), (30, 190), (150, 190).
    EXPECT_EQ(seen.size(), 10u);
    for (const auto& s : seen) {
        EXPECT_GE(std::abs(s[0] - s[1]), 15);
        EXPECT_GE(std::abs(s[2] - s[3]), 30);
    }
    ASSERT_TRUE(best);
    EXPECT_EQ(best->quad, CropQuad({10, 10}, {150, 10}, {150, 80}, {10, 80}));

    // A strictly higher score later replaces it.
    int calls = 0;
    best = screen_rect::bestCandidate(lines, 200, 100, [&](const Line&, const Line&, const Line& v1, const Line& v2) {
        ++calls;
        return screen_rect::Candidate{CropQuad({v1.rho, 0}, {v2.rho, 0}, {v2.rho, 1}, {v1.rho, 1}), calls == 3 ? 2.0 : 1.0};
    });
    ASSERT_TRUE(best);
    EXPECT_EQ(best->score, 2.0);
    EXPECT_EQ(best->quad[0].x, 30);
}

TEST(ScreenRectSupport, SidesInTheBorderOrTooShortScoreNothing) {
    const int w = 60, h = 40;
    screen_rect::Gradient g;
    g.edges.assign(w * h, true);
    g.orientation.assign(w * h, 90.0f);  // horizontal edges everywhere
    EXPECT_DOUBLE_EQ(screen_rect::support(g, w, h, {5, 20}, {55, 20}), 1.0);
    // Running up and down, the side's normal is horizontal: no edge agrees.
    EXPECT_DOUBLE_EQ(screen_rect::support(g, w, h, {30, 5}, {30, 35}), 0.0);
    // Along the two-pixel border: nothing counted.
    EXPECT_DOUBLE_EQ(screen_rect::support(g, w, h, {5, 1}, {55, 1}), 0.0);
    EXPECT_DOUBLE_EQ(screen_rect::support(g, w, h, {5, 20}, {8.9, 20}), 0.0);
    // Orientation 108 is 18 degrees off and still agrees; 112 does not.
    g.orientation.assign(w * h, 108.0f);
    EXPECT_DOUBLE_EQ(screen_rect::support(g, w, h, {5, 20}, {55, 20}), 1.0);
    g.orientation.assign(w * h, 112.0f);
    EXPECT_DOUBLE_EQ(screen_rect::support(g, w, h, {5, 20}, {55, 20}), 0.0);
}

TEST(ScreenRectGeometry, IntersectionsAndCornerAngles) {
    auto p = screen_rect::intersect({0, 30, 1}, {90, 12, 1});
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, 30, 1e-9);
    EXPECT_NEAR(p->y, 12, 1e-9);
    EXPECT_FALSE(screen_rect::intersect({90, 10, 1}, {90, 40, 1}));
    EXPECT_TRUE(screen_rect::anglesReasonable(CropQuad({0, 0}, {10, 0}, {10, 10}, {0, 10})));
    // A corner of about 173 degrees, and two corners on one point.
    EXPECT_FALSE(screen_rect::anglesReasonable(CropQuad({0, 0}, {100, 0}, {100, 10}, {82.68, 10})));
    EXPECT_FALSE(screen_rect::anglesReasonable(CropQuad({0, 0}, {0, 0}, {10, 10}, {0, 10})));
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

TEST(ScreenRectBlur, MeansOfFiveInsideTheImageRowsThenColumns) {
    // One row: the borders average three and four values.
    EXPECT_EQ(screen_rect::boxBlur({0, 10, 20, 30, 40}, 5, 1), (std::vector<float>{10, 15, 20, 25, 30}));
    // One column of the same values gives the same.
    EXPECT_EQ(screen_rect::boxBlur({0, 10, 20, 30, 40}, 1, 5), (std::vector<float>{10, 15, 20, 25, 30}));
    // A single bright pixel in the middle of 5 by 5 spreads evenly.
    std::vector<float> dot(25, 0);
    dot[12] = 25;
    const auto spread = screen_rect::boxBlur(dot, 5, 5);
    EXPECT_FLOAT_EQ(spread[12], 1);
    EXPECT_FLOAT_EQ(spread[0], 25.0f / 9);
    EXPECT_FLOAT_EQ(spread[1], 25.0f / 12);
}

}  // namespace
}  // namespace quorvane
