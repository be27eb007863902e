// The root widget in a window, against the local backend running in this
// process: which router runs, the splash of a restore, the post-sign-in
// destination, the remount, the session services and the idle log-off.
#include "../../views/auth/auth_view_test_support.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/providers/settings/blocked_members.h"
#include "app/providers/settings/privacy_choices.h"
#include "app/repositories/privacy/privacy_controls_repository.h"
#include "app/widgets/quorvane/theme_toggle_button.h"
#include "app/config/router/records/admin.h"
#include "app/config/router/records/cases.h"
#include "app/config/router/records/cbde.h"
#include "app/views/auth/primer/notification_primer.h"
#include "app/services/realtime/realtime_event_sink.h"
#include "app/views/feed/providers/feed_providers.h"
#include "app/views/postable/create_menu.h"
#include "app/services/realtime/realtime_connection_manager.h"
#include "app/config/quorvane_app/production_wiring.h"
#include "app/repositories/invite/invite_providers.h"
#include "app/views/invites/text_invite/text_invite.h"
#include "app/views/spaces/widgets/space_invite_entries.h"
#include "app/views/spaces/widgets/space_invites_body.h"
#include "app/views/profile/providers/profile_seams.h"
#include "app/views/profile/widgets/schedule_tab_content.h"
#include "app/views/schedule/dialogs/advanced_work_schedule_dialog.h"
#include "app/services/notification_routing/notification_deep_link_bus.h"
#include "app/providers/notifications/notification_providers.h"
#include "app/services/push/push_service_client.h"
#include "app/services/import/case_import_drafts.h"
#include "app/services/import/cloud_file_sources.h"
#include "app/startup/startup.h"
#include "app/views/auth/pending_invite_profile_photo/pending_invite_profile_photo.h"
#include "app/services/auth/store/token_refresh_service.h"
#include "embedding/app/fake_platform_channels.h"
#include "app/services/import/share_import_channel.h"
#include "tests/platform/image/image_fixtures.h"
#include "embedding/channel_names.h"
#include "app/services/activity/user_activity_listener.h"
#include "app/services/activity/user_activity_tracker.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/config/quorvane_app/quorvane_app_controller.h"
#include "app/config/quorvane_app/session_services.h"
#include "app/config/quorvane_app/snack_bar_hosts.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/config/theme/app_colors.h"
#include "app/config/theme/theme_provider.h"
#include "app/config/router/app_router.h"
#include "app/config/router/router_hooks.h"
#include "app/config/router/records/feature_locations.h"
#include "app/config/router/main_routes.h"
#include "app/services/image/photo_disk_cache.h"
#include "app/config/router/feature_routes.h"
#include "app/providers/credentials/vault_providers.h"
#include "app/views/settings/credentials/bulk/ce_bulk_pickers.h"
#include "app/views/settings/credentials/bulk/ce_drop_zone.h"
#include "app/views/settings/credentials/credentials_vault_page.h"
#include "platform/image/image_disk_cache.h"
#include "platform/ui/provider_binding.h"
#include "app/views/cases/procedure/case_procedure_field.h"
#include "app/views/cases/procedure/cdt_code_picker.h"
#include "app/views/cases/procedure/tooth_site_picker.h"
#include "app/views/cases/upload/case_upload_ports.h"
#include "app/views/launcher/floating_launcher.h"
#include "app/views/launcher/launcher_model.h"
#include "app/views/discover/discover_page.h"
#include "app/views/map/map_page.h"
#include "app/views/drop/drop_review_page.h"
#include "app/views/files/files_page.h"
#include "app/views/jobs/widgets/jobs_entry_points.h"
#include "app/views/main/main_page.h"
#include "app/views/main/me_hub/me_hub_page.h"
#include "app/views/main/nav/nav_rail_entries.h"
#include "app/views/network/network_roster_page.h"
#include "app/views/network/network_discovery_prompt_card.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "app/core/buses/app_buses.h"
#include "app/db/db_helper.h"
#include "platform/db/database.h"
#include "app/providers/referral/referral_network_providers.h"
#include "app/providers/user/current_user_controller.h"
#include "app/services/auth/session/app_wide_providers.h"
#include "app/services/auth/oauth/oauth_connect.h"
#include "app/services/auth/session/auth_controller.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/admin/spaces/admin_spaces_pages.h"
#include "app/views/cbde/calibration/calibration_section.h"
#include "app/views/cbde/dean/school_glance_card.h"
#include "app/views/comments/comments_controller.h"
#include "app/views/comments/comments_dev_page.h"
#include "app/views/comments/comments_view.h"
#include "app/views/comments/inline_comment_composer.h"
#include "app/views/organization/widgets/org_address_public_tile.h"
#include "app/views/shared/providers/membership_providers.h"
#include "app/views/spaces/detail/space_detail_slots.h"
#include "app/views/shared/tiles/tile_rules.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/views/reports/report_content_sheet.h"
#include "devserver/areas/dental_schools/dental_schools_api.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/server/demo_seed.h"
#include "app/services/auth/session/session_end.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/services/auth/session/session_state.h"
#include "app/services/auth/store/credential_keys.h"
#include "app/views/auth/login/login_hooks.h"
#include "app/views/auth/login/login_page.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/auth/login/sign_in_form_controller.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/main/nav/c_nav_item.h"
#include "app/widgets/quorvane/m_rows.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "platform/router/route_requests.h"
#include "platform/state/providers.h"
#include "platform/ui/markdown/markdown_links.h"
#include "app/api/endpoints.h"
#include "platform/time/date_time.h"
#include "app/widgets/quorvane/m_overlays.h"
#include "app/widgets/shared/full_screen_hold.h"
#include "platform/sentry/sentry.h"
#include "platform/sentry/transport.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/widgets/quorvane/widget_tree.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/virtual_list.h"

using namespace quorvane;
using namespace quorvane::authviewtest;
using namespace std::chrono_literals;

namespace {

// Services that count their subscribers, standing in for the session's.
const platform::StateProvider<int> watchedServiceProvider("watchedServiceProvider", [](platform::Ref) { return 0; });
const platform::StateProvider<int> listenedServiceProvider("listenedServiceProvider",
                                                           [](platform::Ref) { return 0; });
const platform::Provider<int> brokenServiceProvider("brokenServiceProvider", [](platform::Ref) -> int {
    throw std::runtime_error("no chat rooms");
});

class QuorvaneAppTest : public AuthViewTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        wiredOverrides.push_back(sessionServicesProvider.overrideWithValue(
            std::shared_ptr<const SessionServices>(sessionServices)));
        QuorvaneAppHooks hooks = QuorvaneAppHooks::defaults();
        hooks.log = [this](const std::string& line) { logLines.push_back(line); };
        wiredOverrides.push_back(quorvaneAppHooksProvider.overrideWithValue(std::move(hooks)));
        openStore();
        store->setBool("IS_FIRST_TIME", false).ignore();
        loop.runUntilIdle();
    }
    void TearDown() override { AuthViewTest::TearDown(); }

    // The root container with this test's buses.
    platform::ProviderContainer& makeAppContainer() {
        return makeContainer({appBusesProvider.overrideWithValue(buses)});
    }

    QuorvaneApp& mount(int width = 1200, int height = 860) {
        makeAppContainer();
        app = Gtk::make_managed<QuorvaneApp>(*container);
        show(*app, width, height);
        return *app;
    }
    Gtk::Widget* onScreen(const std::string& name) {
        auto all = viewtest::findAll(window.get(), name);
        return all.empty() ? nullptr : all.front();
    }
    LoginPage* loginPage() { return dynamic_cast<LoginPage*>(onScreen("login-page")); }
    bool mainPageShown() { return onScreen("main-page") != nullptr; }

    void signInFromThePage(const std::string& password = kDemoPassword, const std::string& email = kDemoEmail) {
        ASSERT_NE(loginPage(), nullptr);
        SignInForm& form = loginPage()->signInForm();
        form.emailField().setText(email);
        form.passwordField().setText(password);
        form.submitButton().clicked();
    }

    // Signs in over HTTP, as another window of the application would, and
    // stores that session with its access token expiring at `expiresAt`.
    void storeSessionFromBackend(platform::Duration expiresIn) {
        httplib::Client http("127.0.0.1", server->port());
        auto res = http.Post("/sso/public/auth/v2",
                             nlohmann::json{{"email", kDemoEmail}, {"password", kDemoPassword}}.dump(),
                             "application/json");
        ASSERT_TRUE(res && res->status == 200);
        auto body = nlohmann::json::parse(res->body);
        auto me = http.Get("/users", httplib::Headers{{"Authorization", "Bearer " + body["access_token"].get<std::string>()}});
        ASSERT_TRUE(me && me->status == 200);
        std::string id;
        for (const auto& m : nlohmann::json::parse(me->body))
            if (m.value("email", "") == kDemoEmail) id = m["id"];
        ASSERT_FALSE(id.empty());
        store->setString(kAuthenticatedUserToken, body["access_token"]).ignore();
        store->setString(kAuthenticatedUserRefreshToken, body["refresh_token"]).ignore();
        store->setString(kAuthenticatedUserId, id).ignore();
        store->setString(kAuthenticatedUserTokenExpiresAt,
                         platform::DateTime::fromWallTime(loop.wallNow(), true).add(expiresIn).toIso8601())
            .ignore();
        store->setBool(kIsJwtToken, true).ignore();
        loop.runUntilIdle();
    }

    QuorvaneApp* app = nullptr;
    std::vector<std::string> logLines;
    // The session services the root keeps alive; tests fill slots here.
    std::shared_ptr<SessionServices> sessionServices =
        std::make_shared<SessionServices>(SessionServices::emptySlots());
    // The app-wide buses of the containers this test makes, fresh per test.
    std::shared_ptr<AppBuses> buses = std::make_shared<AppBuses>();
};

TEST_F(QuorvaneAppTest, SignedOutItRunsTheSignedOutRouterWithTheLoginPage) {
    mount();
    EXPECT_EQ(app->controller().view().mode, RootMode::signedOut);
    viewtest::runUntil(loop, [&] { return loginPage() != nullptr; });
    EXPECT_NE(onScreen("signed-out-router"), nullptr);
    EXPECT_NE(onScreen("app-screenshot-boundary"), nullptr);
    EXPECT_EQ(rootScaffoldMessengerKey.currentState() != nullptr, true);
    EXPECT_EQ(platform::SnackbarHost::of(*loginPage()), &app->snackbars());
}

TEST_F(QuorvaneAppTest, SigningInSwapsToTheMainPageAndOpensTheStashedDestination) {
    mount();
    viewtest::runUntil(loop, [&] { return loginPage() != nullptr; });
    AppRouter::stashNotificationRoute(*store, "/?tab=spaces");
    signInFromThePage();
    EXPECT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    EXPECT_EQ(app->controller().view().mode, RootMode::signedIn);
    EXPECT_EQ(loginPage(), nullptr);
    EXPECT_EQ(AppRouter::authenticatedRouterConfig(*container)->location(), "/?tab=spaces");
    EXPECT_NE(onScreen("desktop-rail-feed"), nullptr);
    EXPECT_FALSE(store->containsKey(AppRouter::kIntendedRouteKey));
}

TEST_F(QuorvaneAppTest, SigningOutAfterASignInShowsAFreshLoginPageReadyToSignIn) {
    mount();
    viewtest::runUntil(loop, [&] { return loginPage() != nullptr; });
    gpointer firstPage = loginPage()->gobj();
    g_object_add_weak_pointer(G_OBJECT(firstPage), &firstPage);
    signInFromThePage();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    // The signed-out pages go with their router.
    EXPECT_EQ(firstPage, nullptr);
    if (firstPage) g_object_remove_weak_pointer(G_OBJECT(firstPage), &firstPage);

    EXPECT_TRUE(sessionStepsOf(*container)->signedInShellMounted(*container));
    runLogoutFromTap(*container).ignore();
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    EXPECT_FALSE(sessionStepsOf(*container)->signedInShellMounted(*container));
    SignInForm& form = loginPage()->signInForm();
    EXPECT_FALSE(form.controller().busy());
    EXPECT_EQ(form.submitButton().label(), "Sign in");
    EXPECT_TRUE(form.submitButton().enabled());
    signInFromThePage();
    EXPECT_TRUE(runAdvancing([&] { return mainPageShown(); }));
}

// The sign-in page opened by another app's authorize link: the link is
// spent by that sign-in. After a sign-out the plain sign-in page shows and
// no request waits for whoever signs in next.
TEST_F(QuorvaneAppTest, AnAuthorizeLinkIsNotTakenUpAgainAfterTheSignOut) {
    mount();
    viewtest::runUntil(loop, [&] { return loginPage() != nullptr; });
    platform::Router& signedOut = *AppRouter::loginRouterConfig(*container);
    signedOut.go("/login?client_id=case-helper&redirect_uri=http%3A%2F%2F127.0.0.1%3A47012%2Fcallback"
                 "&code_challenge=abc");
    ASSERT_TRUE(runAdvancing([&] { return PendingOAuthAuthorize::pending() && loginPage() != nullptr; }));
    signInFromThePage();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    runLogoutFromTap(*container).ignore();
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    viewtest::settle(loop, 2);
    EXPECT_FALSE(PendingOAuthAuthorize::pending()) << signedOut.location();
    EXPECT_EQ(signedOut.location(), "/login");
}

TEST_F(QuorvaneAppTest, AWrongPasswordStaysOnTheLoginPage) {
    mount();
    viewtest::runUntil(loop, [&] { return loginPage() != nullptr; });
    signInFromThePage("wrong-password");
    runAdvancing([&] { return loginPage()->signInForm().errorBanner() != nullptr; });
    EXPECT_EQ(app->controller().view().mode, RootMode::signedOut);
    EXPECT_NE(loginPage(), nullptr);
}

TEST_F(QuorvaneAppTest, SigningInAgainWhileSignedInLeavesTheMemberWhereTheyAre) {
    storeSessionFromBackend(1h);
    mount();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    auto signedInRouter = AppRouter::authenticatedRouterConfig(*container);
    signedInRouter->go("/?tab=messages");
    viewtest::settle(loop);
    const std::string before = signedInRouter->location();
    AppRouter::stashNotificationRoute(*store, "/?tab=spaces");
    ASSERT_TRUE(store->containsKey(AppRouter::kIntendedRouteKey));
    Gtk::Widget* navigator = app->navigator();

    platform::Future<void> again = platform::notifier(*container, authControllerProvider)->login(kDemoEmail, kDemoPassword);
    ASSERT_TRUE(runAdvancing([&] { return again.isReady(); }));
    again.get();
    loop.pumpFrame();
    viewtest::settle(loop);
    EXPECT_EQ(app->controller().view().mode, RootMode::signedIn);
    EXPECT_EQ(app->navigator(), navigator);
    EXPECT_EQ(signedInRouter->location(), before);
    EXPECT_TRUE(store->containsKey(AppRouter::kIntendedRouteKey)) << "the post-sign-in destination was not taken";
}

TEST_F(QuorvaneAppTest, AnExpiredSessionShowsTheSplashUntilTheRestoreThenStaysWhereItWas) {
    storeSessionFromBackend(-1h);
    ASSERT_EQ(authStatusFromPrefs(*store), AuthStatus::expired);
    makeAppContainer();
    app = Gtk::make_managed<QuorvaneApp>(*container);
    // Before the loop runs, the restore is still on its way.
    EXPECT_EQ(app->controller().view().mode, RootMode::splash);
    // A location the platform asks to open meanwhile is stashed, not opened.
    EXPECT_TRUE(platform::RouteRequests::dispatch(platform::RouteRequest::fromLocation("/spaces/s1?tab=about")));
    EXPECT_EQ(store->getString(AppRouter::kIntendedRouteKey), std::optional<std::string>("/spaces/s1?tab=about"));
    show(*app);
    EXPECT_TRUE(runAdvancing([&] { return app->controller().view().mode == RootMode::signedIn; }))
        << "mode " << int(app->controller().view().mode) << " status " << toString(authStatusFromPrefs(*store))
        << " requests " << [&] {
               std::string all;
               for (auto& l : requestLines) all += l + "; ";
               return all;
           }();
    EXPECT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    // The silent refresh keeps the member where they were: no post-sign-in
    // navigation to the stash.
    EXPECT_EQ(AppRouter::authenticatedRouterConfig(*container)->location(), "/");
    // Past the splash nothing more is stashed: the shown router takes the
    // platform's route requests.
    EXPECT_FALSE(app->controller().routeRequested("/spaces/s2"));
    EXPECT_TRUE(platform::RouteRequests::dispatch(platform::RouteRequest::fromLocation("/?tab=messages")));
    EXPECT_FALSE(store->containsKey(AppRouter::kIntendedRouteKey));
    EXPECT_TRUE(runAdvancing(
        [&] { return AppRouter::authenticatedRouterConfig(*container)->location() == "/?tab=messages"; }));
    EXPECT_EQ(platform::RouteRequests::observerCount(), 1u);
}

TEST_F(QuorvaneAppTest, ALocationThePlatformAsksForOpensSignedInAndWaitsForTheSignInSignedOut) {
    mount();
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return loginPage() != nullptr; }));
    // Signed out: the router keeps it for after the sign-in.
    EXPECT_TRUE(platform::RouteRequests::dispatch(platform::RouteRequest::fromLocation("/?tab=spaces")));
    ASSERT_TRUE(runAdvancing([&] { return AppRouter::loginRouterConfig(*container)->location().rfind("/login", 0) == 0; }));
    EXPECT_EQ(store->getString(AppRouter::kIntendedRouteKey), std::optional<std::string>("/?tab=spaces"));
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    signInFromThePage();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    auto signedIn = AppRouter::authenticatedRouterConfig(*container);
    EXPECT_EQ(signedIn->location(), "/?tab=spaces");
    // Signed in: it opens, and the next one too.
    EXPECT_TRUE(platform::RouteRequests::dispatch(platform::RouteRequest::fromLocation("/?tab=messages")));
    EXPECT_TRUE(runAdvancing([&] { return signedIn->location() == "/?tab=messages"; })) << signedIn->location();
    EXPECT_EQ(platform::RouteRequests::observerCount(), 1u);
    // Signed out again, the signed-out router's hold replaces the signed-in one.
    runLogoutFromTap(*container).ignore();
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    EXPECT_EQ(platform::RouteRequests::observerCount(), 1u);
}

TEST_F(QuorvaneAppTest, RemovedCredentialsLeadToTheSignedOutRouterAtTheNextRebuild) {
    storeSessionFromBackend(1h);
    mount();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    store->remove(kAuthenticatedUserToken).ignore();
    loop.runUntilIdle();
    // The cached state still says signed in; the next rebuild looks afresh.
    app->controller().rebuild();
    EXPECT_EQ(app->controller().view().mode, RootMode::signedOut);
    EXPECT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
}

TEST_F(QuorvaneAppTest, TheRemountCounterBuildsEverythingAfresh) {
    mount();
    viewtest::runUntil(loop, [&] { return loginPage() != nullptr; });
    Gtk::Widget* before = app->navigator();
    loginPage()->signInForm().emailField().setText("typed@example.org");
    appRemountEpoch().increment();
    viewtest::runUntil(loop, [&] { return loginPage() != nullptr; });
    EXPECT_NE(app->navigator(), before);
    EXPECT_EQ(loginPage()->signInForm().emailField().text(), "");
}

TEST_F(QuorvaneAppTest, SessionServicesRunOnlyWhileSignedInInTheirOrder) {
    provideSessionService(*sessionServices, "userCacheSyncProvider", watchedServiceProvider);
    provideSessionService(*sessionServices, "notificationsControllerProvider", listenedServiceProvider);
    storeSessionFromBackend(1h);
    mount();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    EXPECT_EQ(app->controller().runningServices(),
              (std::vector<std::string>{"userCacheSyncProvider", "notificationsControllerProvider"}));
    // A listened service's changes do not touch the root.
    Gtk::Widget* navigator = app->navigator();
    platform::notifier(*container, listenedServiceProvider)->setState(3);
    platform::notifier(*container, watchedServiceProvider)->setState(4);
    loop.runUntilIdle();
    EXPECT_EQ(app->navigator(), navigator);

    notifySessionEnded();
    store->remove(kAuthenticatedUserToken).ignore();
    invalidate(*container, getAuthStatusProvider);
    loop.runUntilIdle();
    EXPECT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    EXPECT_TRUE(app->controller().runningServices().empty());
}

TEST_F(QuorvaneAppTest, AServiceThatFailsToStartIsLoggedAndTheAppGoesOn) {
    provideSessionService(*sessionServices, "userCacheSyncProvider", watchedServiceProvider);
    provideSessionService(*sessionServices, "setupOneSignalUserObserversProvider", brokenServiceProvider);
    provideSessionService(*sessionServices, "locationPreloaderProvider", watchedServiceProvider);
    storeSessionFromBackend(1h);
    mount();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    std::vector<std::string> failures;
    for (const auto& line : logLines)
        if (line.rfind("[QuorvaneApp] Error initializing providers: ", 0) == 0) failures.push_back(line);
    ASSERT_FALSE(failures.empty());
    EXPECT_NE(failures.front().find("no chat rooms"), std::string::npos) << failures.front();
    EXPECT_EQ(app->controller().runningServices(),
              (std::vector<std::string>{"userCacheSyncProvider", "locationPreloaderProvider"}));
}

TEST_F(QuorvaneAppTest, ScreenNoticesShowOnTheWindowsSnackbarHost) {
    mount();
    viewtest::runUntil(loop, [&] { return loginPage() != nullptr; });
    WidgetSnackBarContext context(*loginPage());
    SnackBarMessenger::showSuccess(context, "Saved.");
    viewtest::settle(loop);
    EXPECT_EQ(app->snackbars().currentMessage(), "Saved.");
    app->snackbars().removeCurrentSnackbar();
    // Technical text never reaches the member.
    SnackBarMessenger::showError(context, "Exception: null check operator used on a null value");
    viewtest::settle(loop);
    EXPECT_NE(app->snackbars().currentMessage(), "");
    EXPECT_EQ(app->snackbars().currentMessage().find("null check"), std::string::npos);
    // The app-wide buses present on the same host.
    app->snackbars().clearSnackbars();
    buses->attachSessionExpiryListener();
    buses->publishSessionExpired("Please sign in again.");
    viewtest::settle(loop);
    EXPECT_EQ(app->snackbars().currentMessage(), "Please sign in again.");
}

TEST_F(QuorvaneAppTest, ItReportsTheBreakpointOfItsWidth) {
    EXPECT_EQ(responsiveBreakpointFor(0), "MOBILE");
    EXPECT_EQ(responsiveBreakpointFor(550), "MOBILE");
    EXPECT_EQ(responsiveBreakpointFor(551), "TABLET");
    EXPECT_EQ(responsiveBreakpointFor(1000), "TABLET");
    EXPECT_EQ(responsiveBreakpointFor(1001), "DESKTOP");
    mount(1100);
    viewtest::runUntil(loop, [&] { return app->get_allocated_width() >= 1001; });
    EXPECT_EQ(app->breakpoint(), "DESKTOP");
    window->resize(540, 860);
    viewtest::runUntil(loop, [&] { return app->get_allocated_width() <= 550; });
    EXPECT_EQ(app->breakpoint(), "MOBILE");
}

TEST_F(QuorvaneAppTest, AfterFifteenIdleMinutesTheMemberIsSignedOutAndTold) {
    buses->attachSessionExpiryListener();
    storeSessionFromBackend(24h);
    mount();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    loop.advance(900s);
    EXPECT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    EXPECT_EQ(authStatusFromPrefs(*store), AuthStatus::unauthenticated);
    EXPECT_TRUE(runAdvancing([&] {
        return app->snackbars().currentMessage() == "Signed out after 15 minutes of inactivity.";
    }));
    // Signed out, the window is never acted on again.
    loop.advance(1800s);
    loop.runUntilIdle();
    EXPECT_NE(loginPage(), nullptr);
}

// A dialog left open by the member signed out idle must not greet the next one.
TEST_F(QuorvaneAppTest, ASignOutClosesTheDialogsTheMemberLeftOpen) {
    buses->attachSessionExpiryListener();
    storeSessionFromBackend(24h);
    mount();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    auto* host = platform::OverlayHost::nearest(*onScreen("main-page"));
    ASSERT_NE(host, nullptr);
    auto* lower = Gtk::make_managed<Gtk::Label>("Dana's draft note");
    lower->set_name("left-open-lower");
    int dismissed = 0;
    platform::LayerOptions keep;
    keep.mayDismiss = [] { return false; };
    keep.onDismiss = [&] { ++dismissed; };
    host->pushLayer(*lower, keep);
    auto* upper = Gtk::make_managed<Gtk::Label>("Discard your changes?");
    upper->set_name("left-open-upper");
    platform::LayerOptions plain;
    plain.onDismiss = [&] { ++dismissed; };
    host->pushLayer(*upper, plain);
    viewtest::settle(loop);
    ASSERT_EQ(host->layerCount(), 2);

    loop.advance(900s);
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    EXPECT_EQ(host->layerCount(), 0);
    EXPECT_EQ(onScreen("left-open-lower"), nullptr);
    EXPECT_EQ(onScreen("left-open-upper"), nullptr);
    // Whoever waits on them hears they were dismissed.
    EXPECT_EQ(dismissed, 2);
}

// -- the application as the start-up builds it ---------------------------------

// Error reports go nowhere; the scope is what the tests read.
class DiscardingTransport : public platform::sentry::Transport {
public:
    void send(platform::sentry::Envelope) override {}
    void sendNow(const platform::sentry::Envelope&, std::chrono::milliseconds) override {}
    bool flush(std::chrono::milliseconds) override { return true; }
    void close() override {}
};

// The root widget mounted by mountQuorvaneApp in a window, the production
// wiring of the areas (router hooks, pages, session services) and the
// presenters attached, as the start-up does it.
class ProductionWiringTest : public QuorvaneAppTest {
protected:
    void SetUp() override {
        QuorvaneAppTest::SetUp();
        wiredOverrides = arrivedAreaOverrides();
        addArrivedLoginHooks(loginHooks);
        buses->attachSessionExpiryListener();
        buses->attachUploadLimitListener();
        platform::sentry::Sentry::init([](platform::sentry::SentryOptions& o) {
            o.dsn = "https://public@127.0.0.1:9/1";
            o.transport = std::make_shared<DiscardingTransport>();
        }).ignore();
        loop.runUntilIdle();
    }
    void TearDown() override {
        platform::sentry::Sentry::close();
        QuorvaneAppTest::TearDown();
    }
    QuorvaneApp& start() {
        makeAppContainer();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1200, 860);
        window->show();
        app = mountQuorvaneApp(*window, *container);
        window->present();
        viewtest::settle(loop);
        return *app;
    }
    // The member the current-user controller holds, once loaded.
    std::optional<UserModel> member() {
        auto state = platform::read(*container, currentUserControllerProvider);
        const std::optional<UserModel>* m = state.valueOrNull();
        return m ? *m : std::nullopt;
    }
    std::optional<std::string> reportedUser() {
        std::optional<std::string> id;
        platform::sentry::Sentry::configureScope([&](platform::sentry::Scope& s) {
            if (s.user) id = s.user->id;
        });
        return id;
    }
    bool mapped(Gtk::Widget* w) { return w && w->get_mapped() && w->get_toplevel() == window.get(); }
    // A PNG of the window for a person to look at, when asked for.
    void shot(const std::string& name) { viewtest::screenshotIfAsked(*window, name); }
};

TEST(ProductionLinkOpener, OwnMemberLinksStayInTheAppAndOthersGoToTheBrowser) {
    platform::TestEventLoop loop;
    platform::ProviderContainer::Options options;
    options.overrides.push_back(linkOpenerOverride());
    platform::ProviderContainer container(std::move(options));
    const platform::LinkOpener opener = platform::read(container, platform::linkOpenerProvider);
    EXPECT_EQ(opener.webBase, Endpoints::appBaseUrl());
    EXPECT_TRUE(opener.openInBrowser);
    EXPECT_EQ(platform::linkDestination(Endpoints::appBaseUrl() + "/@dana", opener.webBase),
              platform::LinkDestination::inApp);
    EXPECT_EQ(platform::linkDestination("https://example.org/@dana", opener.webBase),
              platform::LinkDestination::browser);
}

TEST_F(ProductionWiringTest, AnUnknownLocationLandsOnPageNotFound) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    auto router = AppRouter::authenticatedRouterConfig(*container);
    router->go("/no/such/place");
    EXPECT_TRUE(runAdvancing([&] { return router->location() == "/not-found"; })) << router->location();
    EXPECT_TRUE(runAdvancing([&] { return onScreen("not-found-page") != nullptr; }));
}

TEST_F(ProductionWiringTest, AccountRedirectsToTheMembersHandleAndErrorReportsNameTheMember) {
    storeSessionFromBackend(1h);
    const std::string uid = *store->getString(kAuthenticatedUserId);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    EXPECT_EQ(reportedUser(), std::optional<std::string>(uid));
    ASSERT_TRUE(runAdvancing([&] { return member() && member()->handle; }));
    const std::string handle = *member()->handle;
    ASSERT_FALSE(handle.empty());
    auto router = AppRouter::authenticatedRouterConfig(*container);
    router->go("/account");
    EXPECT_TRUE(runAdvancing([&] { return router->location() != "/" && router->location() != "/account"; }));
    EXPECT_EQ(router->location(), AppRouter::ownProfileLocation(MemberRef{uid, handle}));
    EXPECT_EQ(router->location().rfind("/@", 0), 0u) << router->location();

    // The session's end takes the member off later reports.
    clearExpiredSession(*container);
    EXPECT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    EXPECT_EQ(reportedUser(), std::nullopt);
}

TEST_F(ProductionWiringTest, ADigestLinkIsReportedOnceAndOpensWithoutItsParameters) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    AppRouter::authenticatedRouterConfig(*container)->go("/?tab=messages&dg=0F8FAD5B-D9CB-469F-A165-70867728950E&s=home");
    ASSERT_TRUE(runAdvancing([&] { return requestsTo("POST /api/digest/clicked 200", 1) == 1; }));
    EXPECT_EQ(AppRouter::authenticatedRouterConfig(*container)->location(), "/?tab=messages");
    EXPECT_EQ(requestsTo("POST /api/digest/clicked"), 1u);
}

// The invitations as the app is wired: a space's open invitation gets its
// text-message button, which texts the row's invitation, and the repository
// is the one over REST and gRPC.
TEST_F(ProductionWiringTest, ASpacesOpenInvitationGetsItsTextInviteButton) {
    start();
    const TextInviteButtonSlot slot = platform::read(*container, textInviteButtonProvider);
    ASSERT_TRUE(slot) << "the seam is filled";
    InviteModel invite;
    invite.id = "inv-1";
    invite.metadata = nlohmann::ordered_json{{"firstName", "Ana"}, {"phone", "+1 503 555 0142"}};
    Gtk::Box holder;
    Gtk::Widget* made = slot(*container, {invite, "Perio Study Group", true});
    ASSERT_NE(made, nullptr);
    holder.add(*made);
    auto* button = dynamic_cast<TextInviteRowButton*>(made);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->target().firstName, "Ana");
    EXPECT_EQ(button->target().spaceName, "Perio Study Group");
    EXPECT_EQ(button->get_tooltip_text(), "Text invite");
    auto repository = platform::read(*container, inviteRepositoryProvider);
    EXPECT_NE(dynamic_cast<InviteRepositoryImpl*>(repository.get()), nullptr);
}

// The vault editors load through the one vault client of the container.
TEST_F(ProductionWiringTest, TheVaultEditorsLoadThroughTheVaultClient) {
    start();
    const std::shared_ptr<const VaultFormLoads> loads = platform::read(*container, vaultFormLoadsProvider);
    ASSERT_TRUE(loads);
    EXPECT_TRUE(loads->getCeEntry) << "the seam is filled";
    EXPECT_TRUE(loads->getCredential) << "the seam is filled";
    EXPECT_NE(platform::read(*container, credentialVaultApiProvider), nullptr);
}

// A capture picks through the system's open-files dialog: several files
// under the one "PDF or photo" filter; cancelling it gives no files.
// The system's open-files dialog on screen, or null.
GtkWidget* shownFileChooser() {
    GtkWidget* dialog = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l; l = l->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) dialog = GTK_WIDGET(l->data);
    g_list_free(toplevels);
    return dialog;
}

TEST_F(ProductionWiringTest, ACapturePicksCertificatesThroughTheSystemsDialog) {
    start();
    const CeBulkPicker picker = platform::read(*container, ceBulkPickerProvider);
    ASSERT_TRUE(picker);
    auto picked = picker(*window, VaultUploadSource::file);
    viewtest::settle(loop);
    GtkWidget* dialog = shownFileChooser();
    ASSERT_NE(dialog, nullptr) << "the picker opened the system's dialog";
    EXPECT_TRUE(gtk_file_chooser_get_select_multiple(GTK_FILE_CHOOSER(dialog)));
    GtkFileFilter* filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dialog));
    ASSERT_NE(filter, nullptr);
    EXPECT_STREQ(gtk_file_filter_get_name(filter), "PDF or photo");
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    viewtest::settle(loop);
    ASSERT_TRUE(picked.isReady());
    EXPECT_TRUE(picked.get().empty());
}

// With the CE front door on, the vault page's CE tab shows the drop zone,
// and both its Browse and the tab's certificate upload open the system's
// dialog through the capture.
class ProductionWiringCeFrontDoorTest : public ProductionWiringTest {
protected:
    void SetUp() override {
        backendSettings["ce-front-door"] = "on";
        ProductionWiringTest::SetUp();
    }
};

TEST_F(ProductionWiringCeFrontDoorTest, TheCeTabsZoneAndUploadStartTheCaptureThroughTheSystemsDialog) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    AppRouter::authenticatedRouterConfig(*container)->go("/settings/credentials");
    ASSERT_TRUE(runAdvancing([&] {
        auto* page = dynamic_cast<CredentialsVaultPage*>(onScreen("credentialVault.page"));
        return page && page->ceTab() != nullptr;
    }));
    auto* page = dynamic_cast<CredentialsVaultPage*>(onScreen("credentialVault.page"));
    page->selectTab(2);
    CeDropZone* zone = nullptr;
    ASSERT_TRUE(runAdvancing([&] {
        for (Gtk::Widget* w : viewtest::findAll(page->ceTab(), "ceDrop"))
            if (auto* z = dynamic_cast<CeDropZone*>(w); z && z->zoneShown() && z->get_mapped()) zone = z;
        return zone != nullptr;
    })) << "the zone waits for the remote switch";
    EXPECT_EQ(zone->source(), "vault_ce_tab");
    shot("ce_tab_drop_zone");

    const auto cancelDialog = [&] {
        GtkWidget* dialog = nullptr;
        runAdvancing([&] { return (dialog = shownFileChooser()) != nullptr; });
        if (!dialog) return false;
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        viewtest::settle(loop);
        return true;
    };
    zone->browseButton()->clicked();
    EXPECT_TRUE(cancelDialog()) << "Browse opened the system's dialog";
    page->ceTab()->uploadCertificate();
    EXPECT_TRUE(cancelDialog()) << "the tab's upload started the capture";
    EXPECT_EQ(shownFileChooser(), nullptr);
}

// The position editor's "Work Schedule" opens the advanced schedule editor.
TEST_F(ProductionWiringTest, TheAdvancedScheduleOpenerIsFilled) {
    start();
    EXPECT_TRUE(platform::read(*container, advancedWorkScheduleDialogProvider)) << "the seam is filled";
}

// The profile shows a member's calendar and the settings' Schedule tab the
// member's own schedule, as main builds the app.
TEST_F(ProductionWiringTest, TheProfileScheduleTabsAreFilled) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    const ProfileScheduleTabBuilder build = platform::read(*container, profileScheduleTabProvider);
    ASSERT_TRUE(build) << "the seam is filled";
    Gtk::Box holder;
    Gtk::Widget* made = build(devserver::demoMemberId("dana-reyes"));
    ASSERT_NE(made, nullptr);
    holder.add(*made);
    EXPECT_NE(dynamic_cast<ProfileScheduleTab*>(made), nullptr);
    AppRouter::authenticatedRouterConfig(*container)->go("/account/settings?initial-tab-index=3");
    EXPECT_TRUE(runAdvancing([&] {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "profile-settings-tab-Schedule"))
            if (dynamic_cast<ScheduleTabContent*>(w)) return true;
        return false;
    }));
}

// "/settings/credentials" opens the vault page itself, in its back scope,
// with its title; the backend's vault answers or fails on its own.
TEST_F(ProductionWiringTest, TheCredentialsRouteOpensTheVaultPage) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    EXPECT_TRUE(platform::read(*container, routerHooksProvider)->pages.count("settings-credentials"));
    AppRouter::authenticatedRouterConfig(*container)->go("/settings/credentials");
    EXPECT_TRUE(runAdvancing([&] { return onScreen("credentialVault.page") != nullptr; }));
    EXPECT_NE(onScreen("credentials-back-scope"), nullptr);
    EXPECT_NE(onScreen("credentialVault.title"), nullptr);
}

TEST_F(ProductionWiringTest, TheCeEntryRoutesOpenTheEntryForm) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    const auto hooks = platform::read(*container, routerHooksProvider);
    EXPECT_TRUE(hooks->pages.count("ce-entry-new"));
    EXPECT_TRUE(hooks->pages.count("ce-entry-faculty"));
    EXPECT_TRUE(platform::read(*container, vaultFormLoadsProvider)->ceEntryPage) << "the loaded entry's form";
    AppRouter::authenticatedRouterConfig(*container)->go("/settings/credentials/ce/faculty");
    EXPECT_TRUE(runAdvancing([&] { return onScreen("credentialVault.ceEntryForm") != nullptr; }));

    // A draft loaded by its id opens for review with the reading it follows.
    CeExtraction reading;
    reading.confidence = 0.834;
    AppRouter::authenticatedRouterConfig(*container)
        ->pushNamed("ce-entry-edit", {{"entryId", devserver::demoId("ce-entry", "dana-draft")}}, {}, std::any(reading))
        .ignore();
    const auto shows = [&](const std::string& text) {
        for (const auto& t : viewtest::labelTextsUnder(window.get()))
            if (t == text) return true;
        return false;
    };
    EXPECT_TRUE(runAdvancing([&] { return shows("Read confidence: 83%"); }));
    EXPECT_TRUE(shows("Review certificate"));
}

// The vault's credential pages as main wires them: the tab and the overview's
// cards in the page's slots, the form and detail pages on their routes, and
// the hand-off card on a practice's page.
TEST_F(ProductionWiringTest, TheCredentialRoutesOpenTheFormAndDetailPages) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    const auto hooks = platform::read(*container, routerHooksProvider);
    for (const char* name : {"credential-new", "credential-edit", "credential-detail"})
        EXPECT_TRUE(hooks->pages.count(name)) << name;
    EXPECT_TRUE(platform::read(*container, spaceDetailSlotsProvider).practiceHandoff);
    auto router = AppRouter::authenticatedRouterConfig(*container);
    router->go("/settings/credentials");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("credentialVault.page") != nullptr; }));
    EXPECT_NE(viewtest::findAll(window.get(), "credentialVault.credentialsTab", false).size(), 0u);
    EXPECT_NE(viewtest::findAll(window.get(), "credentialVault.ruleFacts", false).size(), 0u);
    EXPECT_NE(viewtest::findAll(window.get(), "credentialVault.sharing", false).size(), 0u);
    router->push("/settings/credentials/new").ignore();
    EXPECT_TRUE(runAdvancing([&] { return onScreen("credentialVault.credentialForm") != nullptr; }));
    router->pop();
    router->push("/settings/credentials/c7").ignore();
    EXPECT_TRUE(runAdvancing([&] { return onScreen("credentialVault.credentialDetail") != nullptr; }));
}

// The invitation registration as the production wiring fills its seams: the
// start-up sweeps stale drafts and leaves fresh ones and other keys; sign-out
// empties a registration photo kept for a later sign-in.
TEST_F(ProductionWiringTest, TheWiredStartupSweepsStaleInviteDraftsAndSignOutForgetsAKeptPhoto) {
    start();
    auto prefs = platform::read(*container, sharedPreferencesProvider);
    ASSERT_TRUE(prefs);
    const auto now = platform::Clock::system().now().toLocal();
    const auto draftAt = [](const platform::DateTime& at) {
        return nlohmann::ordered_json{{"step", "phone"}, {"savedAt", at.toIso8601()}, {"draft", nlohmann::ordered_json::object()}}
            .dump();
    };
    prefs->setString("invite_onboarding_draft_v1_stale", draftAt(now.subtract(std::chrono::hours(73)))).ignore();
    prefs->setString("invite_onboarding_draft_v1_fresh", draftAt(now.subtract(std::chrono::hours(1)))).ignore();
    prefs->setString("share_referral_code", "abcdefghij").ignore();
    productionStartupSteps().sweepInviteDrafts(*prefs);
    EXPECT_FALSE(prefs->containsKey("invite_onboarding_draft_v1_stale"));
    EXPECT_TRUE(prefs->containsKey("invite_onboarding_draft_v1_fresh"));
    EXPECT_TRUE(prefs->containsKey("share_referral_code"));

    const auto steps = platform::read(*container, sessionStepsProvider);
    ASSERT_TRUE(steps->purge.forgetPendingInviteProfilePhoto);
    auto kept = PendingInviteProfilePhoto::remember(PickedFile::inMemory("me.jpg", {0xff, 0xd8}, "image/jpeg"),
                                                    std::string("member-later"));
    loop.runUntilIdle();
    ASSERT_TRUE(PendingInviteProfilePhoto::holdsPhoto());
    steps->purge.forgetPendingInviteProfilePhoto();
    EXPECT_FALSE(PendingInviteProfilePhoto::holdsPhoto());
}

// The import area's purge steps as the production wiring fills them: the
// one draft list of the process is emptied, and the import folder step is there.
TEST_F(ProductionWiringTest, TheWiredSignOutEmptiesTheImportDrafts) {
    start();
    const auto steps = platform::read(*container, sessionStepsProvider);
    ASSERT_TRUE(steps->purge.clearCaseImportDrafts);
    ASSERT_TRUE(steps->purge.clearInstagramImportTemp);
    const auto drafts = platform::read(*container, caseImportDraftsProvider);
    EXPECT_EQ(drafts, processCaseImportDrafts());
    CaseImportDraft draft;
    draft.id = "ig_1_p0";
    draft.files = {PickedFile::onDisk("/nowhere/ig_1_p0_0.jpg")};
    drafts->addAll({draft});
    steps->purge.clearCaseImportDrafts();
    EXPECT_TRUE(drafts->drafts().empty());
    productionStartupSteps().registerCloudFileSource();
    const auto sources = availableCloudFileSources();
    ASSERT_EQ(sources.size(), 1u) << "the Drive source registers but is never listed here";
    EXPECT_EQ(sources[0]->id(), "native_files");
}

// A photo shared into the app while signed in, with the share channel
// attached as start-up does: Create Case opens on the shared draft and shows
// where it came from; sign-out's step for the native side's files is wired.
TEST_F(ProductionWiringTest, APhotoSharedIntoTheAppOpensCreateCaseOnItsDraft) {
    embedding::FakePlatformChannels channels;
    namespace fs = std::filesystem;
    const fs::path photo = fs::temp_directory_path() / ("shared-" + std::to_string(::getpid()) + ".jpg");
    {
        const auto bytes = quorvane::testing::splitJpeg(64, 48);
        std::ofstream(photo, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    channels.setMethodHandler(kShareImportChannel, [&](const std::string& method, const embedding::Json&) {
        if (method == "takeInitialShare") return embedding::Json{{"paths", {photo.string()}}, {"received", 1}};
        return embedding::Json(nullptr);
    });
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    EXPECT_TRUE(platform::read(*container, sessionStepsProvider)->purge.clearSharedImportFiles);
    attachShareImportChannelTo(*container);
    auto router = AppRouter::authenticatedRouterConfig(*container);
    EXPECT_TRUE(runAdvancing([&] { return router->location() == "/create-case"; })) << router->location();
    ASSERT_TRUE(runAdvancing([&] { return onScreen("create-case-imported-banner") != nullptr; }));
    const auto texts = viewtest::labelTextsUnder(onScreen("create-case-imported-banner"));
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Shared to Quorvane"), texts.end());
    const auto& calls = channels.calls(kShareImportChannel);
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(*calls[0].args, (embedding::Json{{"enabled", true}}));
    processCaseImportDrafts()->clear();
    fs::remove(photo);
}

// Create Case as the app is wired offers the Instagram import, and its
// button pushes the import page with its intro.
TEST_F(ProductionWiringTest, CreateCaseReachesTheInstagramImportPage) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    auto router = AppRouter::authenticatedRouterConfig(*container);
    router->go("/create-case");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("create-case-instagram-import") != nullptr; }));
    auto* entry = dynamic_cast<Gtk::Button*>(onScreen("create-case-instagram-import"));
    ASSERT_NE(entry, nullptr);
    entry->clicked();
    ASSERT_TRUE(runAdvancing([&] { return onScreen("instagram-import-page") != nullptr; }));
    EXPECT_NE(onScreen("instagram-import-choose-zip"), nullptr);
    router->pop();
    EXPECT_TRUE(runAdvancing([&] { return onScreen("instagram-import-page") == nullptr; }));
}

// A tapped push notification as the start-up attaches its router: a tap that
// came before the attachment opens its page after the first frame; once the
// session has ended the next tap's page waits in the post-sign-in stash.
TEST_F(ProductionWiringTest, ATappedNotificationOpensItsPageAndWaitsForSignInOnceSignedOut) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    const std::string caseId = devserver::demoCaseId("case-5");
    publishNotificationClick(NotificationPayload{{"action", "view_case"}, {"referenceId", caseId}});
    attachNotificationDeepLinkRouterTo(*container, store);
    auto router = AppRouter::authenticatedRouterConfig(*container);
    EXPECT_TRUE(runAdvancing([&] { return router->location() == "/case/" + caseId; })) << router->location();
    EXPECT_TRUE(runAdvancing([&] { return onScreen("case-detail-page") != nullptr; }));
    EXPECT_EQ(notificationDeepLinkBus().value(), std::nullopt);

    clearExpiredSession(*container);
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    publishNotificationClick(NotificationPayload{{"type", "cbdeFeedback"}, {"referenceId", "case/7"}});
    EXPECT_EQ(store->getString(AppRouter::kIntendedRouteKey),
              std::optional<std::string>("/case/case%2F7?show-feedback=true"));
}

// On the desktop the push parts stay idle: a sign-in from the page and a
// sign-out from the me hub, through the production wiring, reach neither
// the push service nor the push or messaging channel, and send no push
// request; every push step of the session is done at once, well inside its
// 3 s bound.
TEST_F(ProductionWiringTest, SigningInAndOutMakesNoPushCallOnTheDesktop) {
    embedding::FakePlatformChannels channels;
    auto* pushService = dynamic_cast<DesktopPushServiceClient*>(pushServiceClient().get());
    ASSERT_NE(pushService, nullptr);
    const std::uint64_t pushCallsBefore = pushService->callsReceived();
    start();
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    signInFromThePage();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    const std::optional<std::string> bearer = store->getString(kAuthenticatedUserToken);
    ASSERT_TRUE(bearer);
    // The messaging credential follows the session: its slot is filled and
    // a token refresh tells it.
    bool mirrorSlotFilled = false;
    for (const SessionService& slot : platform::read(*container, sessionServicesProvider)->slots)
        if (slot.name == "imessageCredentialSyncProvider") mirrorSlotFilled = slot.filled();
    EXPECT_TRUE(mirrorSlotFilled);
    EXPECT_TRUE(static_cast<bool>(platform::read(*container, tokenChangedListenerProvider)));

    // Each push step of the session as wired, on a clock that does not move.
    std::shared_ptr<const SessionSteps> steps = sessionStepsOf(*container);
    std::vector<platform::Future<void>> pushSteps;
    pushSteps.push_back(steps->pushLogin(*store->getString(kAuthenticatedUserId), std::string(kDemoEmail)));
    pushSteps.push_back(steps->directPushLogin());
    pushSteps.push_back(steps->resolvePendingPushTap(store, *bearer));
    pushSteps.push_back(steps->directPushLogout(bearer));
    pushSteps.push_back(steps->pushLogout());
    pushSteps.push_back(steps->purge.signOutMessagingCredential());
    loop.runUntilIdle();
    for (std::size_t i = 0; i < pushSteps.size(); ++i) EXPECT_TRUE(pushSteps[i].isReady()) << "step " << i;

    AppRouter::authenticatedRouterConfig(*container)->go("/?tab=me");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("me-sign-out") != nullptr; }));
    dynamic_cast<MGroupedRow*>(onScreen("me-sign-out"))->activate();
    ASSERT_TRUE(runAdvancing([&] { return onScreen(CDialog::kName) != nullptr; }));
    dynamic_cast<Gtk::Button*>(onScreen(CDialog::kConfirmName))->clicked();
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    EXPECT_EQ(authStatusFromPrefs(*store), AuthStatus::unauthenticated);

    EXPECT_EQ(pushService->callsReceived(), pushCallsBefore);
    EXPECT_TRUE(channels.calls(embedding::channels::kPush).empty());
    EXPECT_TRUE(channels.calls(embedding::channels::kIMessage).empty());
    EXPECT_EQ(requestsTo("DELETE /push/"), 0u);
    std::lock_guard lock(logMutex);
    for (const std::string& line : requestLines) EXPECT_EQ(line.find("/render"), std::string::npos) << line;
}

// The list's push settings read the push service as wired; on the desktop
// it answers off without a push call.
TEST_F(ProductionWiringTest, TheNotificationSettingsAskThePushServiceWhichStaysIdleOnTheDesktop) {
    auto* pushService = dynamic_cast<DesktopPushServiceClient*>(pushServiceClient().get());
    ASSERT_NE(pushService, nullptr);
    const std::uint64_t pushCallsBefore = pushService->callsReceived();
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    std::shared_ptr<NotificationPushClient> client = platform::read(*container, notificationsPushClientProvider);
    ASSERT_NE(client, nullptr);
    auto status = client->getNotificationStatus();
    auto enabled = platform::readFuture(*container, notificationSettingsProvider);
    ASSERT_TRUE(runAdvancing([&] { return status.isReady() && enabled.isReady(); }));
    EXPECT_EQ(status.get(), (nlohmann::json{{"hasPermission", false}, {"isOptedIn", false}, {"isEnabled", false}}));
    EXPECT_FALSE(enabled.get());
    // The session's observers go to the push layer, which holds none here.
    int heard = 0;
    std::function<void()> removeObservers = client->addObservers(
        {.userStateChanged = [&] { ++heard; }, .pushSubscriptionChanged = [&](bool, bool) { ++heard; },
         .permissionChanged = [&] { ++heard; }});
    ASSERT_TRUE(removeObservers);
    removeObservers();
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(pushService->callsReceived(), pushCallsBefore);
}

TEST_F(ProductionWiringTest, InputReachesTheActivityTrackerAndTheRealtimeManagerStaysOffInThisBuild) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    // The routed pages sit inside the activity listener.
    Gtk::Widget* w = app->navigator();
    while (w && !dynamic_cast<UserActivityListener*>(w)) w = w->get_parent();
    ASSERT_NE(w, nullptr);
    UserActivityTracker* tracker = platform::read(*container, userActivityTrackerProvider);
    EXPECT_EQ(tracker->currentAppState(), AppLifecycleState::active);
    viewtest::sendKey(*window, loop, GDK_KEY_Shift_L);
    EXPECT_EQ(tracker->currentActivityLevel(), UserActivityLevel::active);
    // The session slot is filled and kept; with the build switch off it is
    // the fixed disabled state and opens no stream.
    bool slotFilled = false;
    const auto services = platform::read(*container, sessionServicesProvider);
    for (const SessionService& s : services->slots)
        if (s.name == "realtimeConnectionManagerProvider") slotFilled = s.filled();
    EXPECT_TRUE(slotFilled);
    EXPECT_EQ(platform::read(*container, realtimeConnectionManagerProvider), RealtimeConnectionState::disabled());
    EXPECT_EQ(platform::read(*container, realtimeTransportProvider), nullptr);
}

TEST_F(ProductionWiringTest, TheLauncherFloatsOverTheSignedInPagesAndOpensItsPanel) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    ASSERT_TRUE(runAdvancing([&] { return mapped(onScreen("floating_launcher_pill")); }));
    auto* pill = dynamic_cast<Gtk::Button*>(onScreen("floating_launcher_pill"));
    ASSERT_NE(pill, nullptr);
    pill->clicked();
    ASSERT_TRUE(runAdvancing([&] { return onScreen("floating_launcher_popover") != nullptr; }));
    EXPECT_NE(onScreen("launcher_hero_composer"), nullptr);
    shot("production_launcher_popover");
    viewtest::sendKey(*window, loop, GDK_KEY_Escape);
    EXPECT_TRUE(runAdvancing([&] { return onScreen("floating_launcher_popover") == nullptr; }));
    // The messages tab keeps its own action at the corner.
    AppRouter::authenticatedRouterConfig(*container)->go("/?tab=messages");
    EXPECT_TRUE(runAdvancing([&] { return !mapped(onScreen("floating_launcher_pill")); }));
}

TEST_F(ProductionWiringTest, EveryDialogOfTheWindowHidesTheLauncherOfItsOwnContainer) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    ASSERT_TRUE(runAdvancing([&] { return mapped(onScreen("floating_launcher_pill")); }));
    const auto suppression = floatingLauncherSuppressionOf(container.get());
    EXPECT_FALSE(suppression->isSuppressed());
    platform::ProviderContainer bare;
    const auto unwired = floatingLauncherSuppressionOf(&bare);
    auto answer = platform::showConfirmationDialog(*onScreen("main-page"), {"Leave?", "Really", "Leave", "Stay"});
    viewtest::settle(loop);
    EXPECT_EQ(suppression->openModals(), 1u);
    EXPECT_TRUE(suppression->isSuppressed());
    // Without the wiring a container counts no layer of the window.
    EXPECT_EQ(unwired->openModals(), 0u);
    EXPECT_TRUE(runAdvancing([&] { return !mapped(onScreen("floating_launcher_pill")); }));
    viewtest::sendKey(*window, loop, GDK_KEY_Escape);
    EXPECT_TRUE(runAdvancing([&] { return answer.isReady(); }));
    EXPECT_FALSE(suppression->isSuppressed());
    EXPECT_TRUE(runAdvancing([&] { return mapped(onScreen("floating_launcher_pill")); }));
}

TEST_F(ProductionWiringTest, ThePostsSeamsAreFilled) {
    start();
    const MainPageSlots slots = platform::read(*container, mainPageSlotsProvider);
    ASSERT_TRUE(slots.desktopCreate);
    ASSERT_TRUE(slots.mobileCreateButton);
    Gtk::Label context("context");
    const CreateButtonActions actions = slots.desktopCreate(context);
    EXPECT_TRUE(actions.ensureProfilePhotoForPosting && actions.openCreateMenu);
    Gtk::Widget* plus = slots.mobileCreateButton();
    EXPECT_NE(dynamic_cast<MobileCreateButton*>(plus), nullptr);
    delete plus;
    EXPECT_TRUE(platform::read(*container, routerHooksProvider)->pages.count(ImageCommentViewRoute::kName));
    // The stream's feed event drops the cached first pages.
    const auto cache = platform::read(*container, spaceFeedCacheProvider);
    platform::read(*container, realtimeSpaceFeedsChangedProvider)({"space-1"});
    EXPECT_NE(platform::read(*container, spaceFeedCacheProvider), cache);
    // Without the wiring the event goes nowhere and nothing counts as loaded.
    platform::ProviderContainer bare;
    const MainPageSlots empty = platform::read(bare, mainPageSlotsProvider);
    EXPECT_FALSE(empty.desktopCreate || empty.mobileCreateButton);
    const auto bareCache = platform::read(bare, spaceFeedCacheProvider);
    platform::read(bare, realtimeSpaceFeedsChangedProvider)({"space-1"});
    EXPECT_EQ(platform::read(bare, spaceFeedCacheProvider), bareCache);
    EXPECT_FALSE(platform::read(bare, firstFeedLoadedProvider));
}

TEST_F(ProductionWiringTest, TheSeamsLaterAreasFillAreFilledAndABareContainerHasTheirDefaults) {
    start();
    const LauncherSupport support = platform::read(*container, launcherSupportProvider);
    EXPECT_TRUE(support.openBugReportDialog);
    EXPECT_TRUE(support.openFeatureRequestDialog);
    EXPECT_TRUE(support.captureUIEvent);
    EXPECT_NE(platform::read(*container, caseUploadNoticesProvider), nullptr);
    EXPECT_TRUE(platform::read(*container, pageShellWrapperProvider));
    const MainPageSlots slots = platform::read(*container, mainPageSlotsProvider);
    EXPECT_TRUE(slots.meTabPage);
    EXPECT_TRUE(slots.homeTopBanner);
    EXPECT_TRUE(slots.homePhotoOfferHost);
    EXPECT_TRUE(slots.mainViewGate);
    EXPECT_TRUE(slots.mobileAskVeska);
    const MeHubHooks meHub = platform::read(*container, meHubHooksProvider);
    EXPECT_TRUE(meHub.requestFeature && meHub.reportBug);
    EXPECT_TRUE(platform::read(*container, fullScreenHoldProvider));
    EXPECT_TRUE(support.signedInRouter);
    const RootLayerHooks layers = platform::read(*container, rootLayerHooksProvider);
    EXPECT_TRUE(layers.floatingLauncherRouted && layers.floatingLauncherLayer && layers.launcherScrollObserver);
    EXPECT_TRUE(sessionStepsOf(*container)->stashReturnRoute);
    EXPECT_TRUE(platform::read(*container, oauthCompletionHooksProvider).openConsentPage);
    // Without the wiring, none of them.
    platform::ProviderContainer bare;
    const LauncherSupport defaults = platform::read(bare, launcherSupportProvider);
    EXPECT_FALSE(defaults.openBugReportDialog);
    EXPECT_FALSE(defaults.openFeatureRequestDialog);
    EXPECT_TRUE(defaults.captureUIEvent);
    EXPECT_EQ(platform::read(bare, caseUploadNoticesProvider), nullptr);
    EXPECT_FALSE(platform::read(bare, pageShellWrapperProvider));
    const MainPageSlots empty = platform::read(bare, mainPageSlotsProvider);
    EXPECT_FALSE(empty.meTabPage || empty.homeTopBanner || empty.homePhotoOfferHost || empty.mainViewGate ||
                 empty.mobileAskVeska);
    const MeHubHooks noDialogs = platform::read(bare, meHubHooksProvider);
    EXPECT_FALSE(noDialogs.requestFeature || noDialogs.reportBug);
    EXPECT_FALSE(platform::read(bare, fullScreenHoldProvider));
    EXPECT_FALSE(defaults.signedInRouter);
    const RootLayerHooks noLayers = platform::read(bare, rootLayerHooksProvider);
    EXPECT_FALSE(noLayers.floatingLauncherRouted || noLayers.floatingLauncherLayer || noLayers.launcherScrollObserver);
    EXPECT_FALSE(sessionStepsOf(bare)->stashReturnRoute);
    EXPECT_FALSE(platform::read(bare, oauthCompletionHooksProvider).openConsentPage);
}

// The signed-in member's membership lists are the backend's as wired; a
// bare container's are empty.
TEST_F(ProductionWiringTest, TheMembershipListsAreReadFromTheBackendAsWired) {
    storeSessionFromBackend(1h);
    const std::string uid = *store->getString(kAuthenticatedUserId);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    auto all = platform::listen(*container, userMembershipsProvider, [](const auto*, const auto&) {});
    auto current = platform::listen(*container, currentUserMembershipsProvider, [](const auto*, const auto&) {});
    auto loaded = [&](const auto& provider) {
        auto v = platform::read(*container, provider);
        return v.hasValue() && !v.isLoading() && !v.value()->empty();
    };
    ASSERT_TRUE(runAdvancing([&] { return loaded(userMembershipsProvider) && loaded(currentUserMembershipsProvider); }));
    const auto memberships = *platform::read(*container, userMembershipsProvider).value();
    for (const auto& m : memberships) EXPECT_EQ(m.userId, uid);
    EXPECT_LT(platform::read(*container, currentUserMembershipsProvider).value()->size(), memberships.size())
        << "past and pending ones are not current";
    all.close();
    current.close();
    platform::ProviderContainer bare;
    auto none = platform::readFuture(bare, userMembershipsProvider);
    loop.runUntilIdle();
    ASSERT_TRUE(none.isReady());
    EXPECT_TRUE(none.get().empty());
}

// The signed-in member's referral network is the backend's as wired: the
// shared client and the follow repository of the container.
TEST_F(ProductionWiringTest, TheReferralNetworkIsReadFromTheBackendAsWired) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    auto watching = platform::listen(*container, referralNetworkProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(runAdvancing([&] {
        auto v = platform::read(*container, referralNetworkProvider);
        return v.hasValue() && !v.isLoading();
    }));
    const ReferralNetwork network = *platform::read(*container, referralNetworkProvider).valueOrNull();
    EXPECT_TRUE(network.enabled);
    const std::string grace = devserver::demoMemberId("grace-liu");
    EXPECT_TRUE(network.refersTo(grace));
    ASSERT_NE(network.person(grace), nullptr);
    EXPECT_EQ(network.person(grace)->displayName(), "Grace Liu");
    EXPECT_EQ(network.referredBy.size(), 3u);
    watching.close();
}

// The privacy choices and the block list are the backend's as wired, and
// the sessions list the member's signed-in devices; a bare container's
// choices and blocks never arrive.
TEST_F(ProductionWiringTest, ThePrivacyControlsAreReadFromTheBackendAsWired) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    auto choices = platform::listen(*container, privacyChoicesProvider, [](const auto*, const auto&) {});
    auto blocked = platform::listen(*container, blockedMembersProvider, [](const auto*, const auto&) {});
    auto sessions = platform::listen(*container, activeSessionsProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(runAdvancing([&] {
        return platform::read(*container, privacyChoicesProvider).hasValue() &&
               platform::read(*container, blockedMembersProvider).hasValue() &&
               platform::read(*container, activeSessionsProvider).hasValue();
    }));
    EXPECT_EQ(*platform::read(*container, privacyChoicesProvider).value(),
              (PrivacyChoices{true, WhoCanMessage::everyone, CaseAudience::spaces}));
    EXPECT_TRUE(platform::read(*container, blockedMembersProvider).value()->empty());
    EXPECT_GE(platform::read(*container, activeSessionsProvider).value()->size(), 3u) << "this one and the two seeded";
    choices.close();
    blocked.close();
    sessions.close();
    platform::ProviderContainer bare;
    auto none = platform::readFuture(bare, privacyChoicesProvider);
    loop.runUntilIdle();
    EXPECT_TRUE(none.isReady() && none.hasError());
}

// An organization's space holds the address switch of that organization; a
// space of no organization holds none, and a bare container has no slot.
TEST_F(ProductionWiringTest, TheAddressSwitchSlotIsFilled) {
    start();
    const SpaceDetailSlots slots = platform::read(*container, spaceDetailSlotsProvider);
    ASSERT_TRUE(slots.orgAddressPublic);
    SpaceModel space;
    space.id = "s-1";
    EXPECT_EQ(slots.orgAddressPublic(*container, space), nullptr);
    space.ownerOrganizationId = "o-1";
    Gtk::Widget* tile = slots.orgAddressPublic(*container, space);
    ASSERT_NE(tile, nullptr);
    EXPECT_NE(dynamic_cast<OrgAddressPublicTile*>(tile), nullptr);
    delete tile;
    platform::ProviderContainer bare;
    EXPECT_FALSE(platform::read(bare, spaceDetailSlotsProvider).orgAddressPublic);
}

// A dental school's page holds the school dashboards' two cards: the home
// block that waits for the overview over the course list, and the dashboard
// entry; a bare container has neither.
TEST_F(ProductionWiringTest, TheSchoolDashboardCardsFillTheSchoolPagesSlots) {
    start();
    const SpaceDetailSlots slots = platform::read(*container, spaceDetailSlotsProvider);
    ASSERT_TRUE(slots.schoolGlance);
    ASSERT_TRUE(slots.deanViewEntry);
    ASSERT_TRUE(slots.jobsEntry) << "the space feature's own slots stay filled";
    SpaceModel school;
    school.id = "s-school";
    school.name = "University of Michigan";
    school.templateId = "dental_school";
    school.currentUserRole = SpaceRole::owner;
    Gtk::Widget* home = slots.schoolGlance(*container, school);
    ASSERT_NE(dynamic_cast<SchoolHomeGlance*>(home), nullptr);
    EXPECT_NE(dynamic_cast<SchoolHomeGlance*>(home)->courses(), nullptr) << "the course list until the overview";
    Gtk::Widget* entry = slots.deanViewEntry(*container, school);
    ASSERT_NE(dynamic_cast<DeanViewEntryCard*>(entry), nullptr);
    EXPECT_TRUE(entry->get_visible()) << "an owner manages the school";
    delete home;
    delete entry;
    platform::ProviderContainer bare;
    EXPECT_FALSE(platform::read(bare, spaceDetailSlotsProvider).schoolGlance);
    EXPECT_FALSE(platform::read(bare, spaceDetailSlotsProvider).deanViewEntry);
}

// The job board's browse page is on the route "jobs", and the space page's
// members tab holds its entry card for a practice.
TEST_F(ProductionWiringTest, TheJobBoardIsOnItsRouteAndTheSpacePageHoldsItsEntryCard) {
    start();
    EXPECT_TRUE(platform::read(*container, routerHooksProvider)->pages.count("jobs"));
    const SpaceDetailSlots slots = platform::read(*container, spaceDetailSlotsProvider);
    ASSERT_TRUE(slots.jobsEntry);
    SpaceModel space;
    space.id = "s-1";
    space.name = "Smile Dental";
    space.templateId = "dso";
    Gtk::Widget* entry = slots.jobsEntry(*container, space);
    ASSERT_NE(entry, nullptr);
    auto* card = dynamic_cast<JobsSpaceEntryCard*>(entry);
    ASSERT_NE(card, nullptr);
    EXPECT_NE(card->card(), nullptr);
    delete entry;
    platform::ProviderContainer bare;
    EXPECT_FALSE(platform::read(bare, routerHooksProvider)->pages.count("jobs"));
    EXPECT_FALSE(platform::read(bare, spaceDetailSlotsProvider).jobsEntry);
}

// The administrators' directory and administrator list are on their routes
// as wired; a bare container has neither.
TEST_F(ProductionWiringTest, TheAdministratorsUserPagesAreOnTheirRoutes) {
    start();
    for (const char* name : {UserListManagementPageRoute::kName, AdminManagementPageRoute::kName})
        EXPECT_TRUE(platform::read(*container, routerHooksProvider)->pages.count(name)) << name;
    platform::ProviderContainer bare;
    for (const char* name : {UserListManagementPageRoute::kName, AdminManagementPageRoute::kName})
        EXPECT_FALSE(platform::read(bare, routerHooksProvider)->pages.count(name)) << name;
}

// The school's competency dashboard is on its route as wired; a bare
// container shows the placeholder.
TEST_F(ProductionWiringTest, TheCohortDashboardIsOnItsRoute) {
    start();
    EXPECT_TRUE(platform::read(*container, routerHooksProvider)->pages.count(kCohortDashboardRouteName));
    platform::ProviderContainer bare;
    EXPECT_FALSE(platform::read(bare, routerHooksProvider)->pages.count(kCohortDashboardRouteName));
}

// The framework and a student's record, which the dashboard pushes, are
// their pages in the app as main() builds it; a bare container has neither.
TEST_F(ProductionWiringTest, TheFrameworkAndTheStudentRecordAreOnTheirRoutes) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    auto pages = platform::read(*container, routerHooksProvider)->pages;
    EXPECT_TRUE(pages.count("cbde-competency-framework"));
    EXPECT_TRUE(pages.count("cbde-student-record"));
    AppRouter::authenticatedRouterConfig(*container)->go("/cbde/schools/umich/cohort/framework");
    EXPECT_TRUE(runAdvancing([&] { return onScreen("competency-framework-page") != nullptr; }));
    AppRouter::authenticatedRouterConfig(*container)->go("/cbde/schools/umich/cohort/students/s-1");
    EXPECT_TRUE(runAdvancing([&] { return onScreen("student-record-page") != nullptr; }));
    platform::ProviderContainer bare;
    EXPECT_FALSE(platform::read(bare, routerHooksProvider)->pages.count("cbde-competency-framework"));
    EXPECT_FALSE(platform::read(bare, routerHooksProvider)->pages.count("cbde-student-record"));
}

// The members tab's and an empty space's "Bulk invite" open the bulk sheet
// over the window as wired; a bare container leaves the entries unusable.
TEST_F(ProductionWiringTest, BulkInviteOpensTheBulkSheetOverTheWindow) {
    start();
    const SpaceInviteDialogs dialogs = platform::read(*container, spaceInviteDialogsProvider);
    ASSERT_TRUE(dialogs.bulk) << "the seam is filled";
    Gtk::Widget* from = loginPage();
    ASSERT_NE(from, nullptr);
    SpaceInviteTarget target;
    target.spaceId = "space-1";
    target.spaceName = "Harbor Family Dental";
    dialogs.bulk(*from, target);
    ASSERT_TRUE(runAdvancing([&] { return onScreen("bulkInvite.sheet") != nullptr; }));
    auto* title = dynamic_cast<Gtk::Label*>(onScreen("bulkInvite.title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->get_text(), "Bulk invite to Harbor Family Dental");
    viewtest::sendKey(*window, loop, GDK_KEY_Escape);
    ASSERT_TRUE(runAdvancing([&] { return onScreen("bulkInvite.sheet") == nullptr; }));
    platform::ProviderContainer bare;
    EXPECT_FALSE(platform::read(bare, spaceInviteDialogsProvider).bulk);
}

// The affiliations route shows the page that has arrived, not its placeholder.
TEST_F(ProductionWiringTest, TheAffiliationsPageIsOnItsRoute) {
    start();
    EXPECT_TRUE(platform::read(*container, routerHooksProvider)->pages.count(OrganizationMembershipsPageRoute::kName));
    platform::ProviderContainer bare;
    EXPECT_FALSE(platform::read(bare, routerHooksProvider)->pages.count(OrganizationMembershipsPageRoute::kName));
}

// The profile's shared-training line is the roster's: shown for shared
// training, nothing otherwise; a bare container shows none.
TEST_F(ProductionWiringTest, TheSharedTrainingLineSeamIsFilled) {
    start();
    const SharedTrainingLineBuilder line = platform::read(*container, sharedTrainingLineProvider);
    ASSERT_TRUE(line);
    UserModel viewer;
    viewer.dentalSchoolId = "school-1";
    UserModel member = viewer;
    member.dentalSchool = "University of Michigan School of Dentistry";
    Gtk::Widget* shown = line(viewer, member);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->get_name(), "shared-training-line");
    delete shown;
    member.dentalSchoolId = "school-2";
    EXPECT_EQ(line(viewer, member), nullptr);
    platform::ProviderContainer bare;
    EXPECT_FALSE(platform::read(bare, sharedTrainingLineProvider));
}

// The own profile's discovery prompt is the roster's card: on show for a
// hidden member with a school, nothing once they are listed.
TEST_F(ProductionWiringTest, TheDiscoveryPromptSeamIsFilled) {
    start();
    const NetworkDiscoveryPromptCardBuilder prompt = platform::read(*container, networkDiscoveryPromptCardProvider);
    ASSERT_TRUE(prompt);
    UserModel member;
    member.id = "prompt-member";
    member.dentalSchool = "University of Michigan School of Dentistry";
    member.networkDiscoverable = false;
    Gtk::Widget* shown = prompt(*container, member);
    auto* card = dynamic_cast<NetworkDiscoveryPromptCard*>(shown);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->showing());
    delete shown;
    member.networkDiscoverable = true;
    shown = prompt(*container, member);
    card = dynamic_cast<NetworkDiscoveryPromptCard*>(shown);
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->showing());
    delete shown;
    platform::ProviderContainer bare;
    EXPECT_FALSE(platform::read(bare, networkDiscoveryPromptCardProvider));
}

// The sign-out's draft purge is the one the cases' wiring puts in: the bare
// steps leave a member's case draft where the wired ones delete it.
TEST_F(ProductionWiringTest, TheWiredDraftPurgeDeletesTheMembersCaseDrafts) {
    start();
    const std::shared_ptr<const SessionSteps> wired = sessionStepsOf(*container);
    const SessionSteps bare;
    platform::ProviderContainer::Options options;
    options.overrides.push_back(localDatabaseProvider.overrideWithValue(
        std::make_shared<LocalDatabase>(LocalDatabaseSettings{.directory = dir})));
    platform::ProviderContainer drafts(std::move(options));
    auto settle = [&](auto f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        return f.get();
    };
    std::shared_ptr<platform::Database> db = settle(dbHelperOf(drafts).db());
    settle(db->execute("CREATE TABLE IF NOT EXISTS case_create_drafts (key TEXT PRIMARY KEY, draft_json TEXT NOT NULL, "
                       "updated_at INTEGER NOT NULL)"));
    settle(db->execute("INSERT INTO case_create_drafts (key, draft_json, updated_at) VALUES (?, '{}', 0)",
                       platform::sqlArgs(std::string("case_draft_member-9"))));
    auto rows = [&] { return settle(db->query("SELECT key FROM case_create_drafts")).rows.size(); };
    settle(bare.draftPurgeForUser(drafts, "member-9"));
    EXPECT_EQ(rows(), 1u);
    settle(wired->draftPurgeForUser(drafts, "member-9"));
    EXPECT_EQ(rows(), 0u);
}

// The tiles' text of the member's post bodies goes at the session's end:
// the feed's wiring puts the purge in.
TEST_F(ProductionWiringTest, TheWiredPurgeEmptiesTheTilesTextCache) {
    start();
    const std::shared_ptr<const SessionSteps> wired = sessionStepsOf(*container);
    ASSERT_TRUE(wired->purge.clearTileTextCache);
    EXPECT_FALSE(SessionSteps().purge.clearTileTextCache);
    clearPostableMarkdownCache();
    postableMarkdownText("post-of-a", "# A's private case\n\nTooth 14.");
    ASSERT_EQ(postableMarkdownCacheSize(), 1u);
    wired->purge.clearTileTextCache();
    EXPECT_EQ(postableMarkdownCacheSize(), 0u);
}

// An upload failure's "Open" goes to the case on the signed-in router, as
// the cases' wiring says.
TEST_F(ProductionWiringTest, AnUploadFailuresOpenGoesToTheCaseOnTheSignedInRouter) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    platform::read(*container, caseUploadNoticesProvider)->announceFailures("case-7", 1);
    platform::SnackbarHost* host = platform::SnackbarHost::root();
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(runAdvancing([&] { return host->currentWidget() != nullptr; }));
    Gtk::Button* open = nullptr;
    for (auto* b : uitest::descendantsOf<Gtk::Button>(*host->currentWidget())) {
        auto texts = uitest::labelTexts(*b);
        if (b->get_label() == "Open" || std::find(texts.begin(), texts.end(), "Open") != texts.end()) open = b;
    }
    ASSERT_NE(open, nullptr);
    open->clicked();
    auto router = AppRouter::authenticatedRouterConfig(*container);
    EXPECT_TRUE(runAdvancing([&] { return router->location() == "/case/case-7"; })) << router->location();
}

// The registration photo's notice as the app is wired: it stays on the root
// host and its "Profile settings" opens them on the signed-in router.
TEST_F(ProductionWiringTest, ThePhotoNoticesProfileSettingsOpensThemOnTheSignedInRouter) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    showInviteProfilePhotoSnackBar(*container, kInvitePhotoUploadFailedText);
    platform::SnackbarHost* host = platform::SnackbarHost::root();
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(runAdvancing([&] { return host->currentWidget() != nullptr; }));
    EXPECT_EQ(host->currentMessage(), kInvitePhotoUploadFailedText);
    Gtk::Button* settings = nullptr;
    for (auto* b : uitest::descendantsOf<Gtk::Button>(*host->currentWidget())) {
        auto texts = uitest::labelTexts(*b);
        if (b->get_label() == "Profile settings" ||
            std::find(texts.begin(), texts.end(), "Profile settings") != texts.end())
            settings = b;
    }
    ASSERT_NE(settings, nullptr);
    loop.advance(std::chrono::seconds(30));
    loop.runUntilIdle();
    EXPECT_NE(host->currentWidget(), nullptr) << "it stays until the member acts";
    settings->clicked();
    auto router = AppRouter::authenticatedRouterConfig(*container);
    EXPECT_TRUE(runAdvancing([&] { return router->location().rfind("/account/settings", 0) == 0; })) << router->location();
}

// Completing another application's authorize request asks over the window
// with the wiring's dialog; without the wiring it is refused unasked.
TEST_F(ProductionWiringTest, TheConnectQuestionIsTheWiringsDialogOverTheWindow) {
    start();
    const OAuthCompletionHooks wired = platform::read(*container, oauthCompletionHooksProvider);
    platform::Future<bool> asked = wired.confirm("client-9", "example.org");
    ASSERT_TRUE(runAdvancing([&] { return onScreen(CDialog::kName) != nullptr; }));
    EXPECT_FALSE(asked.isReady());
    viewtest::sendKey(*window, loop, GDK_KEY_Escape);
    ASSERT_TRUE(runAdvancing([&] { return asked.isReady(); }));
    EXPECT_FALSE(asked.get());
    platform::ProviderContainer bare;
    platform::Future<bool> unasked = platform::read(bare, oauthCompletionHooksProvider).confirm("client-9", "example.org");
    ASSERT_TRUE(unasked.isReady());
    EXPECT_FALSE(unasked.get());
    EXPECT_EQ(onScreen(CDialog::kName), nullptr);
}

// Each feature registers its pages under the names its routes declare: no
// registered page is left without a route of one of the two routers.
TEST_F(ProductionWiringTest, EveryRegisteredPageIsThePageOfADeclaredRoute) {
    start();
    const auto hooks = platform::read(*container, routerHooksProvider);
    ASSERT_FALSE(hooks->pages.empty());
    auto declares = [](platform::Router& router, const std::string& name) {
        try {
            (void)router.namedLocation(name);
            return true;
        } catch (const std::invalid_argument& e) {
            // A route with path parameters is declared all the same.
            return std::string(e.what()).find("needs the parameter") != std::string::npos;
        }
    };
    auto signedIn = AppRouter::authenticatedRouterConfig(*container);
    auto signedOut = AppRouter::loginRouterConfig(*container);
    for (const auto& [name, page] : hooks->pages)
        EXPECT_TRUE(declares(*signedIn, name) || declares(*signedOut, name)) << name;
    EXPECT_TRUE(hooks->pages.count(MainPageRoute::kName));
    EXPECT_TRUE(hooks->pages.count(AppRouter::kNotFoundRouteName));
}

TEST_F(ProductionWiringTest, TheMainPageAndThePagesLoadedOnDemandAreTheRegisteredOnes) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    auto router = AppRouter::authenticatedRouterConfig(*container);
    router->go(MyProgressPageRoute{}.location());
    ASSERT_TRUE(runAdvancing([&] { return onScreen("deferred-page") != nullptr; })) << router->location();
    // The progress page itself, built once its unit is there.
    EXPECT_TRUE(runAdvancing([&] { return !viewtest::findAll(onScreen("deferred-page"), "my-progress-page").empty(); }));
}

TEST_F(ProductionWiringTest, TheWindowsPhotosGoThroughTheRootsStoreInTheUsersCacheFolder) {
    // The user's cache folder, for this test only.
    struct CacheHome {
        explicit CacheHome(const std::string& path) {
            if (const char* was = std::getenv("XDG_CACHE_HOME")) previous = was;
            setenv("XDG_CACHE_HOME", path.c_str(), 1);
        }
        ~CacheHome() {
            if (previous)
                setenv("XDG_CACHE_HOME", previous->c_str(), 1);
            else
                unsetenv("XDG_CACHE_HOME");
        }
        std::optional<std::string> previous;
    } home(dir + "/cache");
    std::filesystem::create_directories(dir + "/cache");
    start();
    Gtk::Widget* page = onScreen("login-page");
    ASSERT_NE(page, nullptr);
    auto photos = photoDiskCacheOf(container.get());
    EXPECT_EQ(photoDiskCacheOf(platform::ProviderScope::of(*page)), photos);
    auto storeF = photos->store();
    ASSERT_TRUE(runAdvancing([&] { return storeF.isReady(); }));
    ASSERT_TRUE(storeF.get());
    EXPECT_EQ(storeF.get()->directory(), dir + "/cache/quorvane/" + kPhotoDiskCacheStoreKey);
}

// Every provider the production wiring made for a member, after the sign-in
// and the feed's first page: the sign-out leaves none of them holding what
// was built for that member, but the reviewed app-wide ones. The next member
// then signs in to their own data.
TEST_F(ProductionWiringTest, ASignOutLeavesNoProviderHoldingTheMembersData) {
    start();
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    signInFromThePage();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown() && member(); }));
    auto feedLoaded = [&] {
        auto feed = platform::read(*container, postableControllerProvider);
        return feed.valueOrNull() && !feed.valueOrNull()->postables.empty();
    };
    ASSERT_TRUE(runAdvancing(feedLoaded));
    const std::string first = *member()->id;
    std::vector<std::string> membersProviders;
    container->forEachElement([&](const platform::ElementBase& e) {
        if (!isAppWideProvider(e.def()) && e.isBuilt()) membersProviders.push_back(e.def().name);
    });
    EXPECT_GT(membersProviders.size(), 20u);
    const std::uint64_t firstScope = container->sessionScope();

    auto out = runLogoutFromTap(*container);
    ASSERT_TRUE(runAdvancing([&] { return out.isReady() && loginPage() != nullptr; }));
    std::vector<std::string> holding;
    container->forEachElement([&](const platform::ElementBase& e) {
        if (isAppWideProvider(e.def()) || !e.isBuilt()) return;
        if (e.sessionScope() <= firstScope) holding.push_back(e.def().name);
    });
    std::string names;
    for (const auto& n : holding) names += n + " ";
    EXPECT_TRUE(holding.empty()) << "still built for the first member: " << names;
    EXPECT_FALSE(feedLoaded());

    signInFromThePage(kDemoPassword, "alex.morgan@quorvane.test");
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown() && member() && member()->id != first; }));
    EXPECT_EQ(member()->email, std::optional<std::string>("alex.morgan@quorvane.test"));
}

TEST_F(ProductionWiringTest, APageOutsideTheMainPageKeepsTheNavigationShell) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    EXPECT_EQ(onScreen("app-nav-shell-collapse"), nullptr);
    AppRouter::authenticatedRouterConfig(*container)->go(FeatureLocations::jobs());
    EXPECT_TRUE(runAdvancing([&] { return mapped(onScreen("app-nav-shell-collapse")); }));
}

TEST_F(ProductionWiringTest, ThePhoneSearchOpensTheAssistantTab) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    const MainPageSlots slots = platform::read(*container, mainPageSlotsProvider);
    ASSERT_TRUE(slots.mobileAskVeska);
    Gtk::Widget* page = onScreen("main-page");
    ASSERT_NE(page, nullptr);
    slots.mobileAskVeska(*page, "/", "Which composite for a class II?");
    EXPECT_TRUE(runAdvancing(
        [&] { return AppRouter::authenticatedRouterConfig(*container)->location() == "/?tab=veska"; }));
}

// The rail's colleagues tab is the Discover page with its title block on the
// desktop, and "/colleagues" the colleagues page; without the wiring the tab
// keeps its stand-in.
TEST_F(ProductionWiringTest, TheColleaguesTabAndPageShowTheDiscoverPage) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    AppRouter::authenticatedRouterConfig(*container)->go("/?tab=colleagues");
    ASSERT_TRUE(runAdvancing([&] { return mapped(onScreen("discover-page")); }));
    auto* page = dynamic_cast<DiscoverPage*>(onScreen("discover-page"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->showHeader());
    // "/colleagues" is the colleagues page around Discover without its title block.
    AppRouter::authenticatedRouterConfig(*container)->go("/colleagues");
    ASSERT_TRUE(runAdvancing([&] { return mapped(onScreen("colleagues-page")); }));
    EXPECT_NE(dynamic_cast<ColleaguesPage*>(onScreen("colleagues-page")), nullptr);
    platform::ProviderContainer bare;
    EXPECT_FALSE(platform::read(bare, mainPageSlotsProvider).discoverTabPage);
}

// The main page's map slot builds the network map's tab page, which knows
// its own tab and builds nothing before that tab is shown.
TEST_F(ProductionWiringTest, TheMapSlotBuildsTheNetworkMapsTabPage) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    const MainPageSlots slots = platform::read(*container, mainPageSlotsProvider);
    ASSERT_TRUE(slots.mapTabPage);
    Gtk::Widget* built = slots.mapTabPage(container.get(), 6);
    auto* page = dynamic_cast<MapPage*>(built);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->built());
    EXPECT_EQ(page->screen(), nullptr);
    gtk_widget_destroy(GTK_WIDGET(built->gobj()));
    platform::ProviderContainer bare;
    EXPECT_FALSE(platform::read(bare, mainPageSlotsProvider).mapTabPage);
}

// "/files" is the Files page and "/drop/review" the review of the drop
// inbox, and the me hub has the imports' Account rows; without the wiring
// both routes keep their stand-ins.
TEST_F(ProductionWiringTest, TheFilesAndDropReviewRoutesShowTheirPages) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    AppRouter::authenticatedRouterConfig(*container)->go("/files");
    ASSERT_TRUE(runAdvancing([&] { return mapped(onScreen("files-page")); }));
    EXPECT_NE(dynamic_cast<FilesPage*>(onScreen("files-page")), nullptr);
    AppRouter::authenticatedRouterConfig(*container)->go("/drop/review?batch=b1");
    ASSERT_TRUE(runAdvancing([&] { return mapped(onScreen("drop-review-page")); }));
    EXPECT_NE(dynamic_cast<DropReviewPage*>(onScreen("drop-review-page")), nullptr);
    const MeHubHooks hooks = platform::read(*container, meHubHooksProvider);
    EXPECT_TRUE(hooks.accountRows);
    EXPECT_TRUE(hooks.watchAccountRows);
    platform::ProviderContainer bare;
    EXPECT_FALSE(platform::read(bare, meHubHooksProvider).accountRows);
}

TEST_F(ProductionWiringTest, AStashForAMemberWhoseSessionWasDisplacedLandsHome) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    // Stashed for this member; then the session is displaced: the stored id
    // is another account's, fenced off by the latch.
    AppRouter::stashNotificationRoute(*store, "/?tab=spaces");
    ASSERT_TRUE(store->containsKey(AppRouter::kIntendedRouteUidKey));
    setDisplacedSessionLatch(true);
    EXPECT_EQ(currentUid(*store), std::nullopt);
    AppRouter::prepareForPostLoginNavigation(*container, *store);
    AppRouter::goToPostLoginRoute(*container, *store);
    viewtest::settle(loop);
    EXPECT_EQ(AppRouter::authenticatedRouterConfig(*container)->location(), "/");
    EXPECT_FALSE(store->containsKey(AppRouter::kIntendedRouteKey));
    setDisplacedSessionLatch(false);
}

TEST_F(ProductionWiringTest, ASessionExpiredMessageWaitsForTheSignInPage) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    app->snackbars().clearSnackbars();
    clearExpiredSession(*container, "Your session has expired. Please sign in again.");
    // The signed-in pages are gone and the sign-in page is not built yet.
    ASSERT_FALSE(mapped(loginPage()));
    EXPECT_EQ(app->snackbars().currentMessage(), "");
    bool shownEarly = false;
    EXPECT_TRUE(runAdvancing([&] {
        const bool shown = !app->snackbars().currentMessage().empty();
        if (shown && !mapped(loginPage())) shownEarly = true;
        return shown;
    }));
    EXPECT_FALSE(shownEarly);
    EXPECT_EQ(app->snackbars().currentMessage(), "Your session has expired. Please sign in again.");
    EXPECT_TRUE(mapped(loginPage()));
    EXPECT_TRUE(mapped(app->snackbars().currentWidget()));
}

TEST_F(ProductionWiringTest, AToastAndASheetFromAPageAppearInTheWindow) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    Gtk::Widget& page = *onScreen("main-page");

    auto toast = showMToast(page, "Case shared with Endo study club", MToastTone::success);
    ASSERT_NE(toast, nullptr);
    viewtest::settle(loop);
    EXPECT_TRUE(mapped(toast->widget()));
    EXPECT_EQ(app->snackbars().currentMessage(), "Case shared with Endo study club");

    auto sheet = showMSheet(
        page, [](MSheetHandle&) -> Gtk::Widget* { return Gtk::make_managed<Gtk::Label>("Copy link"); }, "Share case");
    viewtest::settle(loop);
    EXPECT_EQ(app->overlays().layerCount(), 1);
    Gtk::Widget* heading = nullptr;
    std::function<void(Gtk::Widget*)> find = [&](Gtk::Widget* w) {
        if (auto* l = dynamic_cast<Gtk::Label*>(w); l && l->get_text() == "Share case") heading = l;
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* child : c->get_children()) find(child);
    };
    find(window.get());
    EXPECT_TRUE(mapped(heading));
    // Escape dismisses it with nothing.
    viewtest::sendKey(*window, loop, GDK_KEY_Escape);
    viewtest::settle(loop);
    ASSERT_TRUE(sheet.isReady());
    EXPECT_FALSE(sheet.get().has_value());
    EXPECT_EQ(app->overlays().layerCount(), 0);
}

// The colour of the window's pixel at (x, y) of `widget`, as 0xRRGGBB.
std::uint32_t pixelOf(Gtk::Window& window, Gtk::Widget& widget, int x, int y) {
    int wx = 0, wy = 0;
    widget.translate_coordinates(window, x, y, wx, wy);
    GdkPixbuf* pb = gdk_pixbuf_get_from_window(gtk_widget_get_window(GTK_WIDGET(window.gobj())), wx, wy, 1, 1);
    if (!pb) return 0;
    const guchar* p = gdk_pixbuf_get_pixels(pb);
    const std::uint32_t rgb = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
    g_object_unref(pb);
    return rgb;
}

TEST_F(ProductionWiringTest, ErrorWarningAndSuccessSnackbarsCarryTheirColoursInBothThemes) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    Gtk::Widget& page = *onScreen("main-page");
    WidgetSnackBarContext context(page);
    for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        platform::notifier(*container, themeProvider)->setThemeWithCallback(mode, nullptr);
        viewtest::settle(loop);
        ThemeStyle::instance().stepCrossFades(std::chrono::duration_cast<std::chrono::microseconds>(ThemeStyle::kCrossFade));
        viewtest::settle(loop);
        ASSERT_EQ(ThemeStyle::instance().brightness(), mode == ThemeMode::dark ? Brightness::dark : Brightness::light);
        const AppColors& colors = mode == ThemeMode::dark ? AppColors::dark() : AppColors::light();
        const std::vector<std::tuple<std::string, std::string, Color>> kinds = {
            {"error", "That didn't save. Please try again.", colors.danger},
            {"warning", "Your photo is still uploading.", colors.warning},
            {"success", "Case shared with Endo study club.", colors.success},
        };
        for (const auto& [kind, text, fill] : kinds) {
            app->snackbars().clearSnackbars();
            if (kind == "error") SnackBarMessenger::showError(context, text);
            if (kind == "warning") SnackBarMessenger::showWarning(context, text);
            if (kind == "success") SnackBarMessenger::showSuccess(context, text);
            viewtest::settle(loop);
            Gtk::Widget* bar = app->snackbars().currentWidget();
            ASSERT_TRUE(mapped(bar)) << kind;
            EXPECT_EQ(app->snackbars().currentMessage(), text);
            const std::string theme = mode == ThemeMode::dark ? "dark" : "light";
            // Inside the rounded corners, left of the text, once drawn.
            auto sample = [&] { return pixelOf(*window, *bar, 6, bar->get_allocated_height() / 2); };
            viewtest::runUntil(loop, [&] { return sample() == (fill.value & 0xFFFFFF); });
            EXPECT_EQ(sample(), fill.value & 0xFFFFFF) << kind << " in " << theme;
            shot("snackbar_" + kind + "_" + theme);
        }
    }
    app->snackbars().clearSnackbars();
}

// The comments section on its development page, in the real window against
// the local backend: the 350-comment case pages its older comments; the
// member posts, likes, deletes and reports; another member's comment is the
// server's to refuse deleting.
TEST_F(ProductionWiringTest, TheCommentsDevPagePagesPostsLikesDeletesAndReports) {
    start();
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    signInFromThePage();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    AppRouter::authenticatedRouterConfig(*container)->go(FeatureLocations::commentsDev());
    ASSERT_TRUE(runAdvancing([&] { return mapped(onScreen("comments-view")); }));
    auto* page = dynamic_cast<CommentsDevPage*>(onScreen("comments-dev-page"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(std::string(CommentsDevPage::kCaseId), devserver::demoCaseId("case-5"));
    CommentsView& section = *page->section();
    ASSERT_TRUE(runAdvancing([&] { return section.headerLabel() == "Comments: 200+"; }));
    shot("comments-dev-page");

    dynamic_cast<Gtk::Button*>(onScreen("comments-older"))->clicked();
    ASSERT_TRUE(runAdvancing([&] { return section.headerLabel() == "Comments: 350"; }));

    InlineCommentComposer& composer = *page->composer();
    composer.setText("Posted end to end");
    viewtest::settle(loop, 2);
    composer.sendButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return section.headerLabel() == "Comments: 351" && composer.text().empty(); }));
    auto state = [&] { return *platform::read(*container, commentsControllerProvider(CommentsDevPage::kCaseId)).valueOrNull(); };
    std::string mine;
    for (const Comment& c : state().comments)
        if (c.commentText == std::optional<std::string>("Posted end to end")) mine = c.id;
    ASSERT_FALSE(mine.empty());

    // The oldest comment, at the end of the thread: the page scrolls to it.
    const std::string theirs = devserver::demoId("comment", "case-5#349");
    ASSERT_NE(section.bringIntoView(theirs), nullptr);
    section.tileOf(theirs)->pressLike();
    ASSERT_TRUE(runAdvancing([&] {
        for (const Comment& c : state().comments)
            if (c.id == theirs) return c.likedUserIds.size() == 1;
        return false;
    }));
    shot("comments-dev-page-liked");

    // Another member's comment: the menu is not offered, and the server refuses the delete.
    EXPECT_EQ(onScreen("comment-menu-" + theirs), nullptr);
    auto controller = platform::notifier(*container, commentsControllerProvider(CommentsDevPage::kCaseId));
    auto refused = controller->deleteComment(theirs, CommentType::general, "", CommentsDevPage::kCaseId, PostKind::cases);
    ASSERT_TRUE(runAdvancing([&] { return refused.isReady(); }));
    EXPECT_FALSE(refused.get());
    ASSERT_TRUE(runAdvancing([&] { return section.bringIntoView(theirs) != nullptr; }));

    ASSERT_TRUE(runAdvancing([&] { return section.bringIntoView(mine) != nullptr; }));
    ASSERT_TRUE(runAdvancing([&] { return onScreen("comment-menu-" + mine) != nullptr; }));
    auto* menu = dynamic_cast<Gtk::MenuButton*>(onScreen("comment-menu-" + mine));
    ASSERT_NE(menu, nullptr);
    menu->set_active(true);
    viewtest::settle(loop, 2);
    auto items = viewtest::findAll(menu->get_popover(), "comment-menu-" + mine + "-delete", false);
    ASSERT_EQ(items.size(), 1u);
    static_cast<Gtk::Button*>(items[0])->clicked();
    ASSERT_TRUE(runAdvancing([&] { return onScreen("confirm-delete-yes") != nullptr; }));
    shot("comments-dev-page-delete");
    dynamic_cast<Gtk::Button*>(onScreen("confirm-delete-yes"))->clicked();
    ASSERT_TRUE(runAdvancing([&] {
        const auto& listed = section.postLevelList()->commentIds();
        return std::find(listed.begin(), listed.end(), mine) == listed.end() && section.tileOf(mine) == nullptr &&
               section.headerLabel() == "Comments: 350";
    }));

    dynamic_cast<Gtk::Button*>(onScreen("comments-dev-report"))->clicked();
    ASSERT_TRUE(runAdvancing([&] { return onScreen("report-reason-spam") != nullptr; }));
    dynamic_cast<Gtk::RadioButton*>(onScreen("report-reason-spam"))->set_active(true);
    viewtest::settle(loop, 2);
    dynamic_cast<Gtk::Button*>(onScreen("report-submit-button"))->clicked();
    ASSERT_TRUE(runAdvancing([&] {
        return onScreen("report-content-sheet") == nullptr &&
               app->snackbars().currentMessage() == ReportContentSheet::kSubmitted;
    }));
    shot("comments-dev-page-reported");
}

}  // namespace

// The chrome as the start-up wires it, against the local backend: the
// seeded administrator signs in, finds the staff tools in the me hub and
// signs out from there.
TEST_F(ProductionWiringTest, TheAdministratorsMeHubHasStaffToolsAndSignsOut) {
    start();
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    signInFromThePage(kDemoPassword, "alex.morgan@quorvane.test");
    // The administrator check answers, and the rail gains its staff section.
    ASSERT_TRUE(runAdvancing([&] { return onScreen("desktop-rail-admin") != nullptr; }));
    EXPECT_NE(onScreen("desktop-rail-group-staff"), nullptr);
    EXPECT_NE(dynamic_cast<CNavItem*>(onScreen("desktop-rail-feed")), nullptr);
    EXPECT_GE(requestsTo("GET /sso/admin/users/", 1), 1u);
    shot("production_chrome_administrator");

    dynamic_cast<CNavItem*>(onScreen("desktop-rail-personal"))->activate();
    viewtest::settle(loop);
    EXPECT_EQ(AppRouter::authenticatedRouterConfig(*container)->location(), "/?tab=personal");
    AppRouter::authenticatedRouterConfig(*container)->go("/?tab=me");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("me-section-staff") != nullptr; }));
    EXPECT_NE(onScreen("me-admin"), nullptr);
    EXPECT_NE(onScreen("me-design-system"), nullptr);
    EXPECT_NE(onScreen("me-section-work"), nullptr);
    EXPECT_NE(onScreen("me-invite"), nullptr);
    auto* name = dynamic_cast<Gtk::Label*>(onScreen("me-name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->get_text(), "Alex Morgan");
    shot("production_me_hub_administrator");

    auto* signOut = dynamic_cast<MGroupedRow*>(onScreen("me-sign-out"));
    ASSERT_NE(signOut, nullptr);
    signOut->activate();
    ASSERT_TRUE(runAdvancing([&] { return onScreen(CDialog::kName) != nullptr; }));
    dynamic_cast<Gtk::Button*>(onScreen(CDialog::kConfirmName))->clicked();
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    EXPECT_EQ(onScreen("me-hub-list"), nullptr);
    EXPECT_EQ(authStatusFromPrefs(*store), AuthStatus::unauthenticated);
}

// The directory's "Invite User" leads to the invite form as the start-up
// wires it, for the seeded administrator.
TEST_F(ProductionWiringTest, TheDirectorysInviteUserOpensTheInviteForm) {
    start();
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    signInFromThePage(kDemoPassword, "alex.morgan@quorvane.test");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("desktop-rail-admin") != nullptr; }));
    AppRouter::authenticatedRouterConfig(*container)->go("/admin/users");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("admin-users-invite") != nullptr; }));
    dynamic_cast<Gtk::Button*>(onScreen("admin-users-invite"))->clicked();
    ASSERT_TRUE(runAdvancing([&] { return onScreen("admin-invite-form") != nullptr; }));
    EXPECT_EQ(AppRouter::authenticatedRouterConfig(*container)->location(), "/admin/users/invite");
    EXPECT_NE(onScreen("adminInvite.npi"), nullptr);
    EXPECT_NE(onScreen("adminInvite.submit"), nullptr);
}

// The member's calibration rounds come from the backend once the member is
// signed in; a backend without rounds for her leaves the rail without the
// entry.
TEST_F(ProductionWiringTest, TheMembersCalibrationRoundsAreAskedForAfterSignIn) {
    start();
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    EXPECT_EQ(requestsTo("GET /calibration_rounds"), 0u);
    signInFromThePage();
    ASSERT_TRUE(runAdvancing([&] { return onScreen("desktop-rail-feed") != nullptr; }));
    EXPECT_TRUE(runAdvancing([&] { return requestsTo("GET /calibration_rounds") >= 1; }));
    EXPECT_EQ(onScreen("desktop-rail-calibration"), nullptr);
}

// The calibration locations build the calibration pages, and the rail's
// calibration slot and the me hub's count are the calibration area's.
TEST_F(ProductionWiringTest, TheCalibrationLocationsShowTheCalibrationPages) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    EXPECT_TRUE(static_cast<bool>(calibrationRailItem()));
    EXPECT_TRUE(static_cast<bool>(platform::read(*container, meHubHooksProvider).calibrationCount));
    // The demo member grades two open rounds: the me hub's row counts them.
    AppRouter::authenticatedRouterConfig(*container)->go("/?tab=me");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("me-calibration") != nullptr; }));
    EXPECT_TRUE(runAdvancing([&] {
        const char* name = atk_object_get_name(gtk_widget_get_accessible(onScreen("me-calibration")->gobj()));
        return name && std::string(name).find(", 2 waiting") != std::string::npos;
    }));
    for (const auto& [location, page] : std::vector<std::pair<std::string, std::string>>{
             {"/calibration", "my-calibration-page"},
             {"/calibration/rounds/r1", "calibration-round-page"},
             {"/calibration/rounds/r1/cases/s1", "calibration-grade-page"},
             {"/calibration/rounds/r1/report", "calibration-report-page"},
             {"/calibration/schools/school-1/new", "calibration-create-page"},
             {"/calibration/schools/school-1/exemplars", "calibration-exemplars-page"}}) {
        SCOPED_TRACE(location);
        AppRouter::authenticatedRouterConfig(*container)->go(location);
        EXPECT_TRUE(runAdvancing([&] { return mapped(onScreen(page)); }));
    }
    // A school's "Calibration" tab is the calibration area's; a school of
    // any id gets its section.
    const AdminSpaceTabSlot& tab = adminSpaceTabSlot("calibration");
    ASSERT_TRUE(static_cast<bool>(tab));
    SpaceModel school;
    school.id = "school-1";
    school.templateId = "dental_school";
    Gtk::Widget* section = tab(*container, AdminSpaceTabRequest{school, [](const std::string&) {}});
    EXPECT_NE(dynamic_cast<CalibrationSection*>(section), nullptr);
    delete section;
}

TEST_F(ProductionWiringTest, AMemberOffTheTeamIsNoAdministratorWithoutAsking) {
    start();
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    signInFromThePage();
    ASSERT_TRUE(runAdvancing([&] { return onScreen("desktop-rail-feed") != nullptr; }));
    runAdvancing([] { return false; });
    EXPECT_EQ(onScreen("desktop-rail-admin"), nullptr);
    EXPECT_EQ(requestsTo("GET /sso/admin/users/"), 0u);
    AppRouter::authenticatedRouterConfig(*container)->go("/?tab=admin");
    EXPECT_TRUE(
        runAdvancing([&] { return AppRouter::authenticatedRouterConfig(*container)->location() == "/?tab=feed"; }));
}

// The profile photo pickers' development page in the real app, and on the
// main page the Google photo offer's host and the photo prompt's slot.
TEST_F(ProductionWiringTest, TheProfilePhotoDevPageShowsBothPickers) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    EXPECT_TRUE(mapped(onScreen("google_photo_offer_host")));
    // In its slot, hidden while no photo is due.
    EXPECT_EQ(viewtest::findAll(window.get(), "profile_photo_prompt_banner", /*visibleOnly=*/false).size(), 1u);
    AppRouter::authenticatedRouterConfig(*container)->go(FeatureLocations::profilePhotoDev());
    ASSERT_TRUE(runAdvancing([&] { return mapped(onScreen("profile-photo-dev-cropped")); }));
    EXPECT_NE(onScreen("own_profile_photo_edit_view"), nullptr);
}

// The procedure widgets on their development page, in the real window
// against the local backend's code set: a category, then a per-tooth code,
// and the tooth-required line until a tooth is tapped.
TEST_F(ProductionWiringTest, TheProcedureDevPageAsksForAToothUntilOneIsTapped) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    AppRouter::authenticatedRouterConfig(*container)->go(FeatureLocations::procedureDev());
    ASSERT_TRUE(runAdvancing([&] { return mapped(onScreen("create-case-procedure")); }));
    auto* field = dynamic_cast<CaseProcedureField*>(onScreen("create-case-procedure"));
    ASSERT_NE(field, nullptr);

    auto* chip = dynamic_cast<Gtk::Button*>(onScreen("case-procedure-endodontics"));
    ASSERT_NE(chip, nullptr);
    chip->clicked();
    ASSERT_TRUE(runAdvancing([&] { return field->value().category == std::optional<std::string>("endodontics"); }));
    ASSERT_NE(field->sitePicker(), nullptr) << "endodontics takes teeth";
    EXPECT_EQ(onScreen("photo-metadata-tooth-required"), nullptr) << "no code, nothing required";

    field->codePicker().open();
    ASSERT_TRUE(runAdvancing([&] { return onScreen("cdt-code-tile-D3330") != nullptr; }))
        << "the sheet lists the backend's endodontic codes";
    auto* tile = dynamic_cast<MTappable*>(onScreen("cdt-code-tile-D3330"));
    ASSERT_NE(tile, nullptr);
    tile->activate();
    ASSERT_TRUE(runAdvancing([&] { return field->value().metadata.cdtCode.has_value(); }));
    EXPECT_EQ(field->value().metadata.cdtCode->code, "D3330");
    EXPECT_EQ(field->value().metadata.cdtCode->shortLabel, "Root canal, molar");
    ASSERT_TRUE(runAdvancing([&] { return mapped(onScreen("photo-metadata-tooth-required")); }));
    // The stage field follows the chosen code.
    ASSERT_TRUE(runAdvancing([&] { return mapped(onScreen("cdt-stage-dropdown")); }));
    for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        platform::notifier(*container, themeProvider)->setThemeWithCallback(mode, nullptr);
        viewtest::settle(loop);
        ThemeStyle::instance().stepCrossFades(std::chrono::duration_cast<std::chrono::microseconds>(ThemeStyle::kCrossFade));
        viewtest::paintFrames(*window, loop, 2);
        shot(std::string("procedure_dev_page_") + (mode == ThemeMode::dark ? "dark" : "light"));
    }

    auto* tooth = dynamic_cast<MTappable*>(field->sitePicker()->chart()->cell(19));
    ASSERT_NE(tooth, nullptr);
    tooth->activate();
    ASSERT_TRUE(runAdvancing([&] { return onScreen("photo-metadata-tooth-required") == nullptr; }));
    EXPECT_EQ(field->value().metadata.toothSite, ToothSiteSelection::teeth({19}));
    EXPECT_EQ(field->value().metadata.photoToothNumber(), "19");
}

// A label under `root` reads `text`.
bool rosterShowsText(Gtk::Widget* root, const std::string& text) {
    if (auto* label = dynamic_cast<Gtk::Label*>(root); label && label->get_text() == text) return true;
    if (auto* container = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : container->get_children())
            if (rosterShowsText(child, text)) return true;
    return false;
}

// "/people" as `main` wires it: the roster itself, not a placeholder, and
// without a query the message that the link lists no one.
TEST_F(ProductionWiringTest, PeopleOpensTheNetworkRosterAndABareLinkSaysItListsNoOne) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    AppRouter::authenticatedRouterConfig(*container)->go("/people");
    ASSERT_TRUE(runAdvancing([&] { return mapped(onScreen("network-roster-page")); }));
    EXPECT_EQ(onScreen("placeholder-page"), nullptr);
    auto* page = dynamic_cast<NetworkRosterPage*>(onScreen("network-roster-page"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->shownPart(), "no-query");
    EXPECT_TRUE(rosterShowsText(page, "This link does not point to a list of people."));
}

// The seeded Michigan class: year headers among the rows, the second page
// once the list is scrolled near its end, and every action reached by Tab
// and named by what it does.
TEST_F(ProductionWiringTest, TheSchoolRosterShowsYearHeadersLoadsItsSecondPageAndTabReachesEachAction) {
    storeSessionFromBackend(1h);
    start();
    ASSERT_TRUE(runAdvancing([&] { return mainPageShown(); }));
    AppRouter::authenticatedRouterConfig(*container)
        ->go("/people?attribute=school&value=" + devserver::dentalSchoolId("umich") + "&year=2027");
    ASSERT_TRUE(runAdvancing([&] {
        auto* p = dynamic_cast<NetworkRosterPage*>(onScreen("network-roster-page"));
        return p && p->shownPart() == "roster";
    }));
    auto* page = dynamic_cast<NetworkRosterPage*>(onScreen("network-roster-page"));
    platform::VirtualList* list = page->list();
    ASSERT_NE(list, nullptr);
    auto countOf = [&](const std::string& prefix) {
        return std::count_if(list->keys().begin(), list->keys().end(),
                             [&](const std::string& k) { return k.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(countOf("person:"), 20);
    EXPECT_GE(countOf("year:"), 2);
    EXPECT_EQ(countOf("optin"), 1) << "the demo member starts hidden";
    Gtk::Widget* first = list->rowContent(list->keys().at(2));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(rosterShowsText(first, "CLASS OF 2027 (SAME CLASS)"));
    EXPECT_TRUE(rosterShowsText(page, "21 discoverable members - class of 2027 first"));

    // Tab from the top: every action on the built rows is reached, each
    // named by what it does.
    std::set<Gtk::Widget*> reached;
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i) {
        window->child_focus(Gtk::DIR_TAB_FORWARD);
        Gtk::Widget* f = window->get_focus();
        if (!f || reached.count(f)) continue;
        reached.insert(f);
        if (auto* b = dynamic_cast<Gtk::Button*>(f)) names.push_back(b->get_accessible()->get_name());
    }
    int actions = 0;
    for (Gtk::Widget* holder : viewtest::findAll(page, "network-roster-action")) {
        for (Gtk::Widget* child : static_cast<Gtk::Box*>(holder)->get_children()) {
            auto* b = dynamic_cast<Gtk::Button*>(child);
            if (!b) continue;
            ++actions;
            EXPECT_TRUE(reached.count(b)) << b->get_label();
            EXPECT_TRUE(b->get_label() == "Connect" || b->get_label() == "Accept" || b->get_label() == "Message");
            EXPECT_FALSE(b->get_tooltip_text().empty());
        }
    }
    EXPECT_GT(actions, 0);
    auto* optIn = dynamic_cast<Gtk::Button*>(onScreen("network_opt_in_button"));
    ASSERT_NE(optIn, nullptr);
    EXPECT_TRUE(reached.count(optIn));
    EXPECT_EQ(std::string(optIn->get_accessible()->get_name()), "Make me discoverable");
    EXPECT_NE(std::find(names.begin(), names.end(), "Privacy settings"), names.end());

    // Near the end the second page comes.
    list->scrollToKey(list->keys().back(), 1.0);
    EXPECT_TRUE(runAdvancing([&] { return countOf("person:") == 21; })) << countOf("person:");
    shot("network-roster");

    // Opting in takes the card away and keeps the people shown.
    list->scrollToKey("optin");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("network_opt_in_button") != nullptr; }));
    auto* button = dynamic_cast<Gtk::Button*>(onScreen("network_opt_in_button"));
    ASSERT_NE(button, nullptr);
    button->clicked();
    EXPECT_TRUE(runAdvancing([&] { return countOf("optin") == 0; }));
    EXPECT_EQ(countOf("person:"), 21);
}

// Year headers come only on school and residency rosters, before the first
// person and at each change of year; the count line names the class first.
TEST(NetworkRosterRows, YearHeadersCountLineAndRowOrder) {
    auto person = [](std::optional<int> year) {
        NetworkPerson p;
        p.user.id = "m" + std::to_string(year.value_or(0));
        p.matchYear = year;
        return p;
    };
    NetworkRosterState state;
    state.people = {person(2020), person(2020), person(std::nullopt), person(2019)};
    state.total = 4;
    const NetworkQuery school = NetworkQuery::school("s1", "School", 2020);
    EXPECT_EQ(networkRosterRowKeys(state, school),
              (std::vector<std::string>{"header", "optin", "year:0", "person:0", "person:1", "year:2", "person:2",
                                        "year:3", "person:3", "footer"}));
    EXPECT_EQ(networkYearHeaderText(state.people[0], school), "CLASS OF 2020 (SAME CLASS)");
    EXPECT_EQ(networkYearHeaderText(state.people[2], school), "YEAR NOT LISTED");
    EXPECT_EQ(networkYearHeaderText(state.people[3], school), "CLASS OF 2019");

    state.viewerDiscoverable = true;
    EXPECT_EQ(networkRosterRowKeys(state, NetworkQuery::city("Ann Arbor", "MI")),
              (std::vector<std::string>{"header", "person:0", "person:1", "person:2", "person:3", "footer"}));

    struct Case {
        int total;
        std::optional<int> year;
        std::string line;
    };
    for (const Case& c : {Case{1, std::nullopt, "1 discoverable member"},
                          Case{12, 2018, "12 discoverable members - class of 2018 first"},
                          Case{0, std::nullopt, "0 discoverable members"}}) {
        EXPECT_EQ(networkRosterCountLine(c.total, NetworkQuery::school("s1", "School", c.year)), c.line);
    }

    NetworkRosterState empty;
    EXPECT_EQ(networkRosterRowKeys(empty, school), (std::vector<std::string>{"header", "empty"}));
    empty.available = false;
    EXPECT_EQ(networkRosterRowKeys(empty, school), (std::vector<std::string>{"header", "unavailable"}));
}
