#include "app/views/onboarding/about_you/about_you_choices.h"

#include <algorithm>

namespace quorvane {

namespace {

struct GoalGroup {
    std::vector<ProfessionalRole> roles;
    std::vector<UserGoal> goals;
};

const std::vector<GoalGroup>& goalGroups() {
    using R = ProfessionalRole;
    using G = UserGoal;
    static const std::vector<GoalGroup> groups{
        {{R::practiceOwner, R::officeManager},
         {G::practiceCompliance, G::supplyCosts, G::insurance, G::staffHr, G::practiceWebsite}},
        {{R::dentalStudent, R::resident}, {G::boardPrep, G::mentorship, G::jobs}},
        {{R::generalDentist, R::specialist}, {G::ceLicense, G::secondOpinions, G::referrals}},
        {{R::hygienist, R::dentalAssistant, R::frontDesk}, {G::myCertificates, G::ceLicense}},
        {{R::faculty}, {G::mentorship}},
    };
    return groups;
}

bool choicesHave(const std::vector<ProfessionalRole>& roles, ProfessionalRole role) {
    return std::find(roles.begin(), roles.end(), role) != roles.end();
}

void addGoalOnce(std::vector<UserGoal>& goals, UserGoal goal) {
    if (std::find(goals.begin(), goals.end(), goal) == goals.end()) goals.push_back(goal);
}

}  // namespace

std::vector<UserGoal> aboutYouGoalsFor(const std::vector<ProfessionalRole>& roles) {
    std::vector<UserGoal> first;
    for (const GoalGroup& group : goalGroups()) {
        const bool chosen =
            std::any_of(group.roles.begin(), group.roles.end(), [&](ProfessionalRole r) { return choicesHave(roles, r); });
        if (!chosen) continue;
        for (UserGoal goal : group.goals) addGoalOnce(first, goal);
    }
    std::vector<UserGoal> rest;
    for (UserGoal goal : UserGoal::values())
        if (std::find(first.begin(), first.end(), goal) == first.end()) rest.push_back(goal);
    const bool runsPractice =
        choicesHave(roles, ProfessionalRole::practiceOwner) || choicesHave(roles, ProfessionalRole::officeManager);
    if (!runsPractice)
        std::stable_partition(rest.begin(), rest.end(), [](UserGoal goal) { return !goal.practiceGoal(); });
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

std::vector<AboutYouSuggestion> followAllGroup(const std::vector<AboutYouSuggestion>& suggestions) {
    if (suggestions.empty()) return {};
    std::vector<AboutYouSuggestion> group;
    for (const AboutYouSuggestion& s : suggestions)
        if (s.reason == suggestions.front().reason) group.push_back(s);
    if (group.size() < 3) return {};
    return group;
}

}  // namespace quorvane
