#pragma once
// Images with known content and metadata, made for tests: what a phone
// writes (EXIF with GPS, capture time and a thumbnail; XMP; IPTC), PNG text
// chunks, and headers that lie about their size.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/image_codec.h"

namespace quorvane::testing {

using platform::image::Bytes;

// A `width` x `height` JPEG, left half red and right half blue.
Bytes splitJpeg(int width, int height, int quality = 90);
// The same as PNG.
Bytes splitPng(int width, int height);
// The same in the format libvips saves for a file name ending `suffix`
// (".gif", ".tif", ".webp").
Bytes splitAs(const std::string& suffix, int width, int height);
// The same as an uncompressed 24-bit BMP.
Bytes splitBmp(int width, int height);
// `jpeg` with an EXIF block (orientation, GPS, capture time, an embedded
// thumbnail), an XMP packet and an IPTC record inserted after its start.
Bytes withPhoneMetadata(const Bytes& jpeg, int orientation);
// `png` with an eXIf chunk (naming `orientation`) and tEXt and iTXt chunks
// before its image data.
Bytes withPngMetadata(const Bytes& png, int orientation = 1);
// `png` made exactly `total` bytes long by a private ancillary chunk that
// decoders skip (unchanged when it is already too long for one).
Bytes pngPaddedTo(const Bytes& png, std::size_t total);
// A PNG signature and header claiming `width` x `height`, with no pixels.
Bytes pngHeaderOnly(std::uint32_t width, std::uint32_t height);

bool contains(const Bytes& haystack, const std::string& needle);

// What libexif finds in the bytes.
struct ExifFindings {
    bool any = false;
    bool orientation = false;
    bool gps = false;
    bool captureTime = false;
    bool thumbnail = false;
};
ExifFindings readExif(const Bytes& bytes);

// "red", "blue" or "other" at a point of decoded RGBA pixels.
std::string colourAt(const platform::image::RgbaImage& img, int x, int y);

// The first entry (the DC step) of a JPEG's first quantisation table, which
// tells the encoder's quality apart: libjpeg's scaled table gives 5 at
// quality 85, 3 at 90; -1 when there is no table.
int jpegLumaDcStep(const Bytes& jpeg);

}  // namespace quorvane::testing
