#pragma once
// What bytes from outside claim to be, told from their first bytes alone,
// before any decoder sees them. Plain bytes: both the image module and the
// display decoder read these.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/image/image_codec.h"

namespace platform::image {

// The raster format the bytes' magic names (HEIF for any ISO media file,
// AVIF included); none for everything else, documents and text among them.
std::optional<ImageFormat> formatFromMagic(const Bytes& bytes);

// A BMP's size, only when its headers are of a real BMP version and the file
// holds them, its colour table and the start of its pixels: GdkPixbuf's BMP
// loader allocates whatever those claim before it reads a byte of them.
std::optional<ImageHeader> bmpHeader(const Bytes& bytes);

// A WebP's canvas size from its first chunk (lossy, lossless or extended).
std::optional<ImageHeader> webpHeader(const Bytes& bytes);

// The orientation EXIF's TIFF data names (1 when it names none); none when
// the block is too broken to tell, which leaves the decision to the decoder.
std::optional<int> exifOrientation(const std::uint8_t* tiff, std::size_t size);

// The orientation a PNG's eXIf chunk before its image data names (1 without
// one); none when the bytes are not a PNG or the block is too broken.
std::optional<int> pngOrientation(const Bytes& png);

}  // namespace platform::image
