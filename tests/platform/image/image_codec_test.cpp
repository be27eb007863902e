#include <gtest/gtest.h>
#include <vips/vips.h>

#include <algorithm>
#include <random>

#include "image_fixtures.h"
#include "platform/image/image_codec.h"
#include "platform/image/jpeg_metadata_strip.h"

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
    // And for the colour table's length: 4 billion colours, a 16 GB table.
    Bytes hugePalette = bmp;
    for (int i = 46; i < 50; ++i) hugePalette[i] = 0xFF;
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

    for (const Bytes& lie : {hugeHeader, truncated, farPixels, hugePalette}) {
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


// A photo-like JPEG: shading under noise, so a second encode would not give
// the same pixels back.
Bytes noisyStripJpeg(int width, int height, int quality, bool progressive = false, int restartInterval = 0) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-30, 30);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<std::uint8_t>(std::clamp(int(i % 251) + noise(random), 0, 255));
    VipsImage* img = vips_image_new_from_memory(rgb.data(), rgb.size(), width, height, 3, VIPS_FORMAT_UCHAR);
    void* buffer = nullptr;
    std::size_t length = 0;
    const int r = vips_jpegsave_buffer(img, &buffer, &length, "Q", quality, "interlace", progressive ? TRUE : FALSE,
                                       "restart_interval", restartInterval, "strip", TRUE, nullptr);
    g_object_unref(img);
    if (r != 0) return {};
    Bytes out(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    return out;
}

Bytes stripTestSegment(std::uint8_t marker, const std::string& payload) {
    Bytes out{0xFF, marker, static_cast<std::uint8_t>((payload.size() + 2) >> 8),
              static_cast<std::uint8_t>((payload.size() + 2) & 0xFF)};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// `segments` right after the start of `jpeg`.
Bytes withSegments(const Bytes& jpeg, const std::vector<Bytes>& segments) {
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    for (const Bytes& s : segments) out.insert(out.end(), s.begin(), s.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

TEST(ImageSanitizer, UprightJpegLosesItsMetadataWithItsPixelsUntouched) {
    struct Case {
        const char* name;
        Bytes jpeg;
    };
    const Case cases[] = {
        {"baseline", noisyStripJpeg(96, 64, 50)},
        {"progressive", noisyStripJpeg(96, 64, 50, true)},
        {"restart markers", noisyStripJpeg(96, 64, 50, false, 2)},
        // A JFIF header holding a 1x1 thumbnail.
        {"jfif thumbnail",
         withSegments(noisyStripJpeg(96, 64, 50),
                      {stripTestSegment(0xE0, std::string("JFIF\0\x01\x02\x00\x00\x01\x00\x01\x01\x01\xAB\xCD\xEF", 17))})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.jpeg.empty());
        // What a phone and an editor write, a comment, and a trailer after the
        // end of the image (as multi-picture files carry).
        Bytes input = withPhoneMetadata(withSegments(c.jpeg, {stripTestSegment(0xFE, "patient Jane Roe")}), 1);
        const std::string trailer = "\xFF\xD8\xFF\xE1 trailing Jane Roe";
        input.insert(input.end(), trailer.begin(), trailer.end());
        ASSERT_TRUE(readExif(input).gps);

        SanitizedImage out = sanitizeForUpload(input);
        EXPECT_EQ(out.mimeType, "image/jpeg");
        EXPECT_EQ(out.width, 96);
        EXPECT_EQ(out.height, 64);
        EXPECT_FALSE(readExif(out.bytes).any);
        for (const char* left : {"Exif", "http://ns.adobe.com", "Photoshop 3.0", "Dr Patient", "Jane Roe", "8BIM"})
            EXPECT_FALSE(contains(out.bytes, left)) << left;
        EXPECT_FALSE(contains(Bytes(out.bytes.begin() + 2, out.bytes.end()), std::string("\xFF\xD8")));
        // Nothing was encoded again: the tables of quality 50 are still there
        // (an encode at 92 writes a DC step of 3), and every pixel is the same.
        EXPECT_EQ(jpegLumaDcStep(out.bytes), jpegLumaDcStep(c.jpeg));
        EXPECT_NE(jpegLumaDcStep(out.bytes), 3);
        auto before = decodeRgbaAtWidth(c.jpeg, 96);
        auto after = decodeRgbaAtWidth(out.bytes, 96);
        ASSERT_TRUE(before && after);
        EXPECT_TRUE(before->pixels == after->pixels);
        // A JFIF header stays, without its thumbnail.
        EXPECT_EQ(contains(out.bytes, "JFIF"), contains(c.jpeg, "JFIF"));
        EXPECT_FALSE(contains(out.bytes, "\xAB\xCD\xEF"));
    }
}

TEST(ImageSanitizer, AJpegWithNothingLeftToStripIsToldApartWithoutACopy) {
    const Bytes plain = noisyStripJpeg(96, 64, 50);
    const Bytes stripped = stripJpegMetadata(withPhoneMetadata(plain, 1))->bytes;
    Bytes trailer = stripped;
    trailer.push_back(0x00);
    Bytes fill = stripped;
    fill.insert(fill.begin() + 2, 0xFF);  // a fill byte before the first marker
    struct Case {
        const char* name;
        Bytes jpeg;
        bool nothingToStrip;
    };
    const Case cases[] = {
        {"stripped before", stripped, true},
        {"progressive, stripped", stripJpegMetadata(noisyStripJpeg(96, 64, 50, true))->bytes, true},
        {"with restart markers, stripped", stripJpegMetadata(noisyStripJpeg(96, 64, 50, false, 2))->bytes, true},
        {"phone metadata", withPhoneMetadata(plain, 1), false},
        {"a comment", withSegments(stripped, {stripTestSegment(0xFE, "x")}), false},
        {"a JFIF thumbnail",
         withSegments(plain, {stripTestSegment(
                                 0xE0, std::string("JFIF\0\x01\x02\x00\x00\x01\x00\x01\x01\x01\xAB\xCD\xEF", 17))}),
         false},
        {"bytes after the end", trailer, false},
        {"a fill byte", fill, false},
        {"turned", withPhoneMetadata(plain, 6), false},
        {"cut short", Bytes(stripped.begin(), stripped.end() - 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto size = jpegWithoutMetadata(c.jpeg);
        EXPECT_EQ(size.has_value(), c.nothingToStrip);
        // It agrees with the strip: the same bytes back exactly when nothing is left.
        const auto again = stripJpegMetadata(c.jpeg);
        EXPECT_EQ(again && again->bytes == c.jpeg, c.nothingToStrip);
        if (size) {
            EXPECT_EQ(size->width, 96);
            EXPECT_EQ(size->height, 64);
        }
    }
}

TEST(ImageSanitizer, JpegsTheShortcutCannotServeAreDecodedAndEncodedAgain) {
    const Bytes plain = noisyStripJpeg(96, 64, 50);
    struct Case {
        const char* name;
        Bytes input;
        int width;
        int height;
    };
    const Case cases[] = {
        // The orientation must be applied to the pixels.
        {"turned", withPhoneMetadata(plain, 6), 64, 96},
        {"mirrored", withPhoneMetadata(plain, 2), 96, 64},
        // The colours must be converted to sRGB.
        {"colour profile", withSegments(plain, {stripTestSegment(0xE2, std::string("ICC_PROFILE\0\x01\x01", 14) +
                                                                           std::string(128, '\0'))}),
         96, 64},
        // EXIF whose orientation cannot be read is left to the decoder.
        {"broken exif", withSegments(plain, {stripTestSegment(0xE1, std::string("Exif\0\0XX", 8))}), 96, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(stripJpegMetadata(c.input));
        SanitizedImage out = sanitizeForUpload(c.input);
        EXPECT_EQ(out.width, c.width);
        EXPECT_EQ(out.height, c.height);
        EXPECT_EQ(jpegLumaDcStep(out.bytes), 3) << "encoded again at quality 92";
        EXPECT_FALSE(contains(out.bytes, "Exif"));
        EXPECT_FALSE(contains(out.bytes, "ICC_PROFILE"));
    }
}

TEST(ImageSanitizer, StripRefusesJpegsWhoseStructureDoesNotParse) {
    const Bytes plain = noisyStripJpeg(48, 32, 80);
    ASSERT_TRUE(stripJpegMetadata(plain));
    Bytes noEnd(plain.begin(), plain.end() - 2);
    Bytes cutInScan(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(plain.size() / 2));
    Bytes cutInHeader(plain.begin(), plain.begin() + 30);
    Bytes longSegment = plain;
    longSegment[4] = 0xFF;  // the first segment claims to run past the file
    Bytes noScan = {0xFF, 0xD8, 0xFF, 0xD9};
    Bytes arithmetic = plain;
    for (std::size_t i = 2; i + 1 < arithmetic.size(); ++i) {
        if (arithmetic[i] == 0xFF && arithmetic[i + 1] == 0xC0) {
            arithmetic[i + 1] = 0xC9;
            break;
        }
    }
    for (const Bytes& bad : {noEnd, cutInScan, cutInHeader, longSegment, noScan, arithmetic, Bytes{0xFF, 0xD8}})
        EXPECT_FALSE(stripJpegMetadata(bad));
    // The pixel cap still holds for the shortcut.
    EXPECT_THROW(sanitizeForUpload(plain, 48 * 32 - 1), ImageError);
    EXPECT_NO_THROW(sanitizeForUpload(plain, 48 * 32));
}

}  // namespace
}  // namespace quorvane::testing
