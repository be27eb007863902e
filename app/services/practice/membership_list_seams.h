#pragma once
// The signed-in member's membership lists, as seams until the organizations
// area fills them: discarding them makes every list that shows them reload.
#include <vector>

#include "app/models/organization/organization_membership_model.h"
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::Provider<std::vector<OrganizationMembershipModel>> userMembershipsProvider;
extern const platform::Provider<std::vector<OrganizationMembershipModel>> userPracticeMembershipsProvider;

}  // namespace quorvane
