// The user analytics at platform size: 25,000 members in the local
// backend's own record shape (its seeded records under new ids), in 50
// pages of 500.
//
// 1. Reading and figuring: the 50 pages decoded as the user repository
//    does (one page after another on the member decoding worker, then
//    joined there) and the page's figures computed from the list on the
//    loop (the counts, the role slices, the growth series), next to a bare
//    nlohmann parse (ordered_json) of the same pages on a worker, in this
//    run. Target: within 3x of the bare parse (medians of runs).
// 2. The whole read: the user list the analytics page watches loads every
//    page from a loopback server through the user repository on the
//    production GLib loop, then the figures are computed, while a 1 ms
//    ticker on that loop records the longest gap between its ticks.
//    Target: no main-loop stall of 16 ms or more. Its time is reported.
// Prints the figures and PASS/FAIL lines; exits 1 on a FAIL.
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/api/vexo_instance.h"
#include "app/repositories/user/member_list_decoding.h"
#include "app/repositories/user/user_repository.h"
#include "app/repositories/user/user_repository_provider.h"
#include "app/views/admin/analytics/analytics_figures.h"
#include "app/views/admin/users/user_list_provider.h"
#include "bench/seeded_members.h"
#include "platform/async/glib_event_loop.h"
#include "platform/async/worker_pool.h"
#include "platform/state/provider_container.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"

namespace {

using Json = nlohmann::ordered_json;
using Clock = quorvane::bench::BenchClock;
using quorvane::UserModel;
using quorvane::bench::benchMedian;
using quorvane::bench::benchMs;
using quorvane::bench::runLoopUntil;
using quorvane::bench::seededMemberRecords;

constexpr int kMembers = 25000;
constexpr int kPageSize = 500;
constexpr int kRuns = 5;
constexpr double kMaxRatio = 3.0;
constexpr double kMaxStallMs = 16.0;


// 50 pages of 500, as the backend serves them.
std::vector<std::string> pagesOf(const std::vector<Json>& seeded) {
    std::vector<std::string> pages;
    Json page = Json::array();
    for (int i = 0; i < kMembers; ++i) {
        Json r = seeded[static_cast<std::size_t>(i) % seeded.size()];
        const std::string n = std::to_string(i);
        r["id"] = "bench-member-" + n;
        if (r.contains("email")) r["email"] = "member" + n + "@quorvane.test";
        page.push_back(std::move(r));
        if (page.size() == static_cast<std::size_t>(kPageSize)) {
            pages.push_back(page.dump());
            page = Json::array();
        }
    }
    return pages;
}

struct PagesServer {
    httplib::Server http;
    std::thread thread;
    int port = 0;
    const std::vector<std::string>& pages;
    explicit PagesServer(const std::vector<std::string>& p) : pages(p) {
        // Answers go uncompressed, as the local backend sends them: the HTTP
        // library compresses JSON with brotli at its slowest setting, some
        // 150 ms a page, which is the server's time and not the reader's.
        http.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
            const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
            return httplib::Server::HandlerResponse::Unhandled;
        });
        http.Get("/users", [this](const httplib::Request& req, httplib::Response& res) {
            const std::size_t index = std::stoul(req.get_param_value("offset")) / kPageSize;
            res.set_content(index < pages.size() ? pages[index] : "[]", "application/json");
        });
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
        while (!http.is_running()) std::this_thread::yield();
    }
    ~PagesServer() {
        http.stop();
        thread.join();
    }
};


double bareParse(platform::GLibEventLoop& loop, const std::vector<std::string>& pages) {
    platform::WorkerPool worker(1);
    bool finished = false;
    Clock::time_point t0;
    platform::Future<std::size_t> pending;
    double took = 0;
    runLoopUntil(
        loop,
        [&] {
            t0 = Clock::now();
            pending = worker.run([&pages] {
                std::size_t n = 0;
                for (const std::string& p : pages) n += Json::parse(p).size();
                return n;
            });
            pending
                .then([&](std::size_t n) {
                    if (n != static_cast<std::size_t>(kMembers)) throw std::runtime_error("the parse lost members");
                    took = benchMs(Clock::now() - t0);
                    finished = true;
                })
                .ignore();
        },
        [&] { return finished; });
    return took;
}

// What the page computes from the list, on the loop; false when a part is missing.
bool figure(const std::vector<UserModel>& users) {
    const quorvane::UserFigures figures = quorvane::userAnalyticsFigures(users);
    const auto slices = quorvane::analyticsRoleSlices(users);
    std::vector<std::optional<platform::DateTime>> created;
    created.reserve(users.size());
    for (const UserModel& u : users) created.push_back(u.createdAt);
    const auto series = quorvane::analyticsGrowthSeries(created, platform::Clock::system().now());
    return figures.total == static_cast<std::int64_t>(users.size()) && !slices.empty() && series.size() == 12;
}

// The pages decoded one after another on the member worker and joined
// there, as the repository reads them.
platform::Future<platform::Owned<std::vector<UserModel>>> decodePages(const std::vector<std::string>& pages) {
    std::vector<std::vector<UserModel>> decoded;
    for (const std::string& page : pages) {
        auto pendingPage = quorvane::decodeMemberListOnWorker(page);
        platform::Owned<std::vector<UserModel>> one = co_await std::move(pendingPage);
        decoded.push_back(std::move(one.value));
    }
    auto pendingJoin = quorvane::joinedMemberPagesOnWorker(std::move(decoded));
    platform::Owned<std::vector<UserModel>> joined = co_await std::move(pendingJoin);
    co_return std::move(joined);
}

// Decoded, then figured on the loop.
double decodeAndFigure(platform::GLibEventLoop& loop, const std::vector<std::string>& pages, std::size_t& members) {
    bool finished = false;
    Clock::time_point t0;
    platform::Future<platform::Owned<std::vector<UserModel>>> pending;
    double took = 0;
    runLoopUntil(
        loop,
        [&] {
            t0 = Clock::now();
            pending = decodePages(pages);
            pending
                .then([&](const platform::Owned<std::vector<UserModel>>& joined) {
                    members = figure(joined.value) ? joined.value.size() : 0;
                    took = benchMs(Clock::now() - t0);
                    finished = true;
                })
                .ignore();
        },
        [&] { return finished; });
    return took;
}

struct Reading {
    double totalMs = 0;
    double longestStallMs = 0;
    std::size_t members = 0;
};

Reading readAndFigure(platform::GLibEventLoop& loop, int port) {
    platform::ProviderContainer::Options o;
    o.overrides.push_back(
        quorvane::userRepositoryProvider.overrideWithValue(quorvane::bench::warmedUserRepository(loop, port)));
    platform::ProviderContainer container(std::move(o));

    Reading reading;
    Clock::time_point lastTick = Clock::now(), t0;
    bool ticking = false, done = false;
    std::optional<platform::ProviderSubscription> sub;
    platform::TimerHandle ticker = loop.postPeriodic(std::chrono::milliseconds(1), [&] {
        const auto now = Clock::now();
        if (ticking) reading.longestStallMs = std::max(reading.longestStallMs, benchMs(now - lastTick));
        lastTick = now;
    });
    runLoopUntil(
        loop,
        [&] {
            t0 = Clock::now();
            lastTick = t0;
            ticking = true;
            sub = platform::listen(container, quorvane::userListProvider, [&](const auto*, const auto& next) {
                const quorvane::UserList* list = next.valueOrNull();
                if (!list || next.isLoading() || !*list) return;
                const auto& users = **list;
                reading.members = figure(users) ? users.size() : 0;
                reading.totalMs = benchMs(Clock::now() - t0);
                done = true;
            });
        },
        [&] { return done; });
    ticker.cancel();
    sub->close();
    return reading;
}

}  // namespace

int main() {
    platform::GLibEventLoop loop;
    const std::vector<std::string> pages =
        pagesOf(seededMemberRecords("limit=500&offset=0&includeInternalAccounts=true"));
    std::size_t bytes = 0;
    for (const std::string& p : pages) bytes += p.size();
    std::printf("members: %d in %zu pages, %zu bytes\n", kMembers, pages.size(), bytes);

    std::vector<double> bare, decoded;
    std::size_t members = 0;
    for (int run = 0; run < kRuns; ++run) {
        bare.push_back(bareParse(loop, pages));
        decoded.push_back(decodeAndFigure(loop, pages, members));
    }
    const double ratio = benchMedian(decoded) / benchMedian(bare);
    std::printf("bare ordered_json parse of the 50 pages on a worker: %.1f ms (median of %d)\n", benchMedian(bare),
                kRuns);
    std::printf("pages decoded as the repository does and figures computed: %.1f ms (median of %d)\n",
                benchMedian(decoded), kRuns);
    std::printf("reading and figures / bare parse: %.2fx (target under %.1fx)\n", ratio, kMaxRatio);

    PagesServer server(pages);
    const Reading r = readAndFigure(loop, server.port);
    std::printf("whole read from a loopback server through the user list, figures included: %.0f ms\n", r.totalMs);
    std::printf("longest main-loop stall meanwhile: %.1f ms (target under %.0f ms)\n", r.longestStallMs, kMaxStallMs);

    const bool readOk = ratio < kMaxRatio && members == static_cast<std::size_t>(kMembers);
    const bool stallOk = r.longestStallMs < kMaxStallMs && r.members == static_cast<std::size_t>(kMembers);
    std::printf("%s reading and figures within %.0fx of the bare parse (%zu members)\n", readOk ? "PASS" : "FAIL",
                kMaxRatio, members);
    std::printf("%s no main-loop stall of %.0f ms or more over the whole read (%zu members)\n",
                stallOk ? "PASS" : "FAIL", kMaxStallMs, r.members);
    return readOk && stallOk ? 0 : 1;
}
