// The registration page on the signed-out router in a window, against the
// local backend in this process and its seeded invitations: the first step
// of a live invitation, the error views of an expired and an accepted one,
// Retry after three server errors, the back button and step bar of later
// steps with their announcement, and the brand panel's slot from 900 wide.
#include "../auth_view_test_support.h"
#include "app/views/auth/invite_registration/invite_registration_page.h"
#include "app/views/auth/onboarding/onboarding_progress_bar.h"
#include "devserver/areas/invites/invites_api.h"
#include "platform/router/gtk/navigator.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class InviteRegistrationPageTest : public AuthViewTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        routerHooks->pages["invite-registration"] = buildInviteRegistrationPage;
        openStore();
        store->setBool("IS_FIRST_TIME", false).ignore();
        loop.runUntilIdle();
    }
    void open(const std::string& inviteSeed, int width = 1000) {
        makeContainer();
        router = AppRouter::loginRouterConfig(*container);
        router->attachContainer(container.get());
        router->go("/invite/" + devserver::demoInviteId(inviteSeed));
        show(*platform::createNavigator(router), width, 900);
        viewtest::runUntil(loop, [&] { return page() != nullptr; });
    }
    InviteRegistrationPage* page() { return find<InviteRegistrationPage>(InviteRegistrationPage::kName); }
    bool settledOn(InviteRegistrationView view) {
        return runAdvancing([&] { return page() && page()->view() == view; });
    }
    bool shows(const std::string& text, Gtk::Widget* under = nullptr) {
        for (const std::string& t : viewtest::labelTextsUnder(under ? under : page()))
            if (t == text) return true;
        return false;
    }
    std::shared_ptr<platform::Router> router;
};

TEST_F(InviteRegistrationPageTest, ALiveInvitationOpensOnItsFirstStep) {
    open("new-dentist");
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
    ASSERT_NE(page()->pages(), nullptr);
    ASSERT_NE(page()->currentStandIn(), nullptr);
    EXPECT_TRUE(shows("Grace Liu invited you to Quorvane.", page()->currentStandIn())) << "the welcome step's title";
    EXPECT_FALSE(page()->backButton()->get_visible()) << "no back on the first step";
    EXPECT_EQ(page()->progressBar(), nullptr);

    page()->currentStandIn()->continueButton().clicked();
    viewtest::settle(loop, 4);
    EXPECT_TRUE(page()->controller().isCurrentStep(InviteOnboardingStep::role));
    ASSERT_NE(page()->progressBar(), nullptr);
    EXPECT_EQ(accessibleName(*page()->progressBar()), "Step 2 of 8");
    EXPECT_TRUE(page()->backButton()->get_visible());
    EXPECT_EQ(accessibleName(*page()), "Step 2 of 8. Confirm your role") << "the move is announced";
    page()->backButton()->clicked();
    viewtest::settle(loop, 4);
    EXPECT_TRUE(page()->controller().isCurrentStep(InviteOnboardingStep::welcome));
    EXPECT_FALSE(page()->backButton()->get_visible());
}

TEST_F(InviteRegistrationPageTest, ExpiredAndAcceptedInvitationsShowTheirErrorViews) {
    open("new-expired");
    ASSERT_TRUE(settledOn(InviteRegistrationView::error));
    EXPECT_TRUE(shows("Invitation Expired"));
    EXPECT_TRUE(shows("This invitation is no longer valid. Ask your inviter to resend the invitation."));
    window.reset();
    router.reset();
    open("new-accepted");
    ASSERT_TRUE(settledOn(InviteRegistrationView::error));
    EXPECT_TRUE(shows("Invitation Already Accepted"));
    EXPECT_TRUE(shows("This invitation has already been used. Please sign in."));
}

TEST_F(InviteRegistrationPageTest, AnExistingAccountIsSentToSignIn) {
    open("new-existing-account");
    ASSERT_TRUE(settledOn(InviteRegistrationView::existingAccount));
    EXPECT_TRUE(shows("You already have an account"));
}

TEST_F(InviteRegistrationPageTest, RetryAfterThreeServerErrorsLoadsIt) {
    server->faults().failNext("GET", "/public/invites/:id", 503, 3);
    open("new-dentist");
    ASSERT_TRUE(settledOn(InviteRegistrationView::lookupFailed));
    EXPECT_TRUE(shows("We couldn't load this invitation"));
    auto* retry = find<Gtk::Button>("auth.linkError.primary");
    ASSERT_NE(retry, nullptr);
    retry->clicked();
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
}

TEST_F(InviteRegistrationPageTest, TheBrandPanelSlotIsThereFrom900Wide) {
    for (const auto& [width, wide] : {std::pair{899, false}, std::pair{900, true}}) {
        open("new-dentist", width);
        ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
        viewtest::settle(loop, 4);
        EXPECT_EQ(page()->wide(), wide) << width;
        EXPECT_EQ(page()->brandPanelSlot()->get_visible(), wide) << width;
        window.reset();
        router.reset();
    }
}

// For a person to look at (with QUORVANE_SCREENSHOT_DIR): the second step
// wide and narrow, and an expired invitation.
TEST_F(InviteRegistrationPageTest, ScreenshotsWideAndNarrow) {
    for (const auto& [width, name] : {std::pair{1440, "invite-registration-1440"}, std::pair{480, "invite-registration-480"}}) {
        open("new-dentist", width);
        ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
        page()->currentStandIn()->continueButton().clicked();
        viewtest::runUntil(loop, [&] { return !page()->pages()->get_transition_running(); });
        viewtest::paintFrames(*window, loop, 3);
        viewtest::screenshotIfAsked(*window, name);
        window.reset();
        router.reset();
    }
    open("new-expired", 1440);
    ASSERT_TRUE(settledOn(InviteRegistrationView::error));
    viewtest::paintFrames(*window, loop, 2);
    viewtest::screenshotIfAsked(*window, "invite-registration-expired");
}

}  // namespace
