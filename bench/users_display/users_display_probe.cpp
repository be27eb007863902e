// The display cache's copy on write: cacheUsers of 200 members into a
// cache of 2,000 next to one copy of a 2,000-entry map of the same members,
// alternating, medians of --runs (default 31); within 2x. Prints the
// medians, the ratio and a PASS/FAIL line; exits 1 on a FAIL.
//   bin/users_display_bench [--runs N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/providers/user/user_display_cache.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"

namespace {

using Clock = std::chrono::steady_clock;

quorvane::UserModel benchMember(int i, const std::string& salt) {
    quorvane::UserModel m;
    m.id = "member-" + std::to_string(i);
    m.firstName = "First" + std::to_string(i) + salt;
    m.lastName = "Last" + std::to_string(i);
    m.email = "member" + std::to_string(i) + "@quorvane.test";
    m.city = "Portland";
    m.state = "OR";
    m.practiceName = "Bright Smiles Dental Group " + std::to_string(i % 50);
    m.bio = "General dentist with an interest in restorative work, implants and the occasional endo case.";
    quorvane::PhotoModel photo;
    photo.id = "photo-" + std::to_string(i);
    photo.thumbUrl = "https://storage.googleapis.com/bucket/" + photo.id +
                     "/thumb.jpg?X-Goog-Date=20260314T090000Z&X-Goog-Expires=3600&X-Goog-Signature=abcdef0123456789";
    photo.mediumUrl = photo.thumbUrl;
    m.photo = photo;
    return m;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 31;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    platform::TestEventLoop loop;
    platform::ProviderContainer container;
    auto cache = platform::notifier(container, quorvane::userDisplayCacheProvider);
    int heard = 0;
    auto sub = platform::listen(container, quorvane::userDisplayCacheProvider, [&](const auto*, const auto&) { ++heard; });

    std::vector<quorvane::UserModel> base;
    std::map<std::string, quorvane::UserModel> plain;
    for (int i = 0; i < 2000; ++i) {
        base.push_back(benchMember(i, ""));
        plain.emplace(*base.back().id, base.back());
    }
    std::vector<double> cow, copy;
    std::size_t sink = 0;
    for (int r = 0; r < runs; ++r) {
        // 200 members: 100 changed, 100 new; the cache holds 2,000 first.
        std::vector<quorvane::UserModel> batch;
        for (int i = 0; i < 100; ++i) batch.push_back(benchMember(i * 7, "-r" + std::to_string(r)));
        for (int i = 0; i < 100; ++i) batch.push_back(benchMember(2000 + r * 100 + i, ""));
        cache->clearAll();
        cache->cacheUsers(base);
        auto t0 = Clock::now();
        cache->cacheUsers(batch);
        auto t1 = Clock::now();
        cow.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        sink += cache->state().size();

        auto t2 = Clock::now();
        std::map<std::string, quorvane::UserModel> copied = plain;
        auto t3 = Clock::now();
        copy.push_back(std::chrono::duration<double, std::micro>(t3 - t2).count());
        sink += copied.size();
    }
    const double c = median(cow), p = median(copy);
    const double ratio = c / p;
    std::printf("cacheUsers of 200 into 2,000: %.0f us; one copy of a 2,000-entry map: %.0f us; ratio %.2f (%zu, %d)\n",
                c, p, ratio, sink, heard);
    if (ratio <= 2.0) {
        std::printf("PASS cacheUsers within 2x of one map copy\n");
        return 0;
    }
    std::printf("FAIL cacheUsers %.2fx one map copy (target 2x)\n", ratio);
    return 1;
}
