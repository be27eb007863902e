// The texts and lists the profile's schedule views work out: dates, times,
// the week of a date and the organizations the patterns name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/views/profile/dialogs/day_details_sheet.h"
#include "app/views/profile/widgets/schedule_month_parts.h"

namespace profile_schedule_rules_test {
namespace {

using namespace quorvane;
using platform::CivilDate;

TEST(ProfileScheduleRulesTest, TimesAsTheSheetAndTheCalendarWriteThem) {
    struct Case {
        const char* text;
        const char* cleaned;
        const char* shown;
    };
    const Case cases[] = {
        {"9:5:00", "09:05", "9:05 AM"},       {"13:30", "13:30", "1:30 PM"},
        {"00:00", "00:00", "12:00 AM"},       {"12:00:00", "12:00", "12:00 PM"},
        {" Time(08:00) ", "08:00", "8:00 AM"}, {"noon", "noon", "noon"},
        {"25:00", "25:00", "25:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cleanScheduleTime(c.text), c.cleaned);
        EXPECT_EQ(displayScheduleTime(c.text), c.shown);
    }
    EXPECT_EQ(twelveHourRange(std::string("13:05"), std::string("00:00")), "1:05 PM - 12:00 AM");
    EXPECT_EQ(twelveHourRange(std::string("9:00"), std::string("later")), "9:00 - later");
    EXPECT_EQ(twentyFourHourTime(platform::TimeOfDay{8, 0}), "08:00");
    EXPECT_EQ(twentyFourHourTime(platform::TimeOfDay{17, 30}), "17:30");
}

TEST(ProfileScheduleRulesTest, DatesAndWeeks) {
    EXPECT_EQ(scheduleDateLabel(CivilDate(2026, 1, 5)), "Monday, January 5");
    EXPECT_EQ(scheduleDateLabel(CivilDate(2025, 3, 4)), "Tuesday, March 4");
    EXPECT_EQ(scheduleShortDate(CivilDate(2026, 1, 5)), "1/5");
    // A Sunday belongs to the week that began the Monday before.
    const auto week = weekDatesOf(CivilDate(2026, 1, 4));
    ASSERT_EQ(week.size(), 7u);
    EXPECT_EQ(week.front(), CivilDate(2025, 12, 29));
    EXPECT_EQ(week.back(), CivilDate(2026, 1, 4));
    EXPECT_EQ(weekDatesOf(CivilDate(2025, 12, 29)).front(), CivilDate(2025, 12, 29));
}

TEST(ProfileScheduleRulesTest, EachOrganizationOnceByItsFirstPattern) {
    auto pattern = [](const char* membership, std::optional<std::string> org, std::optional<std::string> name) {
        SchedulePatternModel p;
        p.membershipId = membership;
        p.organizationId = std::move(org);
        p.organizationName = std::move(name);
        return p;
    };
    const std::vector<SchedulePatternModel> patterns{
        pattern("m1", "org-a", std::nullopt), pattern("m2", "org-a", "A"), pattern("m3", "org-b", "B"),
        pattern("m4", "org-a", "A again"), pattern("m5", std::nullopt, "Nameless")};
    const auto orgs = patternOrganizations(patterns);
    ASSERT_EQ(orgs.size(), 2u) << "two patterns of one organization count once";
    EXPECT_EQ(orgs[0], (SchedulePatternOrganization{"m2", "org-a", "A"}));
    EXPECT_EQ(orgs[1], (SchedulePatternOrganization{"m3", "org-b", "B"}));
}

// An entry without its organization takes that of its membership's patterns,
// the last one winning; a filter leaves other organizations' patterns out
// but never the exceptions.
TEST(ProfileScheduleRulesTest, TheMonthFillsOrganizationsAndFiltersPatternsOnly) {
    SchedulePatternModel a;
    a.id = "pa";
    a.membershipId = "ma";
    a.organizationId = "org-a";
    a.organizationName = "Practice A";
    SchedulePatternDayModel monday;
    monday.dayOfWeek = 1;
    monday.startTime = "08:00";
    monday.endTime = "12:00";
    a.days = {monday};
    SchedulePatternModel b = a;
    b.id = "pb";
    b.membershipId = "mb";
    b.organizationId = "org-b";
    b.organizationName = "Practice B";
    ScheduleExceptionModel added;
    added.id = "x";
    added.membershipId = "mb";
    added.exceptionDate = CivilDate(2026, 1, 7);
    added.exceptionType = ExceptionType::addedDay;
    added.startTime = "09:00";
    added.endTime = "13:00";
    const auto all = computeProfileMonth(1, 2026, {a, b}, {added}, std::nullopt);
    bool sawAdded = false;
    for (const auto& e : all) {
        if (e.date != CivilDate(2026, 1, 7)) continue;
        sawAdded = true;
        EXPECT_EQ(e.organizationName, std::optional<std::string>("Practice B"));
    }
    EXPECT_TRUE(sawAdded);
    const auto onlyA = computeProfileMonth(1, 2026, {a, b}, {added}, std::string("org-a"));
    bool addedStays = false;
    for (const auto& e : onlyA) {
        if (e.date == CivilDate(2026, 1, 7)) addedStays = true;
        else EXPECT_EQ(e.membershipId, "ma");
    }
    EXPECT_TRUE(addedStays) << "exceptions are never filtered";
}

}  // namespace
}  // namespace profile_schedule_rules_test
