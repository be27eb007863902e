#include "app/config/di/feature_wiring.h"

#include "app/config/router/router_hooks.h"
#include "app/views/registration/application_wizard/application_wizard_page.h"

namespace quorvane {

// Applying for access: the wizard on the signed-out router's "/apply".
void wireApplicationWizard(FeatureWiring& wiring) { wiring.router.pages["apply"] = buildApplicationWizardPage; }

}  // namespace quorvane
