// Drawing and encoding an export card, per preset: the card with a photo,
// a procedure and the product mark, rendered at its full size and encoded
// as PNG, as a ratio to two floors of the same size measured in the same
// run: cairo writing a blank surface as PNG (the encoding alone), and
// libvips shrinking a photo to that size and saving it as PNG (what an
// image tool pays for a picture of that size). And a carousel of ten cards
// as the carousel flow makes it (each card drawn on the calling thread, its
// PNG encoded on a worker, one card after the other) as a ratio to ten
// single cards drawn and encoded in a row, with the longest turn the calling
// thread spent drawing one card (longest_turn_ms, to stay under 50 ms).
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <future>

#include "app/config/theme/bundled_fonts.h"
#include "app/views/cases/export/case_export_card.h"
#include "app/views/cases/export/case_export_renderer.h"
#include "bench/ratio_main.h"
#include "tests/platform/image/image_fixtures.h"

namespace {

using namespace quorvane;

CaseExportImage benchPhoto() {
    static CaseExportImage photo = [] {
        auto s = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1600, 1200);
        auto cr = Cairo::Context::create(s);
        auto g = Cairo::LinearGradient::create(0, 0, 1600, 1200);
        g->add_color_stop_rgb(0, 0.9, 0.5, 0.4);
        g->add_color_stop_rgb(1, 0.1, 0.5, 0.5);
        cr->set_source(g);
        cr->paint();
        return s;
    }();
    return photo;
}

CaseExportCard benchCard(CaseExportPreset preset) {
    CaseExportCard card;
    card.preset = preset;
    card.title = "Anterior composite";
    card.subtitle = "Before and after";
    card.clinicianLine = "Dana Reyes, DDS";
    card.handle = "drreyes";
    card.primaryCode = "D2330";
    card.procedureLabels = {"Resin-based composite, one surface, anterior"};
    card.stageLabel = "After";
    card.photo = benchPhoto();
    card.quorvaneMarkImage =
        Cairo::ImageSurface::create_from_png(BundledFonts::assetsDirectory() + "/images/export-quorvane-mark-light.png");
    return card;
}

void BM_CardRenderAndPng(benchmark::State& state, CaseExportPreset preset) {
    const CaseExportCard card = benchCard(preset);
    for (auto _ : state) {
        const auto png = CaseExportRenderer::encodePng(card.render());
        benchmark::DoNotOptimize(png.data());
        if (png.empty()) state.SkipWithError("no PNG");
    }
}

// Ten cards of one preset, each with a photo of its own.
std::vector<CaseExportCard> carouselCards(CaseExportPreset preset) {
    std::vector<CaseExportCard> cards;
    for (int i = 0; i < 10; ++i) {
        CaseExportCard card = benchCard(preset);
        auto s = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1600, 1200);
        auto cr = Cairo::Context::create(s);
        cr->set_source_rgb(0.1 * i, 0.5, 1.0 - 0.1 * i);
        cr->paint();
        card.photo = s;
        card.stageLabel = "Stage " + std::to_string(i + 1);
        cards.push_back(std::move(card));
    }
    return cards;
}

void BM_TenSingleCards(benchmark::State& state) {
    const auto cards = carouselCards(CaseExportPreset::portrait45);
    for (auto _ : state) {
        for (const auto& card : cards) {
            const auto png = CaseExportRenderer::encodePng(card.render());
            benchmark::DoNotOptimize(png.data());
        }
    }
}

void BM_CarouselOfTen(benchmark::State& state) {
    const auto cards = carouselCards(CaseExportPreset::portrait45);
    double longestTurnMs = 0;
    for (auto _ : state) {
        std::vector<std::vector<std::uint8_t>> files;
        for (const auto& card : cards) {
            const auto started = std::chrono::steady_clock::now();
            CaseExportImage drawn = card.render();
            longestTurnMs = std::max(
                longestTurnMs,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
            auto encoding = std::async(std::launch::async, [drawn] { return CaseExportRenderer::encodePng(drawn); });
            files.push_back(encoding.get());
        }
        benchmark::DoNotOptimize(files.data());
    }
    // Read against the 50 ms a turn of the UI loop may take.
    state.counters["longest_turn_ms"] = longestTurnMs;
}

BENCHMARK(BM_TenSingleCards)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CarouselOfTen)->Unit(benchmark::kMillisecond)->UseRealTime();

cairo_status_t discardPng(void*, const unsigned char*, unsigned int) { return CAIRO_STATUS_SUCCESS; }

void BM_CairoBlankPng(benchmark::State& state, CaseExportPreset preset) {
    const CaseExportPresetSize size = caseExportPresetSize(preset);
    for (auto _ : state) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height);
        benchmark::DoNotOptimize(cairo_surface_write_to_png_stream(s, discardPng, nullptr));
        cairo_surface_destroy(s);
    }
}

void BM_VipsResizeAndPng(benchmark::State& state, CaseExportPreset preset) {
    const CaseExportPresetSize size = caseExportPresetSize(preset);
    static const auto jpeg = quorvane::testing::splitJpeg(2160, 3840);
    for (auto _ : state) {
        VipsImage* out = nullptr;
        if (vips_thumbnail_buffer(const_cast<std::uint8_t*>(jpeg.data()), jpeg.size(), &out, size.width, "height",
                                  size.height, "crop", VIPS_INTERESTING_CENTRE, nullptr) != 0) {
            state.SkipWithError("vips could not resize");
            break;
        }
        void* buffer = nullptr;
        size_t length = 0;
        if (vips_pngsave_buffer(out, &buffer, &length, nullptr) != 0) state.SkipWithError("vips could not save");
        benchmark::DoNotOptimize(length);
        g_free(buffer);
        g_object_unref(out);
    }
}

#define QV_EXPORT_PRESET_BENCH(fn, preset) \
    BENCHMARK_CAPTURE(fn, preset, CaseExportPreset::preset)->Unit(benchmark::kMillisecond)->UseRealTime()

QV_EXPORT_PRESET_BENCH(BM_CardRenderAndPng, portrait45);
QV_EXPORT_PRESET_BENCH(BM_CardRenderAndPng, square);
QV_EXPORT_PRESET_BENCH(BM_CardRenderAndPng, story916);
QV_EXPORT_PRESET_BENCH(BM_CairoBlankPng, portrait45);
QV_EXPORT_PRESET_BENCH(BM_CairoBlankPng, square);
QV_EXPORT_PRESET_BENCH(BM_CairoBlankPng, story916);
QV_EXPORT_PRESET_BENCH(BM_VipsResizeAndPng, portrait45);
QV_EXPORT_PRESET_BENCH(BM_VipsResizeAndPng, square);
QV_EXPORT_PRESET_BENCH(BM_VipsResizeAndPng, story916);

}  // namespace

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0]) != 0) return 1;
    std::vector<quorvane::bench::RatioTarget> targets;
    for (const char* preset : {"portrait45", "square", "story916"}) {
        const std::string p = preset;
        targets.push_back({"card " + p + " vs blank PNG", "BM_CardRenderAndPng/" + p, "BM_CairoBlankPng/" + p, 3.0});
        targets.push_back({"card " + p + " vs vips resize and PNG", "BM_CardRenderAndPng/" + p, "BM_VipsResizeAndPng/" + p, 2.5});
    }
    targets.push_back({"carousel of ten vs ten single cards", "BM_CarouselOfTen", "BM_TenSingleCards", 1.2});
    return quorvane::bench::runRatioBenchmarks(argc, argv, targets);
}
