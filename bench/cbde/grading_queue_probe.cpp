// The grading queue's rows from the queue's answer to every row tappable:
// 100 submissions over 60 cases none of which is loaded yet (each row loads
// its case through the post controller, once per case), against the same
// 100 rows with all 60 cases already loaded, in this run; the local backend
// in this process answers every request 5 ms late. The two alternate,
// medians of --runs (default 5). Prints the medians, their ratio, where the
// time of the cold rows goes, and the most post and details reads made for
// one case; exits 1 when a row never became tappable or a case was read
// more than once.
//   bin/grading_queue_bench [--runs N]
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/main.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/providers/user/user_lookups.h"
#include "app/api/cbde_api.h"
#include "app/repositories/comments/comment_repository.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/notifications/notification_repository_provider.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/repositories/postable/postable_repository_provider.h"
#include "app/repositories/treatments/treatments_provider.h"
#include "app/views/auth/pledge/pii_pledge.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/views/grading_queue_page.h"
#include "app/views/postable/postable_controller.h"
#include "bench/cbde/cbde_bench_support.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/dev_server.h"
#include "platform/async/glib_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;
using cbde_bench::median;
using cbde_bench::ms;
using cbde_bench::signIn;
using namespace quorvane;

constexpr int kCases = 60;
constexpr int kSubmissions = 100;
const char* const kCasePrefix = "bench-queue-case-";


// Whatever is due on the UI loop (real time), GTK's events included.
void pump(platform::GLibEventLoop& loop) {
    while (g_main_context_iteration(loop.context(), FALSE)) {
    }
}

template <class T>
T await(platform::GLibEventLoop& loop, platform::Future<T> f) {
    while (!f.isReady()) {
        pump(loop);
        if (!f.isReady()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return f.get();
}

void expect(const httplib::Result& r, int status, const char* what) {
    if (!r || r->status != status)
        throw std::runtime_error(std::string("the local backend refused ") + what + ": " +
                                 (r ? r->body : std::string("no answer")));
}

// Sam's 60 cases, all submitted to his crown course and the first 40 also to
// his composite course, each handed in for grading: Helen grades both.
void seedQueue(int port, const std::string& token) {
    httplib::Client client("127.0.0.1", port);
    const httplib::Headers auth{{"Authorization", "Bearer " + token}};
    const std::string owner = devserver::demoMemberId("sam-okafor");
    const std::string courses[] = {devserver::demoId("space", "umich-fixed-pros-3"),
                                   devserver::demoId("space", "umich-operative-2")};
    int made = 0;
    for (int i = 0; i < kCases; ++i) {
        const std::string id = kCasePrefix + std::to_string(i);
        expect(client.Post("/cases", auth,
                           Json{{"id", id},
                                {"ownerId", owner},
                                {"title", "Queue crown " + std::to_string(i)},
                                {"description", "De-identified bench case."},
                                {"spaceId", courses[0]}}
                               .dump(),
                           "application/json"),
               201, "a case");
        for (int c = 0; c < 2 && made < kSubmissions; ++c) {
            if (c == 1 && i >= kSubmissions - kCases) break;
            auto sub = client.Post("/cases/" + id + "/submissions", auth, Json{{"course_space_id", courses[c]}}.dump(),
                                   "application/json");
            expect(sub, 201, "a submission");
            const std::string sid = Json::parse(sub->body)["data"].value("id", "");
            expect(client.Patch("/cases/" + id + "/submissions/" + sid, auth, Json{{"status", "self_submitted"}}.dump(),
                                "application/json"),
                   200, "a hand-in");
            ++made;
        }
    }
}

const platform::StateProvider<std::optional<std::string>> benchGrader(
    "benchGrader", [](platform::Ref) { return std::optional<std::string>(devserver::demoMemberId("helen-brooks")); },
    platform::Lifetime::kept);

// What the backend was asked, by line.
struct RequestCounts {
    std::mutex mutex;
    std::vector<std::string> lines;
    void add(const std::string& l) {
        std::lock_guard lock(mutex);
        lines.push_back(l);
    }
    void clear() {
        std::lock_guard lock(mutex);
        lines.clear();
    }
    // The most lines starting with `prefix` + one case id, over the cases.
    int mostPerCase(const std::string& prefix) {
        std::lock_guard lock(mutex);
        std::map<std::string, int> per;
        for (const auto& l : lines)
            for (int i = 0; i < kCases; ++i) {
                const std::string want = prefix + kCasePrefix + std::to_string(i) + " ";
                if (l.rfind(want, 0) == 0) ++per[want];
            }
        int most = 0;
        for (const auto& [k, n] : per) most = std::max(most, n);
        return most;
    }
};

struct Timing {
    double all = 0;       // answer to every row tappable
    double built = 0;     // the rows made
    double firstCase = 0; // the first row tappable
    double half = 0;      // half the rows tappable
};

Timing rowsTappable(platform::GLibEventLoop& loop, platform::ProviderContainer& container,
                    const std::vector<CaseSubmissionModel>& queue) {
    Timing t;
    Gtk::Box list(Gtk::ORIENTATION_VERTICAL, 0);
    std::vector<GradingQueueRow*> rows;
    const auto t0 = Clock::now();
    for (const auto& s : queue) {
        auto* row = Gtk::make_managed<GradingQueueRow>(container, s);
        rows.push_back(row);
        list.pack_start(*row, Gtk::PACK_SHRINK);
    }
    t.built = ms(Clock::now() - t0);
    auto tappable = [](GradingQueueRow* r) { return r->hasCase() && r->get_sensitive(); };
    for (;;) {
        const int n = static_cast<int>(std::count_if(rows.begin(), rows.end(), tappable));
        if (n > 0 && t.firstCase == 0) t.firstCase = ms(Clock::now() - t0);
        if (2 * n >= static_cast<int>(rows.size()) && t.half == 0) t.half = ms(Clock::now() - t0);

        if (n == static_cast<int>(rows.size())) break;
        if (ms(Clock::now() - t0) > 30000) {
            t.all = -1;
            return t;
        }
        pump(loop);
        if (std::count_if(rows.begin(), rows.end(), tappable) != static_cast<long>(rows.size()))
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    t.all = ms(Clock::now() - t0);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = cbde_bench::runsOf(argc, argv);
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    Gtk::Main::init_gtkmm_internals();
    platform::GLibEventLoop loop;

    RequestCounts asked;
    devserver::DevServerOptions o = cbde_bench::backendOptions();
    o.requestLog = [&asked](const std::string& line) { asked.add(line); };
    devserver::DevServer server(std::move(o));
    server.start();
    seedQueue(server.port(), signIn(server.port(), "sam.okafor@quorvane.test"));

    testing_api::FakeSession session;
    session.bearer = signIn(server.port(), "helen.brooks@quorvane.test");
    ApiConfig config;
    config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(server.port());
    config.oauthClientId = "11111111-2222-3333-4444-555555555555";
    PollEtagInterceptor::instance()->clear();
    auto api = VexoInstance::create(session.hooks(), std::nullopt, config);
    auto cbde = std::make_shared<CbdeApi>(api, nullptr, ChannelCbdeGrpc());

    GalleryOptions gallery;
    gallery.imaging = ImagingConfig{"127.0.0.1", true};
    platform::ProviderContainer::Options options;
    options.overrides.push_back(postableRepositoryProvider.overrideWithValue(std::make_shared<PostableRepositoryImpl>(api)));
    options.overrides.push_back(galleryRepositoryProvider.overrideWithValue(
        std::make_shared<GalleryRepositoryImpl>(api, defaultGcsUploadVexo(gallery.imaging), gallery)));
    options.overrides.push_back(followRepositoryProvider.overrideWithValue(std::make_shared<FollowRepositoryImpl>(api)));
    options.overrides.push_back(commentRepositoryProvider.overrideWithValue(std::make_shared<CommentRepositoryImpl>(api)));
    options.overrides.push_back(treatmentRepositoryProvider.overrideWithValue(std::make_shared<TreatmentRepositoryImpl>(api)));
    options.overrides.push_back(notificationRepositoryProvider.overrideWithValue(nullptr));
    options.overrides.push_back(attestationRepositoryProvider.overrideWithValue(nullptr));
    options.overrides.push_back(cbdeApiProvider.overrideWithValue(cbde));
    options.overrides.push_back(
        currentUserIdProvider.overrideWith([](platform::Ref ref) { return ref.watch(benchGrader); }));
    platform::ProviderContainer container(std::move(options));
    auto posts = platform::listen(container, postableControllerProvider, [](const auto*, const auto&) {});
    for (;;) {
        const auto v = platform::read(container, postableControllerProvider);
        if (v.valueOrNull() && !v.isLoading()) break;
        pump(loop);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    // The answer: Helen's queue, the bench's submissions of it.
    const GradingQueueResult answer = await(loop, cbde->getGradingQueue(200));
    std::vector<CaseSubmissionModel> queue;
    for (const auto& s : answer.items)
        if (s.caseId.rfind(kCasePrefix, 0) == 0) queue.push_back(s);
    if (static_cast<int>(queue.size()) != kSubmissions) {
        std::fprintf(stderr, "the queue holds %zu of the bench's submissions, not %d\n", queue.size(), kSubmissions);
        return 1;
    }
    auto controller = platform::notifier(container, postableControllerProvider);
    auto evictAll = [&] {
        for (int i = 0; i < kCases; ++i) controller->evictCase(kCasePrefix + std::to_string(i));
        pump(loop);
    };
    auto allDetailed = [&] {
        const auto v = platform::read(container, postableControllerProvider);
        if (!v.valueOrNull()) return false;
        int detailed = 0;
        for (const auto& p : v.valueOrNull()->postables)
            if (p->id().rfind(kCasePrefix, 0) == 0 && p->isDetailsFetched()) ++detailed;
        return detailed == kCases;
    };
    // Once, not timed: the names and the connections warm.
    evictAll();
    rowsTappable(loop, container, queue);
    for (const auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until && !allDetailed();) {
        pump(loop);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    std::vector<double> cold, warm, built, first, half;
    int mostPosts = 0, mostDetails = 0;
    bool allTappable = true;
    for (int run = 0; run < runs; ++run) {
        evictAll();
        for (int settle = 0; settle < 20; ++settle) pump(loop);
        asked.clear();
        const Timing c = rowsTappable(loop, container, queue);
        // The details reads end after the rows are tappable.
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < until && !allDetailed()) {
            pump(loop);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        mostPosts = std::max(mostPosts, asked.mostPerCase("GET /postables/"));
        mostDetails = std::max(mostDetails, asked.mostPerCase("GET /postable_treatments/by_post_id/"));
        const Timing w = rowsTappable(loop, container, queue);
        allTappable = allTappable && c.all >= 0 && w.all >= 0;
        cold.push_back(c.all);
        first.push_back(c.firstCase);
        half.push_back(c.half);
        built.push_back(c.built);
        warm.push_back(w.all);
    }
    posts.close();
    const double ratio = median(cold) / median(warm);
    std::printf("grading queue: %d submissions over %d cases, backend 5 ms late: cases preloaded %.1f ms, cases loaded by "
                "the rows %.1f ms, ratio %.2f\n",
                kSubmissions, kCases, median(warm), median(cold), ratio);
    std::printf("  cold rows: made in %.1f ms, first tappable %.1f ms, half %.1f ms, all %.1f ms\n", median(built),
                median(first), median(half), median(cold));
    std::printf("  reads per case, at most: post %d, details %d\n", mostPosts, mostDetails);
    const bool ok = allTappable && mostPosts <= 1 && mostDetails <= 1;
    std::printf("%s grading queue\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
