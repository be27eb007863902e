#pragma once
// A JPEG without its metadata, made by dropping segments instead of decoding
// and encoding: the compressed pixels pass through untouched, so the result
// decodes to exactly the pixels of the input.
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::image {

struct StrippedJpeg {
    std::vector<std::uint8_t> bytes;
    int width = 0;
    int height = 0;
};

// SOI, a bare JFIF header (no thumbnail), quantisation and Huffman tables,
// restart interval, the frame, the scans with their entropy-coded data,
// Adobe's colour-transform marker and EOI are kept; EXIF, XMP, IPTC, every
// other APPn, comments and anything after EOI are dropped. None when the
// shortcut cannot keep the image's promise and the caller must decode:
// an orientation other than upright (or EXIF too broken to tell), an
// embedded colour profile (the pixels need converting to sRGB), other than
// one or three 8-bit components, arithmetic or lossless coding, or a file
// whose structure does not parse to its end.
std::optional<StrippedJpeg> stripJpegMetadata(const std::vector<std::uint8_t>& jpeg);

struct JpegFrameSize {
    int width = 0;
    int height = 0;
};

// The frame's size when stripJpegMetadata would give back exactly `jpeg`
// (an upright JPEG that has no metadata left, such as one stripped
// before); none otherwise. Reads the file in place and copies nothing.
std::optional<JpegFrameSize> jpegWithoutMetadata(const std::vector<std::uint8_t>& jpeg);

// The orientation the first EXIF block before the image data names (1 when
// there is none); none when the bytes are not a JPEG or the block is too
// broken to tell.
std::optional<int> jpegOrientation(const std::vector<std::uint8_t>& jpeg);

}  // namespace platform::image
