#pragma once
// A member's memberships of one organization family, ready for display:
// memberships at a DSO's practices and at the DSO itself share the DSO's
// group (one level of parent is followed).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/organization/organization_membership_model.h"

namespace quorvane {

struct OrganizationMembershipGroup {
    // The parent organization's id when there is one, else the organization's.
    std::string organizationId;
    // The first current, active membership in the server's order.
    std::optional<OrganizationMembershipModel> currentMembership;
    // Everything else, latest start first, undated last.
    std::vector<OrganizationMembershipModel> otherMemberships;

    // The current membership first, then the others.
    std::vector<OrganizationMembershipModel> allMemberships() const;
    bool operator==(const OrganizationMembershipGroup&) const = default;
};

// Groups `memberships` by top-level organization. `parentOf` gives an
// organization's parent id, none when it has none or was not found.
// Groups with a current membership first, then by their latest start date,
// latest first; groups without any start date last.
std::vector<OrganizationMembershipGroup> groupMemberships(
    const std::vector<OrganizationMembershipModel>& memberships,
    const std::function<std::optional<std::string>(const std::string& organizationId)>& parentOf);

}  // namespace quorvane
