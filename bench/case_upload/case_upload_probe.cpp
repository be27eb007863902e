// Ten 5 MB photos of one case sent through the case upload queue, driven by
// a real GLib loop, to the local backend program on loopback, next to three
// parallel bare libcurl PUTs (one multi handle) of the same files to the same
// storage endpoint, in this run. Targets: throughput within 1.3x of the bare
// PUTs (medians of runs after a warm-up round); peak resident memory growth
// during a queue run under 1.5x the files' total size; no gap of the UI
// loop's 2 ms timer longer than one frame (16.7 ms); at most 21 progress
// updates per photo.
// Prints the figures and PASS/FAIL lines; exits 1 on a FAIL.
#include <curl/curl.h>
#include <glib.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vips/vips.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/views/cases/upload/case_upload_ports.h"
#include "app/views/cases/upload/case_upload_queue.h"
#include "bench/curl_multi_batch.h"
#include "devserver/server/demo_seed.h"
#include "platform/async/glib_event_loop.h"
#include "platform/http/interceptor.h"
#include "platform/image/image_codec.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"

extern char** environ;

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
using namespace quorvane;

constexpr int kRuns = 5;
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

// CPU time used so far, in ms: this process's, and the backend's (from
// /proc), so that a phase's cost on either side can be told from waits for
// a core on a loaded machine.
double processCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}
double childCpuMs(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::stod(field);
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Waits until the backend has been idle for a tenth of a second (at most
// ten seconds): the photos a queue run finalized are still being made into
// their size tiers on the backend's workers, and that work must not land in
// the next timed phase, whichever side it is.
void waitForIdleBackend(pid_t pid) {
    const auto until = Clock::now() + std::chrono::seconds(10);
    double before = childCpuMs(pid);
    while (Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double now = childCpuMs(pid);
        if (now - before < 10) return;
        before = now;
    }
}

// The same files, three at a time on one curl multi handle, to signed
// storage URLs asked for beforehand (that POST is not timed).
// The CPU figures are from the first PUT to the last answer, as the queue's.
struct BareRun {
    double ms = 0;
    double putMedianMs = 0;
    double cpuMs = 0;
    double backendCpuMs = 0;
};
BareRun bareCurlRun(const Api& api, const std::vector<Bytes>& files, const std::string& caseId, int& failures,
                    pid_t backendPid) {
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
    std::vector<std::pair<Clock::time_point, Clock::time_point>> spans(kPhotos);
    struct Span {
        std::pair<Clock::time_point, Clock::time_point>* span;
    };
    std::vector<Span> spanOf(kPhotos);
    // The end of each PUT: when its answer's last header line arrived.
    auto header = +[](char*, size_t size, size_t n, void* data) -> size_t {
        if (size * n <= 2) static_cast<Span*>(data)->span->second = Clock::now();
        return size * n;
    };
    BareRun run;
    const double cpuBefore = processCpuMs(), backendCpuBefore = childCpuMs(backendPid);
    const auto t0 = Clock::now();
    failures += runCurlMultiBatch(kPhotos, kParallel, [&](int i) {
        spans[static_cast<std::size_t>(i)].first = Clock::now();
        spanOf[static_cast<std::size_t>(i)].span = &spans[static_cast<std::size_t>(i)];
        const auto& file = files[static_cast<std::size_t>(i)];
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, urls[static_cast<std::size_t>(i)].c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, file.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(file.size()));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, header);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &spanOf[static_cast<std::size_t>(i)]);
        return easy;
    });
    run.ms = uploadMs(Clock::now() - t0);
    run.cpuMs = processCpuMs() - cpuBefore;
    run.backendCpuMs = childCpuMs(backendPid) - backendCpuBefore;
    std::vector<double> puts;
    for (const auto& [from, to] : spans) puts.push_back(uploadMs(to - from));
    run.putMedianMs = uploadMedian(puts);
    curl_slist_free_all(headers);
    return run;
}

// When each step of a photo's upload left the loop and when its answer was
// back on it: the request for a signed URL, the storage PUT and the
// finalize, next to when the queue started the photo and when it was done.
// Tells where a photo's time goes: preparation before the request, the
// round trips, and the waits between them.
struct StepLog {
    struct Span {
        Clock::time_point sent{};
        Clock::time_point answered{};
    };
    struct Photo {
        Clock::time_point started{};
        Clock::time_point done{};
        Span request, put, finalize;
    };
    std::map<std::string, Photo> photos;          // by the queue's local id
    std::map<std::string, std::string> localOf;   // server photo id -> local id
    std::map<std::string, std::string> clientOf;  // client photo id -> local id
    // The connections (by local port) that carried the answers.
    std::set<int> apiConnections, storageConnections;
    int apiAnswers = 0, storageAnswers = 0;

    Photo* byServerId(const std::string& id) {
        auto it = localOf.find(id);
        return it == localOf.end() ? nullptr : &photos[it->second];
    }
    static std::string segmentAfter(const std::string& text, const std::string& prefix) {
        const auto at = text.find(prefix);
        if (at == std::string::npos) return {};
        const auto from = at + prefix.size();
        return text.substr(from, text.find_first_of("/?", from) - from);
    }

    std::shared_ptr<platform::Interceptor> apiSteps() {
        return std::make_shared<platform::InterceptorsWrapper>(
            [this](platform::RequestOptions o) {
                const Json* body = o.data.jsonValue();
                if (o.path == "/photos/upload/request" && body && body->contains("id")) {
                    auto local = clientOf.find((*body)["id"].get<std::string>());
                    if (local != clientOf.end()) photos[local->second].request.sent = Clock::now();
                } else if (Photo* p = byServerId(segmentAfter(o.path, "/photos/upload/"))) {
                    p->finalize.sent = Clock::now();
                }
                return platform::Future<platform::RequestStep>::ready(platform::RequestStep::next(std::move(o)));
            },
            [this](platform::Response r) {
                const auto& o = r.requestOptions;
                apiConnections.insert(r.connection.localPort);
                ++apiAnswers;
                const Json* body = o.data.jsonValue();
                const Json* reply = r.data.json();
                if (o.path == "/photos/upload/request" && body && reply && reply->contains("photoId")) {
                    auto local = clientOf.find((*body)["id"].get<std::string>());
                    if (local != clientOf.end()) {
                        photos[local->second].request.answered = Clock::now();
                        localOf[(*reply)["photoId"].get<std::string>()] = local->second;
                    }
                } else if (Photo* p = byServerId(segmentAfter(o.path, "/photos/upload/"))) {
                    p->finalize.answered = Clock::now();
                }
                return platform::Future<platform::ResponseStep>::ready(platform::ResponseStep::next(std::move(r)));
            });
    }
    std::shared_ptr<platform::Interceptor> storageSteps() {
        return std::make_shared<platform::InterceptorsWrapper>(
            [this](platform::RequestOptions o) {
                if (Photo* p = byServerId(segmentAfter(o.path, "/storage/"))) p->put.sent = Clock::now();
                return platform::Future<platform::RequestStep>::ready(platform::RequestStep::next(std::move(o)));
            },
            [this](platform::Response r) {
                storageConnections.insert(r.connection.localPort);
                ++storageAnswers;
                if (Photo* p = byServerId(segmentAfter(r.requestOptions.path, "/storage/")))
                    p->put.answered = Clock::now();
                return platform::Future<platform::ResponseStep>::ready(platform::ResponseStep::next(std::move(r)));
            });
    }
    void clear() {
        photos.clear();
        localOf.clear();
        clientOf.clear();
        apiConnections.clear();
        storageConnections.clear();
        apiAnswers = storageAnswers = 0;
    }
};

// Medians over the photos of one run, in ms.
struct StepFigures {
    double waiting = 0;    // enqueue to the photo's start (a free slot)
    double preparing = 0;  // start to the request leaving (copy, metadata strip)
    double request = 0;    // the request's round trip
    double beforePut = 0;  // its answer to the PUT leaving
    double put = 0;
    double beforeFinalize = 0;
    double finalize = 0;
    double afterFinalize = 0;  // its answer to the photo shown as done
};

StepFigures stepFigures(const StepLog& log, Clock::time_point t0) {
    std::vector<double> v[8];
    auto ms = [](Clock::time_point a, Clock::time_point b) { return uploadMs(b - a); };
    for (const auto& [id, p] : log.photos) {
        if (p.done == Clock::time_point{} || p.finalize.answered == Clock::time_point{}) continue;
        v[0].push_back(ms(t0, p.started));
        v[1].push_back(ms(p.started, p.request.sent));
        v[2].push_back(ms(p.request.sent, p.request.answered));
        v[3].push_back(ms(p.request.answered, p.put.sent));
        v[4].push_back(ms(p.put.sent, p.put.answered));
        v[5].push_back(ms(p.put.answered, p.finalize.sent));
        v[6].push_back(ms(p.finalize.sent, p.finalize.answered));
        v[7].push_back(ms(p.finalize.answered, p.done));
    }
    if (v[0].empty()) return {};
    return StepFigures{uploadMedian(v[0]), uploadMedian(v[1]), uploadMedian(v[2]), uploadMedian(v[3]),
                       uploadMedian(v[4]), uploadMedian(v[5]), uploadMedian(v[6]), uploadMedian(v[7])};
}

long processFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

struct QueueRun {
    double ms = 0;
    double longestGapMs = 0;
    double longestGapCpuMs = 0;
    long longestGapFaults = 0;
    std::size_t peakGrowthBytes = 0;
    int mostProgressUpdates = 0;
    int failed = 0;
    long faults = 0;
    double cpuMs = 0;         // this process's, from the enqueue to the settle
    double backendCpuMs = 0;  // the backend's meanwhile
    StepFigures steps;
};

// The UI loop's repeating timer: the longest time between two of its ticks,
// with what the loop's thread did in it (its own CPU time and minor page
// faults), which tells a busy loop from one that waited for a core or a lock.
struct GapProbe {
    gint64 last = 0;
    gint64 longest = 0;
    gint64 lastCpuUs = 0;
    long lastFaults = 0;
    gint64 longestCpuUs = 0;
    long longestFaults = 0;
    static void threadUsage(gint64& cpuUs, long& faults) {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        cpuUs = static_cast<gint64>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000 +
                usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
        faults = usage.ru_minflt + usage.ru_majflt;
    }
    static gboolean tick(gpointer data) {
        auto* self = static_cast<GapProbe*>(data);
        const gint64 now = g_get_monotonic_time();
        gint64 cpuUs = 0;
        long faults = 0;
        threadUsage(cpuUs, faults);
        if (self->last && now - self->last > self->longest) {
            self->longest = now - self->last;
            self->longestCpuUs = cpuUs - self->lastCpuUs;
            self->longestFaults = faults - self->lastFaults;
        }
        self->last = now;
        self->lastCpuUs = cpuUs;
        self->lastFaults = faults;
        return G_SOURCE_CONTINUE;
    }
};

QueueRun queueRun(platform::GLibEventLoop& loop, platform::ProviderContainer& container,
                  const std::vector<Bytes>& files, const std::string& caseId, StepLog& steps, pid_t backendPid) {
    steps.clear();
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
        steps.clientOf[p.id] = p.id;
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
                                        StepLog::Photo& step = steps.photos[item.localId];
                                        if (item.status == CasePhotoUploadStatus::uploading &&
                                            step.started == Clock::time_point{})
                                            step.started = Clock::now();
                                        if (item.status == CasePhotoUploadStatus::done && step.done == Clock::time_point{})
                                            step.done = Clock::now();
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
    const long faultsBefore = processFaults();
    const double cpuBefore = processCpuMs(), backendCpuBefore = childCpuMs(backendPid);
    t0 = Clock::now();
    loop.post([&] { queue->enqueue(caseId, std::move(photos)); });
    loop.run();
    run.cpuMs = processCpuMs() - cpuBefore;
    run.backendCpuMs = childCpuMs(backendPid) - backendCpuBefore;
    g_source_remove(ticker);
    run.faults = processFaults() - faultsBefore;
    run.steps = stepFigures(steps, t0);
    run.ms = elapsedMs;
    run.failed = failed;
    const std::size_t peak = residentKb("VmHWM");
    run.peakGrowthBytes = peak > residentBefore ? (peak - residentBefore) * 1024 : 0;
    run.longestGapMs = static_cast<double>(gaps.longest) / 1000.0;
    run.longestGapCpuMs = static_cast<double>(gaps.longestCpuUs) / 1000.0;
    run.longestGapFaults = gaps.longestFaults;
    for (const auto& [id, p] : progress) run.mostProgressUpdates = std::max(run.mostProgressUpdates, p.second);
    sub.close();
    loop.post([&] { queue->dismiss(caseId); });
    return run;
}

// Not a target: one small API call after another (the upload controls'
// settings, an open route), through the app's REST client on the loop and
// through one reused bare curl handle; medians in ms. Tells the client's and
// the transport's share of a request's or a finalize's round trip.
constexpr int kRoundTrips = 40;

double clientRoundTripMs(platform::GLibEventLoop& loop, VexoInstance& vexo) {
    std::vector<double> spans;
    std::function<void()> next = [&] {
        const auto from = Clock::now();
        vexo.client()->get("/test/uploads").onResult([&, from](const platform::Response* r, std::exception_ptr) {
            if (r) spans.push_back(uploadMs(Clock::now() - from));
            if (static_cast<int>(spans.size()) < kRoundTrips && r)
                next();
            else
                loop.quit();
        });
    };
    loop.post(next);
    loop.run();
    return spans.empty() ? 0 : uploadMedian(spans);
}

double bareRoundTripMs(const Api& api) {
    CURL* easy = curl_easy_init();
    const std::string url = "http://127.0.0.1:" + std::to_string(api.port) + "/test/uploads";
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    auto discard = +[](char*, size_t size, size_t n, void*) -> size_t { return size * n; };
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
    std::vector<double> spans;
    for (int i = 0; i < kRoundTrips; ++i) {
        const auto from = Clock::now();
        if (curl_easy_perform(easy) == CURLE_OK) spans.push_back(uploadMs(Clock::now() - from));
    }
    curl_easy_cleanup(easy);
    return spans.empty() ? 0 : uploadMedian(spans);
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
    const Bytes clean = platform::image::sanitizeForUpload(files[0]).bytes;
    std::printf("preparation of one photo before upload: %.0f ms (%.2f MB out, %s)\n", uploadMs(Clock::now() - s0),
                clean.size() / 1048576.0, clean == files[0] ? "the same bytes" : "other bytes");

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
    StepLog steps;
    vexo->client()->interceptors().push_back(steps.apiSteps());
    auto storage = defaultGcsUploadVexo(gallery.imaging);
    storage->interceptors().push_back(steps.storageSteps());
    platform::ProviderContainer::Options options;
    options.overrides.push_back(
        galleryRepositoryProvider.overrideWithValue(std::make_shared<GalleryRepositoryImpl>(vexo, storage, gallery)));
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
    // Round 0 warms both sides alike and is left out of the throughput
    // medians: the queue's first run pays for what only a first run does
    // (fresh heap pages for the prepared copies, the imaging workers' first
    // jobs, the storage client's connections); the bare side opens its
    // connections in every run. Memory, the UI loop and progress count it.
    for (int run = 0; run <= kRuns; ++run) {
        const bool warmUp = run == 0;
        const std::string bareCase = caseIdOf("1a2" + std::to_string(run) + "b" + std::to_string(run));
        const long bareFaultsBefore = processFaults();
        waitForIdleBackend(backend.pid);
        const BareRun b = bareCurlRun(api, files, bareCase, bareFailures, backend.pid);
        const double bareMs = b.ms;
        const long bareFaults = processFaults() - bareFaultsBefore;
        api.call("DELETE", "/photos/parent/" + bareCase);
        const std::string queueCase = caseIdOf("1a3" + std::to_string(run) + "c" + std::to_string(run));
        waitForIdleBackend(backend.pid);
        const QueueRun q = queueRun(loop, container, files, queueCase, steps, backend.pid);
        api.call("DELETE", "/photos/parent/" + queueCase);
        if (!warmUp) {
            bare.push_back(bareMs);
            queued.push_back(q.ms);
        }
        peakGrowth = std::max(peakGrowth, q.peakGrowthBytes);
        longestGap = std::max(longestGap, q.longestGapMs);
        mostUpdates = std::max(mostUpdates, q.mostProgressUpdates);
        queueFailures += q.failed;
        const std::string name = warmUp ? std::string("warm-up (not in the medians)") : "run " + std::to_string(run);
        std::printf("%s: bare curl %.0f ms, queue %.0f ms, peak growth %.1f MB, longest UI gap %.1f ms "
                    "(the loop's thread on a core %.1f ms of it, %ld page faults), most progress updates %d\n",
                    name.c_str(), bareMs, q.ms, q.peakGrowthBytes / 1048576.0, q.longestGapMs, q.longestGapCpuMs,
                    q.longestGapFaults, q.mostProgressUpdates);
        const StepFigures& f = q.steps;
        std::printf("  a photo's steps (medians, ms): waiting %.1f, preparing %.1f, request %.1f, to the PUT %.1f, "
                    "PUT %.1f (bare %.1f), to the finalize %.1f, finalize %.1f, to done %.1f; page faults: queue %ld, "
                    "bare %ld\n",
                    f.waiting, f.preparing, f.request, f.beforePut, f.put, b.putMedianMs, f.beforeFinalize, f.finalize,
                    f.afterFinalize, q.faults, bareFaults);
        std::printf("  CPU time (ms): queue %.0f, backend meanwhile %.0f; bare %.0f, backend meanwhile %.0f; "
                    "connections: API %zu for %d answers, storage %zu for %d\n",
                    q.cpuMs, q.backendCpuMs, b.cpuMs, b.backendCpuMs, steps.apiConnections.size(), steps.apiAnswers,
                    steps.storageConnections.size(), steps.storageAnswers);
    }
    const double clientTrip = clientRoundTripMs(loop, *vexo);
    const double bareTrip = bareRoundTripMs(api);
    std::printf("a small API call's round trip (median of %d in a row): the app's client %.2f ms, bare curl %.2f ms\n",
                kRoundTrips, clientTrip, bareTrip);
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
