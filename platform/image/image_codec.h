#pragma once
// Decoding, transforming and encoding images from outside, synchronously;
// callers run these on workers (image_jobs.h). The header is read first and
// an image above the pixel cap is refused before any pixel is decoded. Only
// raster formats are read: SVG, PDF and ImageMagick's loaders are blocked.
// The work is done by the image module, loaded on the first call; without
// it every image is one that does not decode.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::image {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint64_t kDefaultMaxPixels = 100'000'000;
// A width no image reaches: decoded at its own size.
inline constexpr int kFullWidth = 10'000'000;

enum class ImageFormat { jpeg, png, webp, gif, tiff, heif, bmp };

struct ImageHeader {
    int width = 0;
    int height = 0;
    ImageFormat format = ImageFormat::jpeg;
};

class ImageError : public std::runtime_error {
public:
    enum class Kind { undecodable, tooLarge, encodeFailed };
    ImageError(Kind kind, const std::string& what) : std::runtime_error(what), kind(kind) {}
    Kind kind;
};

// Loads the image module, once per process (every call below does it too);
// false when it is missing or does not load.
bool initImaging();

// The format and size from the header alone; none for bytes no allowed
// loader recognises.
std::optional<ImageHeader> readHeader(const Bytes& bytes);

// An image made fit to leave the device: decoded, turned upright, converted
// to sRGB and encoded anew without any metadata (EXIF, XMP, IPTC, ICC,
// embedded thumbnails, text chunks). PNG stays PNG; everything else becomes
// JPEG at `jpegQuality`. Throws ImageError.
struct SanitizedImage {
    Bytes bytes;
    std::string mimeType;  // "image/jpeg" or "image/png"
    int width = 0;
    int height = 0;
};
SanitizedImage sanitizeForUpload(const Bytes& bytes, std::uint64_t maxPixels = kDefaultMaxPixels,
                                 int jpegQuality = 92);

// Re-encodes as JPEG at `quality`, no wider than `maxWidth` (height in
// proportion). With `stripMetadata` the orientation is applied to the pixels
// first and nothing else survives; without it the metadata is kept. None
// when the bytes do not decode.
std::optional<Bytes> downscaleToJpeg(const Bytes& bytes, int maxWidth, int quality, bool stripMetadata,
                                     std::uint64_t maxPixels = kDefaultMaxPixels);

// Turned upright, then clockwise by `quarterTurns` (0..3) times 90 degrees,
// as JPEG at `quality`. None when the bytes do not decode.
std::optional<Bytes> rotateToJpeg(const Bytes& bytes, int quarterTurns, int quality,
                                  std::uint64_t maxPixels = kDefaultMaxPixels);

// Upright, shrunk on load to at most `width` pixels wide (never enlarged).
struct RgbaImage {
    int width = 0;
    int height = 0;
    Bytes pixels;  // width * height * 4, rows packed, straight alpha
};
std::optional<RgbaImage> decodeRgbaAtWidth(const Bytes& bytes, int width,
                                           std::uint64_t maxPixels = kDefaultMaxPixels);
// Upright, shrunk on load to fit `maxWidth` x `maxHeight` (never enlarged),
// in sRGB, with an opaque alpha added where it has none. The caller checks
// the header first. Throws ImageError.
RgbaImage decodeRgbaWithin(const Bytes& bytes, int maxWidth, int maxHeight);

// For the server side of tests and the local backend: an image of at most
// `width` pixels wide (shrink on load), upright, stripped, as JPEG.
std::optional<Bytes> thumbnailJpeg(const Bytes& bytes, int width, int quality,
                                   std::uint64_t maxPixels = kDefaultMaxPixels);

}  // namespace platform::image
