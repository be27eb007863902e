// Where the about-you questions are offered, through the application wired as
// main wires it, in a real window against the local backend with the switch
// on: the demo member's home shows the card above the feed (read over the
// accessibility bus) and Start opens "/about-you"; Settings lists "About you"
// right after the theme; a member who has just joined lands on "/about-you"
// when she signs in. A's redirect never follows B.
#include "tests/app/journeys/onboarding/onboarding_journey.h"

#include <gtkmm/container.h>

#include "app/config/router/app_router.h"
#include "app/services/auth/session/session_end.h"
#include "app/views/onboarding/about_you/about_you_home.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class AboutYouEntryJourneyTest : public OnboardingJourneyTest {
protected:
    void SetUp() override {
        backendSettings["onboarding-v2"] = "on";
        OnboardingJourneyTest::SetUp();
    }
    bool visibleOnScreen(const std::string& key) {
        Gtk::Widget* w = onScreen(key);
        return w && w->is_visible() && w->get_mapped();
    }
    std::string location() { return AppRouter::authenticatedRouterConfig(*container)->location(); }
    void openSignedOut() {
        wireAsTheStartUp();
        openTheApp(1440, 900);
    }
};

TEST_F(AboutYouEntryJourneyTest, TheDemoMembersHomeOffersTheCardAndSettingsTheEntry) {
    ASSERT_NO_FATAL_FAILURE(openSignedOut());
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage(kDemoEmail, kDemoPassword, [&](const auto& done) { return waitFor(done); }));
    ASSERT_TRUE(waitFor([&] { return visibleOnScreen("aboutYou.card"); }));
    EXPECT_EQ(location(), "/") << "ten days old: no redirect, the card only";
    const auto card = overTheBus("aboutYou.card");
    EXPECT_TRUE(names(card, "Tell us about you."));
    EXPECT_TRUE(names(card, "Start"));
    EXPECT_TRUE(names(card, "Dismiss"));
    saveScreenshot("about_you_home_card");
    window->resize(480, 860);
    ASSERT_TRUE(waitFor([&] { return window->get_allocated_width() <= 600 && visibleOnScreen("aboutYou.card"); }));
    saveScreenshot("about_you_home_card_narrow");
    window->resize(1440, 900);
    ASSERT_TRUE(waitFor([&] { return window->get_allocated_width() > 1000; }));

    AppRouter::authenticatedRouterConfig(*container)->go("/settings");
    ASSERT_TRUE(waitFor([&] { return visibleOnScreen("settings.aboutYou"); }));
    // Right after the theme row in the Preferences section.
    Gtk::Widget* theme = onScreen("settings-theme-row");
    Gtk::Widget* entry = onScreen("about-you-settings-slot");
    ASSERT_TRUE(theme && entry);
    auto* list = dynamic_cast<Gtk::Container*>(entry->get_parent());
    ASSERT_NE(list, nullptr);
    const auto children = list->get_children();
    auto at = std::find(children.begin(), children.end(), entry);
    ASSERT_NE(at, children.begin());
    EXPECT_EQ(*std::prev(at), theme->get_parent()) << "the theme row's slot comes just before";
    const auto row = overTheBus("settings.aboutYou");
    EXPECT_TRUE(names(row, "About you, What you do, where you work and what you want help with") || names(row, "About you"));
    saveScreenshot("about_you_settings_entry");

    AppRouter::authenticatedRouterConfig(*container)->go("/");
    ASSERT_TRUE(waitFor([&] { return visibleOnScreen("aboutYou.card.start"); }));
    dynamic_cast<Gtk::Button*>(onScreen("aboutYou.card.start"))->clicked();
    ASSERT_TRUE(waitFor([&] { return location() == "/about-you"; }));
}

TEST_F(AboutYouEntryJourneyTest, AMemberWhoHasJustJoinedLandsOnTheQuestions) {
    ASSERT_NO_FATAL_FAILURE(openSignedOut());
    ASSERT_NO_FATAL_FAILURE(submitSignIn("ivy.novak@quorvane.test", kDemoPassword, [&](const auto& done) { return waitFor(done); }));
    ASSERT_TRUE(waitFor([&] { return location() == "/about-you"; })) << location();
    EXPECT_EQ(loginPage(), nullptr);
}

// A, who has just joined, signs out before any page of hers is shown and B
// signs in: B lands home with her own card, and nothing sends B to A's
// questions.
TEST_F(AboutYouEntryJourneyTest, ANewMembersRedirectNeverFollowsTheNextMember) {
    ASSERT_NO_FATAL_FAILURE(openSignedOut());
    ASSERT_NO_FATAL_FAILURE(submitSignIn("ivy.novak@quorvane.test", kDemoPassword, [&](const auto& done) { return waitFor(done); }));
    ASSERT_TRUE(waitFor([&] { return location() == "/about-you"; })) << location();
    auto signingOut = runLogoutFromTap(*container);
    ASSERT_TRUE(waitFor([&] { return signingOut.isReady(); }));
    AppRouter::loginRouterConfig(*container)->go("/login");
    ASSERT_TRUE(waitFor([&] { return loginPage() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage(kDemoEmail, kDemoPassword, [&](const auto& done) { return waitFor(done); }));
    ASSERT_TRUE(waitFor([&] { return visibleOnScreen("aboutYou.card"); }));
    const gint64 until = g_get_monotonic_time() + 2 * G_USEC_PER_SEC;
    waitFor([&] { return location() != "/" || g_get_monotonic_time() > until; });
    EXPECT_EQ(location(), "/");
}

}  // namespace
