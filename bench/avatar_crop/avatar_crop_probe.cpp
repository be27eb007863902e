// The avatar crop's hot paths against a baseline in the same run, medians
// of --runs (default 15):
// - the JPEG encode of a 1024x1024 crop next to a bare vips_jpegsave_buffer
//   of the same RGBA pixels at quality 85 (within 1.2x);
// - the export of a 4000x3000 photo: the one step that runs on the UI
//   thread (the read-back of the rendered square) within one frame (16.7 ms),
//   the decode, render and encode running on workers;
// - a preview repaint of the decoded photo per drag step next to painting a
//   pre-scaled surface of the viewport's size under the same dim and
//   outline (within 2x).
// Prints the medians, the ratios and PASS/FAIL lines; exits 1 on a FAIL.
//   bin/avatar_crop_bench [--runs N]
#include <cairo.h>
#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/views/shared/avatar_crop/avatar_crop_render.h"
#include "platform/image/image_codec.h"
#include "tests/platform/image/image_fixtures.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Gradients under a little noise, so the encoder has a photo's work to do.
quorvane::AvatarBytes photoLikeRgba(int side) {
    quorvane::AvatarBytes rgba(std::size_t(side) * side * 4);
    unsigned seed = 12345;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = int(seed >> 27);
            std::uint8_t* p = &rgba[(std::size_t(y) * side + x) * 4];
            p[0] = std::uint8_t(std::min(255, x * 255 / side + noise));
            p[1] = std::uint8_t(std::min(255, y * 255 / side + noise));
            p[2] = std::uint8_t(std::min(255, 128 + noise * 3));
            p[3] = 255;
        }
    return rgba;
}

std::size_t bareJpegSave(const std::vector<std::uint8_t>& rgba, int side) {
    VipsImage* in = vips_image_new_from_memory(rgba.data(), rgba.size(), side, side, 4, VIPS_FORMAT_UCHAR);
    void* buffer = nullptr;
    std::size_t length = 0;
    if (!in || vips_jpegsave_buffer(in, &buffer, &length, "Q", 85, "strip", TRUE, nullptr) != 0) {
        std::fprintf(stderr, "avatar_crop_bench: bare encode failed\n");
        std::exit(2);
    }
    g_object_unref(in);
    g_free(buffer);
    return length;
}

bool report(const char* what, double app, double base, double limit) {
    const double ratio = app / base;
    const bool pass = ratio <= limit;
    std::printf("%-34s app %8.2f ms  baseline %8.2f ms  ratio %.2f  %s (within %.1fx)\n", what, app, base, ratio,
                pass ? "PASS" : "FAIL", limit);
    return pass;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 15;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    platform::image::initImaging();
    bool ok = true;

    // JPEG encode of a 1024 square.
    const int side = 1024;
    const auto rgba = photoLikeRgba(side);
    std::vector<double> app, base;
    for (int r = 0; r < runs; ++r) {
        auto t = Clock::now();
        bareJpegSave(rgba, side);
        base.push_back(msSince(t));
        t = Clock::now();
        quorvane::encodeRgbaToJpegSync({rgba, side, side, quorvane::kAvatarJpegQuality});
        app.push_back(msSince(t));
    }
    ok &= report("JPEG encode 1024x1024", medianOf(app), medianOf(base), 1.2);

    // The export of a 4000x3000 photo: only the read-back is on the UI thread.
    const auto photo = quorvane::testing::splitJpeg(4000, 3000);
    auto source = quorvane::decodeAvatarSourceSync(photo);
    const auto geometry = quorvane::AvatarCropGeometry::initial({double(source->width()), double(source->height())});
    std::vector<double> readBack, render;
    for (int r = 0; r < runs; ++r) {
        auto t = Clock::now();
        auto rendered = quorvane::renderAvatarCropSync(*source, geometry);
        render.push_back(msSince(t));
        t = Clock::now();
        auto pixels = quorvane::readAvatarRgba(rendered.get());
        readBack.push_back(msSince(t));
        if (!pixels) ok = false;
    }
    const double frame = 1000.0 / 60;
    const double uiStep = medianOf(readBack);
    const bool fits = uiStep <= frame;
    std::printf("%-34s UI thread %6.2f ms (render on a worker %.2f ms)  %s (within one frame, %.1f ms)\n",
                "export of 4000x3000", uiStep, medianOf(render), fits ? "PASS" : "FAIL", frame);
    ok &= fits;

    // A preview repaint per drag step next to a pre-scaled viewport surface.
    const int area = 480;
    const double viewport = area - 32;
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, area, area);
    cairo_surface_t* prescaled = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(viewport), int(viewport));
    {
        cairo_t* cr = cairo_create(prescaled);
        cairo_scale(cr, viewport / source->width(), viewport / source->width());
        cairo_set_source_surface(cr, source->surface(), 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    quorvane::AvatarCropPainter painter{source, geometry, viewport};
    std::vector<double> preview, plain;
    for (int r = 0; r < runs; ++r) {
        painter.geometry = painter.geometry.panBy({3, 1}, viewport);
        cairo_t* cr = cairo_create(target);
        auto t = Clock::now();
        painter.paint(cr, area, area);
        cairo_surface_flush(target);
        preview.push_back(msSince(t));
        cairo_destroy(cr);
        cr = cairo_create(target);
        t = Clock::now();
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_source_surface(cr, prescaled, 16, 16);
        cairo_paint(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_rectangle(cr, 0, 0, area, area);
        cairo_new_sub_path(cr);
        cairo_arc(cr, area / 2.0, area / 2.0, viewport / 2, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.65);
        cairo_fill(cr);
        cairo_arc(cr, area / 2.0, area / 2.0, viewport / 2, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        cairo_surface_flush(target);
        plain.push_back(msSince(t));
        cairo_destroy(cr);
    }
    cairo_surface_destroy(prescaled);
    cairo_surface_destroy(target);
    ok &= report("preview repaint per drag step", medianOf(preview), medianOf(plain), 2.0);
    return ok ? 0 : 1;
}
