#pragma once
// The for-you strip's choice of shortcuts: by the member's goals, else by
// their roles, without the dismissed and suppressed ones, at most three;
// and what each shortcut says.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/state/provider_types.h"

namespace quorvane {

enum class ForYouCard { license, secondOpinion, people, jobs, boardPrep, studyClub, referrals, pmsHandoff };
// The stable id stored on dismissal ("second_opinion", ...).
const char* forYouCardId(ForYouCard card);
// "ForYouCard.secondOpinion"
std::string forYouCardName(ForYouCard card);

std::vector<ForYouCard> forYouCardsFor(const std::set<std::string>& dismissed, const std::set<ForYouCard>& suppressed,
                                       const std::vector<std::string>& goals, bool isStudent, bool jobsEnabled,
                                       bool pmsHandoffAvailable, const std::vector<std::string>& roles);

extern const platform::Provider<std::vector<ForYouCard>> forYouCardsProvider;

struct ForYouContent {
    const char* icon;
    std::string title;
    std::string subtitle;
};
// `byResidency`: the member's people query is by residency programme;
// `pmsName`: the practice-management name, when one is configured.
ForYouContent forYouContentFor(ForYouCard card, bool byResidency, const std::optional<std::string>& pmsName);

// "home.peopleSuggestions.follow." and the id.
std::string peopleSuggestionFollowKey(const std::string& personId);
// 1 to 64 letters, digits or underscores.
bool suggestionReasonIsToken(const std::string& reason);

}  // namespace quorvane
