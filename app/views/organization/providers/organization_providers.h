#pragma once
// One organization read fresh from the server, and any member's plain
// membership list; both dropped with their last listener.
#include <optional>
#include <string>
#include <vector>

#include "app/models/organization/organization_membership_model.h"
#include "app/models/organization/organization_model.h"
#include "platform/state/provider_types.h"

namespace quorvane {

// None when not found or not readable; never an error.
extern const platform::FutureProviderFamily<std::optional<OrganizationModel>, std::string> organizationDetailProvider;
// By user id; a transport or decoding error fails it.
extern const platform::FutureProviderFamily<std::vector<OrganizationMembershipModel>, std::string>
    userOrganizationMembershipsProvider;

}  // namespace quorvane
