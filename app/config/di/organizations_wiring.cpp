#include "app/config/di/feature_wiring.h"

#include "app/services/practice/membership_list_seams.h"
#include "app/views/shared/providers/membership_providers.h"

namespace quorvane {

// The signed-in member's membership lists, read through the organization
// repository; everything else of organizations is reached directly.
void wireOrganizations(FeatureWiring& wiring) {
    wiring.overrides.push_back(userMembershipsProvider.overrideWith(loadUserMemberships));
    wiring.overrides.push_back(userPracticeMembershipsProvider.overrideWith(loadUserPracticeMemberships));
}

}  // namespace quorvane
