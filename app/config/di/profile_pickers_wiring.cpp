#include "app/config/di/feature_wiring.h"

#include "app/config/quorvane_app/session_services.h"
#include "app/repositories/dental_schools/dental_school_providers.h"
#include "app/views/shared/user/user_view_seams.h"
#include "platform/state/providers.h"

namespace quorvane {

void wireProfilePickers(FeatureWiring& wiring) {
    provideSessionService(wiring.sessionServices, "dentalSchoolPreloaderProvider", dentalSchoolPreloaderProvider);
    // Member tiles name the school from the one shared list, once it is in.
    wiring.overrides.push_back(dentalSchoolsSeamProvider.overrideWith([](platform::Ref ref) {
        const auto schools = ref.watch(dentalSchoolsProvider);
        return schools.hasValue() ? schools.value() : std::optional<std::vector<DentalSchoolModel>>();
    }));
}

}  // namespace quorvane
