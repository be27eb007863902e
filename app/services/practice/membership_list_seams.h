#pragma once
// The signed-in member's membership lists, as seams the wiring fills with
// the backend's read: discarding them makes every list that shows them
// reload. Empty until then; kept until invalidated.
#include <vector>

#include "app/models/organization/organization_membership_model.h"
#include "platform/state/future_provider.h"

namespace quorvane {

extern const platform::FutureProvider<std::vector<OrganizationMembershipModel>> userMembershipsProvider;
// Those whose organization is a practice.
extern const platform::FutureProvider<std::vector<OrganizationMembershipModel>> userPracticeMembershipsProvider;

}  // namespace quorvane
