#pragma once
// What the image module offers the rest of the program: every call that
// needs libvips, as a table of plain functions. The module is a library of
// its own (libquorvane_imaging.so), so libvips and the libraries only it
// brings are mapped once an image is first decoded or encoded, not at start
// (imaging_module.h loads it). Failures come back as values: no exception
// crosses the module's edge.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "platform/image/image_codec.h"
#include "platform/image/rgb_raster.h"

namespace platform::image {

struct ImagingFailure {
    ImageError::Kind kind = ImageError::Kind::undecodable;
    std::string what;
};
template <class T>
using ImagingResult = std::variant<T, ImagingFailure>;

// Bumped whenever the table changes; a module of another version is not used.
inline constexpr int kImagingBackendVersion = 1;

struct ImagingBackend {
    int version = kImagingBackendVersion;
    std::size_t size = sizeof(ImagingBackend);

    std::optional<ImageHeader> (*readHeader)(const Bytes& bytes);
    ImagingResult<SanitizedImage> (*sanitizeForUpload)(const Bytes& bytes, std::uint64_t maxPixels, int jpegQuality);
    std::optional<Bytes> (*downscaleToJpeg)(const Bytes& bytes, int maxWidth, int quality, bool stripMetadata,
                                            std::uint64_t maxPixels);
    std::optional<Bytes> (*rotateToJpeg)(const Bytes& bytes, int quarterTurns, int quality, std::uint64_t maxPixels);
    std::optional<RgbaImage> (*decodeRgbaAtWidth)(const Bytes& bytes, int width, std::uint64_t maxPixels);
    ImagingResult<RgbaImage> (*decodeRgbaWithin)(const Bytes& bytes, int maxWidth, int maxHeight);
    std::optional<RgbImage> (*decodeUprightRgb)(const Bytes& bytes, std::uint64_t maxPixels);
    bool (*decodeUprightRows)(const Bytes& bytes, RowSink& sink);
    ImagingResult<Bytes> (*encodeRgbJpeg)(const RgbImage& image, int quality);
    ImagingResult<Bytes> (*encodeRgbaJpeg)(const std::uint8_t* rgba, int width, int height, int quality);
    std::optional<Bytes> (*encodeArgb32Jpeg)(const std::uint8_t* pixels, int width, int height, bool opaque,
                                             int quality);
    std::optional<Bytes> (*lookJpeg)(const Bytes& encoded, const ColourLook& look, int quality,
                                     std::uint64_t maxPixels);
    Bytes (*lookRgba)(const Bytes& rgba, int width, int height, const ColourLook& look);
};

}  // namespace platform::image

// The module's one exported symbol: its table, libvips set up (untrusted
// and document loaders blocked, no operation cache, few threads).
extern "C" const platform::image::ImagingBackend* quorvane_imaging_backend();
