#include "app/views/annotation/annotation_compositor.h"

#include <cairo.h>

#include <cmath>
#include <sys/mman.h>

#include <cstring>
#include <memory>
#include <utility>

#include "platform/image/image_codec.h"
#include "platform/image/image_jobs.h"
#include "platform/image/rgb_raster.h"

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

// Takes the decode's rows into the surface as they come.
class SurfaceRows : public platform::image::RowSink {
public:
    explicit SurfaceRows(DecodedSurface& out) : out_(out) {}
    bool begin(int width, int height, int bands) override {
        bands_ = bands;
        return makeSurface(out_, width, height);
    }
    void rows(int y, int count, const std::uint8_t* pixels, std::size_t stride) override {
        fillRows(out_, y, count, pixels, stride, bands_);
    }

private:
    DecodedSurface& out_;
    int bands_ = 3;
};

// Upright at full size, decoded band by band straight into the surface. The
// codec's header check (allowed loaders, the pixel cap) comes first; BMP
// goes through the codec.
std::unique_ptr<DecodedSurface> decodeUprightSurface(const Bytes& bytes) {
    const auto header = platform::image::readHeader(bytes);
    if (!header) return nullptr;
    if (static_cast<std::uint64_t>(header->width) * header->height > platform::image::kDefaultMaxPixels) return nullptr;
    auto out = std::make_unique<DecodedSurface>();
    if (header->format == platform::image::ImageFormat::bmp) {
        auto rgba = platform::image::decodeRgbaAtWidth(bytes, platform::image::kFullWidth);
        if (!rgba || !makeSurface(*out, rgba->width, rgba->height)) return nullptr;
        fillRows(*out, 0, rgba->height, rgba->pixels.data(), static_cast<std::size_t>(rgba->width) * 4, 4);
        cairo_surface_mark_dirty(out->surface);
        return out;
    }
    SurfaceRows sink(*out);
    if (!platform::image::decodeUprightRows(bytes, sink)) return nullptr;
    cairo_surface_mark_dirty(out->surface);
    return out;
}

std::optional<Bytes> encodeSurfaceJpeg(DecodedSurface& s, int quality) {
    cairo_surface_flush(s.surface);
    return platform::image::encodeArgb32Jpeg(s.memory->data(), s.width, s.height, s.opaque, quality);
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
