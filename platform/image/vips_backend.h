#pragma once
// Inside the image module: the libvips side of imaging_backend.h. Only the
// module's own sources (and programs that link it in whole) include this.
#include <vips/vips.h>

#include <string_view>
#include <utility>

#include "platform/image/imaging_backend.h"

namespace platform::image::vips {

// One reference to a VipsImage.
class Img {
public:
    Img() = default;
    explicit Img(VipsImage* p) : p_(p) {}
    ~Img() { reset(); }
    Img(const Img&) = delete;
    Img& operator=(const Img&) = delete;
    Img(Img&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    Img& operator=(Img&& o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    VipsImage* get() const { return p_; }
    VipsImage* operator->() const { return p_; }
    VipsImage** out() {
        reset();
        return &p_;
    }
    void reset() {
        if (p_) g_object_unref(p_);
        p_ = nullptr;
    }
    explicit operator bool() const { return p_ != nullptr; }
    // Replaces the image with what `op(image, &next)` makes of it; false,
    // the error cleared and the image kept, when libvips refuses.
    template <class Op>
    bool then(Op op) {
        Img next;
        if (op(p_, next.out()) != 0 || !next) {
            vips_error_clear();
            return false;
        }
        std::swap(p_, next.p_);
        return true;
    }

private:
    VipsImage* p_ = nullptr;
};

// Writes `image` (of `bands` 8-bit bands) straight into the pixels of `out`,
// sized to it: a 12-MP photo is not copied once more after its decode.
// False, the error cleared, when libvips fails.
template <class Raster>
bool writeInto(VipsImage* image, int bands, Raster& out) {
    out.width = vips_image_get_width(image);
    out.height = vips_image_get_height(image);
    out.pixels.resize(std::size_t(out.width) * out.height * bands);
    Img target(vips_image_new_from_memory(out.pixels.data(), out.pixels.size(), out.width, out.height, bands,
                                          VIPS_FORMAT_UCHAR));
    if (!target || vips_image_write(image, target.get()) != 0) {
        vips_error_clear();
        return false;
    }
    return true;
}

// Throws ImageError of `kind` with the first line of libvips' error text,
// which is about the failed operation, never image content.
[[noreturn]] void fail(ImageError::Kind kind, std::string_view what);

// libvips set up once: untrusted and document loaders blocked, no operation
// cache, few threads.
void init();

// The codec (vips_codec.cpp); these throw ImageError where the table's
// entries give a failure.
std::optional<ImageHeader> readHeader(const Bytes& bytes);
SanitizedImage sanitizeForUpload(const Bytes& bytes, std::uint64_t maxPixels, int jpegQuality);
std::optional<Bytes> downscaleToJpeg(const Bytes& bytes, int maxWidth, int quality, bool stripMetadata,
                                     std::uint64_t maxPixels);
std::optional<Bytes> rotateToJpeg(const Bytes& bytes, int quarterTurns, int quality, std::uint64_t maxPixels);
std::optional<RgbaImage> decodeRgbaAtWidth(const Bytes& bytes, int width, std::uint64_t maxPixels);
RgbaImage decodeRgbaWithin(const Bytes& bytes, int maxWidth, int maxHeight);
Bytes takeBuffer(void* buffer, std::size_t length);

// Whole rasters (vips_pixels.cpp).
std::optional<RgbImage> decodeUprightRgb(const Bytes& bytes, std::uint64_t maxPixels);
bool decodeUprightRows(const Bytes& bytes, RowSink& sink);
Bytes encodeRgbJpeg(const RgbImage& image, int quality);
Bytes encodeRgbaJpeg(const std::uint8_t* rgba, int width, int height, int quality);
std::optional<Bytes> encodeArgb32Jpeg(const std::uint8_t* pixels, int width, int height, bool opaque, int quality);
std::optional<Bytes> lookJpeg(const Bytes& encoded, const ColourLook& look, int quality, std::uint64_t maxPixels);
Bytes lookRgba(const Bytes& rgba, int width, int height, const ColourLook& look);

}  // namespace platform::image::vips
