// The image module's whole rasters over libvips: upright decodes into plain
// pixels, JPEG encodes of them, and the colour looks.
#include "platform/image/vips_backend.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform::image::vips {
namespace {

RgbImage rgbOfRgba(RgbaImage rgba) {
    RgbImage out{rgba.width, rgba.height, PixelBuffer(std::size_t(rgba.width) * rgba.height * 3)};
    const std::size_t n = std::size_t(rgba.width) * rgba.height;
    for (std::size_t i = 0; i < n; ++i) std::memcpy(&out.pixels[i * 3], &rgba.pixels[i * 4], 3);
    return out;
}

// Three-band sRGB in, three-band sRGB out; false when libvips refused.
bool applyLook(VipsImage* rgb, const ColourLook& look, Img& out) {
    if (look.mono) {
        Img grey;
        if (vips_colourspace(rgb, grey.out(), VIPS_INTERPRETATION_B_W, nullptr) != 0) return false;
        return vips_colourspace(grey.get(), out.out(), VIPS_INTERPRETATION_sRGB, nullptr) == 0;
    }
    const bool identity = std::all_of(look.scale, look.scale + 3, [](double a) { return a == 1; }) &&
                          std::all_of(look.offset, look.offset + 3, [](double b) { return b == 0; });
    if (identity) return vips_copy(rgb, out.out(), nullptr) == 0;
    Img scaled;
    if (vips_linear(rgb, scaled.out(), look.scale, look.offset, 3, nullptr) != 0) return false;
    // The cast clips into 0..255.
    return vips_cast_uchar(scaled.get(), out.out(), nullptr) == 0;
}

Bytes jpegOf(VipsImage* image, int quality, const char* what) {
    void* buffer = nullptr;
    std::size_t length = 0;
    if (vips_jpegsave_buffer(image, &buffer, &length, "Q", quality, "strip", TRUE, nullptr) != 0 || !buffer)
        fail(ImageError::Kind::encodeFailed, what);
    return takeBuffer(buffer, length);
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
    Img img(vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr));
    if (!img) {
        vips_error_clear();
        return std::nullopt;
    }
    if (vips_image_get_orientation(img.get()) > 1) {
        if (!img.then([](VipsImage* in, VipsImage** out) { return vips_autorot(in, out, nullptr); })) return std::nullopt;
    } else {
        // Upright already: read top to bottom straight into the pixels,
        // without a decoded copy in between.
        Img sequential(vips_image_new_from_buffer(bytes.data(), bytes.size(), "", "access", VIPS_ACCESS_SEQUENTIAL,
                                                  nullptr));
        if (!sequential) {
            vips_error_clear();
            return std::nullopt;
        }
        img = std::move(sequential);
    }
    if (vips_image_get_typeof(img.get(), VIPS_META_ICC_NAME)) {
        // A profile that does not convert leaves the pixels as they are.
        img.then([](VipsImage* in, VipsImage** out) {
            return vips_icc_transform(in, out, "srgb", "embedded", TRUE, nullptr);
        });
    }
    if (vips_image_guess_interpretation(img.get()) != VIPS_INTERPRETATION_sRGB || img->Bands < 3) {
        if (!img.then([](VipsImage* in, VipsImage** out) {
                return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr);
            })) {
            return std::nullopt;
        }
    }
    if (img->BandFmt != VIPS_FORMAT_UCHAR &&
        !img.then([](VipsImage* in, VipsImage** out) { return vips_cast_uchar(in, out, nullptr); })) {
        return std::nullopt;
    }
    // Alpha is cut off as it is: no background shows through.
    if (img->Bands > 3 &&
        !img.then([](VipsImage* in, VipsImage** out) { return vips_extract_band(in, out, 0, "n", 3, nullptr); })) {
        return std::nullopt;
    }
    if (img->Bands != 3) return std::nullopt;
    RgbImage out;
    if (!writeInto(img.get(), 3, out)) return std::nullopt;
    return out;
}

bool decodeUprightRows(const Bytes& bytes, RowSink& sink) {
    init();
    Img img(vips_image_new_from_buffer(bytes.data(), bytes.size(), "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr));
    if (!img) {
        vips_error_clear();
        return false;
    }
    if (!img.then([](VipsImage* in, VipsImage** o) { return vips_autorot(in, o, nullptr); })) return false;
    if (vips_image_get_interpretation(img.get()) != VIPS_INTERPRETATION_sRGB || img->Bands < 3) {
        if (!img.then([](VipsImage* in, VipsImage** o) {
                return vips_colourspace(in, o, VIPS_INTERPRETATION_sRGB, nullptr);
            }))
            return false;
    }
    if (img->BandFmt != VIPS_FORMAT_UCHAR &&
        !img.then([](VipsImage* in, VipsImage** o) { return vips_cast(in, o, VIPS_FORMAT_UCHAR, nullptr); }))
        return false;
    const int bands = vips_image_hasalpha(img.get()) ? 4 : 3;
    if (img->Bands != bands &&
        !img.then([bands](VipsImage* in, VipsImage** o) { return vips_extract_band(in, o, 0, "n", bands, nullptr); }))
        return false;
    const int w = vips_image_get_width(img.get()), h = vips_image_get_height(img.get());
    if (!sink.begin(w, h, bands)) return false;
    VipsRegion* region = vips_region_new(img.get());
    constexpr int kBandRows = 128;
    bool ok = true;
    for (int y = 0; y < h; y += kBandRows) {
        VipsRect r{0, y, w, std::min(kBandRows, h - y)};
        if (vips_region_prepare(region, &r) != 0) {
            vips_error_clear();
            ok = false;
            break;
        }
        sink.rows(y, r.height, reinterpret_cast<const std::uint8_t*>(VIPS_REGION_ADDR(region, 0, y)),
                  VIPS_REGION_LSKIP(region));
    }
    g_object_unref(region);
    return ok;
}

Bytes encodeRgbJpeg(const RgbImage& image, int quality) {
    init();
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != std::size_t(image.width) * image.height * 3) {
        throw ImageError(ImageError::Kind::encodeFailed, "not an RGB raster of its size");
    }
    Img img(vips_image_new_from_memory(image.pixels.data(), image.pixels.size(), image.width, image.height, 3,
                                       VIPS_FORMAT_UCHAR));
    if (!img) fail(ImageError::Kind::encodeFailed, "RGB raster");
    img->Type = VIPS_INTERPRETATION_sRGB;
    return jpegOf(img.get(), quality, "JPEG encode");
}

Bytes encodeRgbaJpeg(const std::uint8_t* rgba, int width, int height, int quality) {
    init();
    Img wrapped(vips_image_new_from_memory(rgba, std::size_t(width) * height * 4, width, height, 4, VIPS_FORMAT_UCHAR));
    if (!wrapped) fail(ImageError::Kind::encodeFailed, "the pixels");
    Img colour;
    if (vips_extract_band(wrapped.get(), colour.out(), 0, "n", 3, nullptr) != 0)
        fail(ImageError::Kind::encodeFailed, "colour bands");
    Img srgb;
    if (vips_copy(colour.get(), srgb.out(), "interpretation", VIPS_INTERPRETATION_sRGB, nullptr) != 0)
        fail(ImageError::Kind::encodeFailed, "sRGB");
    void* buffer = nullptr;
    std::size_t length = 0;
    if (vips_jpegsave_buffer(srgb.get(), &buffer, &length, "Q", quality, "strip", TRUE, "interlace", FALSE,
                             nullptr) != 0)
        fail(ImageError::Kind::encodeFailed, "JPEG encode");
    return takeBuffer(buffer, length);
}

std::optional<Bytes> encodeArgb32Jpeg(const std::uint8_t* pixels, int width, int height, bool opaque, int quality) {
    init();
    // Read inside the encoder's own pipeline: cairo's B, G, R, A bytes
    // reordered, un-premultiplied where anything is not opaque, and the
    // alpha left out, as JPEG carries none.
    const std::size_t size = static_cast<std::size_t>(width) * height * 4;
    Img img(vips_image_new_from_memory(pixels, size, width, height, 4, VIPS_FORMAT_UCHAR));
    if (!img) {
        vips_error_clear();
        return std::nullopt;
    }
    if (!img.then([opaque](VipsImage* in, VipsImage** o) {
            VipsImage* b = nullptr;
            VipsImage* g = nullptr;
            VipsImage* r = nullptr;
            VipsImage* a = nullptr;
            int rc = vips_extract_band(in, &b, 0, nullptr) | vips_extract_band(in, &g, 1, nullptr) |
                     vips_extract_band(in, &r, 2, nullptr) | (opaque ? 0 : vips_extract_band(in, &a, 3, nullptr));
            if (rc == 0) {
                VipsImage* parts[4] = {r, g, b, a};
                rc = vips_bandjoin(parts, o, opaque ? 3 : 4, nullptr);
            }
            for (VipsImage* part : {b, g, r, a})
                if (part) g_object_unref(part);
            return rc;
        }))
        return std::nullopt;
    img->Type = VIPS_INTERPRETATION_sRGB;
    if (!opaque) {
        if (!img.then([](VipsImage* in, VipsImage** o) { return vips_unpremultiply(in, o, nullptr); }) ||
            !img.then([](VipsImage* in, VipsImage** o) { return vips_extract_band(in, o, 0, "n", 3, nullptr); }) ||
            !img.then([](VipsImage* in, VipsImage** o) { return vips_cast(in, o, VIPS_FORMAT_UCHAR, nullptr); }))
            return std::nullopt;
    }
    try {
        return jpegOf(img.get(), quality, "JPEG encode");
    } catch (const ImageError&) {
        return std::nullopt;
    }
}

std::optional<Bytes> lookJpeg(const Bytes& encoded, const ColourLook& look, int quality, std::uint64_t maxPixels) {
    auto header = readHeader(encoded);
    if (!header || static_cast<std::uint64_t>(header->width) * static_cast<std::uint64_t>(header->height) > maxPixels)
        return std::nullopt;
    Img in(vips_image_new_from_buffer(encoded.data(), encoded.size(), "", nullptr));
    Img upright, flat, srgb, rgb, looked;
    bool ok = in && vips_autorot(in.get(), upright.out(), nullptr) == 0;
    VipsImage* current = upright.get();
    if (ok && vips_image_hasalpha(current)) {
        ok = vips_flatten(current, flat.out(), nullptr) == 0;
        current = flat.get();
    }
    ok = ok && vips_colourspace(current, srgb.out(), VIPS_INTERPRETATION_sRGB, nullptr) == 0;
    ok = ok && vips_cast_uchar(srgb.get(), rgb.out(), nullptr) == 0;
    ok = ok && applyLook(rgb.get(), look, looked);
    if (!ok) {
        vips_error_clear();
        return std::nullopt;
    }
    try {
        return jpegOf(looked.get(), quality, "JPEG encode");
    } catch (const ImageError&) {
        return std::nullopt;
    }
}

Bytes lookRgba(const Bytes& rgba, int width, int height, const ColourLook& look) {
    init();
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) return {};
    Img raw(vips_image_new_from_memory(rgba.data(), rgba.size(), width, height, 4, VIPS_FORMAT_UCHAR));
    Img tagged, rgb, alpha, looked, joined;
    bool ok = raw && vips_copy(raw.get(), tagged.out(), "interpretation", VIPS_INTERPRETATION_sRGB, nullptr) == 0 &&
              vips_extract_band(tagged.get(), rgb.out(), 0, "n", 3, nullptr) == 0 &&
              vips_extract_band(tagged.get(), alpha.out(), 3, nullptr) == 0 && applyLook(rgb.get(), look, looked) &&
              vips_bandjoin2(looked.get(), alpha.get(), joined.out(), nullptr) == 0;
    std::size_t size = 0;
    void* memory = ok ? vips_image_write_to_memory(joined.get(), &size) : nullptr;
    if (!memory || size != rgba.size()) {
        g_free(memory);
        vips_error_clear();
        return {};
    }
    return takeBuffer(memory, size);
}

}  // namespace platform::image::vips
