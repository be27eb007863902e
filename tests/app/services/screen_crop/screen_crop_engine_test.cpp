#include <gtest/gtest.h>
#include <vips/vips.h>

#include "app/services/screen_crop/screen_crop_engine.h"
#include "platform/async/test_event_loop.h"
#include "platform/image/rgb_raster.h"
#include "platform/state/providers.h"
#include "tests/platform/image/image_fixtures.h"

namespace quorvane {
namespace {

namespace fx = quorvane::testing;
using platform::image::Bytes;
using platform::image::RgbImage;

RgbImage engineSolid(int w, int h, std::uint8_t grey) { return RgbImage{w, h, platform::image::PixelBuffer(std::size_t(w) * h * 3, grey)}; }

// A photo of a dark room with a bright screen in it, as JPEG.
Bytes screenPhotoJpeg(int w, int h) {
    RgbImage img = engineSolid(w, h, 35);
    for (int y = h / 5; y < h * 4 / 5; ++y)
        for (int x = w / 6; x < w * 5 / 6; ++x)
            for (int c = 0; c < 3; ++c) img.pixels[(std::size_t(y) * w + x) * 3 + c] = 230;
    return platform::image::encodeRgbJpeg(img, 92);
}

// RGBA pixels as PNG, written by libvips.
Bytes rgbaPng(int w, int h, const Bytes& rgba) {
    VipsImage* img = vips_image_new_from_memory(rgba.data(), rgba.size(), w, h, 4, VIPS_FORMAT_UCHAR);
    img->Type = VIPS_INTERPRETATION_sRGB;
    void* buffer = nullptr;
    std::size_t length = 0;
    EXPECT_EQ(vips_pngsave_buffer(img, &buffer, &length, nullptr), 0);
    Bytes out(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    g_object_unref(img);
    return out;
}

// Any band count as PNG or JPEG, written by libvips.
Bytes bandsEncoded(int w, int h, int bands, std::uint8_t value, bool png) {
    Bytes pixels(std::size_t(w) * h * bands, value);
    VipsImage* img = vips_image_new_from_memory(pixels.data(), pixels.size(), w, h, bands, VIPS_FORMAT_UCHAR);
    img->Type = bands <= 2 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
    void* buffer = nullptr;
    std::size_t length = 0;
    EXPECT_EQ(png ? vips_pngsave_buffer(img, &buffer, &length, nullptr)
                  : vips_jpegsave_buffer(img, &buffer, &length, "Q", 95, nullptr),
              0);
    Bytes out(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    g_object_unref(img);
    return out;
}

// A 24-bit BMP of one colour (rows bottom-up, padded to four bytes).
Bytes solidBmp(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const int rowBytes = (w * 3 + 3) / 4 * 4;
    const std::uint32_t size = 54 + std::uint32_t(rowBytes) * h;
    Bytes out(size, 0);
    auto le32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    le32(2, size);
    le32(10, 54);
    le32(14, 40);
    le32(18, std::uint32_t(w));
    le32(22, std::uint32_t(h));
    out[26] = 1;
    out[28] = 24;
    le32(34, std::uint32_t(rowBytes) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &out[54 + std::size_t(y) * rowBytes + x * 3];
            p[0] = b, p[1] = g, p[2] = r;
        }
    }
    return out;
}

TEST(UprightRgbDecode, CommonFormatsGiveThreeChannelsOfTheirColour) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::uint8_t r, g, b;
    };
    const Case cases[] = {
        {"grey JPEG", bandsEncoded(12, 8, 1, 120, false), 120, 120, 120},
        {"grey PNG with alpha", bandsEncoded(12, 8, 2, 90, true), 90, 90, 90},
        {"RGB PNG", bandsEncoded(12, 8, 3, 200, true), 200, 200, 200},
        {"BMP", solidBmp(12, 8, 10, 150, 240), 10, 150, 240},
    };
    for (const auto& c : cases) {
        auto rgb = platform::image::decodeUprightRgb(c.bytes);
        ASSERT_TRUE(rgb) << c.what;
        EXPECT_EQ(rgb->width, 12) << c.what;
        EXPECT_EQ(rgb->height, 8) << c.what;
        ASSERT_EQ(rgb->pixels.size(), 12u * 8 * 3) << c.what;
        EXPECT_NEAR(rgb->pixels[0], c.r, 2) << c.what;
        EXPECT_NEAR(rgb->pixels[1], c.g, 2) << c.what;
        EXPECT_NEAR(rgb->pixels[2], c.b, 2) << c.what;
    }
    EXPECT_FALSE(platform::image::decodeUprightRgb(fx::pngHeaderOnly(60000, 60000)));
    EXPECT_FALSE(platform::image::decodeUprightRgb(Bytes{}));
    EXPECT_THROW(platform::image::encodeRgbJpeg(RgbImage{4, 4, platform::image::PixelBuffer(5)}, 90),
                 platform::image::ImageError);
}

TEST(ScreenCropEngineProvider, HandsOutOneEngine) {
    platform::TestEventLoop providerLoop;
    platform::ProviderContainer container;
    auto first = platform::read(container, screenCropEngineProvider);
    auto second = platform::read(container, screenCropEngineProvider);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
}

class ScreenCropEngineTest : public ::testing::Test {
protected:
    template <class T>
    T settle(platform::Future<T> f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        return f.get();
    }
    platform::TestEventLoop loop;
    ScreenCropEngine engine;
};

TEST_F(ScreenCropEngineTest, PrepareGivesAnUprightSizeAPreviewAndOnlyAskedForDetection) {
    static_assert(!screenCropCanDetect);
    const Bytes photo = screenPhotoJpeg(480, 360);
    auto idle = settle(engine.prepare(photo, false));
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->width, 480);
    EXPECT_EQ(idle->height, 360);
    EXPECT_FALSE(idle->detected);
    EXPECT_EQ(fx::jpegLumaDcStep(idle->preview), 5) << "quality 85";

    auto detected = settle(engine.prepare(photo, true));
    ASSERT_TRUE(detected && detected->detected);
    const CropQuad& q = *detected->detected;
    EXPECT_NEAR(q[0].x, 1.0 / 6, 0.02);
    EXPECT_NEAR(q[0].y, 0.2, 0.02);
    EXPECT_NEAR(q[2].x, 5.0 / 6, 0.02);
    EXPECT_NEAR(q[2].y, 0.8, 0.02);
}

TEST_F(ScreenCropEngineTest, TheOrientationIsAppliedBeforeAnythingElse) {
    // Orientation 6: stored 64 by 32, seen 32 by 64.
    const Bytes turned = fx::withPhoneMetadata(fx::splitJpeg(64, 32), 6);
    auto prepared = settle(engine.prepare(turned, false));
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->width, 32);
    EXPECT_EQ(prepared->height, 64);
    auto straightened = settle(engine.warp(turned, CropQuad({0, 0}, {1, 0}, {1, 1}, {0, 1})));
    ASSERT_TRUE(straightened);
    auto pixels = platform::image::decodeRgbaAtWidth(*straightened, 64);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->width, 32);
    EXPECT_EQ(pixels->height, 64);
    EXPECT_EQ(fx::colourAt(*pixels, 16, 4), "red");
    EXPECT_EQ(fx::colourAt(*pixels, 16, 60), "blue");
    EXPECT_FALSE(fx::readExif(*straightened).any);
}

TEST_F(ScreenCropEngineTest, PreviewsAreReducedOnlyAbove1400Pixels) {
    struct Case {
        int width, height, previewWidth, previewHeight;
    };
    for (Case c : {Case{1400, 700, 1400, 700}, Case{1401, 700, 1400, 700}, Case{300, 1500, 280, 1400}}) {
        auto prepared = prepareScreenCropSync({platform::image::encodeRgbJpeg(engineSolid(c.width, c.height, 90), 80), false});
        ASSERT_TRUE(prepared) << c.width;
        auto header = platform::image::readHeader(prepared->preview);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->width, c.previewWidth) << c.width << "x" << c.height;
        EXPECT_EQ(header->height, c.previewHeight) << c.width << "x" << c.height;
        EXPECT_EQ(prepared->width, c.width);
    }
}

TEST_F(ScreenCropEngineTest, WarpCutsTheScreenOutAtQuality92) {
    const Bytes photo = screenPhotoJpeg(480, 360);
    auto cut = settle(engine.warp(photo, CropQuad({0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75})));
    ASSERT_TRUE(cut);
    EXPECT_EQ(fx::jpegLumaDcStep(*cut), 3) << "quality 92 (90 to 93 give 3)";
    auto rgb = platform::image::decodeUprightRgb(*cut);
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->width, 240);
    EXPECT_EQ(rgb->height, 180);
    for (std::size_t i = 0; i < rgb->pixels.size(); i += 97) EXPECT_NEAR(rgb->pixels[i], 230, 4) << i;
}

TEST_F(ScreenCropEngineTest, UndecodableBytesAndCrossedCornersGiveNone) {
    EXPECT_FALSE(settle(engine.prepare(Bytes{'n', 'o', 'p', 'e'}, true)));
    EXPECT_FALSE(settle(engine.warp(Bytes{'n', 'o', 'p', 'e'}, CropQuad::inset())));
    const Bytes photo = screenPhotoJpeg(100, 80);
    EXPECT_FALSE(settle(engine.warp(photo, CropQuad::inset().withCorner(0, {0.95, 0.1}))));
}

TEST_F(ScreenCropEngineTest, TransparencyIsDroppedWithoutBlending) {
    // Half-transparent red and fully transparent green stay red and green.
    const int w = 40, h = 20;
    Bytes rgba(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[(std::size_t(y) * w + x) * 4];
            if (x < w / 2) {
                p[0] = 200, p[1] = 10, p[2] = 10, p[3] = 128;
            } else {
                p[0] = 10, p[1] = 200, p[2] = 10, p[3] = 0;
            }
        }
    }
    const Bytes png = rgbaPng(w, h, rgba);
    auto decoded = platform::image::decodeUprightRgb(png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixels[0], 200);
    EXPECT_EQ(decoded->pixels[1], 10);
    EXPECT_EQ(decoded->pixels[(w - 1) * 3 + 1], 200);

    auto straightened = settle(engine.warp(png, CropQuad({0, 0}, {1, 0}, {1, 1}, {0, 1})));
    ASSERT_TRUE(straightened);
    auto header = platform::image::readHeader(*straightened);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->format, platform::image::ImageFormat::jpeg);
    auto rgb = platform::image::decodeUprightRgb(*straightened);
    ASSERT_TRUE(rgb);
    const std::uint8_t* left = &rgb->pixels[(10 * w + 5) * 3];
    const std::uint8_t* right = &rgb->pixels[(10 * w + 35) * 3];
    EXPECT_NEAR(left[0], 200, 8);
    EXPECT_NEAR(left[1], 10, 8);
    EXPECT_NEAR(right[0], 10, 8);
    EXPECT_NEAR(right[1], 200, 8);
}

}  // namespace
}  // namespace quorvane
