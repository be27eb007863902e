// The member list at directory size: 25,000 members in the local backend's
// own record shape (its seeded records, repeated under new ids).
//
// 1. Decoding: the whole list's bytes decoded into members on the member
//    decoding worker, next to a bare nlohmann parse (ordered_json, the
//    project's JSON type) of the same bytes on a worker of its own, in this
//    run. Target: the decode within 2x of the bare parse (medians of runs).
// 2. Swapping in: the all-users controller loads the list page by page from
//    a loopback server on the production GLib loop while a 1 ms ticker on
//    that loop records the longest gap between its ticks; the swap is done
//    once the state holds every member and the photo phase has answered.
//    Target: no stall of 16 ms or more.
// Prints the figures and PASS/FAIL lines; exits 1 on a FAIL.
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/api/vexo_instance.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/user/member_list_decoding.h"
#include "app/repositories/user/user_repository.h"
#include "app/repositories/user/user_repository_provider.h"
#include "bench/seeded_members.h"
#include "platform/async/glib_event_loop.h"
#include "platform/async/worker_pool.h"
#include "platform/state/provider_container.h"
#include "platform/state/providers.h"

namespace {

using Json = nlohmann::ordered_json;
using Clock = quorvane::bench::BenchClock;
using quorvane::UserModel;
using quorvane::bench::benchMedian;
using quorvane::bench::benchMs;
using quorvane::bench::runLoopUntil;
using quorvane::bench::seededMemberRecords;

constexpr int kMembers = 25000;
constexpr int kRuns = 5;
constexpr double kMaxRatio = 2.0;
constexpr double kMaxStallMs = 16.0;


std::vector<Json> directory(const std::vector<Json>& seeded) {
    std::vector<Json> out;
    out.reserve(kMembers);
    for (int i = 0; i < kMembers; ++i) {
        Json r = seeded[static_cast<std::size_t>(i) % seeded.size()];
        const std::string n = std::to_string(i);
        r["id"] = "bench-member-" + n;
        if (r.contains("email")) r["email"] = "member" + n + "@quorvane.test";
        r["firstName"] = r.value("firstName", "Member") + n;
        out.push_back(std::move(r));
    }
    return out;
}


struct Decoding {
    double bareMs = 0;
    double decodeMs = 0;
};

Decoding measureDecoding(platform::GLibEventLoop& loop, const std::string& bytes) {
    platform::WorkerPool bareWorker(1);
    std::vector<double> bare, decode;
    std::size_t decoded = 0;
    for (int run = 0; run < kRuns; ++run) {
        bool finished = false;
        Clock::time_point t0;
        platform::Future<std::size_t> pendingParse;
        runLoopUntil(
            loop,
            [&] {
                t0 = Clock::now();
                pendingParse = bareWorker.run([&bytes] { return Json::parse(bytes).size(); });
                pendingParse
                    .then([&](std::size_t) {
                        bare.push_back(benchMs(Clock::now() - t0));
                        finished = true;
                    })
                    .ignore();
            },
            [&] { return finished; });
        finished = false;
        platform::Future<platform::Owned<std::vector<UserModel>>> pendingDecode;
        runLoopUntil(
            loop,
            [&] {
                t0 = Clock::now();
                pendingDecode = quorvane::decodeMemberListOnWorker(bytes);
                pendingDecode
                    .then([&](const platform::Owned<std::vector<UserModel>>& members) {
                        decode.push_back(benchMs(Clock::now() - t0));
                        decoded = members.value.size();
                        finished = true;
                    })
                    .ignore();
            },
            [&] { return finished; });
    }
    if (decoded != static_cast<std::size_t>(kMembers)) throw std::runtime_error("the decode lost members");
    return {benchMedian(bare), benchMedian(decode)};
}

// The directory's list pages and an empty photo answer, as the backend
// serves them.
struct DirectoryServer {
    httplib::Server http;
    std::thread thread;
    int port = 0;
    std::vector<std::string> pages;
    explicit DirectoryServer(const std::vector<Json>& members) {
        const std::size_t size = quorvane::UserRepositoryImpl::usersPageSize;
        for (std::size_t from = 0; from < members.size(); from += size) {
            Json page = Json::array();
            for (std::size_t i = from; i < std::min(members.size(), from + size); ++i) page.push_back(members[i]);
            pages.push_back(page.dump());
        }
        http.Get("/users", [this](const httplib::Request& req, httplib::Response& res) {
            const std::size_t index = std::stoul(req.get_param_value("offset")) / size;
            res.set_content(index < pages.size() ? pages[index] : "[]", "application/json");
        });
        http.Post("/photos/batch/by_parents", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"data": {}})", "application/json");
        });
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
        while (!http.is_running()) std::this_thread::yield();
    }
    ~DirectoryServer() {
        http.stop();
        thread.join();
    }
};

struct Swap {
    double longestStallMs = 0;
    double longestStallEndedMs = 0;  // after the start
    double totalMs = 0;
    std::size_t members = 0;
};

Swap measureSwap(platform::GLibEventLoop& loop, const std::vector<Json>& members) {
    DirectoryServer server(members);
    platform::ProviderContainer::Options o;
    o.overrides.push_back(
        quorvane::userRepositoryProvider.overrideWithValue(quorvane::bench::warmedUserRepository(loop, server.port)));
    o.overrides.push_back(quorvane::currentUIDAsyncProvider.overrideWithValue(std::string("bench-member-0")));
    platform::ProviderContainer container(std::move(o));

    Swap swap;
    Clock::time_point lastTick = Clock::now(), t0;
    bool ticking = false, done = false;
    std::optional<platform::ProviderSubscription> sub;
    platform::TimerHandle ticker = loop.postPeriodic(std::chrono::milliseconds(1), [&] {
        const auto now = Clock::now();
        if (ticking && benchMs(now - lastTick) > swap.longestStallMs) {
            swap.longestStallMs = benchMs(now - lastTick);
            swap.longestStallEndedMs = benchMs(now - t0);
        }
        lastTick = now;
    });
    runLoopUntil(
        loop,
        [&] {
            t0 = Clock::now();
            lastTick = t0;
            ticking = true;
            sub = platform::listen(container, quorvane::allUsersControllerProvider, [&](const auto*, const auto& next) {
                if (const auto* list = next.valueOrNull(); list && !next.isLoading() && !list->empty()) {
                    swap.members = list->size();
                    swap.totalMs = benchMs(Clock::now() - t0);
                    // The photo phase answers after this; give it its turn.
                    loop.postDelayed(std::chrono::milliseconds(200), [&] { done = true; });
                }
            });
        },
        [&] { return done; });
    ticker.cancel();
    return swap;
}

}  // namespace

int main() {
    platform::GLibEventLoop loop;
    const std::vector<Json> members = directory(seededMemberRecords());
    const std::string bytes = Json(members).dump();
    std::printf("members: %d, list bytes: %zu\n", kMembers, bytes.size());

    const Decoding d = measureDecoding(loop, bytes);
    const double ratio = d.decodeMs / d.bareMs;
    std::printf("bare ordered_json parse on a worker: %.1f ms (median of %d)\n", d.bareMs, kRuns);
    std::printf("decode into members on the member worker: %.1f ms (median of %d)\n", d.decodeMs, kRuns);
    std::printf("decode / bare parse: %.2fx (target under %.1fx)\n", ratio, kMaxRatio);

    const Swap s = measureSwap(loop, members);
    std::printf("all-users list swapped in: %zu members after %.0f ms\n", s.members, s.totalMs);
    std::printf("longest UI-loop stall while loading and swapping in: %.1f ms, ended %.0f ms after the start "
                "(target under %.0f ms)\n",
                s.longestStallMs, s.longestStallEndedMs, kMaxStallMs);

    const bool decodeOk = ratio < kMaxRatio;
    const bool swapOk = s.members == static_cast<std::size_t>(kMembers - 1) && s.longestStallMs < kMaxStallMs;
    std::printf("%s decode within %.0fx of the bare parse\n", decodeOk ? "PASS" : "FAIL", kMaxRatio);
    std::printf("%s no UI-loop stall of %.0f ms or more\n", swapOk ? "PASS" : "FAIL", kMaxStallMs);
    return decodeOk && swapOk ? 0 : 1;
}
