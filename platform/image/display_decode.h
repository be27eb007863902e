#pragma once
// Images that are only shown (thumbnails, avatars, feed pictures), read
// through GdkPixbuf's loaders, which GTK maps anyway: showing an image does
// not load the image module. The format is told from the bytes' magic and
// only that raster format's loader is given them, never one GdkPixbuf picks
// (so never its SVG loader). Formats without a GdkPixbuf loader here (WebP,
// HEIF) go to the image module. Synchronous; callers decode on workers.
#include <optional>

#include "platform/image/image_codec.h"

namespace platform::image {

// The format and stored size (before any orientation) from the header
// alone; none for bytes that are not an image this app reads. Only a HEIF
// header is read by the image module.
std::optional<ImageHeader> readDisplayHeader(const Bytes& bytes);

// Upright, shrunk on load to at most `width` pixels wide (never enlarged),
// packed RGBA with an opaque alpha where the image has none. An image above
// `maxPixels` is refused from its header, before a pixel is decoded. None
// when the bytes do not decode.
std::optional<RgbaImage> decodeForDisplay(const Bytes& bytes, int width,
                                          std::uint64_t maxPixels = kDefaultMaxPixels);

}  // namespace platform::image
