// Making an account from an invitation through the application wired as
// main() wires it, signed out, in a real window against the local backend,
// read over the accessibility bus: the seeded dentist's invitation walks
// every step (the NPI from the invitation and "Is this you?" with the
// locked names, no photo, the phone, the pledge held, the mailed code, the
// password and the terms), "Create account" shows the signing-in view and
// the new member lands on the signed-in side where the invitation asks.
#include "tests/app/config/quorvane_app/app_journey.h"

#include "app/config/router/app_router.h"
#include "app/views/auth/invite_registration/invite_identity_step.h"
#include "app/views/auth/invite_registration/invite_npi_lookup_flow.h"
#include "app/views/auth/invite_registration/invite_registration_page.h"
#include "app/views/auth/invite_registration/invite_step_panels.h"
#include "app/views/auth/pledge/pii_pledge_views.h"
#include "app/views/shared/npi/npi_locked_name_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "devserver/areas/invites/invites_api.h"
#include "tests/app/journeys/bus_reads.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

using Step = InviteOnboardingStep;

class InviteSignupJourneyTest : public AppJourneyTest {
protected:
    void TearDown() override {
        window.reset();
        viewtest::settle(loop, 2);
        AppJourneyTest::TearDown();
    }
    bool waitFor(const std::function<bool()>& done) { return waitAnsweringInRealTime(done); }
    std::vector<bus_reads::BusNode> overTheBus() {
        return bus_reads::windowOverTheBus(QUORVANE_ATSPI_TREE_PROBE, [&](const auto& done) { return waitFor(done); });
    }
    InviteRegistrationPage* page() { return dynamic_cast<InviteRegistrationPage*>(onScreen(InviteRegistrationPage::kName)); }
    InviteRegistrationController& controller() { return page()->controller(); }
    bool on(Step step) {
        return page() && page()->view() == InviteRegistrationView::steps && controller().isCurrentStep(step) &&
               page()->currentPanel() && page()->pages() && !page()->pages()->get_transition_running();
    }
    // The step's primary button, as a person presses it.
    void pressPrimary() {
        for (Gtk::Widget* w : viewtest::findAll(page()->currentPanel(), InvitePrimaryButton::kName))
            if (auto* b = dynamic_cast<Gtk::Button*>(w); b && b->get_mapped()) {
                b->clicked();
                return;
            }
        ADD_FAILURE() << "no primary button on screen";
    }
    void shot(const std::string& name) {
        saveScreenshot(name + "_1440");
        window->resize(900, 900);
        viewtest::settle(loop, 4);
        saveScreenshot(name + "_900");
        window->resize(1440, 900);
        viewtest::settle(loop, 4);
    }
    std::string mailedCode() {
        std::lock_guard lock(logMutex);
        if (mails.empty()) return "";
        return mails.back().substr(mails.back().rfind(' ') + 1);
    }
};

TEST_F(InviteSignupJourneyTest, TheSeededDentistWalksEveryStepAndLandsSignedIn) {
    wireAsTheStartUp();
    openTheApp(1440, 900);
    const std::string inviteId = devserver::demoInviteId("new-dentist");
    AppRouter::loginRouterConfig(*container)->go("/invite/" + inviteId);
    ASSERT_TRUE(waitFor([&] { return on(Step::welcome); }));
    auto nodes = overTheBus();
    EXPECT_TRUE(bus_reads::named(nodes, "Get started", "push button")) << bus_reads::listOf(nodes);
    EXPECT_TRUE(bus_reads::named(nodes, "I already have an account", "push button")) << bus_reads::listOf(nodes);
    shot("invite_journey_welcome");
    pressPrimary();

    ASSERT_TRUE(waitFor([&] { return on(Step::role); }));
    nodes = overTheBus();
    EXPECT_TRUE(bus_reads::named(nodes, "Confirm your role")) << bus_reads::listOf(nodes);
    shot("invite_journey_role");
    pressPrimary();

    ASSERT_TRUE(waitFor([&] { return on(Step::identity); }));
    auto* identity = dynamic_cast<InviteIdentityStep*>(page()->currentPanel());
    ASSERT_NE(identity, nullptr);
    ASSERT_NE(identity->npiEntry(), nullptr);
    EXPECT_EQ(identity->npiEntry()->get_text(), "1765432103") << "the NPI from the invitation";
    ASSERT_TRUE(waitFor([&] { return controller().npiLookupFlow()->identityFieldsLocked(); }));
    nodes = overTheBus();
    EXPECT_TRUE(bus_reads::named(nodes, "Is this you?")) << bus_reads::listOf(nodes);
    EXPECT_TRUE(bus_reads::named(nodes, "Not me", "push button")) << bus_reads::listOf(nodes);
    EXPECT_TRUE(identity->firstName()->locked());
    EXPECT_TRUE(identity->lastName()->locked());
    EXPECT_EQ(identity->lastName()->entry().get_text(), "Alvarez");
    shot("invite_journey_identity");
    pressPrimary();

    ASSERT_TRUE(waitFor([&] { return on(Step::photo); }));
    nodes = overTheBus();
    EXPECT_TRUE(bus_reads::named(nodes, "Skip", "push button")) << bus_reads::listOf(nodes);
    shot("invite_journey_photo");
    auto* skip = dynamic_cast<Gtk::Button*>(onScreen("inviteOnboarding.photoSkip"));
    ASSERT_NE(skip, nullptr);
    skip->clicked();

    ASSERT_TRUE(waitFor([&] { return on(Step::phone); }));
    auto* phone = dynamic_cast<InvitePhoneStep*>(page()->currentPanel());
    ASSERT_NE(phone, nullptr);
    type(phone->entry(), "5035550177");
    shot("invite_journey_phone");
    pressPrimary();

    ASSERT_TRUE(waitFor([&] { return on(Step::pledge); }));
    nodes = overTheBus();
    EXPECT_TRUE(bus_reads::named(nodes, "One rule keeps this safe.")) << bus_reads::listOf(nodes);
    shot("invite_journey_pledge");
    HoldToAgreeButton* hold = nullptr;
    for (Gtk::Widget* w : viewtest::findAll(page()->currentPanel(), "piiPledge.holdButton"))
        if (auto* h = dynamic_cast<HoldToAgreeButton*>(w); h && h->get_mapped()) hold = h;
    ASSERT_NE(hold, nullptr);
    hold->pressDown();
    ASSERT_TRUE(waitFor([&] { return hold->completed() || on(Step::verifyEmail); }));
    hold->release();

    ASSERT_TRUE(waitFor([&] { return on(Step::verifyEmail); }));
    auto* verify = dynamic_cast<InviteVerifyEmailStep*>(page()->currentPanel());
    ASSERT_NE(verify, nullptr);
    nodes = overTheBus();
    EXPECT_TRUE(bus_reads::named(nodes, "Send code", "push button")) << bus_reads::listOf(nodes);
    verify->primary().clicked();
    ASSERT_TRUE(waitFor([&] { return verify->codeEntry().is_visible() && !mailedCode().empty(); }));
    nodes = overTheBus();
    EXPECT_TRUE(bus_reads::named(nodes, "6-digit code")) << bus_reads::listOf(nodes);
    shot("invite_journey_code");
    type(verify->codeEntry(), mailedCode());

    ASSERT_TRUE(waitFor([&] { return on(Step::password); })) << "the last digit confirms the code";
    auto* password = dynamic_cast<InvitePasswordStep*>(page()->currentPanel());
    ASSERT_NE(password, nullptr);
    type(password->password().entry(), "rosa-first-password");
    password->terms().box().set_active(true);
    nodes = overTheBus();
    EXPECT_TRUE(bus_reads::named(nodes, "Secure your account")) << bus_reads::listOf(nodes);
    EXPECT_TRUE(bus_reads::named(nodes, "I agree to the Terms of Service and Privacy Policy", "check box"))
        << bus_reads::listOf(nodes);
    EXPECT_TRUE(bus_reads::named(nodes, "Create account", "push button")) << bus_reads::listOf(nodes);
    shot("invite_journey_password");
    password->createAccount().clicked();

    bool sawSigningIn = false;
    ASSERT_TRUE(waitFor([&] {
        if (page() && page()->view() == InviteRegistrationView::signingIn) sawSigningIn = true;
        return store->getString("AUTHENTICATED_USER_ID").has_value() && onScreen(InviteRegistrationPage::kName) == nullptr;
    }));
    EXPECT_TRUE(sawSigningIn) << "the signing-in view while the session is made";
    ASSERT_TRUE(waitFor([&] { return AppRouter::authenticatedRouterConfig(*container)->location() == "/welcome"; }))
        << AppRouter::authenticatedRouterConfig(*container)->location();
    ASSERT_TRUE(waitFor([&] {
        for (const std::string& t : viewtest::labelTextsUnder(window.get()))
            if (t == "You joined Periodontal Study Club") return true;
        return false;
    }));
    nodes = overTheBus();
    EXPECT_FALSE(bus_reads::named(nodes, "Create account", "push button")) << "the signed-in side";
    EXPECT_TRUE(bus_reads::named(nodes, "You joined Periodontal Study Club"))
        << "the welcome names the invitation's space\n" << bus_reads::listOf(nodes);
    shot("invite_journey_signed_in");
}

}  // namespace
