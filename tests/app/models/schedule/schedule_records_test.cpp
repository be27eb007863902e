// The schedule records as they travel: which key wins, the defaults, the
// fallbacks of unknown values, the written form and the derived texts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/schedule/organization_location.h"
#include "app/models/schedule/schedule_pattern.h"
#include "app/models/schedule/work_schedule_model.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

Json patternJson(Json extra = Json::object()) {
    Json j{{"id", "p1"}, {"membership_id", "m1"}};
    j.update(extra);
    return j;
}

TEST(SchedulePatternRecordTest, TheSnakeCaseKeyWinsAndCamelCaseFillsANull) {
    struct Case {
        const char* name;
        Json extra;
        std::vector<int> weeks;
    };
    const std::vector<Case> cases{
        {"snake null, camel set", Json{{"week_of_month", nullptr}, {"weekOfMonth", {1, 3}}}, {1, 3}},
        {"both set", Json{{"week_of_month", {2}}, {"weekOfMonth", {4}}}, {2}},
        {"camel only", Json{{"weekOfMonth", {5}}}, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SchedulePatternModel p = SchedulePatternModel::fromJson(patternJson(c.extra));
        ASSERT_TRUE(p.weekOfMonth);
        EXPECT_EQ(*p.weekOfMonth, c.weeks);
    }
}

TEST(SchedulePatternRecordTest, MissingKeysTakeTheirDefaultsAndRequiredOnesFail) {
    const SchedulePatternModel p = SchedulePatternModel::fromJson(patternJson());
    EXPECT_TRUE(p.isActive);
    EXPECT_EQ(p.priority, 0);
    EXPECT_FALSE(p.useLastFullWeek);
    EXPECT_TRUE(p.days.empty());
    EXPECT_FALSE(p.weekOfMonth);
    EXPECT_EQ(p.patternType, PatternType::weekly);
    EXPECT_THROW(SchedulePatternModel::fromJson(Json{{"id", "p"}}), std::invalid_argument);
    EXPECT_THROW(SchedulePatternModel::fromJson(patternJson({{"week_of_month", {"1"}}})), std::invalid_argument);
    EXPECT_THROW(SchedulePatternModel::fromJson(patternJson({{"days", {{{"day_of_week", 1}}}}})),
                 std::invalid_argument);
    EXPECT_THROW(SchedulePatternModel::fromJson(patternJson({{"priority", "high"}})), std::invalid_argument);
}

TEST(SchedulePatternRecordTest, UnknownWireValuesFallBack) {
    EXPECT_EQ(SchedulePatternModel::fromJson(patternJson({{"pattern_type", "biweekly"}})).patternType,
              PatternType::weekly);
    EXPECT_EQ(ExceptionType::fromValue("holiday"), ExceptionType::dayOff);
    EXPECT_EQ(ExceptionType::fromValue(std::nullopt), ExceptionType::dayOff);
    EXPECT_EQ(ExceptionType(ExceptionType::addedDay).toString(), "ExceptionType.addedDay");
    const Json location{{"id", "l"}, {"organization_id", "o"}, {"name", "Branch"}, {"location_type", "branch"}};
    EXPECT_EQ(OrganizationLocationModel::fromJson(location).locationType, OrganizationLocationType::satellite);
    Json untyped = location;
    untyped.erase("location_type");
    EXPECT_FALSE(OrganizationLocationModel::fromJson(untyped).locationType);
    EXPECT_EQ(WorkScheduleModel::fromJson(Json{{"source", "imported"}}).source, WorkScheduleSource::manual);
    EXPECT_EQ(WorkScheduleModel::fromJson(Json{{"source", "google_places"}}).source, WorkScheduleSource::googlePlaces);
}

TEST(SchedulePatternRecordTest, EncodedAndReadAgainKeepsWhatIsWrittenAndDropsTheServersNames) {
    SchedulePatternModel p = SchedulePatternModel::fromJson(patternJson(
        {{"location_id", "l1"}, {"pattern_name", "Fridays"}, {"pattern_type", "monthly_weeks"},
         {"week_of_month", {1, 3}}, {"use_last_full_week", true}, {"effective_from", "2024-05-10"},
         {"effective_until", "2024-05-20T00:00:00Z"}, {"is_active", false}, {"priority", 7}, {"notes", "n"},
         {"days", {{{"id", "d1"}, {"day_of_week", 5}, {"start_time", "08:00"}, {"end_time", "16:00"},
                    {"break_start", "12:00"}}}},
         {"location_name", "Lakeside"}, {"location_type", "main"}, {"organization_id", "o1"},
         {"organization_name", "Lakeside Dental"}}));
    const Json written = p.toJson();
    std::vector<std::string> keys;
    for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "membership_id", "location_id", "pattern_name", "pattern_type",
                                              "week_of_month", "use_last_full_week", "effective_from",
                                              "effective_until", "is_active", "priority", "notes", "days"}));
    // The bound keeps the date written, whatever the zone it carried.
    EXPECT_EQ(written["effective_until"], "2024-05-20");
    EXPECT_EQ(written["days"][0], (Json{{"id", "d1"}, {"day_of_week", 5}, {"start_time", "08:00"},
                                        {"end_time", "16:00"}, {"break_start", "12:00"}}));
    SchedulePatternModel expected = p;
    expected.locationName.reset();
    expected.locationType.reset();
    expected.organizationId.reset();
    expected.organizationName.reset();
    EXPECT_EQ(SchedulePatternModel::fromJson(written), expected);
}

TEST(ScheduleExceptionRecordTest, TheDateIsTheOneWrittenAndAMalformedOneFails) {
    const Json base{{"id", "e1"}, {"membership_id", "m1"}};
    struct Case {
        const char* written;
        const char* date;
    };
    for (const Case& c : {Case{"2024-03-09", "2024-03-09"}, Case{"2024-03-09T23:30:00-05:00", "2024-03-09"},
                          Case{"2024-03-10T00:00:00Z", "2024-03-10"}}) {
        Json j = base;
        j["exception_date"] = c.written;
        const ScheduleExceptionModel e = ScheduleExceptionModel::fromJson(j);
        EXPECT_EQ(e.exceptionDate.toString(), c.date) << c.written;
        EXPECT_EQ(e.toJson()["exception_date"], c.date);
    }
    Json bad = base;
    bad["exception_date"] = "09/03/2024";
    EXPECT_THROW(ScheduleExceptionModel::fromJson(bad), std::invalid_argument);
    EXPECT_THROW(ScheduleExceptionModel::fromJson(base), std::invalid_argument);
}

TEST(ScheduleExceptionRecordTest, TextsByType) {
    ScheduleExceptionModel e;
    EXPECT_EQ(e.displayString(), "Day Off");
    e.reason = "Conference";
    EXPECT_EQ(e.displayString(), "Conference");
    e.exceptionType = ExceptionType::addedDay;
    EXPECT_EQ(e.displayString(), "Added Day");
    e.startTime = "09:00";
    e.endTime = "12:00";
    EXPECT_EQ(e.displayString(), "Added: 09:00 - 12:00");
    e.exceptionType = ExceptionType::modifiedHours;
    EXPECT_EQ(e.displayString(), "09:00 - 12:00");
    e.exceptionType = ExceptionType::locationChange;
    EXPECT_EQ(e.displayString(), "Location Change");
    ComputedScheduleEntry off;
    off.isOff = true;
    off.startTime = "09:00";
    off.endTime = "12:00";
    EXPECT_EQ(off.hoursDisplay(), "Off");
}

TEST(SchedulePatternDayTest, TimesAndSummaries) {
    EXPECT_EQ(SchedulePatternDayModel::parseTime("9:5"), (platform::TimeOfDay{9, 5}));
    EXPECT_EQ(SchedulePatternDayModel::parseTime("25:00"), (platform::TimeOfDay{25, 0}));
    EXPECT_EQ(SchedulePatternDayModel::parseTime("08:30:15"), (platform::TimeOfDay{8, 30}));
    EXPECT_FALSE(SchedulePatternDayModel::parseTime("0800"));
    EXPECT_FALSE(SchedulePatternDayModel::parseTime(""));
    SchedulePatternDayModel sunday{std::nullopt, 7, "00:00", "12:30"};
    EXPECT_EQ(sunday.shortDayName(), "Sun");
    EXPECT_EQ(sunday.hoursDisplayString(), "12:00 AM - 12:30 PM");
    SchedulePatternModel p;
    EXPECT_EQ(p.scheduleSummary(), "No days set");
    p.days = {{std::nullopt, 3, "10:00", "14:00"}, {std::nullopt, 1, "09:00", "17:00"}};
    EXPECT_EQ(p.scheduleSummary(), "Mon, Wed");
    p.days = {{std::nullopt, 3, "09:00", "17:00"}, {std::nullopt, 1, "09:00", "17:00"}, {std::nullopt, 2, "09:00", "17:00"}};
    EXPECT_EQ(p.scheduleSummary(), "Mon, Tue, Wed, 9:00 AM - 5:00 PM");
    EXPECT_EQ(p.displayName(), "Weekly");
    p.locationName = "Lakeside";
    EXPECT_EQ(p.displayName(), "Lakeside");
    const SchedulePatternDayModel copy = p.days[0].copyWith(std::nullopt, std::string("08:00"));
    EXPECT_EQ(copy.startTime, "08:00");
    EXPECT_EQ(copy.endTime, "17:00");
    EXPECT_EQ(copy.dayOfWeek, 3);
}

TEST(OrganizationLocationRecordTest, ReadsWritesAndFailsWithoutAName) {
    const Json j{{"id", "l1"},         {"organizationId", "o1"},
                 {"name", "Main"},     {"location_type", "virtual"},
                 {"google_place_id", "pl"}, {"city", "Ann Arbor"},
                 {"state", "MI"},      {"address_line1", "1 Main St"},
                 {"latitude", 42},     {"default_schedule_template", {{"1", {{"open", "08:00"}}}}}};
    const OrganizationLocationModel l = OrganizationLocationModel::fromJson(j);
    EXPECT_EQ(l.organizationId, "o1");
    EXPECT_EQ(l.locationType, OrganizationLocationType::virtual_);
    EXPECT_EQ(l.latitude, 42.0);
    EXPECT_EQ(l.shortAddress(), "Ann Arbor, MI");
    EXPECT_EQ(l.fullAddress(), "1 Main St, Ann Arbor, MI");
    EXPECT_EQ(OrganizationLocationModel::fromJson(l.toJson()), l);
    EXPECT_EQ(l.toJson()["location_type"], "virtual");
    Json nameless = j;
    nameless.erase("name");
    EXPECT_THROW(OrganizationLocationModel::fromJson(nameless), std::invalid_argument);
}

Json legacyDay(const char* open, const char* close) {
    return Json{{"is_open", true}, {"open_time", open}, {"close_time", close}};
}

TEST(LegacyWorkScheduleTest, OneLineForms) {
    struct Case {
        const char* name;
        Json days;
        const char* line;
    };
    const std::vector<Case> cases{
        {"weekdays and a short Saturday",
         Json{{"1", legacyDay("09:00", "17:00")}, {"2", legacyDay("09:00", "17:00")}, {"3", legacyDay("09:00", "17:00")},
              {"4", legacyDay("09:00", "17:00")}, {"5", legacyDay("09:00", "17:00")}, {"6", legacyDay("09:00", "13:00")}},
         "Mon-Fri 9am-5pm, Sat 9am-1pm"},
        {"two mornings", Json{{"1", legacyDay("08:00", "11:00")}, {"2", legacyDay("08:00", "11:00")}},
         "Mon, Tue 8-11am"},
        {"half hours", Json{{"1", legacyDay("09:30", "17:00")}}, "Mon 9:30 am-5:00 pm"},
        {"all day Sunday", Json{{"0", {{"is_open", true}, {"is_24_hours", true}}}}, "Sun 24 hrs"},
        {"no open day", Json{{"1", {{"is_open", false}}}}, "No schedule set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WorkScheduleModel::fromJson(Json{{"days", c.days}}).compactDisplayString(), c.line);
    }
}

TEST(LegacyWorkScheduleTest, DayKeysAndTimes) {
    const WorkScheduleModel s = WorkScheduleModel::fromJson(
        Json{{"days", {{"0", nullptr}, {"1", Json::object()}, {"7", Json::object()}, {"x", Json::object()}}}});
    ASSERT_EQ(s.days.size(), 2u);
    EXPECT_FALSE(s.days.at(0));
    ASSERT_TRUE(s.days.at(1));
    EXPECT_TRUE(s.days.at(1)->isOpen);  // open unless said otherwise
    EXPECT_EQ(s.workingDayIndices(), std::vector<int>{1});
    DayScheduleModel late{true, false, std::string("25:00"), std::string("9:5")};
    EXPECT_FALSE(late.openTimeOfDay());
    EXPECT_EQ(late.closeTimeOfDay(), (platform::TimeOfDay{9, 5}));
    EXPECT_EQ(late.compactDisplay(), "");
    EXPECT_EQ(late.toString(), "DayScheduleModel(isOpen: true, is24Hours: false, openTime: 25:00, closeTime: 9:5)");
    EXPECT_EQ(DayScheduleModel{}.toString(),
              "DayScheduleModel(isOpen: true, is24Hours: false, openTime: null, closeTime: null)");
    const Json written = s.toJson();
    EXPECT_TRUE(written["days"]["0"].is_null());
    EXPECT_EQ(written["days"]["1"], (Json{{"is_open", true}, {"is_24_hours", false}}));
    EXPECT_TRUE(written["last_updated"].is_string());
    EXPECT_FALSE(written.contains("notes"));
}

}  // namespace
}  // namespace quorvane
