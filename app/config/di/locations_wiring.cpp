#include "app/config/di/feature_wiring.h"

#include "app/config/quorvane_app/session_services.h"
#include "app/providers/organization/membership_controller.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/views/location/location_preloader.h"

namespace quorvane {

void wireLocations(FeatureWiring& wiring) {
    provideSessionService(wiring.sessionServices, "locationPreloaderProvider", locationPreloaderProvider);
    wiring.overrides.push_back(userMembershipsProvider.overrideWith(loadUserMemberships));
    wiring.overrides.push_back(userPracticeMembershipsProvider.overrideWith(loadUserPracticeMemberships));
}

}  // namespace quorvane
