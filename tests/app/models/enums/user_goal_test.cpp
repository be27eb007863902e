#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/models/enums/user_goal.h"

using quorvane::UserGoal;
using json = nlohmann::ordered_json;

namespace {

TEST(UserGoal, EveryTokenParsesBackToItsGoal) {
    ASSERT_EQ(UserGoal::values().size(), 13u);
    for (UserGoal g : UserGoal::values()) {
        EXPECT_EQ(UserGoal::fromToken(json(std::string(g.token()))), g) << g;
    }
    EXPECT_FALSE(UserGoal::fromToken(json("staffHr")));
    EXPECT_FALSE(UserGoal::fromToken(json(3)));
}

TEST(UserGoal, TokensFromKeepsKnownTokensOnceInOrder) {
    EXPECT_EQ(UserGoal::tokensFrom(json::array({"jobs", "staff_hr", "JOBS", "jobs", false, "ce_license"})),
              (std::vector<std::string>{"jobs", "staff_hr", "ce_license"}));
    EXPECT_TRUE(UserGoal::tokensFrom(json("jobs")).empty());
}

TEST(UserGoal, PracticeGoalsAreTheLastFour) {
    std::vector<UserGoal> practice;
    for (UserGoal g : UserGoal::values()) {
        if (g.practiceGoal()) practice.push_back(g);
    }
    EXPECT_EQ(practice, (std::vector<UserGoal>{UserGoal::practiceCompliance, UserGoal::supplyCosts,
                                               UserGoal::insurance, UserGoal::staffHr}));
}

TEST(UserGoal, TokensAndLabels) {
    EXPECT_EQ(UserGoal(UserGoal::myCertificates).label(), "My OSHA, HIPAA and CPR certificates");
    EXPECT_EQ(UserGoal(UserGoal::practiceCompliance).label(), "Office OSHA and compliance program");
    EXPECT_EQ(UserGoal(UserGoal::ceLicense).label(), "CE and license renewals");
    EXPECT_EQ(UserGoal(UserGoal::staffHr).token(), "staff_hr");
    EXPECT_EQ(UserGoal(UserGoal::jobs).label(), "Finding a job");
}

}  // namespace
