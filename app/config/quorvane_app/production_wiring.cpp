#include "app/config/quorvane_app/production_wiring.h"

#include "app/api/endpoints.h"
#include "app/api/realtime/realtime_connection_manager.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/config/quorvane_app/quorvane_app_controller.h"
#include "app/config/quorvane_app/session_services.h"
#include "app/services/activity/user_activity_listener.h"
#include "app/services/activity/user_activity_tracker.h"
#include "app/config/router/router_hooks.h"
#include "app/providers/user/current_user_controller.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/services/grpc/transport/grpc_channel_warmup_provider.h"
#include "app/services/image/photo_purge_steps.h"
#include "app/services/product_events/app_opened_tracker.h"
#include "app/services/auth/oauth/oauth_connect.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/services/auth/social/social_auth.h"
#include "app/views/auth/activate/activate_account_page.h"
#include "app/views/auth/login/login_page.h"
#include "app/views/auth/password/reset_pass_screen.h"
#include "app/views/auth/pledge/pii_pledge_views.h"
#include "app/views/auth/primer/notification_primer.h"
#include "app/views/auth/social/social_views.h"
#include "app/views/cases/procedure/procedure_dev_page.h"
#include "app/views/image_uploader/staging_dev_page.h"
#include "app/views/profile_photo/profile_photo_dev_page.h"
#include "app/views/profile_photo/profile_photo_prompt.h"
#include "app/services/npi/npi_validation_service.h"
#include "app/views/shared/npi/npi_dev_page.h"
#include "app/views/cases/upload/case_upload_cards.h"
#include "app/views/design_system/design_system_gallery_page.h"
#include "app/views/help/help_pages.h"
#include "app/views/roadmap/roadmap_page.h"
#include "app/flavors.h"
#include "app/views/launcher/floating_launcher.h"
#include "app/views/bug_report/support_dialogs.h"
#include "app/views/main/me_hub/me_hub_page.h"
#include "app/views/main/shell/app_nav_shell.h"
#include "app/views/onboarding/onboard_page.h"
#include "app/views/placeholder/placeholder_page.h"
#include "app/widgets/shared/shared_screens.h"
#include "embedding/app/clients/url_launcher_client.h"
#include "platform/router/route.h"
#include "platform/router/router.h"
#include "platform/ui/markdown/markdown_links.h"

namespace quorvane {

namespace {

// The member the current-user controller holds, kept while it reloads or
// after an error; nothing before the first member arrives.
std::optional<MemberRef> memberOnRecord(platform::RouteContext& ctx) {
    if (!ctx.hasContainer()) return std::nullopt;
    const auto state = platform::read(ctx.container(), currentUserControllerProvider);
    const std::optional<UserModel>* member = state.valueOrNull();
    if (!member || !*member || !(*member)->id) return std::nullopt;
    return MemberRef{*(*member)->id, (*member)->handle};
}

}  // namespace

platform::ProviderOverride linkOpenerOverride() {
    platform::LinkOpener opener = platform::defaultLinkOpener();
    opener.webBase = Endpoints::appBaseUrl();
    opener.openInBrowser = [](const std::string& url) { embedding::UrlLauncherClient().launch(url).ignore(); };
    return platform::linkOpenerProvider.overrideWithValue(std::move(opener));
}

void wireArrivedAreas() {
    RouterHooks& router = RouterHooks::current();
    router.currentMember = memberOnRecord;
    // While the displaced-session latch is set the stored id is not ours.
    router.currentUid = [](platform::Preferences& prefs) { return currentUid(prefs); };
    installLoginPage();
    installPasswordPages();
    installActivateAccountPage();
    installSocialNoAccountPage();
    installNotificationPrimerGate();
    QuorvaneAppHooks::current().completePendingOAuthAuthorize = [](platform::ProviderContainer& container) {
        completePendingOAuthAuthorize(container).ignore();
    };
    sessionPurgeSteps().forgetPendingSocialLink = [] { PendingSocialLink::clear(); };
    sessionPurgeSteps().forgetPendingOAuthConsent = [] { PendingOAuthConsent::clear(); };
    // The consent page is the settings area's; until it arrives its stand-in
    // takes the challenge (a challenge is used once).
    router.pages["oauth-consent"] = [](platform::RouteContext&, const platform::RouterState&) {
        auto challenge = PendingOAuthConsent::take();
        return placeholderPage("OAuthConsentPage", {{"client", challenge ? challenge->clientName : "(none)"}});
    };
    installOnboardPage();
    installMeHubPage();
    installAppNavShell();
    installFloatingLauncher();
    installSupportDialogs();
    // The pledge gate stands in front of everything signed in.
    RootLayerHooks::current().piiPledgeGate = [](Gtk::Widget& child, platform::Router& router) -> Gtk::Widget* {
        return Gtk::make_managed<PiiPledgeGate>(child, router);
    };
    installProcedureDevPage(F::appFlavor != Flavor::prod);
    installStagingDevPage(F::appFlavor != Flavor::prod);
    installProfilePhotoDevPage(F::appFlavor != Flavor::prod);
    installHomeProfilePhotoSlots();
    installNpiDevPage(F::appFlavor != Flavor::prod);
    installNpiPurgeStep();
    installNotFoundPage();
    installPhotoCachePurgeSteps();
    // A case whose photos did not all upload says so on the root snackbar host.
    installCaseUploadNotices();
    installDesignSystemGalleryPage();
    installRoadmapPage();
    installHelpPages();
    provideSessionService("grpcChannelWarmupProvider", grpcChannelWarmupProvider);
    provideSessionService("appOpenedTrackerProvider", appOpenedTrackerProvider);
    provideSessionService("realtimeConnectionManagerProvider", realtimeConnectionManagerProvider);
    RootLayerHooks::current().userActivityListener = [](Gtk::Widget& child, platform::Router& router) -> Gtk::Widget* {
        UserActivityTracker* tracker = router.container()
                                           ? platform::read(*router.container(), userActivityTrackerProvider)
                                           : &UserActivityTracker::instance();
        auto* listener = Gtk::manage(new UserActivityListener(child, *tracker));
        listener->show();
        return listener;
    };
}

}  // namespace quorvane
