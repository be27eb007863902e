// The root widget in a window, against the local backend running in this
// process: which router runs, the splash of a restore, the post-sign-in
// destination, the remount, the session services and the idle log-off.
#include "../../views/auth/auth_view_test_support.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/config/quorvane_app/quorvane_app.h"
#include "app/config/quorvane_app/quorvane_app_controller.h"
#include "app/config/quorvane_app/session_services.h"
#include "app/config/quorvane_app/snack_bar_hosts.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/config/router/app_router.h"
#include "app/config/router/router_hooks.h"
#include "app/core/buses/app_buses.h"
#include "app/services/auth/session/auth_controller.h"
#include "app/services/auth/session/session_state.h"
#include "app/services/auth/store/credential_keys.h"
#include "app/views/auth/login/login_hooks.h"
#include "app/views/auth/login/login_page.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/auth/login/sign_in_form_controller.h"
#include "app/views/auth/widgets/c_button.h"
#include "app/views/auth/widgets/input_field.h"
#include "app/views/auth/widgets/password_field.h"
#include "platform/time/date_time.h"
#include "platform/ui/snackbar_host.h"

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
        resetSessionServicesForTest();
        resetAppBusesForTest();
        QuorvaneAppHooks::current() = QuorvaneAppHooks::defaults();
        QuorvaneAppHooks::current().log = [this](const std::string& line) { logLines.push_back(line); };
        openStore();
        store->setBool("IS_FIRST_TIME", false).ignore();
        loop.runUntilIdle();
    }
    void TearDown() override {
        AuthViewTest::TearDown();
        resetSessionServicesForTest();
        resetAppBusesForTest();
        QuorvaneAppHooks::current() = QuorvaneAppHooks::defaults();
    }

    QuorvaneApp& mount(int width = 1200, int height = 860) {
        makeContainer();
        app = Gtk::manage(new QuorvaneApp(*container));
        show(*app, width, height);
        return *app;
    }
    Gtk::Widget* onScreen(const std::string& name) {
        auto all = viewtest::findAll(window.get(), name);
        return all.empty() ? nullptr : all.front();
    }
    LoginPage* loginPage() { return dynamic_cast<LoginPage*>(onScreen("login-page")); }
    bool mainPageShown() { return onScreen("main-page") != nullptr; }

    void signInFromThePage(const std::string& password = kDemoPassword) {
        ASSERT_NE(loginPage(), nullptr);
        SignInForm& form = loginPage()->signInForm();
        form.emailField().setText(kDemoEmail);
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
    EXPECT_EQ(AppRouter::authenticatedRouterConfig()->location(), "/?tab=spaces");
    EXPECT_NE(onScreen("rail-feed"), nullptr);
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

    EXPECT_TRUE(signedInShellMounted());
    runLogoutFromTap(*container).ignore();
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    EXPECT_FALSE(signedInShellMounted());
    SignInForm& form = loginPage()->signInForm();
    EXPECT_FALSE(form.controller().busy());
    EXPECT_EQ(form.submitButton().label(), "Sign in");
    EXPECT_TRUE(form.submitButton().enabled());
    signInFromThePage();
    EXPECT_TRUE(runAdvancing([&] { return mainPageShown(); }));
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
    auto signedInRouter = AppRouter::authenticatedRouterConfig();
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
    makeContainer();
    app = Gtk::manage(new QuorvaneApp(*container));
    // Before the loop runs, the restore is still on its way.
    EXPECT_EQ(app->controller().view().mode, RootMode::splash);
    EXPECT_TRUE(app->controller().routeRequested("/spaces/s1", "tab=about"));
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
    EXPECT_FALSE(app->controller().routeRequested("/spaces/s2"));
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
    provideSessionService("userCacheSyncProvider", watchedServiceProvider);
    provideSessionService("notificationsControllerProvider", listenedServiceProvider);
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
    provideSessionService("userCacheSyncProvider", watchedServiceProvider);
    provideSessionService("setupOneSignalUserObserversProvider", brokenServiceProvider);
    provideSessionService("locationPreloaderProvider", watchedServiceProvider);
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
    attachSessionExpiryListener();
    publishSessionExpired("Please sign in again.");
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
    attachSessionExpiryListener();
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

}  // namespace
