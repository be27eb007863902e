// The image module's table: the libvips side behind imaging_backend.h, with
// every ImageError turned into a failure value at the edge.
#include "platform/image/vips_backend.h"

namespace platform::image::vips {
namespace {

template <class F>
auto resultOf(F f) -> ImagingResult<decltype(f())> {
    try {
        return f();
    } catch (const ImageError& e) {
        return ImagingFailure{e.kind, e.what()};
    }
}

// The calls that answer none, false or nothing when the image does not
// decode answer so for an ImageError too.
template <class F>
auto noneOnError(F f) -> decltype(f()) {
    try {
        return f();
    } catch (const ImageError&) {
        return {};
    }
}

const ImagingBackend kBackend{
    .readHeader = [](const Bytes& bytes) { return noneOnError([&] { return vips::readHeader(bytes); }); },
    .sanitizeForUpload =
        [](const Bytes& bytes, std::uint64_t maxPixels, int jpegQuality) {
            return resultOf([&] { return vips::sanitizeForUpload(bytes, maxPixels, jpegQuality); });
        },
    .downscaleToJpeg =
        [](const Bytes& bytes, int maxWidth, int quality, bool stripMetadata, std::uint64_t maxPixels) {
            return noneOnError([&] { return vips::downscaleToJpeg(bytes, maxWidth, quality, stripMetadata, maxPixels); });
        },
    .rotateToJpeg =
        [](const Bytes& bytes, int quarterTurns, int quality, std::uint64_t maxPixels) {
            return noneOnError([&] { return vips::rotateToJpeg(bytes, quarterTurns, quality, maxPixels); });
        },
    .decodeRgbaAtWidth =
        [](const Bytes& bytes, int width, std::uint64_t maxPixels) {
            return noneOnError([&] { return vips::decodeRgbaAtWidth(bytes, width, maxPixels); });
        },
    .decodeRgbaWithin =
        [](const Bytes& bytes, int maxWidth, int maxHeight) {
            return resultOf([&] { return vips::decodeRgbaWithin(bytes, maxWidth, maxHeight); });
        },
    .decodeUprightRgb =
        [](const Bytes& bytes, std::uint64_t maxPixels) {
            return noneOnError([&] { return vips::decodeUprightRgb(bytes, maxPixels); });
        },
    .decodeUprightRows =
        [](const Bytes& bytes, RowSink& sink) { return noneOnError([&] { return vips::decodeUprightRows(bytes, sink); }); },
    .encodeRgbJpeg =
        [](const RgbImage& image, int quality) { return resultOf([&] { return vips::encodeRgbJpeg(image, quality); }); },
    .encodeRgbaJpeg =
        [](const std::uint8_t* rgba, int width, int height, int quality) {
            return resultOf([&] { return vips::encodeRgbaJpeg(rgba, width, height, quality); });
        },
    .encodeArgb32Jpeg =
        [](const std::uint8_t* pixels, int width, int height, bool opaque, int quality) {
            return noneOnError([&] { return vips::encodeArgb32Jpeg(pixels, width, height, opaque, quality); });
        },
    .lookJpeg =
        [](const Bytes& encoded, const ColourLook& look, int quality, std::uint64_t maxPixels) {
            return noneOnError([&] { return vips::lookJpeg(encoded, look, quality, maxPixels); });
        },
    .lookRgba =
        [](const Bytes& rgba, int width, int height, const ColourLook& look) {
            return noneOnError([&] { return vips::lookRgba(rgba, width, height, look); });
        },
};

}  // namespace
}  // namespace platform::image::vips

extern "C" __attribute__((visibility("default"))) const platform::image::ImagingBackend* quorvane_imaging_backend() {
    platform::image::vips::init();
    return &platform::image::vips::kBackend;
}
