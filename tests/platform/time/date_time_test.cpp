#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/time/civil_date.h"
#include "platform/time/clock.h"
#include "platform/time/date_time.h"

using platform::DateTime;
using namespace std::chrono_literals;

// The test program runs with TZ=America/New_York.

TEST(DateTime, ParseRoundTripsTheFormItCameIn) {
    const char* texts[] = {
        "2024-01-02T03:04:05.123Z",     "2024-01-02T03:04:05.123456Z", "2024-01-02T03:04:05Z",
        "2024-01-02T03:04:05.123+02:00", "2024-01-02T03:04:05-05:30",  "2024-01-02T03:04:05.123",
        "2024-01-02",                    "2024-07-01T23:59:59.999999",
    };
    for (const char* t : texts) {
        auto d = DateTime::parse(t);
        ASSERT_TRUE(d) << t;
        EXPECT_EQ(d->toIso8601(), t);
    }
}

TEST(DateTime, ParseReadsZonesAsInstants) {
    auto z = DateTime::parse("2024-01-02T03:04:05Z");
    auto off = DateTime::parse("2024-01-02T05:04:05+02:00");
    auto compact = DateTime::parse("2024-01-02T05:04:05+0200");
    auto local = DateTime::parse("2024-01-01T22:04:05");  // New York, UTC-5 in winter
    ASSERT_TRUE(z && off && compact && local);
    EXPECT_TRUE(z->isUtc());
    EXPECT_TRUE(off->isUtc());
    EXPECT_FALSE(local->isUtc());
    EXPECT_TRUE(z->isAtSameMomentAs(*off));
    EXPECT_TRUE(z->isAtSameMomentAs(*compact));
    EXPECT_TRUE(z->isAtSameMomentAs(*local));
    EXPECT_EQ(z->hour(), 3);
    EXPECT_EQ(local->hour(), 22);
}

TEST(DateTime, ParseRefusesMalformedText) {
    const char* bad[] = {"",          "2024",       "2024-02-30", "2024-01-02T25:00", "2024-01-02T10",
                         "2024-01-02T10:00:00.", "2024-01-02T10:00:00+5", "yesterday", "2024-01-02T10:00:00Zx",
                         "2024-01-02T10:00:60"};
    for (const char* t : bad) EXPECT_FALSE(DateTime::parse(t)) << t;
}

TEST(DateTime, FractionsOfThreeSixAndMoreDigits) {
    EXPECT_EQ(DateTime::parse("2024-01-02T03:04:05.5Z")->microsecond(), 500000);
    EXPECT_EQ(DateTime::parse("2024-01-02T03:04:05.123Z")->microsecond(), 123000);
    EXPECT_EQ(DateTime::parse("2024-01-02T03:04:05.123456Z")->microsecond(), 123456);
    auto nine = DateTime::parse("2024-01-02T03:04:05.123456789Z");
    ASSERT_TRUE(nine);
    EXPECT_EQ(nine->microsecond(), 123456);
    EXPECT_EQ(nine->toIso8601(), "2024-01-02T03:04:05.123456Z");
}

TEST(DateTime, MadeValuesWriteUtcWithZ) {
    auto d = DateTime::utc(2024, 5, 6, 7, 8, 9, 10000);
    EXPECT_EQ(d.toIso8601(), "2024-05-06T07:08:09.010Z");
    EXPECT_EQ(DateTime::utc(2024, 5, 6, 7, 8, 9, 10001).toIso8601(), "2024-05-06T07:08:09.010001Z");
    EXPECT_EQ(DateTime::local(2024, 5, 6, 7, 8, 9).toUtc().toIso8601(), "2024-05-06T11:08:09.000Z");
    EXPECT_EQ(DateTime::utc(2024, 5, 6, 11, 8, 9).toLocal().toIso8601(), "2024-05-06T07:08:09.000");
}

TEST(DateTime, FieldsRollOver) {
    EXPECT_EQ(DateTime::utc(2024, 13, 1), DateTime::utc(2025, 1, 1));
    EXPECT_EQ(DateTime::utc(2024, 3, 0), DateTime::utc(2024, 2, 29));
    EXPECT_EQ(DateTime::utc(2024, 1, 1, 24), DateTime::utc(2024, 1, 2));
}

TEST(DateTime, AddDaysKeepsWallTimeAcrossDaylightSaving) {
    // Clocks in New York went forward on 2024-03-10.
    auto before = DateTime::local(2024, 3, 9, 12, 0);
    auto after = before.addDays(1);
    EXPECT_EQ(after.hour(), 12);
    EXPECT_EQ(after.day(), 10);
    EXPECT_EQ(after.difference(before), 23h);
    // A UTC value moves by 24 hours.
    auto u = DateTime::utc(2024, 3, 9, 12);
    EXPECT_EQ(u.addDays(1).difference(u), 24h);
}

TEST(DateTime, LocalMidnightAndOffsets) {
    auto d = DateTime::local(2024, 7, 4, 15, 30);
    auto midnight = d.localMidnight();
    EXPECT_EQ(midnight.hour(), 0);
    EXPECT_EQ(midnight.day(), 4);
    EXPECT_EQ(d.utcOffsetSeconds(), -4 * 3600);
    EXPECT_EQ(DateTime::local(2024, 1, 4).utcOffsetSeconds(), -5 * 3600);
    EXPECT_EQ(d.toUtc().utcOffsetSeconds(), 0);
    EXPECT_EQ(d.date(), platform::CivilDate(2024, 7, 4));
}

TEST(DateTime, BeforeTheEpoch) {
    auto d = DateTime::utc(1969, 12, 31, 23, 59, 59, 999999);
    EXPECT_EQ(d.microsecondsSinceEpoch(), -1);
    EXPECT_EQ(d.year(), 1969);
    EXPECT_EQ(d.microsecond(), 999999);
    EXPECT_EQ(d.toIso8601(), "1969-12-31T23:59:59.999999Z");
}

TEST(Clock, FixedClockMovesOnlyWhenTold) {
    platform::FixedClock clock(DateTime::utc(2024, 1, 1));
    EXPECT_FALSE(clock.now().isUtc());
    EXPECT_TRUE(clock.now().isAtSameMomentAs(DateTime::utc(2024, 1, 1)));
    clock.advance(90s);
    EXPECT_TRUE(clock.now().isAtSameMomentAs(DateTime::utc(2024, 1, 1, 0, 1, 30)));
}

// The zone and locale the cases above assume: every variable the program's
// test declaration gives it is set, not only the first.
TEST(TimeTestEnvironment, EveryVariableTheProgramIsGivenIsSet) {
    EXPECT_STREQ(std::getenv("TZ"), "America/New_York");
    EXPECT_STREQ(std::getenv("LANG"), "en_US.UTF-8");
    const char* all = std::getenv("LC_ALL");
    ASSERT_NE(all, nullptr);
    EXPECT_STREQ(all, "");
}
