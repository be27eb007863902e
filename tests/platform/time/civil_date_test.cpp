#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/time/civil_date.h"
#include "platform/time/date_time.h"

using platform::CivilDate;

TEST(CivilDate, ParsesOnlyRealDatesInTheDashedForm) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"2024-02-29", true}, {"2023-02-29", false}, {"2024-13-01", false}, {"2024-04-31", false},
        {"2024-4-01", false}, {"20240401", false},   {"2024-04-01T", false}, {"", false},
        {"1900-02-28", true}, {"2000-02-29", true},  {"1900-02-29", false},
    };
    for (const auto& c : cases) {
        auto d = CivilDate::parse(c.text);
        EXPECT_EQ(d.has_value(), c.ok) << c.text;
        if (d) {
            EXPECT_EQ(d->toString(), c.text);
        }
    }
}

TEST(CivilDate, DayArithmeticCrossesMonthsYearsAndLeapDays) {
    EXPECT_EQ(CivilDate(2024, 2, 28).addDays(1), CivilDate(2024, 2, 29));
    EXPECT_EQ(CivilDate(2024, 2, 29).addDays(1), CivilDate(2024, 3, 1));
    EXPECT_EQ(CivilDate(2023, 12, 31).addDays(1), CivilDate(2024, 1, 1));
    EXPECT_EQ(CivilDate(2024, 1, 1).addDays(-1), CivilDate(2023, 12, 31));
    EXPECT_EQ(CivilDate(1970, 1, 1).dayNumber(), 0);
    EXPECT_EQ(CivilDate(1969, 12, 31).dayNumber(), -1);
    EXPECT_EQ(CivilDate(2024, 1, 1).daysUntil(CivilDate(2025, 1, 1)), 366);
    for (std::int64_t n : {-800000LL, -1LL, 0LL, 1LL, 19000LL, 2932896LL})
        EXPECT_EQ(CivilDate::fromDayNumber(n).dayNumber(), n);
}

TEST(CivilDate, WeekdayIsIso) {
    EXPECT_EQ(CivilDate(1970, 1, 1).weekday(), 4);  // Thursday
    EXPECT_EQ(CivilDate(2024, 6, 3).weekday(), 1);  // Monday
    EXPECT_EQ(CivilDate(2024, 6, 9).weekday(), 7);  // Sunday
}

TEST(CivilDate, RefusesImpossibleDates) { EXPECT_THROW(CivilDate(2023, 2, 29), std::invalid_argument); }

TEST(CivilDate, LocalDateOfAnInstant) {
    // 03:30 UTC is still the previous evening in New York.
    auto moment = platform::DateTime::utc(2024, 3, 5, 3, 30);
    EXPECT_EQ(CivilDate::fromDateTime(moment), CivilDate(2024, 3, 4));
}
