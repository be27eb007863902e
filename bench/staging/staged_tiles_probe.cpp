// Staging 30 twelve-megapixel JPEGs on the create-case strip: the time from
// handing them to the staging controller until all 30 tiles have painted
// their picture, against `vipsthumbnail -s 208` over the same files in the
// same run (its start-up included), with the peak resident size. Runs in an
// Xvfb wide enough to show every tile (see staged_tiles_bench.in).
//   staged_tiles_probe [--runs N]
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "app/services/enhance_preview/enhance_preview_service.h"
#include "app/views/cases/components/photo_tile.h"
#include "app/views/cases/create/case_photo_strip.h"
#include "app/views/photo/uploader_controller.h"
#include "bench/tool_timing.h"
#include "platform/async/glib_event_loop.h"
#include "platform/image/imaging_module.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace fs = std::filesystem;
using quorvane::bench::BenchClock;
using quorvane::bench::msSince;

namespace {

constexpr int kPhotos = 30;
constexpr double kAllowedRatio = 1.5;

// A camera-like 4000x3000 JPEG: gradients with grain, so it compresses and
// decodes like a photo rather than a flat test card.
std::vector<std::uint8_t> cameraJpeg(int seed) {
    constexpr int w = 4000, h = 3000;
    GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
    guchar* px = gdk_pixbuf_get_pixels(p);
    const int stride = gdk_pixbuf_get_rowstride(p);
    std::mt19937 grain(static_cast<unsigned>(seed));
    for (int y = 0; y < h; ++y) {
        guchar* row = px + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < w; ++x) {
            const int n = static_cast<int>(grain() % 24) - 12;
            row[x * 3 + 0] = static_cast<guchar>(std::clamp(120 + 100 * std::sin((x + seed * 300) / 700.0) + n, 0.0, 255.0));
            row[x * 3 + 1] = static_cast<guchar>(std::clamp(90 + y * 120 / h + n, 0, 255));
            row[x * 3 + 2] = static_cast<guchar>(std::clamp(140 + 80 * std::cos((x + y) / 900.0) + n, 0.0, 255.0));
        }
    }
    gchar* buffer = nullptr;
    gsize length = 0;
    std::vector<std::uint8_t> out;
    if (gdk_pixbuf_save_to_buffer(p, &buffer, &length, "jpeg", nullptr, "quality", "90", nullptr))
        out.assign(reinterpret_cast<std::uint8_t*>(buffer), reinterpret_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    g_object_unref(p);
    return out;
}

// Runs GTK and the loop until `done` or the bound.
template <class P>
bool pump(P done, double boundMs) {
    const auto start = BenchClock::now();
    while (!done() && msSince(start) < boundMs) gtk_main_iteration_do(FALSE), g_usleep(200);
    return done();
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = quorvane::bench::runsFromArgs(argc, argv, 3);
    if (!gtk_init_check(&argc, &argv)) quorvane::bench::benchDie("staged_tiles_probe", "no display");
    Gtk::Main::init_gtkmm_internals();
    platform::GLibEventLoop loop;

    const fs::path dir = fs::temp_directory_path() / ("staged-tiles-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir / "thumbs");
    std::vector<std::string> paths;
    std::vector<std::vector<std::uint8_t>> samples;
    for (int s = 0; s < 3; ++s) samples.push_back(cameraJpeg(s));
    for (int i = 0; i < kPhotos; ++i) {
        const fs::path path = dir / ("photo_" + std::to_string(i) + ".jpg");
        const auto& bytes = samples[static_cast<std::size_t>(i % 3)];
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        paths.push_back(path.string());
    }

    std::vector<double> base, app;
    for (int r = 0; r < runs; ++r) {
        std::vector<std::string> args{"vipsthumbnail", "-s", "208", "-o", (dir / "thumbs" / "%s_t.jpg").string()};
        args.insert(args.end(), paths.begin(), paths.end());
        base.push_back(quorvane::bench::runToolMs(args));
    }

    for (int r = 0; r < runs; ++r) {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(quorvane::imagingCapabilityProbeProvider.overrideWithValue(
            quorvane::ImagingCapabilityAnswer::off));
        auto container = std::make_unique<platform::ProviderContainer>(std::move(o));
        auto keep = platform::listen(*container, quorvane::uploaderControllerProvider,
                                     [](const quorvane::UploaderState*, const quorvane::UploaderState&) {});
        auto window = std::make_unique<Gtk::Window>();
        window->set_default_size(3560, 400);
        auto* strip = Gtk::make_managed<quorvane::CasePhotoStrip>(*container, std::nullopt);
        window->add(*strip);
        platform::ProviderScope::attach(*window, *container);
        window->show_all();
        pump([&] { return strip->get_mapped(); }, 5000);
        pump([] { return false; }, 200);

        std::vector<quorvane::PickedFile> files;
        for (const auto& p : paths) files.push_back(quorvane::PickedFile::onDisk(p, std::string("image/jpeg"), fs::file_size(p)));
        const auto start = BenchClock::now();
        auto staging = platform::notifier(*container, quorvane::uploaderControllerProvider)->uploadMedia(false, files);
        auto allPainted = [&] {
            int painted = 0;
            for (const auto& p : paths)
                if (auto* tile = dynamic_cast<quorvane::PhotoTile*>(strip->items().itemWidget(p)))
                    painted += tile->picture().painted() ? 1 : 0;
            return painted == kPhotos;
        };
        if (!pump(allPainted, 60000)) quorvane::bench::benchDie("staged_tiles_probe", "not every tile painted");
        app.push_back(msSince(start));
        window.reset();
        keep.close();
        container.reset();
        pump([] { return false; }, 100);
    }

    const double a = quorvane::bench::medianOf(app), b = quorvane::bench::medianOf(base);
    const double ratio = a / b;
    std::printf("staging %d 12 MP JPEGs until every tile painted: %.0f ms; vipsthumbnail -s 208: %.0f ms; "
                "ratio %.2f (at most %.1f); peak resident %.0f MB\n",
                kPhotos, a, b, ratio, kAllowedRatio, quorvane::bench::peakRssMb());
    std::error_code ec;
    fs::remove_all(dir, ec);
    return ratio <= kAllowedRatio ? 0 : 1;
}
