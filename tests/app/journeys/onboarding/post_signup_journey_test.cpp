// A new member's first steps through the application wired as main wires
// it, in a real window against the local backend: activating the account
// lands on the welcome, "Open my feed" goes home, and once the first feed has
// loaded the tour opens over it, read over the accessibility bus by another
// process. A restart with the same device does not show it again.
#include "tests/app/journeys/onboarding/onboarding_journey.h"

#include "app/config/router/app_router.h"
#include "app/services/auth/session/session_end.h"
#include "app/config/router/records/onboarding.h"
#include "app/config/router/router_hooks.h"
#include "app/services/auth/store/credential_keys.h"
#include "app/views/main/main_page.h"
#include "app/views/auth/activate/activate_account_page.h"
#include "app/views/onboarding/post_signup/post_signup_store.h"
#include "app/views/onboarding/post_signup/post_signup_tour_page.h"
#include "app/views/onboarding/post_signup/post_signup_welcome_page.h"
#include "app/widgets/quorvane/m_button.h"
#include "devserver/areas/waitlist/waitlist_api.h"
#include "tests/app/views/themed_screenshot.h"
#include "tests/platform/prefs/memory_preferences.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class PostSignupJourneyTest : public OnboardingJourneyTest {
protected:
    // The wired application in a window, the seeded applicant's e-mailed
    // link opened and their first password set.
    void activateTheSeededApplicant() {
        wireAsTheStartUp();
        openTheApp(1440, 900);
        AppRouter::loginRouterConfig(*container)->go(std::string("/activate/") + devserver::WaitlistApi::kSeedActivationToken);
        ASSERT_TRUE(waitFor([&] { return onScreen(ActivateAccountPage::kName) != nullptr; }));
        auto* activate = dynamic_cast<ActivateAccountPage*>(onScreen(ActivateAccountPage::kName));
        activate->passwordField().setText("jordans-first-password");
        activate->activateButton().clicked();
    }
    PostSignupTourPage* tour() { return dynamic_cast<PostSignupTourPage*>(onScreen(PostSignupTourPage::kName)); }
};

TEST_F(PostSignupJourneyTest, ActivationLandsOnTheWelcomeAndTheTourOpensOnceAfterTheFirstFeed) {
    ASSERT_NO_FATAL_FAILURE(activateTheSeededApplicant());

    ASSERT_TRUE(waitFor([&] { return onScreen(PostSignupWelcomePage::kName) != nullptr; }));
    auto* welcome = dynamic_cast<PostSignupWelcomePage*>(onScreen(PostSignupWelcomePage::kName));
    ASSERT_TRUE(welcome->record());
    EXPECT_FALSE(welcome->record()->joinedSpace());
    EXPECT_FALSE(PostSignupStore::welcomePending(*store));
    EXPECT_FALSE(PostSignupStore::aboutYouPending(*store));
    EXPECT_TRUE(PostSignupStore::tourPending(*store));
    const auto youreIn = overTheBus("postSignup.youreIn");
    EXPECT_TRUE(names(youreIn, "You're in, Jordan.")) << youreIn.size();
    EXPECT_TRUE(names(youreIn, "Open my feed"));
    saveScreenshot("post_signup_journey_welcome");

    auto* openFeed = dynamic_cast<MButton*>(onScreen("postSignup.openFeed"));
    ASSERT_NE(openFeed, nullptr);
    openFeed->clicked();
    ASSERT_TRUE(waitFor([&] { return tour() != nullptr; }));
    EXPECT_EQ(AppRouter::authenticatedRouterConfig(*container)->location(), "/welcome-tour");
    EXPECT_FALSE(PostSignupStore::tourPending(*store));
    const auto tools = overTheBus("postSignup.tools");
    EXPECT_TRUE(names(tools, "Three things worth trying"));
    EXPECT_TRUE(names(tools, "Case card export. Export a polished card of your case to share with a colleague or on social."));
    saveScreenshot("post_signup_journey_tour");
    dynamic_cast<PostSignupTourPage*>(tour())->toFeed();
    ASSERT_TRUE(waitFor([&] { return tour() == nullptr && onScreen("main-page") != nullptr; }));

    // A restart on the same device: home, and no tour.
    window.reset();
    viewtest::settle(loop, 2);
    openTheApp(1440, 900);
    ASSERT_TRUE(waitFor([&] { return onScreen("main-page") != nullptr; }));
    const gint64 until = g_get_monotonic_time() + 2 * G_USEC_PER_SEC;
    waitFor([&] { return tour() != nullptr || g_get_monotonic_time() > until; });
    EXPECT_EQ(tour(), nullptr);
    EXPECT_NE(AppRouter::authenticatedRouterConfig(*container)->location(), "/welcome-tour");
}

// A's welcome is open when A signs out and B signs in: B lands home, is
// greeted with nothing of A's, and no tour of A's opens over B's feed.
TEST_F(PostSignupJourneyTest, AsWelcomeOpenWhileBSignsInShowsBNothingOfA) {
    ASSERT_NO_FATAL_FAILURE(activateTheSeededApplicant());
    ASSERT_TRUE(waitFor([&] { return onScreen(PostSignupWelcomePage::kName) != nullptr; }));
    const std::string jordan = store->getString(kAuthenticatedUserId).value_or("");
    ASSERT_FALSE(jordan.empty());
    // A second greeting of A's, with a space, waiting on the device.
    auto again = PostSignupStore::markPending(*store, jordan,
                                              PostSignupRecord{std::nullopt, std::string("space-of-jordan"), std::string("Jordan's Club")});
    ASSERT_TRUE(waitFor([&] { return again.isReady(); }));

    auto signingOut = runLogoutFromTap(*container);
    ASSERT_TRUE(waitFor([&] { return signingOut.isReady(); }));
    // The signed-out router is still where A came in.
    AppRouter::loginRouterConfig(*container)->go("/login");
    ASSERT_TRUE(waitFor([&] { return loginPage() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage(kDemoEmail, kDemoPassword, [&](const auto& done) { return waitFor(done); }));
    EXPECT_EQ(onScreen(PostSignupWelcomePage::kName), nullptr);
    EXPECT_FALSE(PostSignupStore::welcomePending(*store));
    AppRouter::authenticatedRouterConfig(*container)->go("/welcome");
    ASSERT_TRUE(waitFor([&] { return AppRouter::authenticatedRouterConfig(*container)->location() == "/"; }));
    EXPECT_FALSE(viewtest::hasLabel(window.get(), "You joined Jordan's Club"));
    const gint64 until = g_get_monotonic_time() + 2 * G_USEC_PER_SEC;
    waitFor([&] { return tour() != nullptr || g_get_monotonic_time() > until; });
    EXPECT_EQ(tour(), nullptr);
}

// The seams the onboarding fills, as the start-up wires them: activation
// marks the welcome, the tour and the questions for the new member, the
// signed-in router reads the welcome, both pages are registered, and the
// home view is wrapped in the tour gate.
TEST(PostSignupProductionWiring, TheOnboardingSeamsAreFilled) {
    platform::TestEventLoop loop;
    platform::ProviderContainer::Options options;
    options.overrides = arrivedAreaOverrides();
    platform::ProviderContainer container(std::move(options));
    quorvane::testing::MemoryPreferences prefs;
    const ActivationHooks activation = platform::read(container, activationHooksProvider);
    ASSERT_TRUE(activation.markPostSignupPending);
    auto marking = activation.markPostSignupPending(prefs, "new-member");
    loop.runUntilIdle();
    ASSERT_TRUE(marking.isReady());
    EXPECT_EQ(prefs.getString("onboarding_post_signup_welcome_new-member"), "{}");
    EXPECT_EQ(prefs.getBool("onboarding_post_signup_tour_new-member"), true);
    EXPECT_EQ(prefs.getBool("onboarding_about_you_new-member"), true);

    const auto hooks = platform::read(container, routerHooksProvider);
    EXPECT_FALSE(hooks->welcomePending(prefs));
    prefs.values[kAuthenticatedUserId] = std::string("new-member");
    EXPECT_TRUE(hooks->welcomePending(prefs));
    EXPECT_TRUE(hooks->pages.count(PostSignupRouteNames::welcome));
    EXPECT_TRUE(hooks->pages.count(PostSignupRouteNames::tour));

    viewtest::startGtk();
    const MainPageSlots slots = mainPageSlotsOf(&container);
    ASSERT_TRUE(slots.mainViewGate);
    Gtk::Window window;
    auto* home = Gtk::make_managed<Gtk::Label>("home");
    Gtk::Widget* gated = slots.mainViewGate(*home, &container);
    window.add(*gated);
    bool toured = false;
    for (Gtk::Widget* w = home->get_parent(); w; w = w->get_parent())
        toured = toured || dynamic_cast<PostSignupTourGate*>(w) != nullptr;
    EXPECT_TRUE(toured) << "the home view sits in the tour gate";
}

}  // namespace
