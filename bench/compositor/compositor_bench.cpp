// The annotation compositor on a 4000x3000 photo-like JPEG (decode upright,
// paint, strokes, read back, encode at quality 92) next to
// `vips copy in.jpg out.jpg[Q=92]` on the same file, alternating, medians of
// --runs (default 7). The tool pays its own start-up, which is measured
// apart (`vips --version`) and printed with the ratio without it. Prints the medians, the ratio, the peak
// resident size and PASS/FAIL (within 1.5x); exits 1 on a FAIL.
//   bin/compositor_bench [--runs N]
#include <unistd.h>
#include <vips/vips.h>

#include <fstream>

#include "app/views/annotation/annotation_compositor.h"
#include "bench/tool_timing.h"
#include "platform/image/image_codec.h"

using namespace quorvane::bench;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Gradients under fine noise: encodes to the few megabytes a phone writes.
Bytes benchPhotoJpeg(int width, int height) {
    platform::image::initImaging();
    std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
    std::uint32_t state = 0x9E3779B9u;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int grain = int(state % 15) - 7;
            const int base[3] = {40 + 170 * x / width, 60 + 140 * y / height, 90 + 80 * (x + y) / (width + height)};
            std::uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
            for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(std::clamp(base[c] + grain, 0, 255));
        }
    }
    VipsImage* img = vips_image_new_from_memory(rgb.data(), rgb.size(), width, height, 3, VIPS_FORMAT_UCHAR);
    if (!img) benchDie("compositor_bench", "cannot make the test photo");
    img->Type = VIPS_INTERPRETATION_sRGB;
    void* buffer = nullptr;
    std::size_t length = 0;
    const bool ok = vips_jpegsave_buffer(img, &buffer, &length, "Q", 90, nullptr) == 0;
    g_object_unref(img);
    if (!ok) benchDie("compositor_bench", "cannot encode the test photo");
    Bytes out(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    return out;
}

quorvane::AnnotationDrawing benchDrawing() {
    quorvane::AnnotationPenLayer red, blue;
    red.colorRgb = 0xF44336;
    blue.colorRgb = 0x2196F3;
    for (int s = 0; s < 12; ++s) {
        quorvane::AnnotationStroke stroke;
        for (int i = 0; i < 60; ++i) stroke.push_back({40.0 + i * 12, 30.0 + s * 45 + 20 * std::sin(i / 6.0)});
        (s % 2 ? blue : red).strokes.push_back(stroke);
    }
    red.strokes.push_back({{400, 300}});
    quorvane::AnnotationDrawing d;
    d.layers = {red, blue};
    d.canvasWidth = 800;
    d.canvasHeight = 600;
    return d;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = runsFromArgs(argc, argv, 7);
    char dirTemplate[] = "/tmp/compositor-bench-XXXXXX";
    if (!mkdtemp(dirTemplate)) benchDie("compositor_bench", "no temporary folder");
    const std::string dir = dirTemplate;
    const Bytes photo = benchPhotoJpeg(4000, 3000);
    const std::string in = dir + "/in.jpg";
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(photo.data()), std::streamsize(photo.size()));
    const std::vector<std::string> tool = {"vips", "copy", in, dir + "/out.jpg[Q=92]"};
    const quorvane::AnnotationDrawing drawing = benchDrawing();

    const double rssBefore = peakRssMb();
    std::size_t outSize = 0;
    auto app = [&] {
        auto jpeg = quorvane::compositeAnnotationNow(drawing, photo);
        if (!jpeg) benchDie("compositor_bench", "the compositor gave nothing");
        outSize = jpeg->size();
    };
    app();
    runToolMs(tool);
    std::vector<double> startups, appTimes, toolTimes;
    for (int i = 0; i < 5; ++i) startups.push_back(runToolMs({"vips", "--version"}));
    const double startup = medianOf(startups);
    for (int i = 0; i < runs; ++i) {
        const auto start = BenchClock::now();
        app();
        appTimes.push_back(msSince(start));
        toolTimes.push_back(runToolMs(tool));
    }
    const double appMs = medianOf(appTimes), toolMs = medianOf(toolTimes);
    const double ratio = toolMs > 0 ? appMs / toolMs : 0;
    std::printf("input %zu bytes, output %zu bytes (4000x3000)\n", photo.size(), outSize);
    std::printf("vips start-up %.1f ms (in every tool time below, as in the other image benchmarks)\n", startup);
    std::printf("%-44s app %8.1f ms   tool %8.1f ms   ratio %.2f\n", "composite 4000x3000 vs vips copy [Q=92]", appMs,
                toolMs, ratio);
    std::printf("without the tool's start-up: tool %.1f ms, ratio %.2f\n", toolMs - startup,
                toolMs - startup > 0 ? appMs / (toolMs - startup) : 0.0);
    std::printf("peak resident size %.1f MB (%.1f MB before compositing)\n", peakRssMb(), rssBefore);
    const bool pass = ratio <= 1.5;
    std::printf("%s compositing within 1.5x of vips copy\n", pass ? "PASS" : "FAIL");
    std::remove(in.c_str());
    std::remove((dir + "/out.jpg").c_str());
    rmdir(dir.c_str());
    return pass ? 0 : 1;
}
