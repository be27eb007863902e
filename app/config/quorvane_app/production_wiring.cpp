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
#include "app/providers/user/user_cache_sync.h"
#include "app/providers/user/user_display_cache.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/services/grpc/transport/grpc_channel_warmup_provider.h"
#include "app/services/image/photo_purge_steps.h"
#include "app/services/product_events/app_opened_tracker.h"
#include "app/services/auth/oauth/oauth_connect.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/services/auth/social/social_auth.h"
#include "app/views/auth/activate/activate_account_page.h"
#include "app/views/auth/login/login_hooks.h"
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
#include "app/views/cases/procedure/cdt_user_prefs.h"
#include "app/views/cases/upload/case_upload_ports.h"
#include "app/views/cases/upload/case_upload_queue.h"
#include "app/views/deferred/deferred_page.h"
#include "app/views/design_system/design_system_gallery_page.h"
#include "app/views/help/help_pages.h"
#include "app/views/roadmap/roadmap_page.h"
#include "app/flavors.h"
#include "app/views/launcher/floating_launcher.h"
#include "app/views/bug_report/support_dialogs.h"
#include "app/views/main/main_page.h"
#include "app/views/main/me_hub/me_hub_page.h"
#include "app/views/main/shell/app_nav_shell.h"
#include "app/views/onboarding/onboard_page.h"
#include "app/config/router/placeholder_page.h"
#include "app/widgets/shared/shared_screens.h"
#include "embedding/app/clients/url_launcher_client.h"
#include "platform/router/route.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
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

// A page of its own route name that takes no arguments.
template <class Page>
void addPlainPage(RouterHooks& hooks) {
    hooks.pages[Page::kRouteName] = [](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
        return Gtk::make_managed<Page>();
    };
}

}  // namespace

platform::ProviderOverride linkOpenerOverride() {
    platform::LinkOpener opener = platform::defaultLinkOpener();
    opener.webBase = Endpoints::appBaseUrl();
    opener.openInBrowser = [](const std::string& url) { embedding::UrlLauncherClient().launch(url).ignore(); };
    return platform::linkOpenerProvider.overrideWithValue(std::move(opener));
}

RootLayerHooks arrivedRootLayers() {
    RootLayerHooks layers;
    addFloatingLauncherLayers(layers);
    layers.userActivityListener = [](Gtk::Widget& child, platform::Router& router) -> Gtk::Widget* {
        UserActivityTracker* tracker = router.container()
                                           ? platform::read(*router.container(), userActivityTrackerProvider)
                                           : &UserActivityTracker::instance();
        auto* listener = Gtk::make_managed<UserActivityListener>(child, *tracker);
        listener->show();
        return listener;
    };
    // The pledge gate stands in front of everything signed in.
    layers.piiPledgeGate = [](Gtk::Widget& child, platform::Router& router) -> Gtk::Widget* {
        return Gtk::make_managed<PiiPledgeGate>(child, router);
    };
    return layers;
}

std::shared_ptr<const SessionSteps> arrivedSessionSteps() {
    auto steps = std::make_shared<SessionSteps>();
    steps->purge.forgetPendingSocialLink = [] { PendingSocialLink::clear(); };
    steps->purge.forgetPendingOAuthConsent = [] { PendingOAuthConsent::clear(); };
    addNpiPurgeStep(*steps);
    addPhotoCachePurgeSteps(*steps);
    addUserDisplayCachePurgeStep(*steps);
    return steps;
}

void addArrivedLoginHooks(LoginHooks& hooks) { addPasswordResetHooks(hooks); }

std::vector<platform::ProviderOverride> arrivedAreaOverrides() {
    std::vector<platform::ProviderOverride> overrides;
    overrides.push_back(sessionStepsProvider.overrideWithValue(arrivedSessionSteps()));
    LoginHooks login = LoginHooks::defaults();
    addArrivedLoginHooks(login);
    overrides.push_back(loginHooksProvider.overrideWithValue(std::move(login)));
    QuorvaneAppHooks app = QuorvaneAppHooks::defaults();
    app.completePendingOAuthAuthorize = [](platform::ProviderContainer& container) {
        completePendingOAuthAuthorize(container).ignore();
    };
    overrides.push_back(quorvaneAppHooksProvider.overrideWithValue(std::move(app)));
    overrides.push_back(rootLayerHooksProvider.overrideWithValue(arrivedRootLayers()));
    LauncherSupport support = LauncherSupport::defaults();
    addSupportDialogs(support);
    overrides.push_back(launcherSupportProvider.overrideWithValue(std::move(support)));
    // Every dialog, sheet and menu of the window hides the launcher; each
    // container counts its own.
    overrides.push_back(floatingLauncherSuppressionProvider.overrideWith(
        [](platform::Ref) { return FloatingLauncherSuppression::countingWindowLayers(); }));
    MeHubHooks meHub;
    addMeHubSupportDialogs(meHub);
    overrides.push_back(meHubHooksProvider.overrideWithValue(std::move(meHub)));
    overrides.push_back(routerHooksProvider.overrideWithValue(arrivedRouterHooks()));
    overrides.push_back(sessionServicesProvider.overrideWithValue(arrivedSessionServices()));
    // A case whose photos did not all upload says so on the root snackbar host.
    overrides.push_back(pageShellWrapperProvider.overrideWithValue(appNavShellWrapper()));
    MainPageSlots slots;
    addNotificationPrimerGate(slots);
    addMeHubPage(slots);
    addHomeProfilePhotoSlots(slots);
    // The phone bar's search asks the assistant, as the launcher's entry does.
    slots.mobileAskVeska = [](Gtk::Widget& context, const std::string& origin, const std::string& text) {
        std::optional<std::string> prompt;
        if (!text.empty()) prompt = text;
        auto opening = openAskVeska(context, origin, prompt);
        (void)opening;
    };
    overrides.push_back(mainPageSlotsProvider.overrideWithValue(std::move(slots)));
    overrides.push_back(caseUploadNoticesProvider.overrideWithValue(rootSnackbarCaseUploadNotices()));
    return overrides;
}

void addArrivedPages(RouterHooks& hooks) {
    using platform::RouteContext;
    using platform::RouterState;
    auto& pages = hooks.pages;
    pages["main"] = buildMainPage;
    addDeferredPages(hooks);
    pages["login"] = buildLoginPage;
    pages["onboard"] = buildOnboardPage;
    pages["social-no-account"] = buildSocialNoAccountPage;
    pages["change-password"] = buildChangePasswordPage;
    for (const auto& [name, signedIn] : {std::pair{"reset-password", false}, std::pair{"authed-reset-password", true}})
        pages[name] = [signedIn](RouteContext& ctx, const RouterState& s) {
            return buildEmailPasswordResetPage(ctx, s, signedIn);
        };
    for (const auto& [name, signedIn] : {std::pair{"activate-account", false}, std::pair{"activate", true}})
        pages[name] = [signedIn](RouteContext& ctx, const RouterState& s) {
            return buildActivateAccountPage(ctx, s, signedIn);
        };
    // The consent page is the settings area's; until it arrives its stand-in
    // takes the challenge (a challenge is used once).
    pages["oauth-consent"] = [](RouteContext&, const RouterState&) {
        auto challenge = PendingOAuthConsent::take();
        return placeholderPage("OAuthConsentPage", {{"client", challenge ? challenge->clientName : "(none)"}});
    };
    pages["roadmap"] = buildRoadmapPage;
    pages["public-roadmap"] = buildRoadmapPage;
    pages["help"] = buildHelpPage;
    pages["help-guide"] = buildHelpGuidePage;
    pages["help-faq"] = buildHelpFaqPage;
    pages["not-found"] = [](RouteContext&, const RouterState&) { return makeNotFoundPage(); };
    pages[DesignSystemGalleryPage::kRouteName] = [](RouteContext&, const RouterState&) -> Gtk::Widget* {
        return Gtk::make_managed<DesignSystemGalleryPage>();
    };
    if (F::appFlavor == Flavor::prod) return;
    // The development pages, in a development build only.
    addPlainPage<ProcedureDevPage>(hooks);
    addPlainPage<ProfilePhotoDevPage>(hooks);
    addPlainPage<NpiDevPage>(hooks);
    pages[StagingDevPage::kRouteName] = [](RouteContext& ctx, const RouterState&) -> Gtk::Widget* {
        return Gtk::make_managed<StagingDevPage>(ctx.hasContainer() ? &ctx.container() : nullptr);
    };
}

std::shared_ptr<const SessionServices> arrivedSessionServices() {
    auto services = std::make_shared<SessionServices>(SessionServices::emptySlots());
    provideSessionService(*services, "userCacheSyncProvider", userCacheSyncProvider);
    provideSessionService(*services, "grpcChannelWarmupProvider", grpcChannelWarmupProvider);
    provideSessionService(*services, "appOpenedTrackerProvider", appOpenedTrackerProvider);
    provideSessionService(*services, "realtimeConnectionManagerProvider", realtimeConnectionManagerProvider);
    return services;
}

std::shared_ptr<const RouterHooks> arrivedRouterHooks() {
    auto hooks = std::make_shared<RouterHooks>(RouterHooks::defaults());
    hooks->currentMember = memberOnRecord;
    addArrivedPages(*hooks);
    return hooks;
}

}  // namespace quorvane
