#include "app/views/shared/avatar_crop/avatar_crop_render.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/async/event_loop.h"
#include "platform/image/image_codec.h"
#include "platform/image/image_jobs.h"
#include "platform/image/rgb_raster.h"

namespace quorvane {

namespace {

// Halved copies stop once the shorter side would fall below this.
constexpr int kSmallestLevelSide = 128;

cairo_filter_t cairoFilter(AvatarFilterQuality quality) {
    switch (quality) {
        case AvatarFilterQuality::low:
            return CAIRO_FILTER_FAST;
        case AvatarFilterQuality::medium:
            return CAIRO_FILTER_GOOD;
        case AvatarFilterQuality::high:
            return CAIRO_FILTER_BEST;
    }
    return CAIRO_FILTER_GOOD;
}

cairo_surface_t* halved(cairo_surface_t* source) {
    const int w = std::max(1, cairo_image_surface_get_width(source) / 2);
    const int h = std::max(1, cairo_image_surface_get_height(source) / 2);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(out);
    cairo_scale(cr, double(w) / cairo_image_surface_get_width(source), double(h) / cairo_image_surface_get_height(source));
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out);
    return out;
}

// Straight RGBA (4 bands) into a premultiplied native-order surface.
cairo_surface_t* surfaceFromRgba(const std::uint8_t* rgba, int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        throw std::runtime_error("no memory for the decoded photo");
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
        const std::uint8_t* in = rgba + std::size_t(y) * width * 4;
        for (int x = 0; x < width; ++x, in += 4) {
            const std::uint32_t a = in[3];
            auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            row[x] = a << 24 | pre(in[0]) << 16 | pre(in[1]) << 8 | pre(in[2]);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// Runs `job` on a thread of its own; the answer comes back on the loop.
template <class R, class F>
platform::Future<R> runOnOwnThread(F job) {
    platform::EventLoop& loop = platform::EventLoop::current();
    platform::Promise<R> promise(loop);
    loop.beginExternalWork();
    std::thread([job = std::move(job), promise, link = loop.threadLink()]() mutable {
        std::optional<R> value;
        std::exception_ptr error;
        try {
            value.emplace(job());
        } catch (...) {
            error = std::current_exception();
        }
        link->post([promise, value = std::move(value), error]() mutable {
            if (error)
                promise.setError(error);
            else
                promise.setValue(std::move(*value));
        });
        link->endWork();
    }).detach();
    return promise.future();
}

}  // namespace

AvatarSourceImage::AvatarSourceImage(cairo_surface_t* surface)
    : width_(cairo_image_surface_get_width(surface)), height_(cairo_image_surface_get_height(surface)) {
    levels_.push_back(surface);
    while (true) {
        cairo_surface_t* last = levels_.back();
        const int w = cairo_image_surface_get_width(last), h = cairo_image_surface_get_height(last);
        if (std::min(w, h) / 2 < kSmallestLevelSide) break;
        levels_.push_back(halved(last));
    }
}

AvatarSourceImage::~AvatarSourceImage() {
    for (cairo_surface_t* s : levels_) cairo_surface_destroy(s);
}

cairo_surface_t* AvatarSourceImage::levelFor(double scale, double& levelScale) const {
    std::size_t i = 0;
    while (i + 1 < levels_.size() &&
           double(cairo_image_surface_get_width(levels_[i + 1])) / width_ >= scale)
        ++i;
    levelScale = double(cairo_image_surface_get_width(levels_[i])) / width_;
    return levels_[i];
}

AvatarSource decodeAvatarSourceSync(const AvatarBytes& bytes) {
    auto header = platform::image::readHeader(bytes);
    if (!header) throw std::runtime_error("not an image this app reads");
    if (std::uint64_t(header->width) * std::uint64_t(header->height) > kAvatarSourceMaxPixels)
        throw std::runtime_error("the photo is above the pixel cap");
    // A box of 3072 on both sides caps the longer side, whichever it is
    // once the orientation is applied.
    const platform::image::RgbaImage rgba =
        platform::image::decodeRgbaWithin(bytes, kAvatarSourceMaxSide, kAvatarSourceMaxSide);
    return std::make_shared<const AvatarSourceImage>(surfaceFromRgba(rgba.pixels.data(), rgba.width, rgba.height));
}

platform::Future<AvatarSource> decodeAvatarSource(AvatarBytes bytes) {
    return platform::image::imagingPool().run([bytes = std::move(bytes)] { return decodeAvatarSourceSync(bytes); });
}

void paintRotatedAvatarSource(cairo_t* cr, const AvatarSourceImage& image, int quarterTurns,
                              AvatarFilterQuality filterQuality, double screenScale) {
    const double w = image.width(), h = image.height();
    const bool odd = quarterTurns % 2 != 0;
    const double turnedW = odd ? h : w, turnedH = odd ? w : h;
    double levelScale = 1;
    cairo_surface_t* level = image.levelFor(std::min(1.0, screenScale), levelScale);
    cairo_save(cr);
    cairo_translate(cr, turnedW / 2, turnedH / 2);
    cairo_rotate(cr, quarterTurns * M_PI / 2);
    cairo_translate(cr, -w / 2, -h / 2);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_clip(cr);
    cairo_scale(cr, 1 / levelScale, 1 / levelScale);
    cairo_set_source_surface(cr, level, 0, 0);
    // From a halved copy the rest of the way is at most a halving, where
    // bilinear sampling looks as good as the slower filters.
    const double rest = std::min(1.0, screenScale) / levelScale;
    const bool nearLevel = filterQuality == AvatarFilterQuality::medium && rest >= 0.5;
    cairo_pattern_set_filter(cairo_get_source(cr), nearLevel ? CAIRO_FILTER_BILINEAR : cairoFilter(filterQuality));
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
}

void AvatarCropPainter::paint(cairo_t* cr, double width, double height) const {
    const double v = viewportSide;
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    if (image) {
        cairo_save(cr);
        cairo_rectangle(cr, 0, 0, width, height);
        cairo_clip(cr);
        cairo_translate(cr, width / 2, height / 2);
        const double scale = v / geometry.cropSide();
        cairo_scale(cr, scale, scale);
        cairo_translate(cr, -geometry.center().dx, -geometry.center().dy);
        double deviceX = 1, deviceY = 1;
        cairo_surface_get_device_scale(cairo_get_target(cr), &deviceX, &deviceY);
        paintRotatedAvatarSource(cr, *image, geometry.quarterTurns(), AvatarFilterQuality::medium, scale * deviceX);
        cairo_restore(cr);
    }
    // Everything but the circle, dimmed.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_new_sub_path(cr);
    cairo_arc(cr, width / 2, height / 2, v / 2, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.65);
    cairo_fill(cr);
    cairo_arc(cr, width / 2, height / 2, v / 2, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_restore(cr);
}

AvatarRendered renderAvatarCropSync(const AvatarSourceImage& image, const AvatarCropGeometry& geometry) {
    const int side = geometry.outputSide();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    AvatarRendered out(surface, cairo_surface_destroy);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("could not render the crop");
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    const CropRect rect = geometry.cropRect();
    const double scale = side / rect.width;
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -rect.left, -rect.top);
    paintRotatedAvatarSource(cr, image, geometry.quarterTurns(), AvatarFilterQuality::high, scale);
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("could not render the crop");
    cairo_surface_flush(surface);
    return out;
}

platform::Future<AvatarRendered> renderAvatarCrop(AvatarSource image, AvatarCropGeometry geometry) {
    return platform::image::imagingPool().run(
        [image = std::move(image), geometry] { return renderAvatarCropSync(*image, geometry); });
}

std::optional<AvatarBytes> readAvatarRgba(cairo_surface_t* surface) {
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
        return std::nullopt;
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    if (!data || width <= 0 || height <= 0) return std::nullopt;
    const int stride = cairo_image_surface_get_stride(surface);
    AvatarBytes out(std::size_t(width) * height * 4);
    std::uint8_t* o = out.data();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
        for (int x = 0; x < width; ++x, o += 4) {
            const std::uint32_t p = row[x];
            const std::uint32_t a = p >> 24;
            auto straight = [a](std::uint32_t c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
            o[0] = std::uint8_t(straight(p >> 16 & 0xff));
            o[1] = std::uint8_t(straight(p >> 8 & 0xff));
            o[2] = std::uint8_t(straight(p & 0xff));
            o[3] = std::uint8_t(a);
        }
    }
    return out;
}

AvatarBytes encodeRgbaToJpegSync(const AvatarJpegRequest& request) {
    if (request.width <= 0 || request.height <= 0 ||
        request.rgba.size() < std::size_t(request.width) * request.height * 4)
        throw std::runtime_error("the pixels do not match their size");
    // JPEG has no alpha: the rendered square is opaque, so the three colour
    // bands are all there is.
    return platform::image::encodeRgbaJpeg(request.rgba.data(), request.width, request.height, request.quality);
}

platform::Future<AvatarBytes> encodeRgbaToJpeg(AvatarBytes rgba, int width, int height) {
    AvatarJpegRequest request{std::move(rgba), width, height, kAvatarJpegQuality};
    return runOnOwnThread<AvatarBytes>([request = std::move(request)] { return encodeRgbaToJpegSync(request); });
}

platform::Future<AvatarBytes> encodeAvatarJpeg(AvatarRendered image) {
    std::optional<AvatarBytes> rgba = readAvatarRgba(image.get());
    if (!rgba) return platform::makeFailedFuture<AvatarBytes>(std::runtime_error("could not read the cropped pixels"));
    const int width = cairo_image_surface_get_width(image.get()), height = cairo_image_surface_get_height(image.get());
    image.reset();
    return encodeRgbaToJpeg(std::move(*rgba), width, height);
}

}  // namespace quorvane
