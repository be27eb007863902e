#pragma once
// Any member's memberships grouped by top-level organization: the
// signed-in member's from their own list (so a change to it regroups), any
// other member's read from the server. Kept five minutes after its last
// listener; it fails when the memberships cannot be read or nobody is
// signed in.
#include <chrono>
#include <string>
#include <vector>

#include "app/models/organization/organization_membership_group.h"
#include "platform/state/future_provider.h"
#include "platform/state/provider_types.h"

namespace quorvane {

inline constexpr std::chrono::seconds kMembershipGroupsKeptFor{300};

extern const platform::FutureProviderFamily<std::vector<OrganizationMembershipGroup>, std::string>
    userMembershipsGroupedProvider;
// The signed-in member's practice memberships grouped the same way, from
// their own list; empty when nobody is signed in.
extern const platform::FutureProvider<std::vector<OrganizationMembershipGroup>> practiceMembershipsGroupedProvider;

}  // namespace quorvane
