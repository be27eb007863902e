// Stored photos and the screen crop against the libraries they are built
// on, on the same files in one run, alternating, medians of --runs
// (default 7):
// - a disk-cache hit of a photo signed afresh (a new date and signature,
//   the same object) next to reading the same file and decoding it with
//   libvips at the same width; the hit must make no request;
// - the screen detector on a decoded 12-MP photo next to that decode;
// - decode, perspective warp to 3000 px and JPEG at quality 92 next to
//   libvips loading, `vips_affine` to the same output size and
//   `jpegsave Q=92`;
// - the photo decoder's base64 on a worker next to a bare
//   `g_base64_decode` of the same text.
// Prints the medians, the ratios and PASS/FAIL lines; exits 1 on a FAIL.
//   bin/photos_bench [--runs N]
#include <glib.h>
#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/providers/photo/photo_decoder_provider.h"
#include "bench/cases/bench_timing.h"
#include "app/services/image/photo_disk_cache.h"
#include "platform/state/providers.h"
#include "app/services/screen_crop/screen_crop_engine.h"
#include "app/services/screen_crop/screen_rect_detector.h"
#include "platform/async/test_event_loop.h"
#include "platform/db/database.h"
#include "platform/image/image_memory_cache.h"
#include "platform/image/rgb_raster.h"
#include "tests/platform/http/loopback_server.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "photos_bench: %s\n", what.c_str());
    std::exit(2);
}

// Smooth gradients under fine grain, with a bright screen in the middle:
// it encodes to the megabytes a phone writes and has edges to find.
Bytes screenPhotoJpeg(int width, int height, int quality) {
    platform::image::RgbImage img{width, height, platform::image::PixelBuffer(std::size_t(width) * height * 3)};
    std::uint32_t state = 0x9E3779B9u;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int grain = int(state % 15) - 7;
            const bool screen = x > width / 6 && x < width * 5 / 6 && y > height / 5 && y < height * 4 / 5;
            const int base[3] = {screen ? 210 : 30 + 60 * x / width, screen ? 215 : 40 + 50 * y / height,
                                 screen ? 225 : 50 + 40 * (x + y) / (width + height)};
            std::uint8_t* p = &img.pixels[(std::size_t(y) * width + x) * 3];
            for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(std::clamp(base[c] + grain, 0, 255));
        }
    }
    return platform::image::encodeRgbJpeg(img, quality);
}

struct Comparison {
    std::string what;
    bool pass = false;
};

// Alternating runs of both, medians compared.
Comparison compare(const std::string& what, int runs, double limit, const std::function<void()>& app,
                   const std::function<void()>& base) {
    const quorvane::bench::Ratio r = quorvane::bench::compareRuns(runs, app, base);
    std::printf("%-52s app %8.2f ms   base %8.2f ms   ratio %.2f (at most %.1f)\n", what.c_str(),
                r.candidateUs / 1000, r.baselineUs / 1000, r.ratio(), limit);
    return {what, r.baselineUs > 0 && r.ratio() <= limit};
}

Bytes readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    Bytes bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!in) die("cannot read " + path);
    return bytes;
}

// The photo's file as the disk cache keeps it: the only file under `root`
// of the photo's size.
std::string cachedFileOf(const std::string& root, std::size_t size) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.file_size() == size) return entry.path().string();
    }
    die("the disk cache holds no file of the photo's size");
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 7;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    }
    platform::image::initImaging();
    platform::TestEventLoop loop;
    std::vector<Comparison> results;

    // 1. A re-signed photo from the disk cache.
    {
        const int width = 1080;
        const Bytes medium = screenPhotoJpeg(width, 810, 85);
        testing_http::LoopbackServer server;
        server.server().Get("/bucket/p.jpg", [&](const httplib::Request&, httplib::Response& res) {
            res.set_header("Cache-Control", "private, max-age=3600");
            res.set_header("ETag", "\"m1\"");
            res.set_content(std::string(medium.begin(), medium.end()), "image/jpeg");
        });
        server.start();
        char tmpl[] = "/tmp/qv-photos-bench-XXXXXX";
        const std::string dir = mkdtemp(tmpl);
        platform::ProviderContainer::Options options;
        options.overrides.push_back(quorvane::photoDiskCacheProvider.overrideWith([root = dir + "/quorvane"](platform::Ref) {
            return std::make_shared<quorvane::PhotoDiskCache>(quorvane::PhotoDiskCacheSettings{.root = root});
        }));
        auto container = std::make_unique<platform::ProviderContainer>(std::move(options));
        const quorvane::ImagingConfig storage{"127.0.0.1", true};
        int signing = 0;
        auto signedUrl = [&] {
            char date[32];
            std::snprintf(date, sizeof date, "20260314T%02d%02d%02dZ", 9 + signing / 3600 % 10, signing / 60 % 60,
                          signing % 60);
            ++signing;
            return server.url("/bucket/p.jpg?X-Goog-Date=" + std::string(date) +
                              "&X-Goog-Expires=3600&X-Goog-Signature=s" + std::to_string(signing) +
                              "&response-cache-control=private%2C%20max-age%3D3600");
        };
        auto draw = [&] {
            platform::image::ImageMemoryCache memory;
            auto f = memory.resolve(quorvane::photoImageProvider(signedUrl(), quorvane::photoDiskCacheOf(container.get()), {}, storage), width);
            loop.runUntilIdle();
            if (!f.hasValue() || !f.get() || f.get()->width() != width) die("the photo did not draw");
        };
        draw();  // the one download
        const std::size_t requestsAfterFirst = server.count("/bucket/p.jpg");
        const std::string file = cachedFileOf(dir, medium.size());
        results.push_back(compare("disk-cache hit after re-signing vs read + libvips", runs, 1.5, draw, [&] {
            const Bytes bytes = readWhole(file);
            auto rgba = platform::image::decodeRgbaAtWidth(bytes, width);
            if (!rgba) die("libvips did not decode the file");
        }));
        const std::size_t extra = server.count("/bucket/p.jpg") - requestsAfterFirst;
        std::printf("%-52s %zu\n", "requests after the first download", extra);
        results.push_back({"no request after the first download", extra == 0});
        server.stop();
        container.reset();
        auto closeF = platform::DatabaseFactory::closeAll();
        loop.runUntilIdle();
        std::filesystem::remove_all(dir);
    }

    // 2 and 3. The screen crop on a 12-MP photo.
    const Bytes photo = screenPhotoJpeg(4000, 3000, 90);
    std::printf("screen photo: 4000x3000, %.1f MB\n", photo.size() / 1e6);
    {
        std::optional<platform::image::RgbImage> upright;
        results.push_back(compare(
            "detect vs the full decode it follows", runs, 1.0,
            [&] {
                if (!upright) upright = platform::image::decodeUprightRgb(photo);
                if (!quorvane::ScreenRectDetector().detect(*upright)) die("no screen found");
            },
            [&] {
                if (!platform::image::decodeUprightRgb(photo)) die("the photo did not decode");
            }));
    }
    {
        const quorvane::CropQuad quad({0.05, 0.08}, {0.95, 0.05}, {0.97, 0.95}, {0.03, 0.92});
        const auto [outW, outH] = quad.scale(4000, 3000).outputSize();
        std::printf("warp output: %dx%d\n", outW, outH);
        results.push_back(compare(
            "decode + warp + JPEG 92 vs vips affine + jpegsave", runs, 2.0,
            [&] {
                if (!quorvane::warpScreenCropSync({photo, quad})) die("the warp gave nothing");
            },
            [&, outW = outW, outH = outH] {
                VipsImage* in = vips_image_new_from_buffer(photo.data(), photo.size(), "", nullptr);
                VipsImage* out = nullptr;
                VipsArrayInt* area = vips_array_int_newv(4, 0, 0, outW, outH);
                void* buffer = nullptr;
                std::size_t length = 0;
                const bool ok = in &&
                                vips_affine(in, &out, double(outW) / 4000, 0, 0, double(outH) / 3000, "oarea", area,
                                            nullptr) == 0 &&
                                vips_jpegsave_buffer(out, &buffer, &length, "Q", 92, nullptr) == 0;
                vips_area_unref(VIPS_AREA(area));
                if (out) g_object_unref(out);
                if (in) g_object_unref(in);
                g_free(buffer);
                if (!ok) die(std::string("libvips failed: ") + vips_error_buffer());
            }));
    }

    // 4. Base64 on a worker.
    {
        gchar* text = g_base64_encode(photo.data(), photo.size());
        const std::string b64 = text;
        g_free(text);
        results.push_back(compare(
            "worker base64 decode vs g_base64_decode", runs, 1.2,
            [&] {
                auto f = quorvane::decodeBase64OnWorker(b64);
                loop.runUntilIdle();
                if (!f.hasValue() || f.get().size() != photo.size()) die("the worker did not decode");
            },
            [&] {
                gsize length = 0;
                guchar* raw = g_base64_decode(b64.c_str(), &length);
                if (length != photo.size()) die("g_base64_decode did not decode");
                g_free(raw);
            }));
    }

    bool allPass = true;
    for (const auto& c : results) {
        allPass = allPass && c.pass;
        std::printf("%s %s\n", c.pass ? "PASS" : "FAIL", c.what.c_str());
    }
    return allPass ? 0 : 1;
}
