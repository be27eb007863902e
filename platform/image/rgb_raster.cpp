#include "platform/image/rgb_raster.h"

#include <vips/vips.h>

#include <cstring>
#include <utility>

namespace platform::image {
namespace {

struct VipsRef {
    VipsImage* p = nullptr;
    ~VipsRef() {
        if (p) g_object_unref(p);
    }
    // Replaces the image with what `op` makes of it, when it succeeds.
    template <class Op>
    bool step(Op op) {
        VipsImage* next = nullptr;
        if (op(p, &next) != 0 || !next) {
            vips_error_clear();
            return false;
        }
        if (p) g_object_unref(p);
        p = next;
        return true;
    }
};

RgbImage rgbOfRgba(RgbaImage rgba) {
    RgbImage out{rgba.width, rgba.height, PixelBuffer(std::size_t(rgba.width) * rgba.height * 3)};
    const std::size_t n = std::size_t(rgba.width) * rgba.height;
    for (std::size_t i = 0; i < n; ++i) std::memcpy(&out.pixels[i * 3], &rgba.pixels[i * 4], 3);
    return out;
}

}  // namespace

std::optional<RgbImage> decodeUprightRgb(const Bytes& bytes, std::uint64_t maxPixels) {
    auto header = readHeader(bytes);
    if (!header || std::uint64_t(header->width) * std::uint64_t(header->height) > maxPixels) return std::nullopt;
    // BMP goes through the pixbuf loader the codec already holds.
    if (header->format == ImageFormat::bmp) {
        auto rgba = decodeRgbaAtWidth(bytes, VIPS_MAX_COORD, maxPixels);
        if (!rgba) return std::nullopt;
        return rgbOfRgba(std::move(*rgba));
    }
    VipsRef img;
    img.p = vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr);
    if (!img.p) {
        vips_error_clear();
        return std::nullopt;
    }
    if (vips_image_get_orientation(img.p) > 1) {
        if (!img.step([](VipsImage* in, VipsImage** out) { return vips_autorot(in, out, nullptr); })) return std::nullopt;
    } else {
        // Upright already: read top to bottom straight into the pixels,
        // without a decoded copy in between.
        VipsRef sequential;
        sequential.p = vips_image_new_from_buffer(bytes.data(), bytes.size(), "", "access", VIPS_ACCESS_SEQUENTIAL,
                                                  nullptr);
        if (!sequential.p) {
            vips_error_clear();
            return std::nullopt;
        }
        std::swap(img.p, sequential.p);
    }
    if (vips_image_get_typeof(img.p, VIPS_META_ICC_NAME)) {
        // A profile that does not convert leaves the pixels as they are.
        img.step([](VipsImage* in, VipsImage** out) {
            return vips_icc_transform(in, out, "srgb", "embedded", TRUE, nullptr);
        });
    }
    if (vips_image_guess_interpretation(img.p) != VIPS_INTERPRETATION_sRGB || img.p->Bands < 3) {
        if (!img.step([](VipsImage* in, VipsImage** out) {
                return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr);
            })) {
            return std::nullopt;
        }
    }
    if (img.p->BandFmt != VIPS_FORMAT_UCHAR &&
        !img.step([](VipsImage* in, VipsImage** out) { return vips_cast_uchar(in, out, nullptr); })) {
        return std::nullopt;
    }
    // Alpha is cut off as it is: no background shows through.
    if (img.p->Bands > 3 &&
        !img.step([](VipsImage* in, VipsImage** out) { return vips_extract_band(in, out, 0, "n", 3, nullptr); })) {
        return std::nullopt;
    }
    if (img.p->Bands != 3) return std::nullopt;
    // Written straight into the pixels' own buffer: a 12-MP photo is not
    // copied once more after its decode.
    RgbImage out;
    out.width = vips_image_get_width(img.p);
    out.height = vips_image_get_height(img.p);
    out.pixels.resize(std::size_t(out.width) * out.height * 3);
    VipsRef target;
    target.p = vips_image_new_from_memory(out.pixels.data(), out.pixels.size(), out.width, out.height, 3,
                                          VIPS_FORMAT_UCHAR);
    if (!target.p || vips_image_write(img.p, target.p) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    return out;
}

Bytes encodeRgbJpeg(const RgbImage& image, int quality) {
    initImaging();
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != std::size_t(image.width) * image.height * 3) {
        throw ImageError(ImageError::Kind::encodeFailed, "not an RGB raster of its size");
    }
    VipsRef img;
    img.p = vips_image_new_from_memory(image.pixels.data(), image.pixels.size(), image.width, image.height, 3,
                                       VIPS_FORMAT_UCHAR);
    if (!img.p) {
        vips_error_clear();
        throw ImageError(ImageError::Kind::encodeFailed, "RGB raster");
    }
    img.p->Type = VIPS_INTERPRETATION_sRGB;
    void* buffer = nullptr;
    std::size_t length = 0;
    if (vips_jpegsave_buffer(img.p, &buffer, &length, "Q", quality, "strip", TRUE, nullptr) != 0) {
        vips_error_clear();
        throw ImageError(ImageError::Kind::encodeFailed, "JPEG encode");
    }
    Bytes out(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    return out;
}

}  // namespace platform::image
