#include "app/config/di/feature_wiring.h"

#include <utility>

#include "app/config/quorvane_app/quorvane_app.h"
#include "app/config/quorvane_app/quorvane_app_controller.h"
#include "app/config/router/app_router.h"
#include "app/config/router/records/auth.h"
#include "app/config/router/records/feature_locations.h"
#include "app/config/router/router_hooks.h"
#include "app/services/auth/oauth/oauth_connect.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/services/auth/social/social_auth.h"
#include "app/views/auth/activate/activate_account_page.h"
#include "app/views/auth/login/login_hooks.h"
#include "app/views/auth/login/login_page.h"
#include "app/views/auth/oauth/oauth_connect_dialog.h"
#include "app/views/auth/password/reset_pass_screen.h"
#include "app/views/auth/pledge/pii_pledge_views.h"
#include "app/views/auth/primer/notification_primer.h"
#include "app/views/auth/social/social_views.h"
#include "app/views/main/main_page.h"

namespace quorvane {

void wireAuth(FeatureWiring& wiring) {
    using platform::RouteContext;
    using platform::RouterState;
    wiring.sessionSteps.purge.forgetPendingSocialLink = [] { PendingSocialLink::clear(); };
    wiring.sessionSteps.purge.forgetPendingOAuthConsent = [] { PendingOAuthConsent::clear(); };
    // An expired session comes back to where the member was.
    addReturnRouteStashStep(wiring.sessionSteps);
    addPasswordResetHooks(wiring.login);
    wiring.app.completePendingOAuthAuthorize = [](platform::ProviderContainer& container) {
        completePendingOAuthAuthorize(container).ignore();
    };
    // Completing asks the member over the window and takes a consent
    // challenge to its page on the signed-in router.
    OAuthCompletionHooks completion = OAuthCompletionHooks::defaults();
    addOAuthConnectDialog(completion);
    completion.openConsentPage = [](platform::ProviderContainer& container) {
        AppRouter::authenticatedRouterConfig(container)->go(FeatureLocations::oauthConsent());
    };
    wiring.overrides.push_back(oauthCompletionHooksProvider.overrideWithValue(std::move(completion)));
    // The pledge gate stands in front of everything signed in.
    wiring.layers.piiPledgeGate = [](Gtk::Widget& child, platform::Router& router) -> Gtk::Widget* {
        return Gtk::make_managed<PiiPledgeGate>(child, router);
    };
    addNotificationPrimerGate(wiring.mainPageSlots);

    auto& pages = wiring.router.pages;
    pages[LoginPageRoute::kName] = buildLoginPage;
    pages[AuthRouteNames::socialNoAccount] = buildSocialNoAccountPage;
    pages[ChangePasswordPageRoute::kName] = buildChangePasswordPage;
    for (const auto& [name, signedIn] : {std::pair{AuthRouteNames::resetPassword, false},
                                         std::pair{AuthedPasswordResetPageRoute::kName, true}})
        pages[name] = [signedIn](RouteContext& ctx, const RouterState& s) {
            return buildEmailPasswordResetPage(ctx, s, signedIn);
        };
    for (const auto& [name, signedIn] :
         {std::pair{AuthRouteNames::activateAccount, false}, std::pair{ActivateAccountPageRoute::kName, true}})
        pages[name] = [signedIn](RouteContext& ctx, const RouterState& s) {
            return buildActivateAccountPage(ctx, s, signedIn);
        };
}

}  // namespace quorvane
