#include "app/config/router/settings_routes.h"

#include "app/config/router/records/feature_locations.h"
#include "app/widgets/shared/placeholder_page.h"
#include "app/config/router/route_builders.h"
#include "app/config/router/router_hooks.h"

namespace quorvane {

using namespace platform;

SettingsPageRoute SettingsPageRoute::fromState(const RouterState&) { return {}; }

std::string SettingsPageRoute::location() const { return "/settings"; }

Gtk::Widget* SettingsPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    if (Gtk::Widget* built = arrivedPage(ctx, s, kName)) return built;
    return placeholderPage("ProfileSettingsPage", {{"initialTabIndex", "5"}});
}

std::vector<GoRoute> connectedAppsRoutes() {
    return {
        plainRoute("/settings/connected-apps", "connected-apps", "ConnectedAppsPage"),
        plainRoute("/settings/privacy", "privacy-security", "PrivacySecurityPage"),
        plainRoute("/settings/privacy/blocked", "privacy-blocked-members", "BlockedMembersPage"),
        plainRoute("/settings/privacy/sessions", "privacy-active-sessions", "ActiveSessionsPage"),
        plainRoute("/settings/sign-in-methods", "sign-in-methods", "SignInMethodsPage"),
        plainRoute("/settings/link-sign-in", "social-link-confirm", "SocialLinkConfirmPage"),
        plainRoute(FeatureLocations::oauthConsent(), SettingsRouteNames::oauthConsent, "OAuthConsentPage"),
    };
}

std::vector<GoRoute> watermarkRoutes() {
    return {plainRoute("/settings/watermarks", "settings-watermarks", "WatermarksSettingsPage")};
}

}  // namespace quorvane
