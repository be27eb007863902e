#pragma once
// Whole photos as plain 8-bit RGB pixels, for code that works on the pixels
// itself (the screen crop): decoded upright, and encoded back to JPEG.
#include <optional>

#include "platform/image/image_codec.h"

namespace platform::image {

struct RgbImage {
    int width = 0;
    int height = 0;
    Bytes pixels;  // width * height * 3, rows packed
};

// Decoded at full size, turned upright by its orientation, in sRGB. An alpha
// channel is dropped as it is: the colours stay, nothing is blended. None
// for bytes that do not decode or lie above the pixel cap.
std::optional<RgbImage> decodeUprightRgb(const Bytes& bytes, std::uint64_t maxPixels = kDefaultMaxPixels);

// Baseline JPEG at `quality`, without metadata. Throws ImageError.
Bytes encodeRgbJpeg(const RgbImage& image, int quality);

}  // namespace platform::image
