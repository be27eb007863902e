#include <gtest/gtest.h>

#include "platform/image/display_decode.h"
#include "tests/platform/image/image_fixtures.h"

using namespace platform::image;
using quorvane::testing::colourAt;

namespace {

struct RasterCase {
    const char* name;
    Bytes bytes;
    ImageFormat format;
};

// 80 x 40, left half red and right half blue, in every format shown.
std::vector<RasterCase> rasterCases() {
    using namespace quorvane::testing;
    return {
        {"jpeg", splitJpeg(80, 40), ImageFormat::jpeg},  {"png", splitPng(80, 40), ImageFormat::png},
        {"gif", splitAs(".gif", 80, 40), ImageFormat::gif}, {"bmp", splitBmp(80, 40), ImageFormat::bmp},
        {"tiff", splitAs(".tif", 80, 40), ImageFormat::tiff}, {"webp", splitAs(".webp", 80, 40), ImageFormat::webp},
    };
}

void expectSplit(const RgbaImage& image, int width, int height) {
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    ASSERT_EQ(image.pixels.size(), std::size_t(width) * height * 4);
    EXPECT_EQ(colourAt(image, width / 8, height / 2), "red");
    EXPECT_EQ(colourAt(image, width - 1 - width / 8, height / 2), "blue");
    EXPECT_EQ(image.pixels[3], 255);
}

Bytes textBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(DisplayDecode, EveryShownFormatDecodesAtTheAskedWidthAndNeverLarger) {
    for (const RasterCase& c : rasterCases()) {
        SCOPED_TRACE(c.name);
        auto header = readDisplayHeader(c.bytes);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->format, c.format);
        EXPECT_EQ(std::make_pair(header->width, header->height), std::make_pair(80, 40));

        for (auto [asked, width, height] : {std::tuple{0, 80, 40}, std::tuple{kFullWidth, 80, 40},
                                            std::tuple{200, 80, 40}, std::tuple{20, 20, 10}, std::tuple{36, 36, 18}}) {
            SCOPED_TRACE(asked);
            auto image = decodeForDisplay(c.bytes, asked);
            ASSERT_TRUE(image);
            expectSplit(*image, width, height);
        }
    }
}

TEST(DisplayDecode, PhotosComeUprightAndSizedAsTheImageModuleGivesThem) {
    const Bytes jpeg = quorvane::testing::splitJpeg(80, 40);
    const Bytes png = quorvane::testing::splitPng(80, 40);
    for (int orientation = 1; orientation <= 16; ++orientation) {
        SCOPED_TRACE(orientation);
        const Bytes photo = orientation <= 8 ? quorvane::testing::withPhoneMetadata(jpeg, orientation)
                                             : quorvane::testing::withPngMetadata(png, orientation - 8);
        for (int width : {kFullWidth, 20}) {
            SCOPED_TRACE(width);
            auto shown = decodeForDisplay(photo, width);
            auto reference = decodeRgbaAtWidth(photo, width);
            ASSERT_TRUE(shown);
            ASSERT_TRUE(reference);
            ASSERT_EQ(std::make_pair(shown->width, shown->height), std::make_pair(reference->width, reference->height));
            for (auto [fx, fy] : {std::pair{1, 1}, std::pair{3, 1}, std::pair{1, 3}, std::pair{3, 3}}) {
                const int x = shown->width * fx / 4, y = shown->height * fy / 4;
                EXPECT_EQ(colourAt(*shown, x, y), colourAt(*reference, x, y)) << x << "," << y;
            }
        }
    }
}

TEST(DisplayDecode, ThePixelCapIsTheCallersAndReadFromTheHeader) {
    for (const RasterCase& c : rasterCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(decodeForDisplay(c.bytes, 20, 80 * 40));
        EXPECT_FALSE(decodeForDisplay(c.bytes, 20, 80 * 40 - 1));
    }
    // 20000 x 20000 claimed and no pixels: the header alone is read.
    const Bytes lie = quorvane::testing::pngHeaderOnly(20000, 20000);
    auto header = readDisplayHeader(lie);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 20000);
    EXPECT_FALSE(decodeForDisplay(lie, 64));
}

TEST(DisplayDecode, AWebpHeaderIsReadWithoutTheImageModule) {
    // The first chunk of each kind, claiming 16000 x 15000 with no picture.
    auto webp = [](const char* fourcc, std::initializer_list<std::uint8_t> chunk) {
        Bytes out = textBytes(std::string("RIFF\x16\0\0\0WEBP", 12) + fourcc);
        out.insert(out.end(), {10, 0, 0, 0});
        out.insert(out.end(), chunk);
        out.resize(std::max<std::size_t>(out.size(), 30));
        return out;
    };
    const std::pair<const char*, Bytes> claims[] = {
        // Canvas sides less one, 24 bits each.
        {"extended", webp("VP8X", {0, 0, 0, 0, 0x7F, 0x3E, 0, 0x97, 0x3A, 0})},
        // Sides less one, 14 bits each, after the signature.
        {"lossless", webp("VP8L", {0x2F, 0x7F, 0xFE, 0xA5, 0x0E})},
        // A key frame's start code, then its sides; the top bits scale.
        {"lossy", webp("VP8 ", {0, 0, 0, 0x9D, 0x01, 0x2A, 0x80, 0x3E | 0xC0, 0x98, 0x3A})},
    };
    for (const auto& [name, bytes] : claims) {
        SCOPED_TRACE(name);
        auto claimed = readDisplayHeader(bytes);
        ASSERT_TRUE(claimed);
        EXPECT_EQ(claimed->format, ImageFormat::webp);
        EXPECT_EQ(std::make_pair(claimed->width, claimed->height), std::make_pair(16000, 15000));
        EXPECT_FALSE(decodeForDisplay(bytes, 64));
    }

    for (const char* suffix : {".webp", ".webp[lossless]"}) {
        SCOPED_TRACE(suffix);
        const Bytes webp = quorvane::testing::splitAs(suffix, 81, 43);
        auto header = readDisplayHeader(webp);
        ASSERT_TRUE(header);
        EXPECT_EQ(std::make_pair(header->width, header->height), std::make_pair(81, 43));
        auto module = readHeader(webp);
        ASSERT_TRUE(module);
        EXPECT_EQ(std::make_pair(module->width, module->height), std::make_pair(81, 43));
    }
}

TEST(DisplayDecode, OnlyRasterFormatsReachALoader) {
    Bytes bmpClaimingAHugeHeader = quorvane::testing::splitBmp(4, 2);
    bmpClaimingAHugeHeader[17] = 0x9A;
    const Bytes png = quorvane::testing::splitPng(80, 40);
    Bytes ppm = textBytes("P6\n2 1\n255\n");
    ppm.insert(ppm.end(), {255, 0, 0, 0, 0, 255});
    const std::pair<const char*, Bytes> refused[] = {
        {"svg", textBytes("<?xml version='1.0'?><svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                          "<rect width='10' height='10' fill='red'/></svg>")},
        {"pdf", textBytes("%PDF-1.4\n1 0 obj<</Type/Catalog>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n")},
        {"xpm", textBytes("/* XPM */\nstatic char* x[] = {\"1 1 1 1\", \"a c #FF0000\", \"a\"};\n")},
        {"ppm", ppm},
        {"text", textBytes("just some text")},
        {"nothing", {}},
        {"bmp claiming a 2.5 GB header", bmpClaimingAHugeHeader},
        {"png without its header", Bytes(png.begin(), png.begin() + 8)},
    };
    for (const auto& [name, bytes] : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(readDisplayHeader(bytes));
        EXPECT_FALSE(decodeForDisplay(bytes, 64));
    }
    // A raster format's magic leads only to that format's loader.
    EXPECT_FALSE(decodeForDisplay(textBytes("GIF89a<svg xmlns='http://www.w3.org/2000/svg' width='10'/>"), 64));
    // Half a JPEG does not decode, as with the image module.
    const Bytes jpeg = quorvane::testing::splitJpeg(80, 40);
    EXPECT_FALSE(decodeForDisplay(Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2), 64));
}

}  // namespace
