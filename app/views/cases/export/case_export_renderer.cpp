#include "app/views/cases/export/case_export_renderer.h"

#include <cairo.h>

#include "app/views/cases/export/case_export_canvas.h"
#include "platform/image/image_jobs.h"

namespace quorvane {

namespace {

std::vector<std::uint8_t> pngOfSurface(cairo_surface_t* surface) {
    std::vector<std::uint8_t> out;
    const cairo_status_t status = cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
            bytes->insert(bytes->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    if (status != CAIRO_STATUS_SUCCESS) out.clear();
    return out;
}

// A surface the worker owns a reference of; released there, whatever comes.
struct HeldSurface {
    cairo_surface_t* surface;
    explicit HeldSurface(cairo_surface_t* s) : surface(cairo_surface_reference(s)) {}
    HeldSurface(HeldSurface&& o) noexcept : surface(o.surface) { o.surface = nullptr; }
    HeldSurface(const HeldSurface& o) : surface(o.surface ? cairo_surface_reference(o.surface) : nullptr) {}
    HeldSurface& operator=(const HeldSurface&) = delete;
    ~HeldSurface() {
        if (surface) cairo_surface_destroy(surface);
    }
};

}  // namespace

std::vector<std::uint8_t> CaseExportRenderer::encodePng(const CaseExportImage& image) {
    if (!image) return {};
    image->flush();
    return pngOfSurface(image->cobj());
}

platform::Future<std::vector<std::uint8_t>> CaseExportRenderer::capture(const std::string& key) {
    CaseExportCanvas* canvas = CaseExportCanvas::mounted(key);
    if (canvas == nullptr) throw CaseExportRenderException("Export card boundary is not mounted.");
    // The card drawn at its own pixel size: one pixel of the file for each
    // pixel of the card, on any screen.
    CaseExportImage image = canvas->surface();
    image->flush();
    HeldSurface held(image->cobj());
    auto encoding = platform::image::imagingPool().run([held = std::move(held)]() mutable {
        HeldSurface mine = std::move(held);
        return pngOfSurface(mine.surface);
    });
    std::vector<std::uint8_t> png = co_await std::move(encoding);
    if (png.empty()) throw CaseExportRenderException("PNG encoding returned null.");
    co_return png;
}

platform::Future<CaseExportImage> CaseExportRenderer::decodeImage(std::vector<std::uint8_t> bytes) {
    std::optional<platform::image::RgbaImage> decoded;
    try {
        auto decoding = platform::image::decodeRgbaAtWidthAsync(std::move(bytes), platform::image::kFullWidth);
        decoded = co_await std::move(decoding);
    } catch (...) {
        decoded.reset();
    }
    if (!decoded || decoded->width <= 0 || decoded->height <= 0) co_return CaseExportImage();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, decoded->width, decoded->height);
    surface->flush();
    unsigned char* data = surface->get_data();
    const int stride = surface->get_stride();
    for (int y = 0; y < decoded->height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        const std::uint8_t* in = decoded->pixels.data() + static_cast<std::size_t>(y) * decoded->width * 4;
        for (int x = 0; x < decoded->width; ++x, in += 4) {
            const std::uint32_t a = in[3];
            auto pre = [a](std::uint32_t v) { return (v * a + 127) / 255; };
            row[x] = (a << 24) | (pre(in[0]) << 16) | (pre(in[1]) << 8) | pre(in[2]);
        }
    }
    surface->mark_dirty();
    co_return surface;
}

}  // namespace quorvane
