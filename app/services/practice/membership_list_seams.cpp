#include "app/services/practice/membership_list_seams.h"

#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<std::vector<OrganizationMembershipModel>> userMembershipsProvider(
    "userMembershipsProvider", [](platform::Ref) { return std::vector<OrganizationMembershipModel>{}; });
const platform::Provider<std::vector<OrganizationMembershipModel>> userPracticeMembershipsProvider(
    "userPracticeMembershipsProvider", [](platform::Ref) { return std::vector<OrganizationMembershipModel>{}; });

}  // namespace quorvane
