#include <gtest/gtest.h>

#include "image_fixtures.h"
#include "platform/image/image_codec.h"

namespace quorvane::testing {
namespace {

using namespace platform::image;

TEST(ImageSanitizer, PhoneJpegComesOutUprightWithoutAnyMetadata) {
    Bytes input = withPhoneMetadata(splitJpeg(64, 32), 6);
    // The fixture carries what a phone writes.
    ExifFindings before = readExif(input);
    ASSERT_TRUE(before.gps && before.orientation && before.captureTime && before.thumbnail);
    ASSERT_TRUE(contains(input, "http://ns.adobe.com/xap/1.0/"));
    ASSERT_TRUE(contains(input, "Photoshop 3.0"));

    SanitizedImage out = sanitizeForUpload(input);
    EXPECT_EQ(out.mimeType, "image/jpeg");
    // Orientation 6 turns the 64x32 image a quarter clockwise: its left
    // (red) half is now on top.
    EXPECT_EQ(out.width, 32);
    EXPECT_EQ(out.height, 64);
    ExifFindings after = readExif(out.bytes);
    EXPECT_FALSE(after.any);
    EXPECT_FALSE(after.gps);
    EXPECT_FALSE(after.thumbnail);
    EXPECT_FALSE(contains(out.bytes, "Exif"));
    EXPECT_FALSE(contains(out.bytes, "http://ns.adobe.com"));
    EXPECT_FALSE(contains(out.bytes, "Photoshop 3.0"));
    EXPECT_FALSE(contains(out.bytes, "Dr Patient"));
    EXPECT_FALSE(contains(out.bytes, "ICC_PROFILE"));
    // One image only: no second start-of-image marker (an embedded thumbnail).
    EXPECT_FALSE(contains(Bytes(out.bytes.begin() + 2, out.bytes.end()), std::string("\xFF\xD8\xFF")));
    auto pixels = decodeRgbaAtWidth(out.bytes, 32);
    ASSERT_TRUE(pixels);
    ASSERT_EQ(pixels->height, 64);
    EXPECT_EQ(colourAt(*pixels, 16, 4), "red");
    EXPECT_EQ(colourAt(*pixels, 16, 60), "blue");
}

TEST(ImageSanitizer, PngStaysPngWithoutExifOrTextChunks) {
    Bytes input = withPngMetadata(splitPng(40, 20));
    ASSERT_TRUE(contains(input, "eXIf"));
    ASSERT_TRUE(readHeader(input));
    SanitizedImage out = sanitizeForUpload(input);
    EXPECT_EQ(out.mimeType, "image/png");
    EXPECT_EQ(out.width, 40);
    for (const char* chunk : {"eXIf", "tEXt", "iTXt", "zTXt", "iCCP", "Jane Roe"}) {
        EXPECT_FALSE(contains(out.bytes, chunk)) << chunk;
    }
}

TEST(ImageSanitizer, RefusesDocumentsAndUnknownBytes) {
    const std::string svg =
        "<?xml version='1.0'?><svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
        "<rect width='10' height='10' fill='red'/></svg>";
    const std::string pdf =
        "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj 2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj "
        "3 0 obj<</Type/Page/MediaBox[0 0 10 10]/Parent 2 0 R>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";
    for (const std::string& doc : {svg, pdf, std::string("just some text"), std::string()}) {
        Bytes bytes(doc.begin(), doc.end());
        EXPECT_FALSE(readHeader(bytes)) << doc.substr(0, 12);
        try {
            sanitizeForUpload(bytes);
            ADD_FAILURE() << "accepted " << doc.substr(0, 12);
        } catch (const ImageError& e) {
            EXPECT_EQ(e.kind, ImageError::Kind::undecodable);
        }
    }
}

TEST(ImageSanitizer, OversizedHeaderIsRefusedBeforeDecoding) {
    // 20000 x 20000 claimed with no real pixels: decoding would fail as
    // undecodable, so "too large" shows that only the header was read.
    Bytes lie = pngHeaderOnly(20000, 20000);
    auto header = readHeader(lie);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 20000);
    try {
        sanitizeForUpload(lie);
        ADD_FAILURE() << "accepted";
    } catch (const ImageError& e) {
        EXPECT_EQ(e.kind, ImageError::Kind::tooLarge);
    }
    // The cap is the caller's: equal passes, one pixel more does not.
    Bytes small = splitJpeg(10, 10);
    EXPECT_NO_THROW(sanitizeForUpload(small, 100));
    EXPECT_THROW(sanitizeForUpload(small, 99), ImageError);
    EXPECT_FALSE(downscaleToJpeg(small, 2400, 85, true, 99));
}

TEST(ImageSanitizer, BmpIsReadThroughPixbuf) {
    // A 2x1 24-bit BMP: one red pixel, then one blue one (stored BGR).
    Bytes bmp{'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,
              0, 0, 0, 0, 8, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
              0, 0, 255, 255, 0, 0, 0, 0};
    auto header = readHeader(bmp);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->format, ImageFormat::bmp);
    SanitizedImage out = sanitizeForUpload(bmp);
    EXPECT_EQ(out.mimeType, "image/jpeg");
    EXPECT_EQ(out.width, 2);
    EXPECT_EQ(out.height, 1);

    // The pixbuf loader allocates the header size a file claims before
    // reading it: 62 bytes claiming a 2.5 GB header (found by the fuzzer),
    // or a real size the file is too short for, are refused unread.
    Bytes hugeHeader = bmp;
    hugeHeader[17] = 0x9A;
    Bytes truncated(bmp.begin(), bmp.begin() + 40);
    // The same for the pixels' offset, which the loader buffers up to: 2 GB.
    Bytes farPixels = bmp;
    farPixels[13] = 0x80;
    // Run-length coded BMPs come out of the pixbuf loader with alpha; their
    // display pixels are still four bytes each (found by the fuzzer).
    Bytes rle = bmp;
    rle[28] = 8;  // 8 bits a pixel, RLE8: one run of two pixels of entry 0
    rle[30] = 1;
    rle[46] = 1;  // one palette entry, red, before the pixels
    rle[10] = 58;
    rle.resize(54);
    for (std::uint8_t b : {0, 0, 255, 0, 2, 0, 0, 1}) rle.push_back(b);
    auto rlePixels = decodeRgbaAtWidth(rle, 64);
    ASSERT_TRUE(rlePixels);
    EXPECT_EQ(rlePixels->pixels.size(), std::size_t(rlePixels->width) * rlePixels->height * 4);
    EXPECT_EQ(colourAt(*rlePixels, 0, 0), "red");

    for (const Bytes& lie : {hugeHeader, truncated, farPixels}) {
        EXPECT_FALSE(readHeader(lie));
        try {
            sanitizeForUpload(lie);
            ADD_FAILURE() << "accepted";
        } catch (const ImageError& e) {
            EXPECT_EQ(e.kind, ImageError::Kind::undecodable);
        }
    }
}

TEST(ImageWorkers, DownscaleKeepsOrStripsMetadataAsAsked) {
    Bytes input = withPhoneMetadata(splitJpeg(4000, 3000, 80), 1);
    auto kept = downscaleToJpeg(input, 2400, 85, false);
    ASSERT_TRUE(kept);
    auto keptHeader = readHeader(*kept);
    EXPECT_EQ(keptHeader->width, 2400);
    EXPECT_EQ(keptHeader->height, 1800);
    EXPECT_TRUE(readExif(*kept).gps);

    auto stripped = downscaleToJpeg(input, 2400, 85, true);
    ASSERT_TRUE(stripped);
    EXPECT_FALSE(readExif(*stripped).any);

    // Narrow images keep their size.
    auto narrow = downscaleToJpeg(splitJpeg(300, 200), 2400, 85, true);
    EXPECT_EQ(readHeader(*narrow)->width, 300);
    EXPECT_FALSE(downscaleToJpeg(Bytes{1, 2, 3}, 2400, 85, true));
}

TEST(ImageWorkers, StrippedDownscaleAppliesOrientationFirst) {
    auto out = downscaleToJpeg(withPhoneMetadata(splitJpeg(64, 32), 6), 2400, 85, true);
    ASSERT_TRUE(out);
    auto pixels = decodeRgbaAtWidth(*out, 64);
    ASSERT_EQ(pixels->width, 32);
    EXPECT_EQ(colourAt(*pixels, 16, 4), "red");
}

TEST(ImageWorkers, RotationStartsFromTheUprightImage) {
    struct Case {
        int orientation;
        int turns;
        int width;
        const char* topLeft;  // at (2, 2)
    };
    // 64x32, left red. One turn clockwise puts red on top; orientation 6
    // already did that, so one more turn puts red on the right.
    for (Case c : {Case{1, 1, 32, "red"}, Case{1, 2, 64, "blue"}, Case{6, 1, 64, "blue"}, Case{1, 3, 32, "blue"}}) {
        auto out = rotateToJpeg(withPhoneMetadata(splitJpeg(64, 32), c.orientation), c.turns, 90);
        ASSERT_TRUE(out);
        auto pixels = decodeRgbaAtWidth(*out, 64);
        EXPECT_EQ(pixels->width, c.width) << c.orientation << "/" << c.turns;
        EXPECT_EQ(colourAt(*pixels, 2, 2), c.topLeft) << c.orientation << "/" << c.turns;
    }
    EXPECT_FALSE(rotateToJpeg(Bytes{'n', 'o'}, 1, 90));
}

}  // namespace
}  // namespace quorvane::testing
