#include "platform/image/image_codec.h"

#include "platform/image/imaging_module.h"

namespace platform::image {

using Kind = ImageError::Kind;

bool initImaging() { return imagingBackend() != nullptr; }

std::optional<ImageHeader> readHeader(const Bytes& bytes) {
    return withImaging<std::optional<ImageHeader>>(std::nullopt, [&](const ImagingBackend& b) {
        return b.readHeader(bytes);
    });
}

SanitizedImage sanitizeForUpload(const Bytes& bytes, std::uint64_t maxPixels, int jpegQuality) {
    return withImagingOrThrow(Kind::undecodable, [&](const ImagingBackend& b) {
        return b.sanitizeForUpload(bytes, maxPixels, jpegQuality);
    });
}

std::optional<Bytes> downscaleToJpeg(const Bytes& bytes, int maxWidth, int quality, bool stripMetadata,
                                     std::uint64_t maxPixels) {
    return withImaging<std::optional<Bytes>>(std::nullopt, [&](const ImagingBackend& b) {
        return b.downscaleToJpeg(bytes, maxWidth, quality, stripMetadata, maxPixels);
    });
}

std::optional<Bytes> rotateToJpeg(const Bytes& bytes, int quarterTurns, int quality, std::uint64_t maxPixels) {
    return withImaging<std::optional<Bytes>>(std::nullopt, [&](const ImagingBackend& b) {
        return b.rotateToJpeg(bytes, quarterTurns, quality, maxPixels);
    });
}

std::optional<RgbaImage> decodeRgbaAtWidth(const Bytes& bytes, int width, std::uint64_t maxPixels) {
    return withImaging<std::optional<RgbaImage>>(std::nullopt, [&](const ImagingBackend& b) {
        return b.decodeRgbaAtWidth(bytes, width, maxPixels);
    });
}

RgbaImage decodeRgbaWithin(const Bytes& bytes, int maxWidth, int maxHeight) {
    return withImagingOrThrow(Kind::undecodable, [&](const ImagingBackend& b) {
        return b.decodeRgbaWithin(bytes, maxWidth, maxHeight);
    });
}

std::optional<Bytes> thumbnailJpeg(const Bytes& bytes, int width, int quality, std::uint64_t maxPixels) {
    return downscaleToJpeg(bytes, width, quality, true, maxPixels);
}

}  // namespace platform::image
