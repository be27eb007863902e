#pragma once
// Whole photos as plain 8-bit RGB pixels, for code that works on the pixels
// itself (the screen crop): decoded upright, and encoded back to JPEG.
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

}  // namespace platform::image
