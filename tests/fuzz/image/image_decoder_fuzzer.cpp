// Fuzzes the header read and the decoders with bytes from outside. Beyond
// "no crash, no memory fault", the oracle holds the codec to its promises:
// - a header is a known format with positive sides;
// - bytes without a header are refused as undecodable, never decoded;
// - a header above the pixel cap is refused as too large before decoding;
// - whatever decodes gives packed RGBA of the size it says, no wider than
//   asked, and a sanitised image that reads back as JPEG or PNG;
// - the display decode (GdkPixbuf's loaders) decodes only what has a
//   display header under the cap;
// - failures are ImageError, nothing else.
//
// Run longer by hand:
//   <build>/tests/fuzz/image/project/image_decoder_fuzzer -max_total_time=600 -max_len=65536 <dir>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/image/display_decode.h"
#include "platform/image/image_codec.h"

using namespace platform::image;

namespace {

// Small enough that every decode of a run stays quick.
constexpr std::uint64_t kCap = 1u << 20;
constexpr int kDisplayWidth = 64;

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "image codec broke its promise: %s\n", what);
    std::abort();
}

void check(bool ok, const char* what) {
    if (!ok) broken(what);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    initImaging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes bytes(data, data + size);
    const std::optional<ImageHeader> header = readHeader(bytes);
    if (header) check(header->width > 0 && header->height > 0, "header with a side of zero");
    const bool overCap = header && std::uint64_t(header->width) * std::uint64_t(header->height) > kCap;

    try {
        SanitizedImage clean = sanitizeForUpload(bytes, kCap);
        check(header && !overCap, "sanitised without a header under the cap");
        check(clean.width > 0 && clean.height > 0, "sanitised to nothing");
        check(clean.mimeType == "image/jpeg" || clean.mimeType == "image/png", "sanitised to another type");
        const std::optional<ImageHeader> again = readHeader(clean.bytes);
        check(again.has_value(), "sanitised output does not read back");
        check(again->width == clean.width && again->height == clean.height, "sanitised size differs");
        check(again->format == (clean.mimeType == "image/png" ? ImageFormat::png : ImageFormat::jpeg),
              "sanitised output is not its type");
    } catch (const ImageError& e) {
        if (!header) check(e.kind == ImageError::Kind::undecodable, "headerless bytes not refused as undecodable");
        if (overCap) check(e.kind == ImageError::Kind::tooLarge, "over the cap not refused as too large");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        broken("sanitising threw something other than ImageError");
    }

    try {
        const std::optional<RgbaImage> pixels = decodeRgbaAtWidth(bytes, kDisplayWidth, kCap);
        if (pixels) {
            check(header && !overCap, "decoded without a header under the cap");
            check(pixels->width > 0 && pixels->width <= kDisplayWidth && pixels->height > 0, "display size");
            check(pixels->pixels.size() == std::size_t(pixels->width) * std::size_t(pixels->height) * 4,
                  "RGBA buffer of the wrong size");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        broken("display decode threw");
    }

    try {
        const std::optional<ImageHeader> shown = readDisplayHeader(bytes);
        if (shown) check(shown->width > 0 && shown->height > 0, "display header with a side of zero");
        const std::optional<RgbaImage> pixels = decodeForDisplay(bytes, kDisplayWidth, kCap);
        if (pixels) {
            check(shown && std::uint64_t(shown->width) * std::uint64_t(shown->height) <= kCap,
                  "shown without a display header under the cap");
            check(pixels->width > 0 && pixels->width <= kDisplayWidth && pixels->height > 0, "shown size");
            check(pixels->pixels.size() == std::size_t(pixels->width) * std::size_t(pixels->height) * 4,
                  "shown RGBA buffer of the wrong size");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        broken("GdkPixbuf display decode threw");
    }
    return 0;
}
