#include "platform/image/rgb_raster.h"

#include "platform/image/imaging_module.h"

namespace platform::image {

using Kind = ImageError::Kind;

std::optional<RgbImage> decodeUprightRgb(const Bytes& bytes, std::uint64_t maxPixels) {
    return withImaging<std::optional<RgbImage>>(std::nullopt, [&](const ImagingBackend& b) {
        return b.decodeUprightRgb(bytes, maxPixels);
    });
}

bool decodeUprightRows(const Bytes& bytes, RowSink& sink) {
    return withImaging(false, [&](const ImagingBackend& b) { return b.decodeUprightRows(bytes, sink); });
}

Bytes encodeRgbJpeg(const RgbImage& image, int quality) {
    return withImagingOrThrow(Kind::encodeFailed, [&](const ImagingBackend& b) { return b.encodeRgbJpeg(image, quality); });
}

Bytes encodeRgbaJpeg(const std::uint8_t* rgba, int width, int height, int quality) {
    return withImagingOrThrow(Kind::encodeFailed, [&](const ImagingBackend& b) {
        return b.encodeRgbaJpeg(rgba, width, height, quality);
    });
}

std::optional<Bytes> encodeArgb32Jpeg(const std::uint8_t* pixels, int width, int height, bool opaque, int quality) {
    return withImaging<std::optional<Bytes>>(std::nullopt, [&](const ImagingBackend& b) {
        return b.encodeArgb32Jpeg(pixels, width, height, opaque, quality);
    });
}

std::optional<Bytes> applyLookToJpeg(const Bytes& encoded, const ColourLook& look, int quality,
                                     std::uint64_t maxPixels) {
    return withImaging<std::optional<Bytes>>(std::nullopt, [&](const ImagingBackend& b) {
        return b.lookJpeg(encoded, look, quality, maxPixels);
    });
}

Bytes applyLookToRgba(const Bytes& rgba, int width, int height, const ColourLook& look) {
    return withImaging(Bytes{}, [&](const ImagingBackend& b) { return b.lookRgba(rgba, width, height, look); });
}

}  // namespace platform::image
