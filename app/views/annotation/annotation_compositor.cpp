#include "app/views/annotation/annotation_compositor.h"

#include <cairo.h>
#include <vips/vips.h>

#include <cmath>
#include <cstring>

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

// Straight RGBA into cairo's native-endian premultiplied ARGB32.
void fillSurface(cairo_surface_t* surface, const platform::image::RgbaImage& image) {
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const std::uint8_t* src = image.pixels.data();
    for (int y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        const std::uint8_t* s = src + static_cast<std::size_t>(y) * image.width * 4;
        for (int x = 0; x < image.width; ++x, s += 4) {
            const std::uint32_t a = s[3];
            std::uint32_t r = s[0], g = s[1], b = s[2];
            if (a != 255) {
                r = (r * a + 127) / 255;
                g = (g * a + 127) / 255;
                b = (b * a + 127) / 255;
            }
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface);
}

// Back to straight colour; the alpha goes, as JPEG carries none.
Bytes readBackRgb(cairo_surface_t* surface, int width, int height) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    Bytes rgb(static_cast<std::size_t>(width) * height * 3);
    std::uint8_t* d = rgb.data();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < width; ++x, d += 3) {
            const std::uint32_t px = row[x];
            const std::uint32_t a = px >> 24;
            std::uint32_t r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
            if (a != 255 && a != 0) {
                r = std::min<std::uint32_t>(255, (r * 255 + a / 2) / a);
                g = std::min<std::uint32_t>(255, (g * 255 + a / 2) / a);
                b = std::min<std::uint32_t>(255, (b * 255 + a / 2) / a);
            }
            d[0] = static_cast<std::uint8_t>(r);
            d[1] = static_cast<std::uint8_t>(g);
            d[2] = static_cast<std::uint8_t>(b);
        }
    }
    return rgb;
}

std::optional<Bytes> encodeRgbJpeg(const Bytes& rgb, int width, int height, int quality) {
    VipsImage* image = vips_image_new_from_memory(rgb.data(), rgb.size(), width, height, 3, VIPS_FORMAT_UCHAR);
    if (!image) {
        vips_error_clear();
        return std::nullopt;
    }
    image->Type = VIPS_INTERPRETATION_sRGB;
    void* buffer = nullptr;
    std::size_t length = 0;
    const int rc = vips_jpegsave_buffer(image, &buffer, &length, "Q", quality, "strip", TRUE, nullptr);
    g_object_unref(image);
    if (rc != 0 || !buffer) {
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
    // Upright first: a phone photo's orientation tag would otherwise swap
    // the axes the strokes are scaled by, and the saved photo would turn.
    auto decoded = platform::image::decodeRgbaAtWidth(imageBytes, VIPS_MAX_COORD);
    if (!decoded || decoded->width <= 0 || decoded->height <= 0) return std::nullopt;
    const int w = decoded->width;
    const int h = decoded->height;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    fillSurface(surface, *decoded);
    decoded.reset();
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, w / drawing.canvasWidth, h / drawing.canvasHeight);
    for (const auto& layer : drawing.layers) paintSignatureLayer(cr, layer);
    cairo_destroy(cr);
    Bytes rgb = readBackRgb(surface, w, h);
    cairo_surface_destroy(surface);
    if (rgb.empty()) return std::nullopt;
    return encodeRgbJpeg(rgb, w, h, kAnnotatedJpegQuality);
}

platform::Future<std::optional<Bytes>> compositeAnnotation(AnnotationDrawing drawing, Bytes imageBytes) {
    if (!(drawing.canvasWidth > 0) || !(drawing.canvasHeight > 0))
        return platform::makeReadyFuture(std::optional<Bytes>());
    return platform::image::imagingPool().run([drawing = std::move(drawing), bytes = std::move(imageBytes)] {
        return compositeAnnotationNow(drawing, bytes);
    });
}

}  // namespace quorvane
