#include <gtest/gtest.h>

#include <vector>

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

// US English is written without ICU; every answer must be ICU's own.
TEST(DateFormat, PlainEnglishMatchesIcu) {
    const char* locales[] = {"en_US", "en_US_POSIX", ""};
    const char* patterns[] = {"MMM d",     "MMM d, y", "EEE, MMM d", "EEE MMM d, y", "MMM d, yyyy", "EEEE", "EEEEE",
                              "a",         "MMMM",     "MMMMM",      "M/d/yy",       "MM-dd",       "h:mm a",
                              "hh:mm aaa", "H:mm",     "HH",         "yyy",          "E",           "d"};
    const char* skeletons[] = {"yMMMd", "MMMd", "EEEMMMd", "jm", "hm", "Hm", "j", "H"};
    std::vector<DateTime> moments;
    for (int month = 1; month <= 12; ++month)
        for (int day : {1, 28})
            for (int hour : {0, 1, 12, 13, 23}) {
                moments.push_back(DateTime::local(2024, month, day, hour, month * 4));
                moments.push_back(DateTime::utc(2031, month, day, hour, day));
            }
    moments.push_back(DateTime::utc(1600, 1, 1, 0, 0));
    moments.push_back(DateTime::utc(1999, 12, 31, 23, 59));
    moments.push_back(DateTime::utc(9999, 12, 31, 12, 0));
    for (const char* locale : locales) {
        for (const auto& moment : moments)
            for (const char* pattern : patterns)
                ASSERT_EQ(platform::formatDatePattern(moment, pattern, locale),
                          platform::icuDatePattern(moment, pattern, locale))
                    << pattern << " in '" << locale << "' at " << moment.toIso8601();
        for (const char* skeleton : skeletons) {
            ASSERT_EQ(platform::bestDatePattern(skeleton, locale), platform::icuBestDatePattern(skeleton, locale))
                << skeleton << " in '" << locale << "'";
            for (const auto& moment : moments) {
                const std::string viaIcu = platform::icuDatePattern(moment, platform::icuBestDatePattern(skeleton, locale), locale);
                ASSERT_EQ(platform::formatDateSkeleton(moment, skeleton, locale), viaIcu)
                    << skeleton << " in '" << locale << "' at " << moment.toIso8601();
            }
        }
    }
}

// Fields the plain path does not write still come out through ICU.
TEST(DateFormat, OtherFieldsAndLocalesGoToIcu) {
    auto d = DateTime::utc(2024, 3, 5, 3, 30, 9);
    EXPECT_EQ(platform::formatDatePattern(d, "MMM d 'at' HH:mm:ss", "en_US"), "Mar 5 at 03:30:09");
    EXPECT_EQ(platform::formatDatePattern(d, "EEE, MMM d", "de_DE"), "Di., März 5");
    EXPECT_EQ(platform::formatDatePattern(DateTime::utc(1200, 3, 5, 12, 0), "MMM d, y", "en_US"),
              platform::icuDatePattern(DateTime::utc(1200, 3, 5, 12, 0), "MMM d, y", "en_US"));
}
