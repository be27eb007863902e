#include "app/models/enums/user_goal.h"

#include <nlohmann/json.hpp>

#include <ostream>

#include "app/models/enums/enum_text.h"

namespace quorvane {

namespace {

struct UserGoalRow {
    std::string_view name;
    std::string_view token;
    std::string_view label;
    bool practiceGoal;
};

constexpr std::array<UserGoalRow, UserGoal::count> kUserGoalRows = {{
    {"ceLicense", "ce_license", "CE and license renewals", false},
    {"myCertificates", "my_certificates", "My OSHA, HIPAA and CPR certificates", false},
    {"secondOpinions", "second_opinions", "Second opinions on cases", false},
    {"mentorship", "mentorship", "Mentorship", false},
    {"jobs", "jobs", "Finding a job", false},
    {"boardPrep", "board_prep", "Board prep", false},
    {"referrals", "referrals", "Referrals", false},
    {"studyClub", "study_club", "Running a study club", false},
    {"practiceWebsite", "practice_website", "Practice website and profile", false},
    {"practiceCompliance", "practice_compliance", "Office OSHA and compliance program", true},
    {"supplyCosts", "supply_costs", "Supply costs", true},
    {"insurance", "insurance", "Insurance and billing", true},
    {"staffHr", "staff_hr", "Staff and HR", true},
}};
static_assert(static_cast<std::size_t>(UserGoal::staffHr) + 1 == UserGoal::count);

constexpr auto kUserGoalTokens = enum_detail::column(kUserGoalRows, &UserGoalRow::token);

}  // namespace

std::string_view UserGoal::name() const noexcept { return kUserGoalRows[index()].name; }
std::string_view UserGoal::token() const noexcept { return kUserGoalRows[index()].token; }
std::string_view UserGoal::label() const noexcept { return kUserGoalRows[index()].label; }
bool UserGoal::practiceGoal() const noexcept { return kUserGoalRows[index()].practiceGoal; }
std::string UserGoal::toString() const { return enum_detail::qualifiedName("UserGoal", name()); }

const std::array<UserGoal, UserGoal::count>& UserGoal::values() {
    return enum_detail::kAllValues<UserGoal>;
}

std::optional<UserGoal> UserGoal::fromToken(const nlohmann::ordered_json& value) {
    return enum_detail::exactlyJson<UserGoal>(kUserGoalTokens, value);
}

std::vector<std::string> UserGoal::tokensFrom(const nlohmann::ordered_json& value) {
    return enum_detail::knownTokens(value, kUserGoalTokens.data(), kUserGoalTokens.size());
}

std::ostream& operator<<(std::ostream& os, UserGoal value) { return os << value.toString(); }

}  // namespace quorvane
