// The image views' decode path and their cache, against a bare libvips
// call on the same bytes in one run:
// - decoding a 4000x3000 JPEG to 1080 px wide through the views' path (the
//   memory cache resolving a source, decoded on the imaging workers) next
//   to a bare vips_thumbnail_buffer of the same bytes written to memory;
//   alternating, medians of --runs (default 7); within 1.2x;
// - a repeat paint of a cached feed thumbnail (precached, then resolved as
//   the thumb layer does) against a loopback storage server: no request
//   after the first.
// Prints the medians, the ratio and PASS/FAIL lines; exits 1 on a FAIL.
//   bin/images_views_bench [--runs N]
#include <glib.h>
#include <httplib.h>
#include <vips/vips.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/services/image/photo_disk_cache.h"
#include "platform/state/providers.h"
#include "app/views/shared/images/progressive_feed_photo.h"
#include "platform/async/test_event_loop.h"
#include "platform/db/database.h"
#include "platform/image/image_codec.h"
#include "platform/image/image_memory_cache.h"
#include "tests/platform/image/image_fixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

class BenchBytesSource final : public platform::image::ImageSource {
public:
    BenchBytesSource(Bytes bytes, std::string key) : bytes_(std::move(bytes)), key_(std::move(key)) {}
    std::string cacheKey() const override { return key_; }
    platform::Future<platform::image::Bytes> load() override { return platform::makeReadyFuture(bytes_); }

private:
    Bytes bytes_;
    std::string key_;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double viewsDecodeMs(platform::TestEventLoop& loop, const Bytes& jpeg, int run) {
    platform::image::ImageMemoryCache cache;
    const auto start = Clock::now();
    auto f = cache.resolve(std::make_shared<BenchBytesSource>(jpeg, "bench|" + std::to_string(run)),
                           quorvane::kFeedMediumDecodeWidth);
    loop.runUntilIdle();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!f.hasValue() || f.get()->width() != quorvane::kFeedMediumDecodeWidth) {
        std::fprintf(stderr, "the views' decode gave no 1080 px image\n");
        std::exit(2);
    }
    return ms;
}

double bareVipsMs(const Bytes& jpeg) {
    const auto start = Clock::now();
    VipsImage* out = nullptr;
    if (vips_thumbnail_buffer(const_cast<std::uint8_t*>(jpeg.data()), jpeg.size(), &out,
                              quorvane::kFeedMediumDecodeWidth, nullptr) != 0) {
        std::fprintf(stderr, "vips_thumbnail_buffer failed: %s\n", vips_error_buffer());
        std::exit(2);
    }
    std::size_t size = 0;
    void* pixels = vips_image_write_to_memory(out, &size);
    g_free(pixels);
    g_object_unref(out);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool repeatPaintMakesNoRequest(platform::TestEventLoop& loop) {
    char tmpl[] = "/tmp/qv-images-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    platform::ProviderContainer::Options options;
    options.overrides.push_back(quorvane::photoDiskCacheProvider.overrideWith([root = dir + "/quorvane"](platform::Ref) {
        return std::make_shared<quorvane::PhotoDiskCache>(quorvane::PhotoDiskCacheSettings{.root = root});
    }));
    auto container = std::make_unique<platform::ProviderContainer>(std::move(options));
    httplib::Server server;
    std::atomic<int> requests{0};
    const Bytes thumb = quorvane::testing::splitJpeg(400, 300);
    server.Get(R"(/bucket/(\w+)\.jpg)", [&](const httplib::Request&, httplib::Response& res) {
        ++requests;
        res.set_header("Cache-Control", "private, max-age=3600");
        res.set_content(std::string(thumb.begin(), thumb.end()), "image/jpeg");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread listener([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();

    // Signed now for an hour, by the loop's own clock.
    GDateTime* now = g_date_time_new_from_unix_utc(
        std::chrono::duration_cast<std::chrono::seconds>(loop.wallNow().time_since_epoch()).count());
    gchar* stamp = g_date_time_format(now, "%Y%m%dT%H%M%SZ");
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/bucket/t.jpg?X-Goog-Date=" + stamp +
                            "&X-Goog-Expires=3600&X-Goog-Signature=bench"
                            "&response-cache-control=private%2C%20max-age%3D3600";
    g_free(stamp);
    g_date_time_unref(now);
    quorvane::PhotoModel photo;
    photo.id = "bench-photo";
    photo.thumbUrl = url;
    photo.mediumUrl = url + "&m=1";
    auto warm = quorvane::precacheFeedThumb(photo, container.get());
    loop.runUntilIdle();
    const int afterWarm = requests.load();
    bool drawn = true;
    for (int i = 0; i < 20; ++i) {
        auto again = platform::image::ImageMemoryCache::shared().resolve(
            quorvane::photoImageProvider(url, quorvane::photoDiskCacheOf(container.get())),
            quorvane::kFeedThumbDecodeWidth);
        drawn = drawn && again.isReady() && again.hasValue();
    }
    loop.runUntilIdle();
    const int afterPaints = requests.load();
    server.stop();
    listener.join();
    platform::image::ImageMemoryCache::shared().clear();
    container.reset();
    auto closeF = platform::DatabaseFactory::closeAll();
    loop.runUntilIdle();
    std::filesystem::remove_all(dir);
    std::printf("cached thumbnail: %d request(s) to warm, %d more over 20 repeat paints, drawn at once: %s\n",
                afterWarm, afterPaints - afterWarm, drawn ? "yes" : "no");
    return afterWarm == 1 && afterPaints == afterWarm && drawn;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 7;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    platform::image::initImaging();
    platform::TestEventLoop loop;
    const Bytes jpeg = quorvane::testing::splitJpeg(4000, 3000, 90);

    viewsDecodeMs(loop, jpeg, -1);  // warm both paths once
    bareVipsMs(jpeg);
    std::vector<double> views, bare;
    for (int r = 0; r < runs; ++r) {
        views.push_back(viewsDecodeMs(loop, jpeg, r));
        bare.push_back(bareVipsMs(jpeg));
    }
    const double v = median(views), b = median(bare);
    const double ratio = v / b;
    std::printf("4000x3000 JPEG to 1080 px: views' path %.1f ms, bare vips_thumbnail_buffer %.1f ms, ratio %.2f\n", v,
                b, ratio);
    bool ok = true;
    if (ratio <= 1.2) {
        std::printf("PASS decode within 1.2x of the bare call\n");
    } else {
        std::printf("FAIL decode %.2fx the bare call (target 1.2x)\n", ratio);
        ok = false;
    }
    if (repeatPaintMakesNoRequest(loop)) {
        std::printf("PASS a repeat paint of a cached thumbnail makes no request\n");
    } else {
        std::printf("FAIL a repeat paint of a cached thumbnail made a request\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
