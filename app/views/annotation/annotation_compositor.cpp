#include "app/views/annotation/annotation_compositor.h"

#include <cairo.h>
#include <vips/vips.h>

#include <cmath>
#include <sys/mman.h>

#include <cstring>
#include <memory>
#include <utility>

#include "platform/image/image_codec.h"
#include "platform/image/image_jobs.h"

namespace quorvane {

namespace {

using Bytes = std::vector<std::uint8_t>;

void setPenColor(cairo_t* cr, std::uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

void penDot(cairo_t* cr, const AnnotationPoint& p) {
    cairo_new_path(cr);
    cairo_arc(cr, p.x, p.y, kPenStrokeWidth / 2, 0, 2 * M_PI);
    cairo_fill(cr);
}

// The surface's pixels: a full-size photo is tens of megabytes, and touching
// them page by page costs more than decoding, so they sit on huge pages.
class SurfaceMemory {
public:
    explicit SurfaceMemory(std::size_t size) : size_(size + kHugePage) {
        void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return;
        base_ = p;
        const auto addr = reinterpret_cast<std::uintptr_t>(p);
        data_ = reinterpret_cast<unsigned char*>((addr + kHugePage - 1) & ~(kHugePage - 1));
        madvise(data_, size, MADV_HUGEPAGE);
    }
    ~SurfaceMemory() {
        if (base_) munmap(base_, size_);
    }
    SurfaceMemory(const SurfaceMemory&) = delete;
    SurfaceMemory& operator=(const SurfaceMemory&) = delete;
    unsigned char* data() const { return data_; }

private:
    static constexpr std::uintptr_t kHugePage = 2u << 20;
    std::size_t size_;
    void* base_ = nullptr;
    unsigned char* data_ = nullptr;
};

struct VipsRef {
    VipsImage* image = nullptr;
    VipsRef() = default;
    explicit VipsRef(VipsImage* i) : image(i) {}
    VipsRef(const VipsRef&) = delete;
    VipsRef& operator=(const VipsRef&) = delete;
    ~VipsRef() {
        if (image) g_object_unref(image);
    }
    // Replaces the image by the result of `op(image, &out)`; false on failure.
    template <class Op>
    bool then(Op op) {
        VipsImage* out = nullptr;
        const int rc = op(image, &out);
        if (rc != 0 || !out) {
            vips_error_clear();
            return false;
        }
        g_object_unref(image);
        image = out;
        return true;
    }
};

std::uint32_t premultipliedPixel(const std::uint8_t* s, int bands, bool& opaque) {
    if (bands == 3) return 0xFF000000u | (std::uint32_t(s[0]) << 16) | (std::uint32_t(s[1]) << 8) | s[2];
    const std::uint32_t a = s[3];
    std::uint32_t r = s[0], g = s[1], b = s[2];
    if (a != 255) {
        opaque = false;
        r = (r * a + 127) / 255;
        g = (g * a + 127) / 255;
        b = (b * a + 127) / 255;
    }
    return (a << 24) | (r << 16) | (g << 8) | b;
}

struct DecodedSurface {
    int width = 0;
    int height = 0;
    bool opaque = true;
    std::unique_ptr<SurfaceMemory> memory;
    cairo_surface_t* surface = nullptr;
    ~DecodedSurface() {
        if (surface) cairo_surface_destroy(surface);
    }
};

bool makeSurface(DecodedSurface& out, int width, int height) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    if (stride != width * 4) return false;
    out.width = width;
    out.height = height;
    out.memory = std::make_unique<SurfaceMemory>(static_cast<std::size_t>(stride) * height);
    if (!out.memory->data()) return false;
    out.surface = cairo_image_surface_create_for_data(out.memory->data(), CAIRO_FORMAT_ARGB32, width, height, stride);
    return cairo_surface_status(out.surface) == CAIRO_STATUS_SUCCESS;
}

void fillRows(DecodedSurface& out, int y0, int rows, const std::uint8_t* src, std::size_t srcStride, int bands) {
    auto* dst = reinterpret_cast<std::uint32_t*>(out.memory->data());
    for (int y = 0; y < rows; ++y) {
        std::uint32_t* row = dst + static_cast<std::size_t>(y0 + y) * out.width;
        const std::uint8_t* s = src + y * srcStride;
        for (int x = 0; x < out.width; ++x, s += bands) row[x] = premultipliedPixel(s, bands, out.opaque);
    }
}

// Upright at full size, decoded band by band straight into the surface. The
// codec's header check (allowed loaders, the pixel cap) comes first; BMP
// goes through the codec.
std::unique_ptr<DecodedSurface> decodeUprightSurface(const Bytes& bytes) {
    const auto header = platform::image::readHeader(bytes);
    if (!header) return nullptr;
    if (static_cast<std::uint64_t>(header->width) * header->height > platform::image::kDefaultMaxPixels) return nullptr;
    auto out = std::make_unique<DecodedSurface>();
    if (header->format == platform::image::ImageFormat::bmp) {
        auto rgba = platform::image::decodeRgbaAtWidth(bytes, VIPS_MAX_COORD);
        if (!rgba || !makeSurface(*out, rgba->width, rgba->height)) return nullptr;
        fillRows(*out, 0, rgba->height, rgba->pixels.data(), static_cast<std::size_t>(rgba->width) * 4, 4);
        cairo_surface_mark_dirty(out->surface);
        return out;
    }
    VipsRef img(vips_image_new_from_buffer(bytes.data(), bytes.size(), "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr));
    if (!img.image) {
        vips_error_clear();
        return nullptr;
    }
    if (!img.then([](VipsImage* in, VipsImage** o) { return vips_autorot(in, o, nullptr); })) return nullptr;
    if (vips_image_get_interpretation(img.image) != VIPS_INTERPRETATION_sRGB || img.image->Bands < 3) {
        if (!img.then([](VipsImage* in, VipsImage** o) {
                return vips_colourspace(in, o, VIPS_INTERPRETATION_sRGB, nullptr);
            }))
            return nullptr;
    }
    if (img.image->BandFmt != VIPS_FORMAT_UCHAR &&
        !img.then([](VipsImage* in, VipsImage** o) { return vips_cast(in, o, VIPS_FORMAT_UCHAR, nullptr); }))
        return nullptr;
    const int bands = vips_image_hasalpha(img.image) ? 4 : 3;
    if (img.image->Bands != bands &&
        !img.then([bands](VipsImage* in, VipsImage** o) { return vips_extract_band(in, o, 0, "n", bands, nullptr); }))
        return nullptr;
    const int w = vips_image_get_width(img.image), h = vips_image_get_height(img.image);
    if (!makeSurface(*out, w, h)) return nullptr;
    VipsRegion* region = vips_region_new(img.image);
    constexpr int kBandRows = 128;
    bool ok = true;
    for (int y = 0; y < h && ok; y += kBandRows) {
        VipsRect r{0, y, w, std::min(kBandRows, h - y)};
        if (vips_region_prepare(region, &r) != 0) {
            vips_error_clear();
            ok = false;
            break;
        }
        fillRows(*out, y, r.height, reinterpret_cast<const std::uint8_t*>(VIPS_REGION_ADDR(region, 0, y)),
                 VIPS_REGION_LSKIP(region), bands);
    }
    g_object_unref(region);
    if (!ok) return nullptr;
    cairo_surface_mark_dirty(out->surface);
    return out;
}

// Read back from the surface inside the encoder's own pipeline: cairo's
// B, G, R, A bytes reordered, un-premultiplied where anything is not opaque,
// and the alpha left out, as JPEG carries none.
std::optional<Bytes> encodeSurfaceJpeg(DecodedSurface& s, int quality) {
    cairo_surface_flush(s.surface);
    const std::size_t size = static_cast<std::size_t>(s.width) * s.height * 4;
    VipsRef img(vips_image_new_from_memory(s.memory->data(), size, s.width, s.height, 4, VIPS_FORMAT_UCHAR));
    if (!img.image) {
        vips_error_clear();
        return std::nullopt;
    }
    const bool opaque = s.opaque;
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
    img.image->Type = VIPS_INTERPRETATION_sRGB;
    if (!opaque) {
        if (!img.then([](VipsImage* in, VipsImage** o) { return vips_unpremultiply(in, o, nullptr); }) ||
            !img.then([](VipsImage* in, VipsImage** o) { return vips_extract_band(in, o, 0, "n", 3, nullptr); }) ||
            !img.then([](VipsImage* in, VipsImage** o) { return vips_cast(in, o, VIPS_FORMAT_UCHAR, nullptr); }))
            return std::nullopt;
    }
    void* buffer = nullptr;
    std::size_t length = 0;
    if (vips_jpegsave_buffer(img.image, &buffer, &length, "Q", quality, "strip", TRUE, nullptr) != 0 || !buffer) {
        vips_error_clear();
        return std::nullopt;
    }
    Bytes out(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    return out;
}

}  // namespace

void paintSignatureLayer(cairo_t* cr, const AnnotationPenLayer& layer) {
    if (!layer.hasPoints()) return;
    cairo_save(cr);
    setPenColor(cr, layer.colorRgb);
    cairo_set_line_width(cr, kPenStrokeWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    for (const auto& stroke : layer.strokes) {
        if (stroke.empty()) continue;
        if (stroke.size() < 2) {
            penDot(cr, stroke.front());
            continue;
        }
        for (std::size_t i = 0; i + 1 < stroke.size(); ++i) {
            cairo_new_path(cr);
            cairo_move_to(cr, stroke[i].x, stroke[i].y);
            cairo_line_to(cr, stroke[i + 1].x, stroke[i + 1].y);
            cairo_stroke(cr);
            penDot(cr, stroke[i]);
        }
    }
    cairo_restore(cr);
}

std::optional<Bytes> compositeAnnotationNow(const AnnotationDrawing& drawing, const Bytes& imageBytes) {
    if (!(drawing.canvasWidth > 0) || !(drawing.canvasHeight > 0)) return std::nullopt;
    platform::image::initImaging();
    // Upright first: a phone photo's orientation tag would otherwise swap
    // the axes the strokes are scaled by, and the saved photo would turn.
    auto decoded = decodeUprightSurface(imageBytes);
    if (!decoded) return std::nullopt;
    cairo_t* cr = cairo_create(decoded->surface);
    cairo_scale(cr, decoded->width / drawing.canvasWidth, decoded->height / drawing.canvasHeight);
    for (const auto& layer : drawing.layers) paintSignatureLayer(cr, layer);
    cairo_destroy(cr);
    return encodeSurfaceJpeg(*decoded, kAnnotatedJpegQuality);
}

platform::Future<std::optional<Bytes>> compositeAnnotation(AnnotationDrawing drawing, Bytes imageBytes) {
    if (!(drawing.canvasWidth > 0) || !(drawing.canvasHeight > 0))
        return platform::makeReadyFuture(std::optional<Bytes>());
    return platform::image::imagingPool().run([drawing = std::move(drawing), bytes = std::move(imageBytes)] {
        return compositeAnnotationNow(drawing, bytes);
    });
}

}  // namespace quorvane
