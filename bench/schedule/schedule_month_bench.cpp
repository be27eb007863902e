// One month of the day-by-day schedule: ten affiliations with five patterns
// each and 20 added days each, against the same month without the added
// days, in the same run. Each added day looks for its affiliation's entry of
// that day; a scan of the whole result per added day would grow with the
// month's entries.
#include <string>
#include <vector>

#include "app/models/schedule/schedule_computer.h"
#include "bench/ratio_main.h"
#include "platform/time/civil_date.h"

namespace {

using namespace quorvane;
using platform::CivilDate;

struct Month {
    std::vector<SchedulePatternModel> patterns;
    std::vector<ScheduleExceptionModel> exceptions;
};

Month monthOf(bool addedDays) {
    Month m;
    for (int a = 0; a < 10; ++a) {
        const std::string membership = "m-" + std::to_string(a);
        for (int p = 0; p < 5; ++p) {
            SchedulePatternModel pattern;
            pattern.id = membership + "-p" + std::to_string(p);
            pattern.membershipId = membership;
            pattern.priority = p;
            if (p % 2 == 1) {
                pattern.patternType = PatternType::monthlyWeeks;
                pattern.weekOfMonth = std::vector<int>{1, 3};
            }
            for (int d = 1; d <= 7; ++d) {
                if ((d + p + a) % 3 == 0) continue;
                SchedulePatternDayModel day;
                day.dayOfWeek = d;
                day.startTime = "08:00";
                day.endTime = "17:00";
                pattern.days.push_back(std::move(day));
            }
            m.patterns.push_back(std::move(pattern));
        }
        if (!addedDays) continue;
        for (int i = 0; i < 20; ++i) {
            ScheduleExceptionModel added;
            added.id = membership + "-e" + std::to_string(i);
            added.membershipId = membership;
            added.exceptionDate = CivilDate(2024, 5, 1 + (i * 3 + a) % 31);
            added.exceptionType = ExceptionType::addedDay;
            added.startTime = "09:00";
            added.endTime = "13:00";
            m.exceptions.push_back(std::move(added));
        }
    }
    return m;
}

void computeMay(benchmark::State& state, const Month& month) {
    const ScheduleComputer computer;
    for (auto _ : state) {
        auto entries = computer.computeSchedule(CivilDate(2024, 5, 1), CivilDate(2024, 5, 31), month.patterns,
                                                month.exceptions);
        benchmark::DoNotOptimize(entries);
    }
}

void BM_MonthWithAddedDays(benchmark::State& state) {
    static const Month month = monthOf(true);
    computeMay(state, month);
}

void BM_MonthWithoutAddedDays(benchmark::State& state) {
    static const Month month = monthOf(false);
    computeMay(state, month);
}

BENCHMARK(BM_MonthWithAddedDays)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MonthWithoutAddedDays)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return quorvane::bench::runRatioBenchmarks(
        argc, argv,
        {{"a month with 200 added days", "BM_MonthWithAddedDays", "BM_MonthWithoutAddedDays", 2.0}});
}
