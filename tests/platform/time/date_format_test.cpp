#include <gtest/gtest.h>

#include "platform/time/date_format.h"
#include "platform/time/date_time.h"

using platform::DateTime;

TEST(DateFormat, PatternsUseTheValuesZone) {
    auto d = DateTime::utc(2024, 3, 5, 3, 30);  // 22:30 on 4 March in New York
    EXPECT_EQ(platform::formatDatePattern(d, "MMM d", "en_US"), "Mar 5");
    EXPECT_EQ(platform::formatDatePattern(d.toLocal(), "MMM d", "en_US"), "Mar 4");
    EXPECT_EQ(platform::formatDatePattern(d.toLocal(), "MMM d, y", "en_US"), "Mar 4, 2024");
}

TEST(DateFormat, KeptFormattersStayApartByPatternZoneAndLocale) {
    // Formatters are kept between calls: each pattern, zone and locale in
    // turn, again and again, still gets its own.
    const auto d = DateTime::utc(2024, 3, 5, 3, 30);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(platform::formatDatePattern(d, "MMM d", "en_US"), "Mar 5");
        EXPECT_EQ(platform::formatDatePattern(d.toLocal(), "MMM d", "en_US"), "Mar 4");
        EXPECT_EQ(platform::formatDatePattern(d, "MMMM", "de_DE"), "März");
        EXPECT_EQ(platform::formatDatePattern(d, "MMMM", "en_US"), "March");
        EXPECT_EQ(platform::formatDatePattern(d, "y", "en_US"), "2024");
    }
    // More formatters than are kept: the oldest are let go, results stay right.
    for (int hour = 0; hour < 40; ++hour) {
        const auto at = DateTime::utc(2024, 3, 5, hour % 24, 0);
        const std::string pattern = "HH 'h" + std::to_string(hour) + "'";
        EXPECT_EQ(platform::formatDatePattern(at, pattern, "en_US"),
                  (hour % 24 < 10 ? "0" : "") + std::to_string(hour % 24) + " h" + std::to_string(hour));
    }
}

TEST(DateFormat, SkeletonsFollowTheLocale) {
    auto d = DateTime::local(2024, 3, 4, 15, 7);
    EXPECT_EQ(platform::formatDateSkeleton(d, "yMMMd", "en_US"), "Mar 4, 2024");
    EXPECT_EQ(platform::formatDateSkeleton(d, "yMMMd", "de_DE"), "4. März 2024");
    // ICU 72 puts a narrow no-break space before the day period.
    EXPECT_EQ(platform::formatDateSkeleton(d, "jm", "en_US"), "3:07\u202fPM");
    EXPECT_EQ(platform::formatDateSkeleton(d, "jm", "en_GB"), "15:07");
}
