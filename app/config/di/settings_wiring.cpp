#include "app/config/di/feature_wiring.h"

#include "app/config/router/router_hooks.h"
#include "app/views/settings/connected_apps/connected_apps_page.h"
#include "app/views/settings/oauth_consent/oauth_consent_page.h"
#include "app/views/settings/sign_in_methods/sign_in_methods_page.h"

namespace quorvane {

// Settings: privacy, notifications and connected apps: the connected apps
// page, the consent page an outside app's request leads to, and the sign-in
// pages of outside accounts under their route names.
void wireSettings(FeatureWiring& wiring) {
    wiring.router.pages["connected-apps"] = buildConnectedAppsPage;
    wiring.router.pages["oauth-consent"] = buildOAuthConsentPage;
    wiring.router.pages["sign-in-methods"] = buildSignInMethodsPage;
    wiring.router.pages["social-link-confirm"] = buildSocialLinkConfirmPage;
}

}  // namespace quorvane
