#include <gtest/gtest.h>

#include <random>

#include "app/services/screen_crop/raster_ops.h"

namespace quorvane {
namespace {

RgbImage noiseRaster(int w, int h, unsigned seed) {
    RgbImage img{w, h, platform::image::PixelBuffer(std::size_t(w) * h * 3)};
    std::mt19937 random(seed);
    for (auto& b : img.pixels) b = static_cast<std::uint8_t>(random() & 0xff);
    return img;
}

TEST(AreaResample, EveryTargetPixelIsTheMeanOfTheAreaItCovers) {
    // 4 by 2 into 2 by 1: each target pixel averages a 2 by 2 block.
    RgbImage src{4, 2, {10, 20, 30, 20, 30, 40, 200, 0, 0, 100, 0, 0,  //
                        30, 40, 50, 40, 50, 60, 0, 0, 100, 0, 0, 200}};
    const RgbImage out = resampleArea(src, 2, 1);
    ASSERT_EQ(out.width, 2);
    ASSERT_EQ(out.height, 1);
    EXPECT_EQ(out.pixels, (platform::image::PixelBuffer{25, 35, 45, 75, 0, 75}));

    // 3 into 2: the middle source pixel is shared half and half.
    RgbImage row{3, 1, {0, 0, 0, 90, 90, 90, 180, 180, 180}};
    const RgbImage two = resampleArea(row, 2, 1);
    // (0 * 1 + 90 * 0.5) / 1.5 = 30; (90 * 0.5 + 180) / 1.5 = 150.
    EXPECT_EQ(two.pixels, (platform::image::PixelBuffer{30, 30, 30, 150, 150, 150}));
}

TEST(AreaResample, NeverEnlarges) {
    const RgbImage src = noiseRaster(5, 4, 1);
    const RgbImage same = resampleArea(src, 50, 40);
    EXPECT_EQ(same.width, 5);
    EXPECT_EQ(same.height, 4);
    EXPECT_EQ(same.pixels, src.pixels);
}

TEST(PerspectiveWarp, TheIdentityQuadrilateralKeepsEveryPixel) {
    const RgbImage src = noiseRaster(97, 61, 7);
    auto out = warpImage(src, CropQuad({0, 0}, {1, 0}, {1, 1}, {0, 1}));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width, 97);
    EXPECT_EQ(out->height, 61);
    EXPECT_EQ(out->pixels, src.pixels);
}

TEST(PerspectiveWarp, CutsOutTheQuadrilateralAndSamplesBilinearly) {
    // Left half black, right half white; the right half cut out is white
    // throughout, and the middle third straddling the border blends there.
    RgbImage src{40, 10, platform::image::PixelBuffer(40 * 10 * 3, 0)};
    for (int y = 0; y < 10; ++y)
        for (int x = 20; x < 40; ++x)
            for (int c = 0; c < 3; ++c) src.pixels[(y * 40 + x) * 3 + c] = 255;
    auto right = warpImage(src, CropQuad({0.5, 0}, {1, 0}, {1, 1}, {0.5, 1}));
    ASSERT_TRUE(right);
    EXPECT_EQ(right->width, 20);
    EXPECT_EQ(right->height, 10);
    for (auto b : right->pixels) ASSERT_EQ(b, 255);

    // Two output pixels from x in [19, 21]: centres 19.5 and 20.5 sample at
    // source x 19 and 20 exactly.
    auto border = warpImage(src, CropQuad({19.0 / 40, 0}, {21.0 / 40, 0}, {21.0 / 40, 1}, {19.0 / 40, 1}));
    ASSERT_TRUE(border);
    ASSERT_EQ(border->width, 2);
    EXPECT_EQ(border->pixels[0], 0);
    EXPECT_EQ(border->pixels[3], 255);

    // A quarter pixel across: source x 19.25 blends to round(63.75) = 64.
    auto quarter = warpImage(src, CropQuad({19.25 / 40, 0}, {20.25 / 40, 0}, {20.25 / 40, 1}, {19.25 / 40, 1}));
    ASSERT_TRUE(quarter);
    ASSERT_EQ(quarter->width, 1);
    EXPECT_EQ(quarter->pixels[0], 64);
}

TEST(PerspectiveWarp, AQuadrilateralThatIsNotConvexGivesNone) {
    const RgbImage src = noiseRaster(20, 20, 3);
    EXPECT_FALSE(warpImage(src, CropQuad({0.9, 0.1}, {0.1, 0.1}, {0.9, 0.9}, {0.1, 0.9})));
    EXPECT_FALSE(warpImage(src, CropQuad({0.1, 0.1}, {0.1, 0.9}, {0.9, 0.9}, {0.9, 0.1})));
}

TEST(PerspectiveWarp, TheOutputIsCappedAtThreeThousandPixels) {
    RgbImage src{3200, 4, platform::image::PixelBuffer(3200 * 4 * 3, 90)};
    auto out = warpImage(src, CropQuad({0, 0}, {1, 0}, {1, 1}, {0, 1}));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width, 3000);
    EXPECT_EQ(out->height, 4);
}

}  // namespace
}  // namespace quorvane
