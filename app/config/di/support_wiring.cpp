#include "app/config/di/feature_wiring.h"

#include "app/views/bug_report/support_dialogs.h"
#include "app/views/launcher/launcher_model.h"
#include "app/views/main/me_hub/me_hub_page.h"

namespace quorvane {

void wireSupport(FeatureWiring& wiring) {
    addSupportDialogs(wiring.launcher);
    addMeHubSupportDialogs(wiring.meHub);
}

}  // namespace quorvane
