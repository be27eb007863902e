// Preparing an applicant's 20 MB photo for upload against the base64 of
// the same bytes alone. The preparation runs on the imaging workers; the
// loop that asked only waits, and the longest time one turn of it took is
// printed: the photo must not hold the UI thread.
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/services/waitlist/waitlist_photo_service.h"
#include "bench/ratio_main.h"
#include "platform/async/glib_event_loop.h"
#include "tests/platform/image/image_fixtures.h"

namespace {

using platform::image::Bytes;
using Clock = std::chrono::steady_clock;

// A 24-megapixel camera photo, its file grown to 20 MB by trailing bytes
// after the image (as some cameras' maker data is).
const Bytes& twentyMegabytePhoto() {
    static const Bytes photo = [] {
        Bytes b = quorvane::testing::withPhoneMetadata(quorvane::testing::splitJpeg(6000, 4000, 95), 1);
        constexpr std::size_t kSize = 20u * 1024 * 1024;
        if (b.size() < kSize) b.resize(kSize, 0x5a);
        return b;
    }();
    return photo;
}

double longestStallMs = 0;

// On the GLib loop the app runs: a 1 ms heartbeat measures the longest
// time the loop could not turn while the photo was prepared.
void BM_PreparePhotoForUpload(benchmark::State& state) {
    platform::GLibEventLoop loop;
    for (auto _ : state) {
        auto prepared = quorvane::WaitlistPhotoService::preparePhotoAsync(twentyMegabytePhoto());
        auto last = Clock::now();
        auto beat = loop.postPeriodic(std::chrono::milliseconds(1), [&] {
            const auto now = Clock::now();
            longestStallMs = std::max(longestStallMs, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
            if (prepared.isReady()) loop.quit();
        });
        if (!prepared.isReady()) loop.run();
        beat.cancel();
        if (!prepared.get()) state.SkipWithError("the photo was not prepared");
        benchmark::DoNotOptimize(prepared.get());
    }
}
BENCHMARK(BM_PreparePhotoForUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Base64OfThePhoto(benchmark::State& state) {
    const Bytes& photo = twentyMegabytePhoto();
    for (auto _ : state) {
        gchar* text = g_base64_encode(photo.data(), photo.size());
        benchmark::DoNotOptimize(text);
        g_free(text);
    }
}
BENCHMARK(BM_Base64OfThePhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const int result = quorvane::bench::runRatioBenchmarks(
        argc, argv, {{"preparing a 20 MB photo against its base64 alone", "BM_PreparePhotoForUpload", "BM_Base64OfThePhoto", 20.0}});
    std::printf("longest stall of the calling loop while preparing: %.2f ms\n", longestStallMs);
    return result;
}
