// Ten 5 MB photos of one case sent through the case upload queue, driven by
// a real GLib loop, to the local backend program on loopback, next to three
// parallel bare libcurl PUTs (one multi handle) of the same files to the same
// storage endpoint, in this run. Targets: throughput within 1.3x of the bare
// PUTs (medians of runs); peak resident memory growth during a queue run
// under 1.5x the files' total size; no gap of the UI loop's 2 ms timer
// longer than one frame (16.7 ms); at most 21 progress updates per photo.
// Prints the figures and PASS/FAIL lines; exits 1 on a FAIL.
#include <curl/curl.h>
#include <glib.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vips/vips.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <regex>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/views/cases/upload/case_upload_ports.h"
#include "app/views/cases/upload/case_upload_queue.h"
#include "bench/curl_multi_batch.h"
#include "devserver/demo_seed.h"
#include "platform/async/glib_event_loop.h"
#include "platform/image/image_codec.h"
#include "tests/app/api/fake_session.h"

extern char** environ;

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
using namespace quorvane;

constexpr int kRuns = 3;
constexpr int kPhotos = 10;
constexpr std::size_t kPhotoBytes = 5u << 20;
constexpr int kParallel = CaseUploadQueue::kMaxInFlight;
constexpr double kMaxRatio = 1.3;
constexpr double kMaxMemoryFactor = 1.5;
constexpr double kFrameMs = 16.7;
constexpr int kMaxProgressUpdates = 21;
constexpr unsigned kTickMs = 2;

double uploadMs(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double uploadMedian(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A camera-like JPEG: smooth shading under sensor noise, of `width` x
// `height` at quality 92.
Bytes noisyJpeg(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-20, 20);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            const int base[3] = {60 + 120 * x / width, 90 + 100 * y / height, 160 - 80 * (x + y) / (width + height)};
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::clamp(base[c] + noise(random), 0, 255));
        }
    }
    VipsImage* img = vips_image_new_from_memory(rgb.data(), rgb.size(), width, height, 3, VIPS_FORMAT_UCHAR);
    void* buffer = nullptr;
    size_t length = 0;
    const int r = vips_jpegsave_buffer(img, &buffer, &length, "Q", 92, nullptr);
    g_object_unref(img);
    if (r != 0) throw std::runtime_error("jpegsave failed");
    Bytes out(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    return out;
}

// Ten different photos of about 5 MB each: the size of a trial picks the
// pixel count.
std::vector<Bytes> makePhotos() {
    const double trialPixels = 1000.0 * 750.0;
    const double perPixel = static_cast<double>(noisyJpeg(1000, 750, 1).size()) / trialPixels;
    const double pixels = static_cast<double>(kPhotoBytes) / perPixel;
    const int width = static_cast<int>(std::sqrt(pixels * 4.0 / 3.0));
    const int height = width * 3 / 4;
    std::vector<Bytes> out;
    for (int i = 0; i < kPhotos; ++i) out.push_back(noisyJpeg(width, height, 100u + static_cast<unsigned>(i)));
    return out;
}

// The local backend program, on a free port, until destroyed.
struct Backend {
    pid_t pid = -1;
    FILE* output = nullptr;
    int port = 0;
    ~Backend() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (output) std::fclose(output);
    }
    bool start() {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        std::vector<std::string> args = {QUORVANE_DEVSERVER_BINARY, "--port", "0", "--ephemeral", "--quiet",
                                         "--test-faults"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = {"HOME=/nonexistent"};
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("QUORVANE_DEVSERVER_", 0) != 0 && entry.rfind("HOME=", 0) != 0 &&
                entry.rfind("XDG_STATE_HOME=", 0) != 0)
                env.push_back(entry);
        }
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const int rc = posix_spawn(&pid, QUORVANE_DEVSERVER_BINARY, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (rc != 0) return false;
        output = ::fdopen(fds[0], "r");
        char line[1024];
        if (!std::fgets(line, sizeof line, output)) return false;
        std::cmatch m;
        if (!std::regex_search(line, m, std::regex(R"(127\.0\.0\.1:(\d+))"))) return false;
        port = std::stoi(m[1]);
        return true;
    }
};

// Resident memory now and at its peak since the last reset, in bytes.
std::size_t residentKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stoul(line.substr(key.size()));
    return 0;
}
void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Api {
    int port = 0;
    std::string bearer;
    Json call(const std::string& method, const std::string& path, const Json& body = nullptr) const {
        httplib::Client client("127.0.0.1", port);
        httplib::Headers auth{{"Authorization", "Bearer " + bearer}};
        httplib::Result r = method == "GET"      ? client.Get(path, auth)
                            : method == "DELETE" ? client.Delete(path, auth)
                                                 : client.Post(path, auth, body.dump(), "application/json");
        if (!r || r->status != 200) return Json();
        return r->body.empty() ? Json::object() : Json::parse(r->body);
    }
};

std::string caseIdOf(const std::string& run) { return "6f0a1b2c-3d4e-4f50-8a6b-7c8d9e" + run; }

// The same files, three at a time on one curl multi handle, to signed
// storage URLs asked for beforehand (that POST is not timed).
double bareCurlMs(const Api& api, const std::vector<Bytes>& files, const std::string& caseId, int& failures) {
    std::vector<std::string> urls;
    for (int i = 0; i < kPhotos; ++i) {
        const Json slot = api.call("POST", "/photos/upload/request",
                                   {{"id", "bare-" + caseId + "-" + std::to_string(i)},
                                    {"parentId", caseId},
                                    {"contentType", "image/jpeg"},
                                    {"isPrimary", i == 0},
                                    {"displayOrder", i}});
        urls.push_back(slot.value("signedUrl", ""));
    }
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: image/jpeg");
    auto discard = +[](char*, size_t size, size_t n, void*) -> size_t { return size * n; };
    const auto t0 = Clock::now();
    failures += runCurlMultiBatch(kPhotos, kParallel, [&](int i) {
        const auto& file = files[static_cast<std::size_t>(i)];
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, urls[static_cast<std::size_t>(i)].c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, file.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(file.size()));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
        return easy;
    });
    const double took = uploadMs(Clock::now() - t0);
    curl_slist_free_all(headers);
    return took;
}

struct QueueRun {
    double ms = 0;
    double longestGapMs = 0;
    std::size_t peakGrowthBytes = 0;
    int mostProgressUpdates = 0;
    int failed = 0;
};

// The UI loop's repeating timer: the longest time between two of its ticks.
struct GapProbe {
    gint64 last = 0;
    gint64 longest = 0;
    static gboolean tick(gpointer data) {
        auto* self = static_cast<GapProbe*>(data);
        const gint64 now = g_get_monotonic_time();
        if (self->last) self->longest = std::max(self->longest, now - self->last);
        self->last = now;
        return G_SOURCE_CONTINUE;
    }
};

QueueRun queueRun(platform::GLibEventLoop& loop, platform::ProviderContainer& container,
                  const std::vector<Bytes>& files, const std::string& caseId) {
    std::vector<PhotoModel> photos;
    for (int i = 0; i < kPhotos; ++i) {
        PhotoModel p;
        p.id = "local-" + caseId + "-" + std::to_string(i);
        p.parentId = caseId;
        p.mimeType = "image/jpeg";
        p.name = "photo_" + std::to_string(i + 1) + ".jpg";
        p.displayOrder = i;
        p.isPrimary = i == 0;
        p.body = files[static_cast<std::size_t>(i)];
        photos.push_back(std::move(p));
    }
    // Progress changes per photo, as the cards would see them, and the settle.
    std::map<std::string, std::pair<double, int>> progress;
    bool settled = false;
    double elapsedMs = 0;
    int failed = kPhotos;
    Clock::time_point t0;
    auto sub = platform::listen(container, caseUploadQueueProvider,
                                [&](const CaseUploadBatches*, const CaseUploadBatches& next) {
                                    const CaseUploadBatch* b = next.find(caseId);
                                    if (!b) return;
                                    for (const auto& item : b->items) {
                                        auto& [last, count] = progress[item.localId];
                                        if (item.progress != last) ++count;
                                        last = item.progress;
                                    }
                                    if (!b->items.empty() && b->settled() && !settled) {
                                        settled = true;
                                        elapsedMs = uploadMs(Clock::now() - t0);
                                        failed = b->failed();
                                        loop.quit();
                                    }
                                });
    auto queue = platform::notifier(container, caseUploadQueueProvider);
    QueueRun run;
    GapProbe gaps;
    resetPeakResident();
    const std::size_t residentBefore = residentKb("VmRSS");
    const guint ticker = g_timeout_add(kTickMs, &GapProbe::tick, &gaps);
    t0 = Clock::now();
    loop.post([&] { queue->enqueue(caseId, std::move(photos)); });
    loop.run();
    g_source_remove(ticker);
    run.ms = elapsedMs;
    run.failed = failed;
    const std::size_t peak = residentKb("VmHWM");
    run.peakGrowthBytes = peak > residentBefore ? (peak - residentBefore) * 1024 : 0;
    run.longestGapMs = static_cast<double>(gaps.longest) / 1000.0;
    for (const auto& [id, p] : progress) run.mostProgressUpdates = std::max(run.mostProgressUpdates, p.second);
    sub.close();
    loop.post([&] { queue->dismiss(caseId); });
    return run;
}

}  // namespace

int main() {
    platform::image::initImaging();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::vector<Bytes> files = makePhotos();
    std::size_t total = 0;
    for (const auto& f : files) total += f.size();
    std::printf("photos: %d JPEGs, %.2f MB in all (%.2f MB each on average)\n", kPhotos, total / 1048576.0,
                total / 1048576.0 / kPhotos);

    // Not a target: what preparing one photo (its metadata stripped) costs
    // on its own, which the bare PUTs do not pay.
    const auto s0 = Clock::now();
    const std::size_t cleanBytes = platform::image::sanitizeForUpload(files[0]).bytes.size();
    std::printf("preparation of one photo before upload: %.0f ms (%.2f MB out)\n", uploadMs(Clock::now() - s0),
                cleanBytes / 1048576.0);

    Backend backend;
    if (!backend.start()) {
        std::printf("FAIL case upload: the local backend did not start\n");
        return 1;
    }
    Api api{backend.port, ""};
    {
        httplib::Client client("127.0.0.1", backend.port);
        auto r = client.Post("/sso/public/auth/v2",
                             Json{{"email", "demo@quorvane.test"}, {"password", "quorvane-demo"}}.dump(),
                             "application/json");
        if (!r || r->status != 200) {
            std::printf("FAIL case upload: the local backend refused the sign-in\n");
            return 1;
        }
        api.bearer = Json::parse(r->body).value("access_token", "");
    }

    platform::GLibEventLoop loop;
    testing_api::FakeSession session;
    session.bearer = api.bearer;
    ApiConfig config;
    config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(backend.port);
    config.oauthClientId = "11111111-2222-3333-4444-555555555555";
    PollEtagInterceptor::instance()->clear();
    auto vexo = VexoInstance::create(session.hooks(), std::nullopt, config);
    GalleryOptions gallery;
    gallery.imaging = ImagingConfig{"127.0.0.1", true};
    platform::ProviderContainer::Options options;
    options.overrides.push_back(galleryRepositoryProvider.overrideWithValue(
        std::make_shared<GalleryRepositoryImpl>(vexo, defaultGcsUploadVexo(gallery.imaging), gallery)));
    options.overrides.push_back(currentUIDAsyncProvider.overrideWithValue(devserver::demoMemberId("dana-reyes")));
    options.overrides.push_back(caseUploadSettledReportProvider.overrideWithValue(CaseUploadSettledReport{}));
    platform::ProviderContainer container(std::move(options));

    std::vector<double> bare;
    std::vector<double> queued;
    std::size_t peakGrowth = 0;
    double longestGap = 0;
    int mostUpdates = 0;
    int bareFailures = 0;
    int queueFailures = 0;
    for (int run = 0; run < kRuns; ++run) {
        const std::string bareCase = caseIdOf("1a2" + std::to_string(run) + "b" + std::to_string(run));
        bare.push_back(bareCurlMs(api, files, bareCase, bareFailures));
        api.call("DELETE", "/photos/parent/" + bareCase);
        const std::string queueCase = caseIdOf("1a3" + std::to_string(run) + "c" + std::to_string(run));
        const QueueRun q = queueRun(loop, container, files, queueCase);
        api.call("DELETE", "/photos/parent/" + queueCase);
        queued.push_back(q.ms);
        peakGrowth = std::max(peakGrowth, q.peakGrowthBytes);
        longestGap = std::max(longestGap, q.longestGapMs);
        mostUpdates = std::max(mostUpdates, q.mostProgressUpdates);
        queueFailures += q.failed;
        std::printf("run %d: bare curl %.0f ms, queue %.0f ms, peak growth %.1f MB, longest UI gap %.1f ms, "
                    "most progress updates %d\n",
                    run + 1, bare.back(), q.ms, q.peakGrowthBytes / 1048576.0, q.longestGapMs, q.mostProgressUpdates);
    }
    const Json counts = api.call("GET", "/test/uploads");
    const double mb = total / 1048576.0;
    const double bareRate = mb / (uploadMedian(bare) / 1000.0);
    const double queueRate = mb / (uploadMedian(queued) / 1000.0);
    const double ratio = bareRate / queueRate;
    const double memoryFactor = static_cast<double>(peakGrowth) / static_cast<double>(total);
    std::printf("throughput: queue %.1f MB/s, bare curl multi (%d at a time) %.1f MB/s, ratio %.2fx (target <= %.1fx); "
                "failed: queue %d, bare %d; most storage PUTs in flight %s\n",
                queueRate, kParallel, bareRate, ratio, kMaxRatio, queueFailures, bareFailures,
                counts.contains("maxPutsInFlight") ? counts["maxPutsInFlight"].dump().c_str() : "?");
    std::printf("peak resident growth during a queue run: %.1f MB, %.2fx the files (target < %.1fx)\n",
                peakGrowth / 1048576.0, memoryFactor, kMaxMemoryFactor);
    std::printf("longest gap of the UI loop's %u ms timer: %.1f ms (target <= %.1f ms)\n", kTickMs, longestGap,
                kFrameMs);
    std::printf("most progress updates of one photo: %d (target <= %d)\n", mostUpdates, kMaxProgressUpdates);

    const bool throughputOk = ratio <= kMaxRatio && queueFailures == 0 && bareFailures == 0;
    const bool memoryOk = memoryFactor < kMaxMemoryFactor;
    const bool loopOk = longestGap <= kFrameMs;
    const bool progressOk = mostUpdates <= kMaxProgressUpdates;
    std::printf("%s case upload throughput\n", throughputOk ? "PASS" : "FAIL");
    std::printf("%s case upload memory\n", memoryOk ? "PASS" : "FAIL");
    std::printf("%s case upload UI loop\n", loopOk ? "PASS" : "FAIL");
    std::printf("%s case upload progress updates\n", progressOk ? "PASS" : "FAIL");
    curl_global_cleanup();
    return throughputOk && memoryOk && loopOk && progressOk ? 0 : 1;
}
