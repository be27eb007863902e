#include "app/config/di/feature_wiring.h"

#include "app/config/quorvane_app/session_services.h"
#include "app/views/location/location_preloader.h"

namespace quorvane {

void wireLocations(FeatureWiring& wiring) {
    provideSessionService(wiring.sessionServices, "locationPreloaderProvider", locationPreloaderProvider);
}

}  // namespace quorvane
