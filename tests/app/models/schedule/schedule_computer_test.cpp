// The day-by-day schedule computed from patterns and exceptions. Each table
// runs under the zones whose clocks change inside the months tested: the
// days are calendar dates, so nothing may move.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/models/schedule/schedule_computer.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using platform::CivilDate;

SchedulePatternModel weekly(const std::string& id, const std::string& membership, std::vector<int> weekdays,
                            std::int64_t priority = 0) {
    SchedulePatternModel p;
    p.id = id;
    p.membershipId = membership;
    p.priority = priority;
    p.locationId = "loc-" + id;
    p.organizationId = "org-" + membership;
    for (int d : weekdays) p.days.push_back({std::nullopt, d, "09:00", "17:00", std::string("12:00"), std::string("13:00")});
    return p;
}

SchedulePatternModel monthly(const std::string& id, std::vector<int> weeks, bool lastFullWeek = false) {
    SchedulePatternModel p = weekly(id, "m1", {1, 2, 3, 4, 5, 6, 7});
    p.patternType = PatternType::monthlyWeeks;
    p.weekOfMonth = std::move(weeks);
    p.useLastFullWeek = lastFullWeek;
    return p;
}

ScheduleExceptionModel exception(const std::string& id, const char* date, ExceptionType type,
                                 const std::string& membership = "m1",
                                 std::optional<std::string> pattern = std::nullopt) {
    ScheduleExceptionModel e;
    e.id = id;
    e.membershipId = membership;
    e.patternId = std::move(pattern);
    e.exceptionDate = *CivilDate::parse(date);
    e.exceptionType = type;
    return e;
}

CivilDate day(const char* text) { return *CivilDate::parse(text); }

std::vector<int> daysOfMonth(const std::vector<ComputedScheduleEntry>& entries) {
    std::vector<int> out;
    for (const auto& e : entries) out.push_back(e.date.day());
    return out;
}

std::vector<int> range(int first, int last) {
    std::vector<int> out;
    for (int d = first; d <= last; ++d) out.push_back(d);
    return out;
}

std::vector<int> joined(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class ScheduleComputerTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const char* old = std::getenv("TZ");
        if (old) savedZone_ = old;
        setenv("TZ", GetParam(), 1);
        tzset();
    }
    void TearDown() override {
        if (savedZone_)
            setenv("TZ", savedZone_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    std::vector<ComputedScheduleEntry> compute(const char* first, const char* last,
                                               const std::vector<SchedulePatternModel>& patterns,
                                               const std::vector<ScheduleExceptionModel>& exceptions = {}) {
        return ScheduleComputer{}.computeSchedule(day(first), day(last), patterns, exceptions);
    }

private:
    std::optional<std::string> savedZone_;
};

TEST_P(ScheduleComputerTest, AWeekdayPatternCoversEveryWorkingDayOfTheMonthsWithClockChanges) {
    struct Case {
        const char* first;
        const char* last;
        std::size_t entries;
    };
    // May 2024, and the months in which New York, Berlin and Santiago change their clocks.
    for (const Case& c : {Case{"2024-05-01", "2024-05-31", 23}, Case{"2024-03-01", "2024-03-31", 21},
                          Case{"2024-10-01", "2024-10-31", 23}, Case{"2024-09-01", "2024-09-30", 21}}) {
        SCOPED_TRACE(c.first);
        const auto entries = compute(c.first, c.last, {weekly("p", "m1", {1, 2, 3, 4, 5})});
        ASSERT_EQ(entries.size(), c.entries);
        std::optional<CivilDate> previous;
        for (const auto& e : entries) {
            EXPECT_LE(e.date.weekday(), 5) << e.date.toString();
            if (previous) EXPECT_GT(e.date, *previous);
            previous = e.date;
            EXPECT_EQ(e.breakStart, "12:00");
        }
    }
}

TEST_P(ScheduleComputerTest, EveryDayOfARangeIsVisitedOnceWithItsWeekday) {
    struct Case {
        const char* date;
        int weekday;
    };
    // The days around each zone's clock change.
    const std::vector<Case> days{{"2024-03-09", 6}, {"2024-03-10", 7}, {"2024-03-11", 1}, {"2024-03-30", 6},
                                 {"2024-03-31", 7}, {"2024-04-01", 1}, {"2024-09-07", 6}, {"2024-09-08", 7},
                                 {"2024-09-09", 1}, {"2024-10-26", 6}, {"2024-10-27", 7}, {"2024-10-28", 1}};
    for (const Case& c : days) {
        SCOPED_TRACE(c.date);
        const auto entries = compute(c.date, c.date, {weekly("p", "m1", {c.weekday})});
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].date.toString(), c.date);
        EXPECT_EQ(entries[0].date.weekday(), c.weekday);
    }
    EXPECT_TRUE(compute("2024-05-02", "2024-05-01", {weekly("p", "m1", {1, 2, 3, 4, 5, 6, 7})}).empty());
}

TEST_P(ScheduleComputerTest, WeeksOfTheMonth) {
    struct Case {
        const char* name;
        const char* first;
        const char* last;
        SchedulePatternModel pattern;
        std::vector<int> days;
    };
    const std::vector<Case> cases{
        {"weeks 1 and 3", "2024-05-01", "2024-05-31", monthly("p", {1, 3}), joined(range(1, 7), range(15, 21))},
        {"week 5 is also the last seven days", "2024-05-01", "2024-05-31", monthly("p", {5}), range(25, 31)},
        {"-1 alone", "2024-02-01", "2024-02-29", monthly("p", {-1}), range(23, 29)},
        {"last full week of May", "2024-05-01", "2024-05-31", monthly("p", {1, 2}, true),
         joined(range(1, 14), range(27, 31))},
        {"last full week of October", "2024-10-01", "2024-10-31", monthly("p", {1, 2}, true),
         joined(range(1, 14), range(21, 25))},
        {"last full week of June", "2024-06-01", "2024-06-30", monthly("p", {1, 2}, true),
         joined(range(1, 14), range(24, 28))},
        {"no weeks but the last full one", "2024-10-01", "2024-10-31", monthly("p", {}, true), range(21, 25)},
        {"no weeks, no flag", "2024-10-01", "2024-10-31", monthly("p", {}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(daysOfMonth(compute(c.first, c.last, {c.pattern})), c.days);
    }
}

TEST_P(ScheduleComputerTest, EffectiveBoundsIncludeTheirDaysWhateverZoneTheyWereWrittenIn) {
    for (const char* until : {"2024-05-20", "2024-05-20T00:00:00Z", "2024-05-20T23:00:00-07:00"}) {
        SCOPED_TRACE(until);
        Json j = weekly("p", "m1", {1, 2, 3, 4, 5, 6, 7}).toJson();
        j["effective_from"] = "2024-05-10T00:00:00Z";
        j["effective_until"] = until;
        const SchedulePatternModel p = SchedulePatternModel::fromJson(j);
        EXPECT_EQ(daysOfMonth(compute("2024-05-01", "2024-05-31", {p})), range(10, 20));
    }
    SchedulePatternModel inactive = weekly("p", "m1", {1, 2, 3, 4, 5, 6, 7});
    inactive.isActive = false;
    EXPECT_TRUE(compute("2024-05-01", "2024-05-31", {inactive}).empty());
}

TEST_P(ScheduleComputerTest, PrioritiesOrderTheEntriesOfADay) {
    const auto entries = compute("2024-05-06", "2024-05-06",
                                 {weekly("low", "m1", {1}, 5), weekly("high", "m1", {1}, 10), weekly("same", "m1", {1}, 5)});
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].patternId, "high");
    EXPECT_EQ(entries[1].patternId, "low");
    EXPECT_EQ(entries[2].patternId, "same");
}

TEST_P(ScheduleComputerTest, EachExceptionTypeShapesThePatternEntry) {
    const std::vector<SchedulePatternModel> patterns{weekly("a", "m1", {1}, 2), weekly("b", "m1", {1}, 1),
                                                     weekly("c", "m2", {1})};
    // A day off for the whole membership: both of its entries are off, the other membership works.
    auto entries = compute("2024-05-06", "2024-05-06", patterns, {exception("x", "2024-05-06", ExceptionType::dayOff)});
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(entries[0].isOff && entries[1].isOff);
    EXPECT_FALSE(entries[0].locationId || entries[0].startTime);
    EXPECT_FALSE(entries[2].isException);
    // Only one pattern's day off.
    entries = compute("2024-05-06", "2024-05-06", patterns,
                      {exception("x", "2024-05-06", ExceptionType::dayOff, "m1", "b")});
    EXPECT_FALSE(entries[0].isOff);
    EXPECT_TRUE(entries[1].isOff);
    // The first matching exception of the day wins.
    ScheduleExceptionModel hours = exception("h", "2024-05-06", ExceptionType::modifiedHours);
    hours.startTime = "10:00";
    ScheduleExceptionModel moved = exception("l", "2024-05-06", ExceptionType::locationChange);
    moved.alternateLocationId = "elsewhere";
    entries = compute("2024-05-06", "2024-05-06", {weekly("a", "m1", {1})}, {hours, moved});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].exceptionType, ExceptionType::modifiedHours);
    EXPECT_EQ(entries[0].startTime, "10:00");
    EXPECT_EQ(entries[0].endTime, "17:00");
    EXPECT_FALSE(entries[0].breakStart);
    EXPECT_EQ(entries[0].locationId, "loc-a");
    entries = compute("2024-05-06", "2024-05-06", {weekly("a", "m1", {1})}, {moved});
    EXPECT_EQ(entries[0].locationId, "elsewhere");
    EXPECT_EQ(entries[0].startTime, "09:00");
    // An exception of another day has no effect.
    entries = compute("2024-05-06", "2024-05-06", {weekly("a", "m1", {1})},
                      {exception("x", "2024-05-07", ExceptionType::dayOff)});
    EXPECT_FALSE(entries[0].isException);
}

TEST_P(ScheduleComputerTest, AddedDays) {
    ScheduleExceptionModel added = exception("add", "2024-05-11", ExceptionType::addedDay);
    added.startTime = "08:00";
    added.endTime = "12:00";
    added.alternateLocationId = "sat-clinic";
    added.alternateLocationName = "Saturday clinic";
    // A Saturday without a pattern day.
    auto entries = compute("2024-05-11", "2024-05-11", {weekly("a", "m1", {1})}, {added});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0].patternId);
    EXPECT_EQ(entries[0].locationName, "Saturday clinic");
    EXPECT_EQ(entries[0].hoursDisplay(), "08:00 - 12:00");
    // Replacing one pattern's day off.
    entries = compute("2024-05-11", "2024-05-11", {weekly("a", "m1", {6})},
                      {exception("off", "2024-05-11", ExceptionType::dayOff, "m1", "a"), added});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0].isOff);
    EXPECT_EQ(entries[0].exceptionType, ExceptionType::addedDay);
    // A day off of the whole membership beats it.
    entries = compute("2024-05-11", "2024-05-11", {}, {exception("off", "2024-05-11", ExceptionType::dayOff), added});
    EXPECT_TRUE(entries.empty());
    entries = compute("2024-05-11", "2024-05-11", {weekly("a", "m1", {6})},
                      {exception("off", "2024-05-11", ExceptionType::dayOff), added});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].isOff);
    // A working day gains nothing; another membership's added day stands on its own.
    ScheduleExceptionModel other = added;
    other.id = "other";
    other.membershipId = "m2";
    entries = compute("2024-05-11", "2024-05-11", {weekly("b", "m1", {6})}, {added, other});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].patternId, "b");
    EXPECT_EQ(entries[1].membershipId, "m2");
}

TEST_P(ScheduleComputerTest, TheLastFullWeekOverridesOtherPatternsPlainEntries) {
    SchedulePatternModel flagged = monthly("flagged", {}, true);
    SchedulePatternModel other = weekly("weekly", "m2", {1, 2, 3, 4, 5}, 9);
    auto entries = compute("2024-05-27", "2024-05-31", {other, flagged},
                           {exception("o", "2024-05-28", ExceptionType::modifiedHours, "m2")});
    std::vector<std::string> seen;
    for (const auto& e : entries) seen.push_back(e.date.toString() + " " + e.patternId.value_or("-"));
    EXPECT_EQ(seen, (std::vector<std::string>{"2024-05-27 flagged", "2024-05-28 weekly", "2024-05-28 flagged",
                                              "2024-05-29 flagged", "2024-05-30 flagged", "2024-05-31 flagged"}));
    // Outside the flagged days the other pattern is untouched.
    EXPECT_EQ(compute("2024-05-20", "2024-05-24", {other, flagged}).size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Zones, ScheduleComputerTest,
                         ::testing::Values("UTC", "America/New_York", "Europe/Berlin", "America/Santiago"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '/') c = '_';
                             return name;
                         });

}  // namespace
}  // namespace quorvane
