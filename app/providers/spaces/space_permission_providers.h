#pragma once
// What the signed-in member may do in one space: each answer is false while
// no member is signed in. The membership lookup answers "no role" until the
// spaces area provides the real one.
#include <optional>
#include <string>

#include "app/models/space/space_enums.h"
#include "platform/state/provider_types.h"

namespace quorvane {

// The member's role in a space, or none when the member holds none (a 403
// or "isMember" false included). Other failures fail the lookup.
extern const platform::FutureProviderFamily<std::optional<SpaceRole>, std::string> spaceRoleLookupProvider;

// Administrator, or owner or admin of the space; every failure answers false.
extern const platform::FutureProviderFamily<bool, std::string> canManageSpaceProvider;
extern const platform::FutureProviderFamily<bool, std::string> canInviteMembersProvider;
extern const platform::FutureProviderFamily<bool, std::string> canRemoveMembersProvider;
// Administrator, or owner of the space; every failure answers false.
extern const platform::FutureProviderFamily<bool, std::string> canAssignAdminsProvider;
// The member holds a role in the space; lookup failures reach the watcher.
extern const platform::FutureProviderFamily<bool, std::string> isSpaceMemberProvider;

}  // namespace quorvane
