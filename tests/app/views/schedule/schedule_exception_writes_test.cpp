// What the schedule editor writes besides patterns, as tables: the
// exception body with its seven keys, the pattern an added exception
// belongs to, and the weekly pattern a stored weekly schedule becomes.
#include <gtest/gtest.h>

#include "app/views/schedule/dialogs/schedule_exception_writes.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using platform::CivilDate;

TEST(ScheduleExceptionBody, SevenKeysInTheirOrderWithNullsAndATrimmedReason) {
    struct Case {
        const char* what;
        std::optional<std::string> pattern;
        ScheduleExceptionDraft draft;
        Json reason;
    } cases[] = {
        {"a day off of a pattern", std::string("p-1"), {ExceptionType::dayOff, {}, {}, {}, std::string("  Course ")},
         "Course"},
        {"a reason of spaces", std::nullopt, {ExceptionType::dayOff, {}, {}, {}, std::string(" \n ")}, nullptr},
        {"no reason", std::nullopt, {ExceptionType::addedDay, std::string("loc-2"), std::string("08:00"), std::string("12:00"), {}},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Json body = scheduleExceptionBody(c.pattern, CivilDate(2026, 1, 5), c.draft);
        std::vector<std::string> keys;
        for (const auto& [k, v] : body.items()) keys.push_back(k);
        EXPECT_EQ(keys, (std::vector<std::string>{"pattern_id", "exception_date", "exception_type",
                                                  "alternate_location_id", "start_time", "end_time", "reason"}));
        EXPECT_EQ(body["exception_date"], "2026-01-05") << "the day as written, never moved through a zone";
        EXPECT_EQ(body["pattern_id"], c.pattern ? Json(*c.pattern) : Json(nullptr));
        EXPECT_EQ(body["exception_type"], std::string(c.draft.type.value()));
        EXPECT_EQ(body["reason"], c.reason);
    }
    const Json added = scheduleExceptionBody(std::nullopt, CivilDate(2026, 1, 5),
                                             {ExceptionType::addedDay, std::string("loc-2"), std::string("08:00"),
                                              std::string("12:00"), {}});
    EXPECT_EQ(added["alternate_location_id"], "loc-2");
    EXPECT_EQ(added["start_time"], "08:00");
    EXPECT_EQ(added["exception_type"], "added_day");
}

TEST(ScheduleExceptionPattern, TheFirstPatternInForceThatDayInTheListsOrder) {
    SchedulePatternModel paused, mondays, everyday;
    paused.id = "paused";
    paused.isActive = false;
    mondays.id = "mondays";
    mondays.effectiveFrom = CivilDate(2026, 1, 5);
    everyday.id = "everyday";
    const std::vector<SchedulePatternModel> patterns{paused, mondays, everyday};
    ASSERT_NE(patternOfDay(patterns, CivilDate(2026, 1, 5)), nullptr);
    EXPECT_EQ(patternOfDay(patterns, CivilDate(2026, 1, 5))->id, "mondays");
    EXPECT_EQ(patternOfDay(patterns, CivilDate(2026, 1, 4))->id, "everyday") << "before the other's first day";
    EXPECT_EQ(patternOfDay({paused}, CivilDate(2026, 1, 5)), nullptr) << "none in force: the whole membership";
}

TEST(LegacyPromotion, TheOpenDaysBecomeOneWeeklyPatternSundayLast) {
    auto week = [](Json days) { return WorkScheduleModel::fromJson(Json{{"source", "manual"}, {"days", days}}); };
    struct Case {
        const char* what;
        Json days;
        std::vector<std::tuple<int, std::string, std::string>> rows;  // none: no pattern
    } cases[] = {
        {"only Sunday", {{"0", {{"is_open", true}, {"open_time", "10:00"}, {"close_time", "14:00"}}}}, {{7, "10:00", "14:00"}}},
        {"missing times", {{"3", {{"is_open", true}}}}, {{3, "09:00", "17:00"}}},
        {"a closed day and a null one",
         {{"1", {{"is_open", true}, {"open_time", "08:00"}, {"close_time", "12:00"}}},
          {"2", {{"is_open", false}, {"open_time", "08:00"}, {"close_time", "12:00"}}},
          {"6", nullptr},
          {"0", {{"is_open", true}, {"is_24_hours", true}}}},
         {{7, "09:00", "17:00"}, {1, "08:00", "12:00"}}},
        {"no open day", {{"2", {{"is_open", false}}}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto pattern = promotedLegacyPattern("m-1", week(c.days));
        if (c.rows.empty()) {
            EXPECT_FALSE(pattern);
            continue;
        }
        ASSERT_TRUE(pattern);
        EXPECT_EQ(pattern->id, "");
        EXPECT_EQ(pattern->membershipId, "m-1");
        EXPECT_EQ(pattern->patternName, "Imported Legacy Weekly Schedule");
        EXPECT_EQ(pattern->patternType, PatternType::weekly);
        EXPECT_TRUE(pattern->isActive);
        EXPECT_FALSE(pattern->locationId || pattern->weekOfMonth || pattern->effectiveFrom || pattern->notes);
        std::vector<std::tuple<int, std::string, std::string>> rows;
        for (const auto& d : pattern->days) rows.emplace_back(d.dayOfWeek, d.startTime, d.endTime);
        EXPECT_EQ(rows, c.rows) << "visited by key, Sunday's key 0 first";
    }
}

}  // namespace
}  // namespace quorvane
