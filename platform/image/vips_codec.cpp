// The codec's side of the image module, over libvips, with GdkPixbuf's BMP
// loader for the one format libvips reads only through ImageMagick.
#include "platform/image/vips_backend.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gmodule.h>

#include "platform/image/jpeg_metadata_strip.h"
#include "platform/image/raster_header.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>

namespace platform::image::vips {

[[noreturn]] void fail(ImageError::Kind kind, std::string_view what) {
    // The error buffer is process-wide text about the failed operation;
    // only its first line is kept, never any image content.
    std::string detail = vips_error_buffer();
    vips_error_clear();
    if (auto nl = detail.find('\n'); nl != std::string::npos) detail.resize(nl);
    throw ImageError(kind, std::string(what) + (detail.empty() ? "" : ": " + detail));
}

namespace {

// Replaces `img` with the result of `op` or throws.
template <class Op>
void apply(Img& img, Op op, std::string_view what) {
    Img next;
    if (op(img.get(), next.out()) != 0) fail(ImageError::Kind::undecodable, what);
    img = std::move(next);
}

// The program gives libvips a home without its loadable modules (see
// shell/main.cpp): of those, only HEIF reads photos this app takes, and it
// is loaded when the first such file comes. Where libvips loaded its
// modules itself, the loader is there already.
void loadHeifModule() {
#ifdef QUORVANE_VIPS_MODULE_DIR
    static std::once_flag once;
    std::call_once(once, [] {
        if (vips_type_find("VipsOperation", "heifload_buffer")) return;
        // Kept for the life of the process, as libvips keeps its own; a
        // missing module leaves HEIF photos undecodable, nothing else.
        if (GModule* module = g_module_open(QUORVANE_VIPS_MODULE_DIR "/vips-heif.so", G_MODULE_BIND_LAZY)) {
            g_module_make_resident(module);
            // Blocking covers the operations that exist when it is set.
            vips_block_untrusted_set(TRUE);
        }
    });
#endif
}

std::optional<ImageFormat> formatOfLoader(std::string_view loader) {
    static const std::pair<std::string_view, ImageFormat> known[] = {
        {"VipsForeignLoadJpeg", ImageFormat::jpeg}, {"VipsForeignLoadPng", ImageFormat::png},
        {"VipsForeignLoadWebp", ImageFormat::webp}, {"VipsForeignLoadNsgif", ImageFormat::gif},
        {"VipsForeignLoadGif", ImageFormat::gif},   {"VipsForeignLoadTiff", ImageFormat::tiff},
        {"VipsForeignLoadHeif", ImageFormat::heif},
    };
    for (const auto& [prefix, format] : known) {
        if (loader.substr(0, prefix.size()) == prefix) return format;
    }
    return std::nullopt;
}

void checkPixels(const ImageHeader& h, std::uint64_t maxPixels) {
    if (std::uint64_t(h.width) * std::uint64_t(h.height) > maxPixels) {
        throw ImageError(ImageError::Kind::tooLarge, "image is " + std::to_string(h.width) + "x" +
                                                         std::to_string(h.height) + ", above the pixel cap");
    }
}

ImageHeader requireHeader(const Bytes& bytes, std::uint64_t maxPixels) {
    auto header = readHeader(bytes);
    if (!header) throw ImageError(ImageError::Kind::undecodable, "not an image format this app reads");
    checkPixels(*header, maxPixels);
    return *header;
}

Img decodeBmp(const Bytes& bytes) {
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("bmp", &error);
    if (!loader) {
        g_clear_error(&error);
        throw ImageError(ImageError::Kind::undecodable, "no BMP loader");
    }
    bool ok = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) &&
              gdk_pixbuf_loader_close(loader, &error);
    g_clear_error(&error);
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
        if (!ok) gdk_pixbuf_loader_close(loader, nullptr);
        g_object_unref(loader);
        throw ImageError(ImageError::Kind::undecodable, "BMP does not decode");
    }
    const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    const int bands = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
    Bytes packed(std::size_t(w) * h * bands);
    for (int y = 0; y < h; ++y) std::memcpy(&packed[std::size_t(y) * w * bands], src + std::size_t(y) * stride, std::size_t(w) * bands);
    g_object_unref(loader);
    Img img(vips_image_new_from_memory_copy(packed.data(), packed.size(), w, h, bands, VIPS_FORMAT_UCHAR));
    if (!img) fail(ImageError::Kind::undecodable, "BMP pixels");
    // The pixbuf's pixels are sRGB, with alpha as a fourth channel: said so,
    // a 4-channel BMP is not taken for four colour bands and given a fifth.
    img.get()->Type = VIPS_INTERPRETATION_sRGB;
    return img;
}

// Decoded (lazily: libvips reads the pixels when they are first needed).
// `bytes` must outlive the image.
Img decode(const Bytes& bytes, std::uint64_t maxPixels) {
    ImageHeader h = requireHeader(bytes, maxPixels);
    if (h.format == ImageFormat::bmp) return decodeBmp(bytes);
    Img img(vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr));
    if (!img) fail(ImageError::Kind::undecodable, "image does not decode");
    return img;
}

void removeAllMetadata(Img& img) {
    apply(img, [](VipsImage* in, VipsImage** out) { return vips_copy(in, out, nullptr); }, "copy");
    gchar** fields = vips_image_get_fields(img.get());
    for (gchar** f = fields; f && *f; ++f) vips_image_remove(img.get(), *f);
    g_strfreev(fields);
}

// sRGB, 8 bits a band.
void toSrgb(Img& img) {
    if (vips_image_get_typeof(img.get(), VIPS_META_ICC_NAME)) {
        Img next;
        if (vips_icc_transform(img.get(), next.out(), "srgb", "embedded", TRUE, nullptr) == 0) {
            img = std::move(next);
        } else {
            vips_error_clear();
        }
    }
    if (vips_image_guess_interpretation(img.get()) != VIPS_INTERPRETATION_sRGB) {
        apply(img, [](VipsImage* in, VipsImage** out) { return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr); },
              "colour conversion");
    }
    if (img.get()->BandFmt != VIPS_FORMAT_UCHAR) {
        apply(img, [](VipsImage* in, VipsImage** out) { return vips_cast_uchar(in, out, nullptr); }, "cast");
    }
}

void flattenAlpha(Img& img) {
    if (!vips_image_hasalpha(img.get())) return;
    apply(img,
          [](VipsImage* in, VipsImage** out) {
              VipsArrayDouble* white = vips_array_double_newv(3, 255.0, 255.0, 255.0);
              int r = vips_flatten(in, out, "background", white, nullptr);
              vips_area_unref(VIPS_AREA(white));
              return r;
          },
          "flatten");
}

Bytes encodeJpeg(Img& img, int quality, bool strip) {
    flattenAlpha(img);
    void* buffer = nullptr;
    std::size_t length = 0;
    if (vips_jpegsave_buffer(img.get(), &buffer, &length, "Q", quality, "strip", strip ? TRUE : FALSE, nullptr) != 0) {
        fail(ImageError::Kind::encodeFailed, "JPEG encode");
    }
    return takeBuffer(buffer, length);
}

Bytes encodePng(Img& img) {
    void* buffer = nullptr;
    std::size_t length = 0;
    if (vips_pngsave_buffer(img.get(), &buffer, &length, "strip", TRUE, nullptr) != 0) {
        fail(ImageError::Kind::encodeFailed, "PNG encode");
    }
    return takeBuffer(buffer, length);
}

// Shrink on load to `width` (never enlarging), upright unless `keepOrientation`.
Img thumbnail(const Bytes& bytes, int width, bool keepOrientation, std::uint64_t maxPixels) {
    ImageHeader h = requireHeader(bytes, maxPixels);
    // An uncapped caller asks for a huge width; libvips refuses one beyond
    // its largest coordinate, and it never enlarges here anyway.
    width = std::clamp(width, 1, static_cast<int>(VIPS_MAX_COORD));
    Img img;
    auto shrink = [&](auto&& call) {
        if (call() != 0) fail(ImageError::Kind::undecodable, "image does not decode");
    };
    if (h.format == ImageFormat::bmp) {
        Img decoded = decodeBmp(bytes);
        shrink([&] {
            return vips_thumbnail_image(decoded.get(), img.out(), width, "height", VIPS_MAX_COORD, "size", VIPS_SIZE_DOWN,
                                        nullptr);
        });
    } else {
        shrink([&] {
            return vips_thumbnail_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), img.out(), width,
                                         "height", VIPS_MAX_COORD, "size", VIPS_SIZE_DOWN, "no_rotate",
                                         keepOrientation ? TRUE : FALSE, nullptr);
        });
    }
    return img;
}

template <class F>
auto noneOnFailure(F f) -> std::optional<decltype(f())> {
    try {
        return f();
    } catch (const ImageError&) {
        return std::nullopt;
    }
}

}  // namespace

Bytes takeBuffer(void* buffer, std::size_t length) {
    Bytes out(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    return out;
}

void init() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (vips_init("quorvane") != 0) vips_error_clear();
        vips_block_untrusted_set(TRUE);
        for (const char* loader : {"VipsForeignLoadSvg", "VipsForeignLoadPdf", "VipsForeignLoadMagick",
                                   "VipsForeignLoadMagick7", "VipsForeignLoadMagick6"}) {
            vips_operation_block_set(loader, TRUE);
        }
        vips_cache_set_max(0);
        vips_concurrency_set(2);
    });
}

std::optional<ImageHeader> readHeader(const Bytes& bytes) {
    init();
    if (bytes.empty()) return std::nullopt;
    const std::optional<ImageFormat> magic = formatFromMagic(bytes);
    if (magic == ImageFormat::bmp) return bmpHeader(bytes);
    if (magic == ImageFormat::heif) loadHeifModule();
    const char* loader = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
    if (!loader) {
        vips_error_clear();
        return std::nullopt;
    }
    auto format = formatOfLoader(loader);
    if (!format) return std::nullopt;
    Img img(vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr));
    if (!img) {
        vips_error_clear();
        return std::nullopt;
    }
    ImageHeader h;
    h.format = *format;
    h.width = vips_image_get_width(img.get());
    h.height = vips_image_get_height(img.get());
    // Rotated by their orientation the sides swap; the pixel count stays.
    return h;
}

SanitizedImage sanitizeForUpload(const Bytes& bytes, std::uint64_t maxPixels, int jpegQuality) {
    // An upright JPEG without a colour profile loses its metadata by
    // dropping segments: its pixels stay exactly as they are and no time
    // goes on decoding and encoding them again.
    if (auto stripped = stripJpegMetadata(bytes)) {
        const ImageHeader h = requireHeader(bytes, maxPixels);
        if (h.format == ImageFormat::jpeg && h.width == stripped->width && h.height == stripped->height) {
            SanitizedImage out;
            out.bytes = std::move(stripped->bytes);
            out.mimeType = "image/jpeg";
            out.width = h.width;
            out.height = h.height;
            return out;
        }
    }
    Img img = decode(bytes, maxPixels);
    const bool png = readHeader(bytes)->format == ImageFormat::png;
    apply(img, [](VipsImage* in, VipsImage** out) { return vips_autorot(in, out, nullptr); }, "orientation");
    toSrgb(img);
    removeAllMetadata(img);
    SanitizedImage out;
    out.width = vips_image_get_width(img.get());
    out.height = vips_image_get_height(img.get());
    if (png) {
        out.bytes = encodePng(img);
        out.mimeType = "image/png";
    } else {
        out.bytes = encodeJpeg(img, jpegQuality, true);
        out.mimeType = "image/jpeg";
    }
    return out;
}

std::optional<Bytes> downscaleToJpeg(const Bytes& bytes, int maxWidth, int quality, bool stripMetadata,
                                     std::uint64_t maxPixels) {
    return noneOnFailure([&] {
        Img img = thumbnail(bytes, maxWidth, !stripMetadata, maxPixels);
        if (stripMetadata) {
            toSrgb(img);
            removeAllMetadata(img);
        }
        return encodeJpeg(img, quality, stripMetadata);
    });
}

std::optional<Bytes> rotateToJpeg(const Bytes& bytes, int quarterTurns, int quality, std::uint64_t maxPixels) {
    return noneOnFailure([&] {
        Img img = decode(bytes, maxPixels);
        apply(img, [](VipsImage* in, VipsImage** out) { return vips_autorot(in, out, nullptr); }, "orientation");
        static const VipsAngle angles[] = {VIPS_ANGLE_D0, VIPS_ANGLE_D90, VIPS_ANGLE_D180, VIPS_ANGLE_D270};
        VipsAngle angle = angles[quarterTurns & 3];
        if (angle != VIPS_ANGLE_D0) {
            apply(img, [angle](VipsImage* in, VipsImage** out) { return vips_rot(in, out, angle, nullptr); }, "rotate");
        }
        return encodeJpeg(img, quality, false);
    });
}

std::optional<RgbaImage> decodeRgbaAtWidth(const Bytes& bytes, int width, std::uint64_t maxPixels) {
    return noneOnFailure([&] {
        Img img = thumbnail(bytes, width, false, maxPixels);
        toSrgb(img);
        if (img.get()->Bands == 1 || img.get()->Bands == 2) {
            apply(img, [](VipsImage* in, VipsImage** out) { return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr); },
                  "colour conversion");
        }
        const bool opaque = !vips_image_hasalpha(img.get());
        if (img.get()->Bands != (opaque ? 3 : 4)) fail(ImageError::Kind::undecodable, "not four channels");
        std::size_t size = 0;
        void* memory = vips_image_write_to_memory(img.get(), &size);
        if (!memory) fail(ImageError::Kind::undecodable, "pixels");
        RgbaImage out;
        out.width = vips_image_get_width(img.get());
        out.height = vips_image_get_height(img.get());
        if (!opaque) {
            out.pixels = takeBuffer(memory, size);
            return out;
        }
        // The opaque alpha is added here: a band join in the pipeline costs
        // about half as much again as the whole shrink-on-load decode.
        const std::size_t count = static_cast<std::size_t>(out.width) * out.height;
        out.pixels.resize(count * 4);
        const auto* rgb = static_cast<const std::uint8_t*>(memory);
        for (std::size_t i = 0; i < count; ++i) {
            out.pixels[i * 4] = rgb[i * 3];
            out.pixels[i * 4 + 1] = rgb[i * 3 + 1];
            out.pixels[i * 4 + 2] = rgb[i * 3 + 2];
            out.pixels[i * 4 + 3] = 255;
        }
        g_free(memory);
        return out;
    });
}

RgbaImage decodeRgbaWithin(const Bytes& bytes, int maxWidth, int maxHeight) {
    init();
    Img image;
    // A box on both sides caps the longer side, whichever it is once the
    // orientation is applied.
    if (vips_thumbnail_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), image.out(), maxWidth, "height",
                              maxHeight, "size", VIPS_SIZE_DOWN, nullptr) != 0)
        fail(ImageError::Kind::undecodable, "the photo does not decode");
    auto step = [&](auto op, const char* what) { apply(image, op, what); };
    if (vips_image_guess_interpretation(image.get()) != VIPS_INTERPRETATION_sRGB)
        step([](VipsImage* in, VipsImage** out) { return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr); },
             "colour conversion");
    if (image->BandFmt != VIPS_FORMAT_UCHAR)
        step([](VipsImage* in, VipsImage** out) { return vips_cast_uchar(in, out, nullptr); }, "cast");
    if (!vips_image_hasalpha(image.get()))
        step([](VipsImage* in, VipsImage** out) { return vips_addalpha(in, out, nullptr); }, "alpha");
    if (image->Bands != 4) throw ImageError(ImageError::Kind::undecodable, "the photo is not an RGB image");
    RgbaImage out;
    if (!writeInto(image.get(), 4, out)) throw ImageError(ImageError::Kind::undecodable, "the photo's pixels");
    return out;
}

}  // namespace platform::image::vips
