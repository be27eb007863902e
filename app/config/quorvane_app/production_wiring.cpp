#include "app/config/quorvane_app/production_wiring.h"

#include <memory>
#include <utility>

#include "app/api/endpoints.h"
#include "app/config/di/feature_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/config/quorvane_app/quorvane_app_controller.h"
#include "app/config/quorvane_app/session_services.h"
#include "app/config/router/router_hooks.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/views/auth/login/login_hooks.h"
#include "app/views/launcher/launcher_model.h"
#include "app/views/main/main_page.h"
#include "app/views/main/me_hub/me_hub_page.h"
#include "app/views/spaces/detail/space_detail_slots.h"
#include "embedding/app/clients/url_launcher_client.h"
#include "platform/state/providers.h"
#include "platform/ui/markdown/markdown_links.h"

namespace quorvane {

namespace {

// Every feature that has arrived, in the order they wire.
void wireArrivedFeatures(FeatureWiring& wiring) {
    wireAuth(wiring);
    wireUsers(wiring);
    wireActivity(wiring);
    wireTransport(wiring);
    wireSupport(wiring);
    wireCases(wiring);
    wireAssistant(wiring);
    wirePhotos(wiring);
    wireLauncher(wiring);
    wireMain(wiring);
    wireDeferredPages(wiring);
    wireOnboarding(wiring);
    wireHelp(wiring);
    wireRoadmap(wiring);
    wireChat(wiring);
    wireLocations(wiring);
    wireOrganizations(wiring);
    wireDevelopmentPages(wiring);
    wireComments(wiring);
    wirePolls(wiring);
    wirePosts(wiring);
    wireFeed(wiring);
    wireArticles(wiring);
    wireSpaces(wiring);
    wireEducation(wiring);
    wireRubrics(wiring);
    wireCalibration(wiring);
    wireSchoolDashboards(wiring);
    wireProfilePickers(wiring);
    wireProfile(wiring);
    wirePeople(wiring);
    wireImports(wiring);
    wireExport(wiring);
    wireWaitlist(wiring);
    wireEmailTemplates(wiring);
    wireSettings(wiring);
    wireAdminConsole(wiring);
    wireAdminUsers(wiring);
    wireApplicationWizard(wiring);
    wireJobs(wiring);
    wireMap(wiring);
    wireCredentials(wiring);
    wireSchedules(wiring);
    wireInvites(wiring);
    wireInviteRegistration(wiring);
    wireNotifications(wiring);
}

// The seams at their defaults, then as the features filled them.
struct WiredFeatures {
    RouterHooks router = RouterHooks::defaults();
    RootLayerHooks layers;
    SessionSteps sessionSteps;
    SessionServices sessionServices = SessionServices::emptySlots();
    MainPageSlots mainPageSlots;
    LauncherSupport launcher = LauncherSupport::defaults();
    MeHubHooks meHub;
    LoginHooks login = LoginHooks::defaults();
    QuorvaneAppHooks app = QuorvaneAppHooks::defaults();
    SpaceDetailSlots spaceDetail;
    std::vector<platform::ProviderOverride> overrides;

    // `loginInto`, when given, takes the sign-in hooks in place of `login`.
    explicit WiredFeatures(LoginHooks* loginInto = nullptr) {
        FeatureWiring wiring{router,   layers, sessionSteps, sessionServices, mainPageSlots,
                             launcher, meHub,  loginInto ? *loginInto : login, app, spaceDetail, overrides};
        wireArrivedFeatures(wiring);
    }
};

}  // namespace

platform::ProviderOverride linkOpenerOverride() {
    platform::LinkOpener opener = platform::defaultLinkOpener();
    opener.webBase = Endpoints::appBaseUrl();
    opener.openInBrowser = [](const std::string& url) { embedding::UrlLauncherClient().launch(url).ignore(); };
    return platform::linkOpenerProvider.overrideWithValue(std::move(opener));
}

void addArrivedLoginHooks(LoginHooks& hooks) { WiredFeatures wired(&hooks); }

std::vector<platform::ProviderOverride> arrivedAreaOverrides() {
    WiredFeatures wired;
    std::vector<platform::ProviderOverride> overrides;
    overrides.push_back(sessionStepsProvider.overrideWithValue(
        std::make_shared<const SessionSteps>(std::move(wired.sessionSteps))));
    overrides.push_back(loginHooksProvider.overrideWithValue(std::move(wired.login)));
    overrides.push_back(quorvaneAppHooksProvider.overrideWithValue(std::move(wired.app)));
    overrides.push_back(rootLayerHooksProvider.overrideWithValue(std::move(wired.layers)));
    overrides.push_back(launcherSupportProvider.overrideWithValue(std::move(wired.launcher)));
    overrides.push_back(meHubHooksProvider.overrideWithValue(std::move(wired.meHub)));
    overrides.push_back(
        routerHooksProvider.overrideWithValue(std::make_shared<const RouterHooks>(std::move(wired.router))));
    overrides.push_back(sessionServicesProvider.overrideWithValue(
        std::make_shared<const SessionServices>(std::move(wired.sessionServices))));
    overrides.push_back(mainPageSlotsProvider.overrideWithValue(std::move(wired.mainPageSlots)));
    overrides.push_back(spaceDetailSlotsProvider.overrideWithValue(std::move(wired.spaceDetail)));
    for (auto& o : wired.overrides) overrides.push_back(std::move(o));
    return overrides;
}

}  // namespace quorvane
