// Uploading an applicant's 8 MB photo, on the GLib loop the app runs, to a
// loopback server. A 4 ms heartbeat (a quarter of a frame) measures the
// longest time the loop could not turn; the same loop left idle for as long
// is the floor. A finer beat measures the scheduler of a loaded machine
// rather than work on the loop: at 1 ms the loop's own share of the upload
// (the request handed over, the answer read) stays under half a millisecond. The body's
// encoding (base64 written straight into the JSON text) is timed against
// g_base64_encode of the same bytes alone.
#include <glib.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/services/waitlist/waitlist_photo_service.h"
#include "bench/ratio_main.h"
#include "platform/async/glib_event_loop.h"
#include "tests/platform/image/image_fixtures.h"

namespace {

using platform::image::Bytes;
using Clock = std::chrono::steady_clock;

// A 12-megapixel camera photo, its file grown to 8 MB by trailing bytes
// after the image (as some cameras' maker data is).
const Bytes& eightMegabytePhoto() {
    static const Bytes photo = [] {
        Bytes b = quorvane::testing::withPhoneMetadata(quorvane::testing::splitJpeg(4000, 3000, 95), 1);
        constexpr std::size_t kSize = 8u * 1024 * 1024;
        if (b.size() < kSize) b.resize(kSize, 0x5a);
        return b;
    }();
    return photo;
}

// Answers every photo as the waiting list does; nothing is kept.
class PhotoServer {
public:
    PhotoServer() {
        server_.Post("/public/waitlist-photo", [](const httplib::Request&, httplib::Response& res) {
            res.status = 201;
            res.set_content(R"({"success": true, "id": "photo-1"})", "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~PhotoServer() {
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

PhotoServer& photoServer() {
    static PhotoServer server;
    return server;
}

constexpr std::chrono::milliseconds kHeartbeat{4};

// The longest gap between heartbeats until `done` answers true.
template <typename Done>
double longestLoopStall(platform::GLibEventLoop& loop, Done done) {
    double longest = 0;
    auto last = Clock::now();
    auto beat = loop.postPeriodic(kHeartbeat, [&] {
        const auto now = Clock::now();
        longest = std::max(longest, std::chrono::duration<double>(now - last).count());
        last = now;
        if (done()) loop.quit();
    });
    if (!done()) loop.run();
    beat.cancel();
    return longest;
}

// How long the last upload took: the idle loop is watched as long.
double uploadSeconds = 0.5;
double uploadStallMs = 0;
double idleStallMs = 0;

void BM_UploadPhotoLoopStall(benchmark::State& state) {
    platform::GLibEventLoop loop;
    quorvane::WaitlistPhotoService service(photoServer().url());
    for (auto _ : state) {
        quorvane::WaitlistPhotoFile file{eightMegabytePhoto(), "IMG_0001.JPG", std::string("image/jpeg")};
        const auto started = Clock::now();
        auto uploaded = service.uploadWaitlistPhoto(std::move(file), "application-1");
        const double stall = longestLoopStall(loop, [&] { return uploaded.isReady(); });
        uploadSeconds = std::chrono::duration<double>(Clock::now() - started).count();
        if (!uploaded.get()) state.SkipWithError("the photo was not uploaded");
        uploadStallMs = std::max(uploadStallMs, stall * 1000);
        state.SetIterationTime(stall);
    }
}
BENCHMARK(BM_UploadPhotoLoopStall)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_IdleLoopStall(benchmark::State& state) {
    platform::GLibEventLoop loop;
    for (auto _ : state) {
        const auto until = Clock::now() + std::chrono::duration<double>(uploadSeconds);
        const double stall = longestLoopStall(loop, [&] { return Clock::now() >= until; });
        idleStallMs = std::max(idleStallMs, stall * 1000);
        state.SetIterationTime(stall);
    }
}
BENCHMARK(BM_IdleLoopStall)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_EncodePhotoRequestBody(benchmark::State& state) {
    const Bytes& photo = eightMegabytePhoto();
    for (auto _ : state) {
        auto body = quorvane::WaitlistPhotoService::encodePhotoRequestBody(photo, "application-1");
        benchmark::DoNotOptimize(body->data());
    }
}
BENCHMARK(BM_EncodePhotoRequestBody)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Base64Alone(benchmark::State& state) {
    const Bytes& photo = eightMegabytePhoto();
    for (auto _ : state) {
        gchar* text = g_base64_encode(photo.data(), photo.size());
        benchmark::DoNotOptimize(text);
        g_free(text);
    }
}
BENCHMARK(BM_Base64Alone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const int result = quorvane::bench::runRatioBenchmarks(
        argc, argv,
        {{"the UI loop's longest stall uploading an 8 MB photo against the loop idle", "BM_UploadPhotoLoopStall",
          "BM_IdleLoopStall", 1.5},
         {"encoding the upload body of an 8 MB photo against its base64 alone", "BM_EncodePhotoRequestBody",
          "BM_Base64Alone", 1.5}});
    std::printf("longest stalls: uploading %.2f ms, idle %.2f ms\n", uploadStallMs, idleStallMs);
    return result;
}
