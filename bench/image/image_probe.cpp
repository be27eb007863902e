// The image pipeline against the tools it is built from, on the same files
// in one run, alternating app and tool, medians of --runs (default 7):
// - upload preparation (decode, upright, sRGB, strip, JPEG 92) of a 12-MP
//   phone JPEG next to `vipsthumbnail` at the photo's own size writing
//   [Q=92,strip];
// - the cloud-pick downscale of a 4000x3000 JPEG to 2400 at quality 85 next
//   to `vipsthumbnail -s 2400 -o out.jpg[Q=85]`;
// - a 15 MB PUT through the storage upload client next to `curl -T` to the
//   same loopback route.
// Each tool runs with the app's libvips thread budget (VIPS_CONCURRENCY=2)
// and pays its own start-up, which is printed apart. Prints the medians,
// the ratios and PASS/FAIL lines (within 1.2x); exits 1 on a FAIL.
//   bin/image_bench [--runs N]
#include <glib.h>
#include <glib/gstdio.h>
#include <httplib.h>
#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/repositories/gallery/gallery_repository.h"
#include "app/services/import/cloud_image_downscale.h"
#include "bench/tool_timing.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/vexo.h"
#include "platform/image/image_jobs.h"
#include "tests/platform/image/image_fixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = quorvane::bench::BenchClock;
using quorvane::bench::msSince;

[[noreturn]] void die(const std::string& what) { quorvane::bench::benchDie("image_bench", what); }

// A photo-like picture: smooth gradients under fine noise, so it encodes to
// the few megabytes a phone writes rather than to a flat colour's kilobytes.
Bytes photoLikeJpeg(int width, int height, int quality) {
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
    if (!img) die("cannot make the test photo");
    img->Type = VIPS_INTERPRETATION_sRGB;
    void* buffer = nullptr;
    std::size_t length = 0;
    const bool ok = vips_jpegsave_buffer(img, &buffer, &length, "Q", quality, nullptr) == 0;
    g_object_unref(img);
    if (!ok) die(std::string("cannot encode the test photo: ") + vips_error_buffer());
    Bytes out(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    return out;
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) die("cannot write " + path);
}

double runTool(const std::vector<std::string>& args) { return quorvane::bench::runToolMs(args); }

struct Comparison {
    std::string what;
    double appMs = 0;
    double toolMs = 0;
};

Comparison compare(const std::string& what, int runs, const std::function<void()>& app,
                   const std::vector<std::string>& tool) {
    app();  // warm: caches, the worker pool, the tool's pages
    runTool(tool);
    std::vector<double> appTimes, toolTimes;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        app();
        appTimes.push_back(msSince(start));
        toolTimes.push_back(runTool(tool));
    }
    Comparison c{what, quorvane::bench::medianOf(appTimes), quorvane::bench::medianOf(toolTimes)};
    std::printf("%-44s app %8.1f ms   tool %8.1f ms   ratio %.2f\n", what.c_str(), c.appMs, c.toolMs,
                c.toolMs > 0 ? c.appMs / c.toolMs : 0.0);
    return c;
}

struct StorageServer {
    httplib::Server http;
    std::thread thread;
    int port = 0;
    std::size_t lastLength = 0;
    StorageServer() {
        http.set_payload_max_length(64u << 20);
        http.set_tcp_nodelay(true);
        http.Put("/storage/bench", [this](const httplib::Request& req, httplib::Response& res) {
            lastLength = req.body.size();
            res.set_content("{}", "application/json");
        });
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
        while (!http.is_running()) std::this_thread::yield();
    }
    ~StorageServer() {
        http.stop();
        thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/storage/bench"; }
};

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    int runs = 7;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));

    gchar* made = g_dir_make_tmp("quorvane-image-bench-XXXXXX", nullptr);
    if (!made) die("no temporary directory");
    const std::string dir = made;
    g_free(made);

    platform::TestEventLoop loop;
    // A phone photo held upright by its orientation tag, with what a phone
    // writes about it.
    const Bytes phone = quorvane::testing::withPhoneMetadata(photoLikeJpeg(4000, 3000, 92), 6);
    const Bytes camera = quorvane::testing::withPhoneMetadata(photoLikeJpeg(4000, 3000, 92), 1);
    writeFile(dir + "/phone.jpg", phone);
    writeFile(dir + "/camera.jpg", camera);
    std::printf("image_bench: %d runs; 12-MP phone JPEG %.1f MB, 4000x3000 JPEG %.1f MB\n", runs,
                phone.size() / 1e6, camera.size() / 1e6);

    // What a tool costs before it does anything.
    Bytes tiny = photoLikeJpeg(8, 8, 90);
    writeFile(dir + "/tiny.jpg", tiny);
    std::vector<double> startups;
    for (int i = 0; i < runs; ++i)
        startups.push_back(runTool({"vipsthumbnail", dir + "/tiny.jpg", "-s", "8", "-o", dir + "/tiny_out.jpg"}));
    std::printf("vipsthumbnail start-up on an 8x8 image: %.1f ms (in every tool time below)\n",
                quorvane::bench::medianOf(startups));

    std::vector<Comparison> results;
    results.push_back(compare(
        "upload preparation, 12-MP phone JPEG", runs,
        [&] {
            auto f = platform::image::sanitizeForUploadAsync(phone);
            loop.runUntilIdle();
            if (!f.hasValue()) die("upload preparation failed");
        },
        {"vipsthumbnail", dir + "/phone.jpg", "-s", "4000x4000", "-o", dir + "/phone_out.jpg[Q=92,strip]"}));

    results.push_back(compare(
        "downscale 4000x3000 -> 2400, quality 85", runs,
        [&] {
            auto out = quorvane::downscaleBytes(quorvane::DownscaleRequest{camera, 2400, 85, false});
            if (!out) die("downscale failed");
        },
        {"vipsthumbnail", dir + "/camera.jpg", "-s", "2400", "-o", dir + "/camera_out.jpg[Q=85]"}));

    StorageServer storage;
    Bytes body(15u << 20);
    std::mt19937 random(7);
    for (auto& b : body) b = static_cast<std::uint8_t>(random());
    writeFile(dir + "/body.bin", body);
    auto client = quorvane::defaultGcsUploadVexo(quorvane::ImagingConfig{"127.0.0.1", true});
    // The upload hands its sanitised bytes over; the bench makes the body
    // once and shares it, so no run pays for a copy the app does not make.
    const platform::RequestData data = platform::RequestData::bytes(body);
    results.push_back(compare(
        "PUT of 15 MB to loopback storage", runs,
        [&] {
            platform::Options put;
            put.headers = {{"Content-Type", "image/jpeg"}};
            put.responseType = platform::ResponseType::text;
            put.followRedirects = false;
            // Progress as the upload reports it, so its cost is counted.
            std::int64_t sent = 0;
            auto f = client->put(storage.url(), data, {}, put, std::nullopt,
                                 [&](std::int64_t done, std::int64_t) { sent = done; });
            loop.runUntilIdle();
            if (!f.hasValue() || storage.lastLength != body.size() || sent <= 0) die("PUT failed");
        },
        {"curl", "-sS", "-o", "/dev/null", "--fail", "-T", dir + "/body.bin", "-H", "Content-Type: image/jpeg",
         storage.url()}));

    bool ok = true;
    std::printf("\n");
    for (const Comparison& c : results) {
        bool pass = c.appMs <= c.toolMs * 1.2;
        ok &= pass;
        std::printf("%s %s within 1.2x of the tool (%.2fx)\n", pass ? "PASS" : "FAIL", c.what.c_str(),
                    c.toolMs > 0 ? c.appMs / c.toolMs : 0.0);
    }
    for (const char* f : {"phone.jpg", "camera.jpg", "tiny.jpg", "tiny_out.jpg", "phone_out.jpg", "camera_out.jpg",
                          "body.bin"})
        std::remove((dir + "/" + f).c_str());
    g_rmdir(dir.c_str());
    return ok ? 0 : 1;
}
