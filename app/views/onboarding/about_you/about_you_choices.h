#pragma once
// The orders the about-you steps offer their choices in: the goals for the
// chosen roles, and the first run of suggestions that "Follow all" takes.
#include <vector>

#include "app/models/enums/professional_role.h"
#include "app/models/enums/user_goal.h"
#include "app/views/onboarding/suggestions/about_you_suggestions.h"

namespace quorvane {

// Every goal once: those of the chosen roles' groups first, then the rest in
// declared order; practice goals last unless the member runs a practice.
std::vector<UserGoal> aboutYouGoalsFor(const std::vector<ProfessionalRole>& roles);

// The suggestions sharing the first one's reason, when there are at least
// three of them; else none.
std::vector<AboutYouSuggestion> followAllGroup(const std::vector<AboutYouSuggestion>& suggestions);

}  // namespace quorvane
