#pragma once
// The words of an empty space's welcome: the headline, the body line, the
// roster's sentence, its initials and colours, and the buttons' labels.
#include <optional>
#include <string>
#include <vector>

#include "app/models/space/enriched_space_member.h"

namespace quorvane {

std::string welcomeHeadline(bool alone);
std::string welcomeBody(bool alone, bool dentalSchool);
// "You and 1 other", "You and 6 others", with " are here" when wide.
std::string welcomeRosterSentence(std::size_t members, bool narrow);
// "?" for no name; one letter for one word; first and last words' letters.
std::string welcomeInitials(const std::string& name);
// The viewer's circle is violet; the others take the warm greys by place.
std::string welcomeAvatarColor(bool viewer, std::size_t position);
// The viewer first, then the others as received; at most four.
std::vector<EnrichedSpaceMember> welcomeRoster(const std::vector<EnrichedSpaceMember>& members,
                                               const std::optional<std::string>& viewer);

inline constexpr int kWelcomeNarrowWidth = 600;

}  // namespace quorvane
