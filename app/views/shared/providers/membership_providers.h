#pragma once
// The signed-in member's memberships and what is derived from them: the
// current ones, those at practices, and any member's memberships grouped by
// organization family for display. The signed-in member's lists are seams
// (membership_list_seams.h) the wiring fills with the loaders below, so a
// write's reload of `userMembershipsProvider` recomputes every list built on it.
#include <string>
#include <vector>

#include "app/models/organization/organization_membership_group.h"
#include "app/models/organization/organization_membership_model.h"
#include "platform/async/future.h"
#include "platform/state/future_provider.h"
#include "platform/state/provider_types.h"

namespace platform {
class Ref;
}

namespace quorvane {

// The signed-in member's memberships in the server's order; empty without a
// request while nobody is signed in. A failed read is reported and fails.
platform::Future<std::vector<OrganizationMembershipModel>> loadUserMemberships(platform::Ref ref);
// Those of them held at practices, current or past: each organization is
// read once, all at once; one that cannot be found drops its memberships.
platform::Future<std::vector<OrganizationMembershipModel>> loadUserPracticeMemberships(platform::Ref ref);

// The signed-in member's current and active memberships, in the same order.
extern const platform::FutureProvider<std::vector<OrganizationMembershipModel>> currentUserMembershipsProvider;

// Any member's memberships grouped by top-level organization: the signed-in
// member's from their own list (so a change to it regroups), another
// member's read from the server. It fails when the memberships cannot be
// read, and for every key while the signed-in member is not known.
extern const platform::FutureProviderFamily<std::vector<OrganizationMembershipGroup>, std::string>
    userMembershipsGroupedProvider;
// The signed-in member's practice memberships grouped the same way.
extern const platform::FutureProvider<std::vector<OrganizationMembershipGroup>> practiceMembershipsGroupedProvider;

}  // namespace quorvane
