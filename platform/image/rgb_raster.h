#pragma once
// Whole photos as plain 8-bit pixels, for code that works on the pixels
// itself (the screen crop, the annotation compositor, the avatar crop, the
// filters): decoded upright, and encoded back to JPEG.
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/image/image_codec.h"

namespace platform::image {

// Leaves the elements a resize adds uninitialised: a photo's pixels are
// written whole right after, and zeroing tens of megabytes first costs as
// much as decoding them.
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <class U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using PixelBuffer = std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>>;

struct RgbImage {
    int width = 0;
    int height = 0;
    PixelBuffer pixels;  // width * height * 3, rows packed
};

// Decoded at full size, turned upright by its orientation, in sRGB. An alpha
// channel is dropped as it is: the colours stay, nothing is blended. None
// for bytes that do not decode or lie above the pixel cap.
std::optional<RgbImage> decodeUprightRgb(const Bytes& bytes, std::uint64_t maxPixels = kDefaultMaxPixels);

// Baseline JPEG at `quality`, without metadata. Throws ImageError.
Bytes encodeRgbJpeg(const RgbImage& image, int quality);
// The same from packed RGBA, the alpha left out (JPEG carries none).
Bytes encodeRgbaJpeg(const std::uint8_t* rgba, int width, int height, int quality);

// Takes a decode's rows as they come, top to bottom.
class RowSink {
public:
    virtual ~RowSink() = default;
    // The size and band count (3, or 4 with straight alpha) before any row;
    // false stops the decode.
    virtual bool begin(int width, int height, int bands) = 0;
    virtual void rows(int y, int count, const std::uint8_t* pixels, std::size_t stride) = 0;
};
// Upright at full size in sRGB, 8 bits a band, handed over a band of rows
// at a time without a whole decoded copy. The caller checks the header and
// the pixel cap first; BMP is not read here (decodeRgbaAtWidth reads it).
// False when the bytes do not decode or the sink stopped.
bool decodeUprightRows(const Bytes& bytes, RowSink& sink);

// JPEG at `quality`, without metadata, of a cairo ARGB32 image (premultiplied,
// native byte order, rows packed); `opaque` when every alpha is 255. None
// when encoding fails.
std::optional<Bytes> encodeArgb32Jpeg(const std::uint8_t* pixels, int width, int height, bool opaque, int quality);

// A colour look: with `mono` the colours turn grey; otherwise each sRGB band
// is multiplied by `scale` and `offset` added, clipped to 0..255.
struct ColourLook {
    bool mono = false;
    double scale[3] = {1, 1, 1};
    double offset[3] = {0, 0, 0};
};
// The photo upright, alpha flattened on black, with the look applied, as
// JPEG without metadata; none when it does not decode or lies above the cap.
std::optional<Bytes> applyLookToJpeg(const Bytes& encoded, const ColourLook& look, int quality,
                                     std::uint64_t maxPixels = kDefaultMaxPixels);
// The look applied to packed RGBA pixels, alpha kept; empty when it fails.
Bytes applyLookToRgba(const Bytes& rgba, int width, int height, const ColourLook& look);

}  // namespace platform::image
