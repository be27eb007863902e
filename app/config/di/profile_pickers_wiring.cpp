#include "app/config/di/feature_wiring.h"

#include "app/config/quorvane_app/session_services.h"
#include "app/config/router/records/development.h"
#include "app/config/router/router_hooks.h"
#include "app/flavors.h"
#include "app/repositories/dental_schools/dental_school_providers.h"
#include "app/views/profile/widgets/profile_fields_dev_page.h"
#include "app/views/shared/user/user_view_seams.h"
#include "platform/router/route.h"
#include "platform/state/providers.h"

namespace quorvane {

void wireProfilePickers(FeatureWiring& wiring) {
    provideSessionService(wiring.sessionServices, "dentalSchoolPreloaderProvider", dentalSchoolPreloaderProvider);
    // Member tiles name the school from the one shared list, once it is in.
    wiring.overrides.push_back(dentalSchoolsSeamProvider.overrideWith([](platform::Ref ref) {
        const auto schools = ref.watch(dentalSchoolsProvider);
        return schools.hasValue() ? schools.value() : std::optional<std::vector<DentalSchoolModel>>();
    }));
    if (F::appFlavor == Flavor::prod) return;
    wiring.router.pages[DevelopmentRouteNames::profileFields] = [](platform::RouteContext& ctx,
                                                                   const platform::RouterState&) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<ProfileFieldsDevPage>(ctx.container());
    };
}

}  // namespace quorvane
