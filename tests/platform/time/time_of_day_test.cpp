#include <gio/gio.h>
#include <gtest/gtest.h>

#include "platform/time/date_time.h"
#include "platform/time/time_of_day.h"
#include "tests/platform/time/desktop_clock_format.h"

namespace {

using platform::TimeOfDay;

using quorvane::testing::ClockFormat;
using quorvane::testing::kMemorySettings;

TEST(TimeOfDayTest, DesktopSettingDecidesOverTheLocale) {
    ASSERT_TRUE(kMemorySettings);
    ASSERT_STREQ(g_getenv("GSETTINGS_BACKEND"), "memory");
    {
        ClockFormat twelve("12h");
        EXPECT_EQ(platform::desktopClockIs24Hour(), std::optional<bool>(false));
        EXPECT_FALSE(platform::uses24HourClock("en_GB"));
        EXPECT_EQ(platform::formatTimeOfDay(TimeOfDay{15, 7}, "en_GB"), "3:07\u202fpm");
    }
    {
        ClockFormat twentyFour("24h");
        EXPECT_EQ(platform::desktopClockIs24Hour(), std::optional<bool>(true));
        EXPECT_TRUE(platform::uses24HourClock("en_US"));
        EXPECT_EQ(platform::formatTimeOfDay(TimeOfDay{15, 7}, "en_US"), "15:07");
    }
}

TEST(TimeOfDayTest, LocaleHabitWithoutTheDesktop) {
    struct Case {
        const char* locale;
        bool h24;
    };
    for (const Case& c : {Case{"en_US", false}, Case{"en_GB", true}, Case{"de_DE", true}, Case{"ko_KR", false},
                          Case{"fr_FR", true}}) {
        EXPECT_EQ(platform::localeUses24HourClock(c.locale), c.h24) << c.locale;
    }
}

TEST(TimeOfDayTest, FormsOfTheSameTime) {
    struct Case {
        TimeOfDay time;
        const char* locale;
        bool h24;
        const char* shown;
    };
    const Case cases[] = {
        {{0, 5}, "en_US", false, "12:05\u202fAM"},  {{12, 0}, "en_US", false, "12:00\u202fPM"},
        {{13, 30}, "en_US", false, "1:30\u202fPM"}, {{0, 5}, "en_US", true, "00:05"},
        {{9, 5}, "de_DE", true, "09:05"},            {{23, 59}, "en_GB", true, "23:59"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::formatTimeOfDay(c.time, c.locale, c.h24), c.shown) << c.time.hour << ":" << c.time.minute;
}

TEST(TimeOfDayTest, InstantShowsItsOwnZonesHourAndMinute) {
    // 20:45 UTC is 15:45 in New York in March.
    const auto moment = platform::DateTime::utc(2024, 3, 4, 20, 45);
    EXPECT_EQ(platform::formatTimeOfDay(moment, "en_GB", true), "20:45");
    EXPECT_EQ(platform::formatTimeOfDay(moment.toLocal(), "en_GB", true), "15:45");
    EXPECT_EQ(TimeOfDay::of(moment.toLocal()), (TimeOfDay{15, 45}));
}

TEST(TimeOfDayTest, ValidRange) {
    EXPECT_TRUE(TimeOfDay::isValid(0, 0));
    EXPECT_TRUE(TimeOfDay::isValid(23, 59));
    EXPECT_FALSE(TimeOfDay::isValid(24, 0));
    EXPECT_FALSE(TimeOfDay::isValid(12, 60));
    EXPECT_FALSE(TimeOfDay::isValid(-1, 0));
}

}  // namespace
