#include "app/services/practice/membership_list_seams.h"

#include "platform/state/providers.h"

namespace quorvane {

const platform::FutureProvider<std::vector<OrganizationMembershipModel>> userMembershipsProvider(
    "userMembershipsProvider",
    [](platform::Ref) { return platform::Future<std::vector<OrganizationMembershipModel>>::ready({}); },
    platform::Lifetime::kept);
const platform::FutureProvider<std::vector<OrganizationMembershipModel>> userPracticeMembershipsProvider(
    "userPracticeMembershipsProvider",
    [](platform::Ref) { return platform::Future<std::vector<OrganizationMembershipModel>>::ready({}); },
    platform::Lifetime::kept);

}  // namespace quorvane
