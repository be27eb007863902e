// The weekly schedule's JSON: days keyed 0 to 6, a null day kept empty.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/schedule/work_schedule_model.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

TEST(WorkScheduleModelTest, RoundTripsItsDaysAndSource) {
    WorkScheduleModel s;
    s.source = WorkScheduleSource::googlePlaces;
    s.days[0] = DayScheduleModel{true, true, std::nullopt, std::nullopt};
    s.days[2] = DayScheduleModel{true, false, std::string("09:00"), std::string("17:30")};
    s.notes = "Closed on holidays";
    s.lastUpdated = platform::DateTime::utc(2026, 12, 1, 8);
    const Json j = s.toJson();
    EXPECT_EQ(j["source"], "google_places");
    EXPECT_FALSE(j["days"].contains("1"));
    EXPECT_EQ(j["days"]["2"]["close_time"], "17:30");
    EXPECT_EQ(WorkScheduleModel::fromJson(j), s);
}

TEST(WorkScheduleModelTest, RefusesValuesOfTheWrongType) {
    EXPECT_THROW(WorkScheduleModel::fromJson(Json{{"days", Json::array()}}), std::invalid_argument);
    EXPECT_THROW(WorkScheduleModel::fromJson(Json{{"days", {{"1", {{"is_open", "yes"}}}}}}), std::invalid_argument);
    const WorkScheduleModel lenient = WorkScheduleModel::fromJson(Json{{"days", {{"9", {{"is_open", true}}}}}});
    EXPECT_TRUE(lenient.days.empty());
    EXPECT_TRUE(lenient.isVisible);
}

}  // namespace
}  // namespace quorvane
