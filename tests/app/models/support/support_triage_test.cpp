// The lenient reading of the backend's triage.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/support/support_triage.h"

namespace {

using Json = nlohmann::ordered_json;
using quorvane::SupportTier;
using quorvane::SupportTriage;

TEST(SupportTriage, OddlyTypedValuesReadLeniently) {
    struct Case {
        Json in;
        SupportTriage out;
    };
    const std::vector<Case> cases = {
        {Json{{"tier", "  School "}, {"escalated", "TRUE"}, {"queuePosition", "4"}, {"queueLength", 12.9},
              {"responseTargetBusinessDays", -2}},
         {SupportTier::school, true, 4, 12, 0}},
        {Json{{"tier", "gold"}, {"queuePosition", "3.5"}, {"escalated", 1}}, {SupportTier::unknown, true, 0, 0, 0}},
        {Json{{"tier", "unknown"}, {"escalated", "yes"}, {"queueLength", "-3"}}, {SupportTier::unknown, false, 0, 0, 0}},
        {Json{{"tier", 3}, {"escalated", 0}, {"queuePosition", nullptr}, {"responseTargetBusinessDays", " 2 "}},
         {SupportTier::unknown, false, 0, 0, 2}},
        {Json{{"tier", "STAFF"}, {"escalated", false}, {"queuePosition", 7}, {"queueLength", 1e300}},
         {SupportTier::staff, false, 7, INT64_MAX, 0}},
        {Json{{"tier", "free"}, {"queuePosition", -0.5}, {"queueLength", Json::array()}},
         {SupportTier::free, false, 0, 0, 0}},
        {Json::object(), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SupportTriage::fromJson(c.in), c.out) << c.in.dump();
}

TEST(SupportTriage, OnlyAnObjectGivesARecordAndItWritesBackInOrder) {
    for (const Json& notObject : {Json(), Json::array({1}), Json("triage"), Json(3)})
        EXPECT_FALSE(SupportTriage::maybeFromJson(&notObject)) << notObject.dump();
    EXPECT_FALSE(SupportTriage::maybeFromJson(nullptr));
    const Json in{{"tier", "platinum"}, {"escalated", true}, {"queuePosition", 2}};
    auto triage = SupportTriage::maybeFromJson(&in);
    ASSERT_TRUE(triage);
    EXPECT_EQ(triage->toJson().dump(),
              R"({"tier":"","escalated":true,"queuePosition":2,"queueLength":0,"responseTargetBusinessDays":0})");
    EXPECT_EQ(triage->toString(),
              R"(SupportTriage({"tier":"","escalated":true,"queuePosition":2,"queueLength":0,"responseTargetBusinessDays":0}))");
}

}  // namespace
