#pragma once
// Turns encoded image bytes (from outside: a download, an attachment) into
// pixels on a worker. The size is read from the header first and an image
// above the pixel cap is refused before any pixel is decoded, so a hostile
// header cannot make us allocate gigabytes.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "platform/async/future.h"

namespace platform {

class WorkerPool;

using PixbufPtr = std::shared_ptr<GdkPixbuf>;
// Takes over one reference of `pixbuf` (null stays null).
PixbufPtr adoptPixbuf(GdkPixbuf* pixbuf);

struct ImageSize {
    int width = 0;
    int height = 0;
    bool operator==(const ImageSize&) const = default;
};

struct DecodeLimits {
    // 64 megapixels: well above any camera photo, far below what hurts.
    std::uint64_t maxPixels = 64ull * 1000 * 1000;
};

class ImageDecodeError : public std::runtime_error {
public:
    enum class Reason { unreadable, tooLarge };
    ImageDecodeError(Reason reason, const char* what) : std::runtime_error(what), reason_(reason) {}
    Reason reason() const { return reason_; }

private:
    Reason reason_;
};

// The width and height the header gives; none when no loader knows it or
// the format is not a plain raster one (JPEG, PNG, GIF, WebP, TIFF, BMP).
// Reads no further than the header.
std::optional<ImageSize> readImageHeaderSize(const std::vector<std::uint8_t>& bytes);

// On the calling thread: header, cap, then decode (with the embedded
// orientation applied). Throws ImageDecodeError.
PixbufPtr decodeImageBytes(const std::vector<std::uint8_t>& bytes, DecodeLimits limits = {});

// The same on a worker of `pool`; the future completes on the calling loop.
Future<PixbufPtr> decodeImage(WorkerPool& pool, std::vector<std::uint8_t> bytes, DecodeLimits limits = {});

}  // namespace platform
