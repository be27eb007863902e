#pragma once
// Stable ids for the demo data of the local backend. Ids are derived from
// names so that they are the same at every start (stored sessions keep
// pointing at the same member) and so that each area's seed can refer to
// what another area seeded by name. The seeds themselves live with their
// areas.
#include "devserver/areas/user/member_store.h"

#include <string>
#include <string_view>

namespace quorvane::devserver {

// A UUID-shaped id that depends only on the kind of thing and its name.
std::string demoId(std::string_view kind, std::string_view name);

// The id of the seeded member with that name ("dana-reyes", ...).
std::string demoMemberId(std::string_view name);

// The same, for a seed that refers to a member: throws std::logic_error
// when no member of that name was seeded, so a wrong name fails at start.
std::string seededMemberId(const MemberStore& members, std::string_view name);

// The member who signs in with the demo e-mail address.
inline constexpr std::string_view kDemoMemberName = "dana-reyes";
// The member seeded without a patient-data pledge: signing in shows the gate.
inline constexpr std::string_view kNoPledgeMemberName = "noor-khalil";
// A member who joined a day before the start: signing in opens the about-you
// questions while the remote flag "onboarding_v2" is on.
inline constexpr std::string_view kAboutYouNewMemberName = "ivy-novak";
// An older member never asked the about-you questions: signing in opens the
// re-engage screen while the flag is on.
inline constexpr std::string_view kAboutYouOlderMemberName = "owen-blake";

}  // namespace quorvane::devserver
