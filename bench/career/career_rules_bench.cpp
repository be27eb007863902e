// A member's career of n memberships (companies of three locations, runs
// of locum tenens work, hidden roles), folded into the timeline, the work
// history stints and the map pins. Each benchmark reports "ratio": the time
// at 1,000 memberships over ten times the time at 100, measured in the same
// run; linear work stays near 1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/views/profile/utils/career_timeline.h"
#include "app/views/profile/utils/work_history.h"
#include "app/views/profile/widgets/career/career_map_pins.h"
#include "platform/time/clock.h"

namespace {

using namespace quorvane;
using BenchClock = std::chrono::steady_clock;

struct Career {
    std::vector<OrganizationMembershipModel> memberships;
    CareerPlaces places;
};

Career careerOf(int n) {
    Career c;
    for (int i = 0; i < n; ++i) {
        const int company = i / 3;
        const std::string head = "c" + std::to_string(company);
        const std::string location = head + "-" + std::to_string(i % 3);
        c.places[head] = CareerPlace{head, "Company " + std::to_string(company), std::nullopt, "Austin", "TX",
                                     30.0 + company * 0.001, -97.0};
        c.places[location] = CareerPlace{location, "Location", head, "Austin", "TX", std::nullopt, std::nullopt};
        OrganizationMembershipModel m;
        m.id = "m" + std::to_string(i);
        m.userId = "u";
        m.organizationId = location;
        const bool locum = company % 4 == 0;
        m.roleType = locum ? OrganizationRoleType::locumTenens : OrganizationRoleType::associate;
        m.startDate = platform::DateTime::utc(1990 + company % 30, 1 + company % 12, 1);
        m.endDate = platform::DateTime::utc(1990 + company % 30, 1 + company % 12, 25);
        m.isCurrent = false;
        m.title = "Role " + std::to_string(company);
        m.displayOnProfileExtended = i % 17 != 0;
        c.memberships.push_back(std::move(m));
    }
    return c;
}

const platform::FixedClock kNow(platform::DateTime::utc(2024, 6, 1));

double secondsOf(const std::function<void()>& f, int repeats) {
    const auto t0 = BenchClock::now();
    for (int i = 0; i < repeats; ++i) f();
    return std::chrono::duration<double>(BenchClock::now() - t0).count() / repeats;
}

void ratioBench(benchmark::State& state, const std::function<void(const Career&)>& work) {
    const Career small = careerOf(100), large = careerOf(1000);
    double ratio = 0;
    for (auto _ : state) {
        const double tSmall = secondsOf([&] { work(small); }, 50);
        const double tLarge = secondsOf([&] { work(large); }, 5);
        ratio = tLarge / (10 * tSmall);
    }
    state.counters["ratio"] = ratio;
}

void BM_BuildCareerTimeline(benchmark::State& state) {
    ratioBench(state, [](const Career& c) {
        benchmark::DoNotOptimize(buildCareerTimeline(c.memberships, c.places, kNow));
    });
}

void BM_GroupWorkHistory(benchmark::State& state) {
    ratioBench(state, [](const Career& c) { benchmark::DoNotOptimize(groupWorkHistory(c.memberships)); });
}

void BM_CareerMapPins(benchmark::State& state) {
    // The timeline is built once per size; only the pins are timed.
    const Career small = careerOf(100), large = careerOf(1000);
    const auto tSmallLine = buildCareerTimeline(small.memberships, small.places, kNow);
    const auto tLargeLine = buildCareerTimeline(large.memberships, large.places, kNow);
    double ratio = 0;
    for (auto _ : state) {
        const double tSmall =
            secondsOf([&] { benchmark::DoNotOptimize(careerMapPins(tSmallLine.entries, small.places, true)); }, 50);
        const double tLarge =
            secondsOf([&] { benchmark::DoNotOptimize(careerMapPins(tLargeLine.entries, large.places, true)); }, 5);
        ratio = tLarge / (10 * tSmall);
    }
    state.counters["ratio"] = ratio;
}

BENCHMARK(BM_BuildCareerTimeline)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupWorkHistory)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CareerMapPins)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
