#include "app/config/di/feature_wiring.h"

#include "app/config/router/router_hooks.h"
#include "app/views/settings/connected_apps/connected_apps_page.h"
#include "app/views/settings/oauth_consent/oauth_consent_page.h"
#include "app/views/settings/privacy/privacy_lists_pages.h"
#include "app/views/settings/privacy/privacy_security_page.h"
#include "app/views/settings/sign_in_methods/sign_in_methods_page.h"

namespace quorvane {

// Settings: privacy, notifications and connected apps: their pages under
// their route names, the consent page an outside app's request leads to
// among them.
void wireSettings(FeatureWiring& wiring) {
    wiring.router.pages["connected-apps"] = buildConnectedAppsPage;
    wiring.router.pages["oauth-consent"] = buildOAuthConsentPage;
    wiring.router.pages["privacy-security"] = buildPrivacySecurityPage;
    wiring.router.pages["privacy-active-sessions"] = buildActiveSessionsPage;
    wiring.router.pages["privacy-blocked-members"] = buildBlockedMembersPage;
    wiring.router.pages["sign-in-methods"] = buildSignInMethodsPage;
    wiring.router.pages["social-link-confirm"] = buildSocialLinkConfirmPage;
}

}  // namespace quorvane
