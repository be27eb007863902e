#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/utils/date_utils.h"

using namespace quorvane;
using platform::DateTime;
using platform::FixedClock;
using namespace std::chrono_literals;

// TZ=America/New_York. "Now" is 14:00 local on Wednesday 2024-06-12.
namespace {
const DateTime kNow = DateTime::local(2024, 6, 12, 14, 0);
}

TEST(FormatShortDate, Table) {
    FixedClock clock(kNow);
    struct Case {
        const char* name;
        DateTime moment;
        const char* expected;
    };
    const Case cases[] = {
        {"30 s ago", kNow.subtract(30s), "now"},
        {"4 min ahead", kNow.add(4min), "now"},
        {"just under 5 min ahead", kNow.add(299s), "now"},
        {"5 min ahead", kNow.add(300s), "Jun 12"},
        {"10 min ahead", kNow.add(10min), "Jun 12"},
        {"59 min ago", kNow.subtract(59min), "59m"},
        {"1 min ago", kNow.subtract(60s), "1m"},
        {"3 h ago same day", kNow.subtract(3h), "3h"},
        {"20 min ago, previous day", DateTime::local(2024, 6, 11, 23, 50), "Yesterday"},
        {"yesterday morning", DateTime::local(2024, 6, 11, 9, 0), "Yesterday"},
        {"30 h ago across two midnights", DateTime::local(2024, 6, 12, 0, 30).subtract(30h), "2d"},
        {"6 days ago", kNow.addDays(-6), "6d"},
        {"exactly 7 days ago", kNow.subtract(7 * 24h), "Jun 5"},
        {"last year", DateTime::local(2023, 12, 30, 9, 0), "Dec 30, 2023"},
        {"next year", DateTime::local(2025, 1, 2), "Jan 2, 2025"},
        {"UTC value shown in local time", DateTime::utc(2024, 6, 12, 17, 0), "1h"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatShortDate(c.moment, clock, "en_US"), c.expected) << c.name;
}

TEST(FormatShortDate, YesterdayJustAfterMidnight) {
    FixedClock clock(DateTime::local(2024, 6, 12, 0, 10));
    EXPECT_EQ(formatShortDate(DateTime::local(2024, 6, 11, 23, 50), clock, "en_US"), "Yesterday");
    EXPECT_EQ(formatShortDate(DateTime::local(2024, 6, 12, 0, 9, 30), clock, "en_US"), "now");
}

TEST(DaysUntil, RoundsUp) {
    FixedClock clock(kNow);
    EXPECT_EQ(daysUntil(kNow.add(1us), clock), 1);
    EXPECT_EQ(daysUntil(kNow.add(24h), clock), 1);
    EXPECT_EQ(daysUntil(kNow.add(24h + 1s), clock), 2);
    EXPECT_EQ(daysUntil(kNow, clock), 0);
    EXPECT_EQ(daysUntil(kNow.subtract(5h), clock), 0);
    EXPECT_EQ(daysUntil(kNow.add(7 * 24h), clock), 7);
}

TEST(DateTimeFromJson, ReadsDatesAndNeverInventsOne) {
    using J = nlohmann::ordered_json;
    auto d = dateTimeFromJson(J("2024-06-12T10:00:00.000Z"));
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isUtc());
    EXPECT_TRUE(d->isAtSameMomentAs(DateTime::utc(2024, 6, 12, 10)));

    auto local = dateTimeFromJson(J("2024-06-12T06:00:00"));
    ASSERT_TRUE(local);
    EXPECT_TRUE(local->isUtc());
    EXPECT_EQ(local->hour(), 10);

    // Missing, null and unreadable dates stay unknown.
    EXPECT_FALSE(dateTimeFromJson(J()));
    EXPECT_FALSE(dateTimeFromJson(J("")));
    EXPECT_FALSE(dateTimeFromJson(J("not a date")));
    EXPECT_FALSE(dateTimeFromJson(J(1718186400)));
    EXPECT_FALSE(dateTimeFromJson(J::object()));
    J record = {{"title", "x"}};
    EXPECT_FALSE(dateTimeFromJson(record.value("createdAt", J())));

    const DateTime given = DateTime::local(2024, 1, 1);
    EXPECT_EQ(dateTimeFromJson(given), given);
}
