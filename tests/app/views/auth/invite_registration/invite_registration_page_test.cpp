// The registration page on the signed-out router in a window, against the
// local backend in this process and its seeded invitations: the first step
// of a live invitation, the error views of an expired and an accepted one,
// Retry after three server errors, the back button and step bar of later
// steps with their announcement, and the brand panel's slot from 900 wide.
#include "../auth_view_test_support.h"
#include "app/views/auth/invite_registration/invite_registration_page.h"
#include "app/views/auth/invite_registration/invite_brand_panel.h"
#include "app/views/auth/invite_registration/invite_email_code_flow.h"
#include "app/views/auth/invite_registration/invite_registration_policy.h"
#include "app/views/auth/invite_registration/invite_role_card.h"
#include "app/views/auth/invite_registration/invite_identity_step.h"
#include "app/views/auth/invite_registration/invite_npi_lookup_flow.h"
#include "app/views/auth/invite_registration/invite_step_panels.h"
#include "app/views/auth/invite_registration/invite_social_flow.h"
#include "app/views/auth/social/social_views.h"
#include "app/services/auth/store/session_preferences.h"
#include "devserver/areas/social_sign_in/social_accounts.h"
#include "devserver/server/demo_seed.h"

#include <atomic>
#include <ctime>
#include "app/views/auth/invite_registration/npi_identity_lock.h"
#include "app/views/auth/login/login_hooks.h"
#include "app/views/auth/onboarding/invite_onboarding_state.h"
#include "app/views/shared/widgets/password_field.h"
#include "app/views/shared/npi/npi_links.h"
#include "app/views/shared/npi/npi_locked_name_field.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/snackbar_host.h"
#include "app/views/auth/onboarding/onboarding_progress_bar.h"
#include "devserver/areas/invites/invites_api.h"
#include "platform/router/gtk/navigator.h"
#include "app/services/auth/session/session_end.h"
#include "app/views/auth/pending_invite_profile_photo/pending_invite_profile_photo.h"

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
        makeContainer(extraOverrides);
        router = AppRouter::loginRouterConfig(*container);
        router->attachContainer(container.get());
        if (overSignIn) {
            router->go("/login");
            router->push("/invite/" + devserver::demoInviteId(inviteSeed)).ignore();
        } else {
            router->go("/invite/" + devserver::demoInviteId(inviteSeed));
        }
        // A snackbar host and the dialogs' layers around the pages, as the
        // window has.
        auto* host = Gtk::make_managed<platform::SnackbarHost>();
        auto* layers = Gtk::make_managed<platform::OverlayHost>();
        layers->add(*platform::createNavigator(router));
        host->add(*layers);
        show(*host, width, 900);
        viewtest::runUntil(loop, [&] { return page() != nullptr; });
    }
    std::vector<platform::ProviderOverride> extraOverrides;
    // Walks the seeded dentist's invitation to its password step: the
    // last name, the pledge and the mailed code.
    InvitePasswordStep* toThePasswordStep() {
        InviteRegistrationController& c = page()->controller();
        c.setText(InviteRegistrationController::Field::lastName, "Alvarez");
        c.syncDraft();
        c.onPledgeAgreed(PiiPledgeAcceptance{kCurrentPiiPledgeVersion});
        c.onboardingNotifier()->goTo(InviteOnboardingStep::verifyEmail);
        viewtest::settle(loop, 2);
        auto flow = c.emailCodeFlow();
        auto sent = flow->sendEmailCode();
        if (!runAdvancing([&] { return flow->pendingVerificationId().has_value(); })) return nullptr;
        std::string code;
        {
            std::lock_guard lock(logMutex);
            if (mails.empty()) return nullptr;
            code = mails.back().substr(mails.back().rfind(' ') + 1);
        }
        flow->setCode(code);
        auto confirmed = flow->confirmEmailCode();
        if (!runAdvancing([&] { return c.isCurrentStep(InviteOnboardingStep::password); })) return nullptr;
        return dynamic_cast<InvitePasswordStep*>(page()->currentPanel());
    }
    // The invitation opened over the sign-in page, so Back can leave it.
    bool overSignIn = false;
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
    auto* welcome = dynamic_cast<InviteWelcomeStep*>(page()->currentPanel());
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(shows("Grace Liu invited you to Quorvane.", welcome)) << "the welcome step's headline";
    EXPECT_TRUE(shows("Invitation", welcome));
    EXPECT_FALSE(page()->backButton()->get_visible()) << "no back on the first step";
    EXPECT_EQ(page()->progressBar(), nullptr);
    auto* start = dynamic_cast<InvitePrimaryButton*>(welcome->firstField());
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(accessibleName(*start), "Get started");

    start->clicked();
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
        // The inviter's words and the logo show once: beside the steps when
        // wide, in the welcome step when narrow.
        auto* welcome = page()->currentPanel();
        ASSERT_NE(welcome, nullptr);
        auto visibleUnder = [](Gtk::Widget* root, const char* name) {
            int n = 0;
            for (Gtk::Widget* w : viewtest::findAll(root, name)) n += w->is_visible() ? 1 : 0;
            return n;
        };
        EXPECT_EQ(visibleUnder(welcome, InviteInviterMessageBlock::kName), wide ? 0 : 1) << width;
        EXPECT_EQ(visibleUnder(page()->brandPanelSlot(), InviteInviterMessageBlock::kName), wide ? 1 : 0) << width;
        EXPECT_TRUE(shows("Join our periodontal case reviews.", wide ? page()->brandPanelSlot() : welcome)) << width;
        window.reset();
        router.reset();
    }
}

TEST_F(InviteRegistrationPageTest, BackStepsBackOnLaterStepsAndLeavesOnlyFromTheFirst) {
    overSignIn = true;
    open("new-dentist");
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
    page()->controller().continueFrom(InviteOnboardingStep::welcome);
    viewtest::settle(loop, 4);
    ASSERT_TRUE(page()->controller().isCurrentStep(InviteOnboardingStep::role));
    EXPECT_TRUE(router->backDispatcher().handleBack());
    viewtest::settle(loop, 4);
    ASSERT_NE(page(), nullptr) << "a later step's Back stays on the page";
    EXPECT_TRUE(page()->controller().isCurrentStep(InviteOnboardingStep::welcome));
    EXPECT_TRUE(router->backDispatcher().handleBack());
    EXPECT_TRUE(runAdvancing([&] { return page() == nullptr; })) << "the first step's Back leaves it";
    EXPECT_EQ(router->location(), "/login");
}

TEST_F(InviteRegistrationPageTest, StepsMoveWithoutSlidingWhenTheDesktopAsksForNoAnimations) {
    GtkSettings* settings = gtk_settings_get_default();
    gboolean before = TRUE;
    g_object_get(settings, "gtk-enable-animations", &before, nullptr);
    for (const gboolean animations : {gboolean(TRUE), gboolean(FALSE)}) {
        g_object_set(settings, "gtk-enable-animations", animations, nullptr);
        open("new-dentist");
        ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
        page()->controller().continueFrom(InviteOnboardingStep::welcome);
        EXPECT_EQ(page()->pages()->get_transition_running(), animations == TRUE) << animations;
        EXPECT_EQ(page()->pages()->get_visible_child_name(),
                  std::string(page()->controller().onboarding().step().name()));
        window.reset();
        router.reset();
    }
    g_object_set(settings, "gtk-enable-animations", before, nullptr);
}

TEST_F(InviteRegistrationPageTest, TheLegalPagesOpenOutsideAndOneThatCannotSaysSo) {
    std::vector<std::string> launched;
    bool opens = true;
    ExternalUrlLauncher launcher;
    launcher.launch = [&](const std::string& url) {
        launched.push_back(url);
        return platform::makeReadyFuture(opens);
    };
    extraOverrides.push_back(externalUrlLauncherProvider.overrideWithValue(launcher));
    open("new-dentist");
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
    page()->openTermsOfService();
    viewtest::settle(loop, 2);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], termsOfServiceUrl());
    auto* host = platform::SnackbarHost::of(*page());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->currentMessage(), "");
    opens = false;
    page()->openPrivacyPolicy();
    viewtest::settle(loop, 2);
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[1], privacyPolicyUrl());
    EXPECT_EQ(host->currentMessage(), std::string("Could not open ") + privacyPolicyUrl());
}

TEST_F(InviteRegistrationPageTest, TheRoleCardNamesTheRoleItsLinesAndItsInviter) {
    InviteModel dentist;
    dentist.metadata = nlohmann::ordered_json{{"memberType", "dentist"}, {"jobPos", "Associate"}};
    InviteModel staff;
    staff.metadata = nlohmann::ordered_json{{"memberType", "dentalStaff"}, {"isLicensedDentist", "true"}};
    InviteModel unknown;
    unknown.metadata = nlohmann::ordered_json{{"memberType", "ceramist"}};
    struct Case {
        const InviteModel* invite;
        std::string label;
    };
    for (const Case& c : {Case{&dentist, "Role: Clinician. Associate. Set by your inviter"},
                          Case{&staff, "Role: " + inviteRoleName(&staff) + ". Licensed clinician. Set by your inviter"},
                          Case{&unknown, "Role: ceramist. Set by your inviter"}}) {
        InviteRoleCard card(c.invite);
        EXPECT_EQ(card.get_name(), "inviteOnboarding.roleCard");
        EXPECT_EQ(accessibleName(card), c.label);
        EXPECT_EQ(inviteRoleCardLabel(c.invite), c.label);
    }
}

TEST_F(InviteRegistrationPageTest, TheRoleStepShowsTheCardAndItsContinueMovesOn) {
    open("new-dentist");
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
    page()->controller().continueFrom(InviteOnboardingStep::welcome);
    viewtest::settle(loop, 4);
    auto* role = dynamic_cast<InviteRoleStep*>(page()->currentPanel());
    ASSERT_NE(role, nullptr);
    EXPECT_TRUE(shows("Confirm your role", role));
    EXPECT_TRUE(shows("Your inviter set this. We use it to tune your feed.", role));
    EXPECT_FALSE(viewtest::findAll(role, InviteRoleCard::kName).empty());
    auto* next = dynamic_cast<InvitePrimaryButton*>(role->firstField());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(accessibleName(*next), "Continue");
    EXPECT_TRUE(next->has_focus()) << "the step's first control takes the focus";
    next->clicked();
    viewtest::settle(loop, 4);
    EXPECT_TRUE(page()->controller().isCurrentStep(InviteOnboardingStep::identity));
}

// The seeded newcomer's NPI comes from the invitation: the registry's record
// asks "Is this you?" and locks both names; "Not me" empties the number and
// unlocks the names, which keep their text.
TEST_F(InviteRegistrationPageTest, TheIdentityStepLocksTheRegistryNamesUntilNotMe) {
    open("new-dentist");
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
    InviteRegistrationController& c = page()->controller();
    c.onboardingNotifier()->goTo(InviteOnboardingStep::identity);
    viewtest::settle(loop, 4);
    auto* identity = dynamic_cast<InviteIdentityStep*>(page()->currentPanel());
    ASSERT_NE(identity, nullptr);
    ASSERT_NE(identity->npiEntry(), nullptr);
    EXPECT_EQ(identity->npiEntry()->get_text(), "1765432103");
    EXPECT_EQ(identity->firstField(), identity->npiEntry());
    EXPECT_TRUE(identity->npiEntry()->has_focus()) << "the NPI field takes the focus";
    EXPECT_EQ(accessibleName(*identity->npiEntry()), "NPI");
    ASSERT_TRUE(runAdvancing([&] { return c.npiLookupFlow()->identityFieldsLocked(); }));
    viewtest::settle(loop, 2);
    EXPECT_TRUE(shows("Is this you?", identity));
    EXPECT_TRUE(identity->firstName()->locked());
    EXPECT_TRUE(identity->lastName()->locked());
    EXPECT_EQ(identity->firstName()->entry().get_text(), "Rosa");
    EXPECT_EQ(identity->lastName()->entry().get_text(), "Alvarez");
    EXPECT_FALSE(identity->firstName()->entry().get_editable()) << "a locked name cannot be typed over";
    EXPECT_TRUE(shows(NpiRegistryExplanationLine::copyFor("1765432103"), identity));
    ASSERT_NE(identity->verification()->notMeButton(), nullptr);
    EXPECT_EQ(accessibleName(*identity->verification()->notMeButton()), "Not me");

    identity->verification()->notMeButton()->clicked();
    viewtest::settle(loop, 4);
    EXPECT_EQ(identity->npiEntry()->get_text(), "");
    EXPECT_FALSE(shows("Is this you?", identity));
    EXPECT_FALSE(identity->firstName()->locked());
    EXPECT_FALSE(identity->lastName()->locked());
    EXPECT_EQ(identity->firstName()->entry().get_text(), "Rosa");
    EXPECT_EQ(identity->lastName()->entry().get_text(), "Alvarez");
    type(identity->firstName()->entry(), "Ro");
    EXPECT_EQ(c.text(InviteRegistrationController::Field::firstName), "Ro") << "an unlocked name is the person's";

    // An unknown number says so and locks nothing.
    type(*identity->npiEntry(), "1000000004");
    ASSERT_TRUE(runAdvancing([&] { return c.npiLookupFlow()->npiLookupIsCurrent(); }));
    viewtest::settle(loop, 2);
    EXPECT_TRUE(shows("This NPI wasn't found in the registry. Double-check it.", identity));
    EXPECT_FALSE(identity->firstName()->locked());
}

// Tab walks the identity step from the NPI down to Continue in the order
// it reads, through "Not me" and the preferred first name.
TEST_F(InviteRegistrationPageTest, TabOnTheIdentityStepGoesDownThePageToContinue) {
    open("new-dentist", 1440);
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
    InviteRegistrationController& c = page()->controller();
    c.onboardingNotifier()->goTo(InviteOnboardingStep::identity);
    viewtest::settle(loop, 4);
    auto* identity = dynamic_cast<InviteIdentityStep*>(page()->currentPanel());
    ASSERT_NE(identity, nullptr);
    ASSERT_TRUE(runAdvancing([&] { return c.npiLookupFlow()->identityFieldsLocked(); }));
    viewtest::settle(loop, 4);
    ASSERT_NE(identity->verification()->notMeButton(), nullptr);
    Gtk::Widget* continueButton = nullptr;
    for (Gtk::Widget* w : viewtest::findAll(identity, InvitePrimaryButton::kName))
        if (w->get_mapped()) continueButton = w;
    ASSERT_NE(continueButton, nullptr);
    identity->npiEntry()->grab_focus();
    std::vector<Gtk::Widget*> visited{identity->npiEntry()};
    for (int i = 0; i < 40 && window->get_focus() != continueButton; ++i) {
        viewtest::sendKey(*window, loop, GDK_KEY_Tab);
        visited.push_back(window->get_focus());
    }
    ASSERT_EQ(window->get_focus(), continueButton) << "Continue is reached by Tab";
    auto top = [&](Gtk::Widget* w) {
        int x = 0, y = 0;
        w->translate_coordinates(*identity, 0, 0, x, y);
        return y;
    };
    bool notMe = false, preferred = false;
    for (std::size_t i = 0; i < visited.size(); ++i) {
        ASSERT_NE(visited[i], nullptr) << "the focus stays in the window";
        notMe = notMe || visited[i] == identity->verification()->notMeButton();
        preferred = preferred || visited[i] == &identity->preferredFirstName();
        if (i > 0) EXPECT_GE(top(visited[i]) + 24, top(visited[i - 1])) << "step " << i << ": " << visited[i]->get_name();
    }
    EXPECT_TRUE(notMe) << "Not me";
    EXPECT_TRUE(preferred) << "the preferred first name";
}

// Which education block shows goes by what the invitation asks of the NPI.
TEST_F(InviteRegistrationPageTest, TheEducationBlockFollowsTheInvitationsNpiPolicy) {
    struct Case {
        const char* seed;
        bool npiField;
        bool school;
        bool program;
    };
    const std::vector<Case> cases = {
        {"new-dentist", true, false, false},
        {"new-student", false, true, false},
        {"new-resident", true, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.seed);
        open(k.seed);
        ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
        page()->controller().onboardingNotifier()->goTo(InviteOnboardingStep::identity);
        viewtest::settle(loop, 4);
        auto* identity = dynamic_cast<InviteIdentityStep*>(page()->currentPanel());
        ASSERT_NE(identity, nullptr);
        EXPECT_EQ(identity->npiEntry() != nullptr, k.npiField);
        EXPECT_EQ(identity->education().school() != nullptr, k.school);
        EXPECT_EQ(identity->education().program() != nullptr, k.program);
        EXPECT_EQ(identity->education().year() != nullptr, k.school || k.program);
    }
}

// A resident without an NPI names the programme and its year: the
// programme's text alone is not enough, and spaces are no programme.
TEST_F(InviteRegistrationPageTest, AResidentWithoutAnNpiNamesTheProgrammeAndItsYear) {
    open("new-resident");
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
    InviteRegistrationController& c = page()->controller();
    c.onboardingNotifier()->goTo(InviteOnboardingStep::identity);
    viewtest::settle(loop, 4);
    auto* identity = dynamic_cast<InviteIdentityStep*>(page()->currentPanel());
    ASSERT_NE(identity, nullptr);
    ASSERT_NE(identity->education().program(), nullptr);
    type(identity->lastName()->entry(), "Duarte");
    const std::string asked = "Add your NPI, or your residency program and completion year.";
    auto pressContinue = [&] {
        for (Gtk::Widget* w : viewtest::findAll(identity, InvitePrimaryButton::kName))
            if (auto* b = dynamic_cast<Gtk::Button*>(w); b && b->get_mapped()) b->clicked();
        viewtest::settle(loop, 4);
    };
    auto banner = [&]() -> std::string {
        for (Gtk::Widget* w : viewtest::findAll(identity, InviteErrorBanner::kName))
            if (w->get_visible()) return dynamic_cast<InviteErrorBanner*>(w)->message();
        return "";
    };
    pressContinue();
    EXPECT_TRUE(c.isCurrentStep(InviteOnboardingStep::identity));
    EXPECT_EQ(banner(), asked);
    type(*identity->education().program(), "   ");
    c.onGraduationYearChanged(2027);
    pressContinue();
    EXPECT_EQ(banner(), asked) << "spaces are no programme";
    type(*identity->education().program(), "OHSU General Practice Residency");
    EXPECT_EQ(c.text(InviteRegistrationController::Field::residencyProgram), "OHSU General Practice Residency");
    c.onGraduationYearChanged(std::nullopt);
    pressContinue();
    EXPECT_EQ(banner(), asked) << "the year as well";
    c.onGraduationYearChanged(2027);
    pressContinue();
    EXPECT_TRUE(c.isCurrentStep(InviteOnboardingStep::photo)) << c.stepError().value_or("");
}

TEST_F(InviteRegistrationPageTest, ThePhoneStepChecksTheNumberSaysWhyAndSkipsAnInvalidOne) {
    open("new-dentist");
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
    page()->controller().onboardingNotifier()->goTo(InviteOnboardingStep::phone);
    viewtest::settle(loop, 4);
    auto* phone = dynamic_cast<InvitePhoneStep*>(page()->currentPanel());
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(phone->entry().get_input_purpose(), Gtk::INPUT_PURPOSE_PHONE);
    EXPECT_EQ(accessibleName(phone->entry()), "Phone (optional)");
    type(phone->entry(), "555 0101");
    EXPECT_EQ(page()->controller().text(InviteRegistrationController::Field::phone), "555 0101");
    phone->entry().activate();
    viewtest::settle(loop, 4);
    EXPECT_TRUE(page()->controller().isCurrentStep(InviteOnboardingStep::phone)) << "a short number stays";
    auto* banner = find<InviteErrorBanner>(InviteErrorBanner::kName);
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->get_visible());
    EXPECT_EQ(banner->message(), "Phone number is too short");
    EXPECT_EQ(accessibleName(*banner), "Phone number is too short") << "read out as it shows";
    auto* skip = find<Gtk::Button>("inviteOnboarding.phoneSkip");
    ASSERT_NE(skip, nullptr);
    skip->clicked();
    viewtest::settle(loop, 4);
    EXPECT_TRUE(page()->controller().isCurrentStep(InviteOnboardingStep::pledge));
    EXPECT_EQ(page()->controller().text(InviteRegistrationController::Field::phone), "") << "an invalid number is dropped";
    EXPECT_FALSE(banner->get_visible()) << "the error goes with the step change";
}

TEST_F(InviteRegistrationPageTest, ThePledgeStepAgreedSaysSoAndContinues) {
    open("new-dentist");
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
    page()->controller().onboardingNotifier()->goTo(InviteOnboardingStep::pledge);
    viewtest::settle(loop, 4);
    ASSERT_NE(dynamic_cast<InvitePledgeStep*>(page()->currentPanel()), nullptr);
    EXPECT_FALSE(shows("You agreed to keep patient info out.", page()->currentPanel()));
    page()->controller().onPledgeAgreed(PiiPledgeAcceptance{kCurrentPiiPledgeVersion});
    viewtest::settle(loop, 4);
    EXPECT_TRUE(page()->controller().isCurrentStep(InviteOnboardingStep::verifyEmail)) << "agreeing moves on";
    page()->controller().goBack();
    viewtest::settle(loop, 4);
    EXPECT_TRUE(shows("You agreed to keep patient info out.", page()->currentPanel()));
    EXPECT_TRUE(shows("One rule keeps this safe.", page()->currentPanel()));
}

TEST_F(InviteRegistrationPageTest, TheMailedCodeConfirmsOnItsLastDigitAndAWrongOneIsSaid) {
    open("new-dentist");
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
    page()->controller().onboardingNotifier()->goTo(InviteOnboardingStep::verifyEmail);
    viewtest::settle(loop, 4);
    auto* step = dynamic_cast<InviteVerifyEmailStep*>(page()->currentPanel());
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(shows("Verify your email", step));
    EXPECT_EQ(accessibleName(step->primary()), "Send code");
    EXPECT_FALSE(step->codeEntry().is_visible());
    step->primary().clicked();
    ASSERT_TRUE(runAdvancing([&] { return step->codeEntry().is_visible(); }));
    EXPECT_EQ(step->codeEntry().get_input_purpose(), Gtk::INPUT_PURPOSE_PIN);
    EXPECT_EQ(accessibleName(step->codeEntry()), "6-digit code");
    EXPECT_EQ(accessibleName(step->primary()), "Verify");
    EXPECT_EQ(step->resend().get_label().rfind("Resend code in 0:", 0), 0u) << step->resend().get_label();
    EXPECT_FALSE(step->resend().get_sensitive()) << "no second code while counting down";
    std::string code;
    {
        std::lock_guard lock(logMutex);
        ASSERT_EQ(mails.size(), 1u);
        code = mails.back().substr(mails.back().rfind(' ') + 1);
    }
    const std::string wrong = code == "000000" ? "111111" : "000000";
    step->codeEntry().set_text("00a0");
    EXPECT_EQ(step->codeEntry().get_text(), "000") << "digits only";
    step->codeEntry().set_text(wrong);
    auto* banner = find<InviteErrorBanner>(InviteErrorBanner::kName);
    ASSERT_TRUE(runAdvancing([&] {
        for (Gtk::Widget* w : viewtest::findAll(step, InviteErrorBanner::kName))
            if (w->get_visible()) return true;
        return false;
    })) << "the wrong code is confirmed by itself and refused";
    for (Gtk::Widget* w : viewtest::findAll(step, InviteErrorBanner::kName)) banner = dynamic_cast<InviteErrorBanner*>(w);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->message().rfind("That code is not right.", 0), 0u) << banner->message();
    EXPECT_EQ(accessibleName(*banner), banner->message()) << "read out as it shows";
    step->codeEntry().set_text(code);
    ASSERT_TRUE(runAdvancing([&] { return page()->controller().isCurrentStep(InviteOnboardingStep::password); }))
        << "the last digit confirms without Verify";
    EXPECT_TRUE(page()->controller().emailVerified());
}

TEST_F(InviteRegistrationPageTest, ThePasswordRuleTheTermsAndOneRequestForADoubleClick) {
    std::vector<std::string> launched;
    ExternalUrlLauncher launcher;
    launcher.launch = [&](const std::string& url) {
        launched.push_back(url);
        return platform::makeReadyFuture(true);
    };
    extraOverrides.push_back(externalUrlLauncherProvider.overrideWithValue(launcher));
    open("new-dentist");
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
    InvitePasswordStep* step = toThePasswordStep();
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(shows("Secure your account", step));
    EXPECT_EQ(step->password().entry().get_input_purpose(), Gtk::INPUT_PURPOSE_PASSWORD);
    type(step->password().entry(), " abcdefg ");
    EXPECT_FALSE(step->ruleMet()) << "seven characters after trimming";
    type(step->password().entry(), "abcdefgh");
    EXPECT_TRUE(step->ruleMet()) << "the check at eight";

    EXPECT_EQ(accessibleName(step->terms().box()), "I agree to the Terms of Service and Privacy Policy");
    gboolean handled = FALSE;
    g_signal_emit_by_name(step->terms().sentence().gobj(), "activate-link", "terms", &handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(launched, std::vector<std::string>{termsOfServiceUrl()});
    EXPECT_FALSE(page()->controller().termsAccepted()) << "opening the terms does not tick the box";
    step->createAccount().clicked();
    viewtest::settle(loop, 2);
    EXPECT_EQ(page()->controller().stepError(),
              std::optional<std::string>("Please agree to the Terms of Service and Privacy Policy."));
    EXPECT_EQ(requestsTo("POST /invites/"), 0u);
    step->terms().box().set_active(true);
    EXPECT_TRUE(page()->controller().termsAccepted());
    EXPECT_EQ(page()->controller().stepError(), std::nullopt);

    step->createAccount().clicked();
    step->createAccount().clicked();
    // While the account is being made, neither Back leaves the step.
    ASSERT_TRUE(page()->controller().submitting());
    auto* back = find<Gtk::Button>("inviteOnboarding.back");
    ASSERT_NE(back, nullptr);
    back->clicked();
    router->backDispatcher().handleBack();
    EXPECT_TRUE(page()->controller().isCurrentStep(InviteOnboardingStep::password)) << "Back waits for the answer";
    ASSERT_TRUE(runAdvancing([&] { return page()->view() != InviteRegistrationView::steps; }));
    EXPECT_EQ(requestsTo("POST /invites/" + devserver::demoInviteId("new-dentist") + "/accept"), 1u)
        << "a double click sends one request";
    EXPECT_FALSE(store->containsKey(inviteOnboardingDraftKey(devserver::demoInviteId("new-dentist"))));
    EXPECT_EQ(store->getString("DEEP_LINK_INTENDED_ROUTE"), std::optional<std::string>("/welcome"))
        << "the new member's record was staged, so the welcome pages come first";
}

TEST_F(InviteRegistrationPageTest, TheDraftGoesWithTheAnswerEvenWhenThePageClosedMeanwhile) {
    open("new-dentist");
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
    InvitePasswordStep* step = toThePasswordStep();
    ASSERT_NE(step, nullptr);
    const std::string key = inviteOnboardingDraftKey(devserver::demoInviteId("new-dentist"));
    ASSERT_TRUE(store->containsKey(key)) << "the last name was saved";
    type(step->password().entry(), "abcdefgh");
    step->terms().box().set_active(true);
    step->createAccount().clicked();
    // The window goes before the loop runs again, so no answer finds the page.
    window.reset();
    ASSERT_TRUE(runAdvancing([&] { return requestsTo("POST /invites/" + devserver::demoInviteId("new-dentist") + "/accept") == 1; }));
    EXPECT_TRUE(runAdvancing([&] { return !store->containsKey(key); })) << "no draft outlives the account it made";
}

TEST_F(InviteRegistrationPageTest, ThePhotoStepStagesAPickedPhotoAndSkipsWithoutOne) {
    open("new-dentist");
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
    page()->controller().onboardingNotifier()->goTo(InviteOnboardingStep::photo);
    viewtest::settle(loop, 4);
    auto* step = dynamic_cast<InvitePhotoStep*>(page()->currentPanel());
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(shows("Optional", step)) << "no photo is required in this build";
    EXPECT_FALSE(viewtest::findAll(step, "invite_profile_photo_picker").empty());
    Gtk::Widget* before = step->picker();
    page()->controller().onPhotoPicked(PickedFile::inMemory("me.jpg", {0xff, 0xd8, 0xff, 0xd9}, "image/jpeg"));
    viewtest::settle(loop, 2);
    EXPECT_TRUE(page()->controller().stagedPhoto());
    EXPECT_NE(step->picker(), before) << "the picker shows the staged photo";
    auto* skip = find<Gtk::Button>("inviteOnboarding.photoSkip");
    ASSERT_NE(skip, nullptr);
    skip->clicked();
    viewtest::settle(loop, 4);
    EXPECT_FALSE(page()->controller().stagedPhoto()) << "skipping drops the photo";
    EXPECT_TRUE(page()->controller().isCurrentStep(InviteOnboardingStep::phone));
}

// Two people on one device: Rosa Alvarez makes her account from her
// invitation with a photo and signs out at once, her photo's upload still
// under way; Jonah Lee then opens his own invitation in the same window.
TEST_F(InviteRegistrationPageTest, TheNextPersonsInvitationShowsNothingOfTheOneBefore) {
    open("new-dentist");
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
    InviteRegistrationController& rosa = page()->controller();
    rosa.setText(InviteRegistrationController::Field::preferredFirstName, "Ro");
    rosa.setText(InviteRegistrationController::Field::phone, "5035550177");
    rosa.onPhotoPicked(PickedFile::inMemory("rosa.jpg", {0xff, 0xd8, 0xff, 0xd9}, "image/jpeg"));
    InvitePasswordStep* step = toThePasswordStep();
    ASSERT_NE(step, nullptr);
    ASSERT_TRUE(page()->controller().emailVerified());
    type(step->password().entry(), "rosa-secret-1");
    step->terms().box().set_active(true);
    step->createAccount().clicked();
    ASSERT_TRUE(runAdvancing([&] { return store->getString("AUTHENTICATED_USER_ID").has_value(); }));
    auto out = runLogoutFromTap(*container);
    ASSERT_TRUE(runAdvancing([&] { return out.isReady() && !store->getString("AUTHENTICATED_USER_ID"); }));

    const std::string jonahInvite = devserver::demoInviteId("new-student");
    router->go("/invite/" + jonahInvite);
    ASSERT_TRUE(runAdvancing([&] {
        return page() && page()->controller().invite() && page()->controller().invite()->id == jonahInvite &&
               page()->view() == InviteRegistrationView::steps;
    }));
    InviteRegistrationController& jonah = page()->controller();
    using F = InviteRegistrationController::Field;
    EXPECT_EQ(jonah.text(F::firstName), "Jonah") << "his invitation's own name";
    for (F f : {F::lastName, F::preferredFirstName, F::phone, F::npi, F::password, F::residencyProgram})
        EXPECT_EQ(jonah.text(f), "") << static_cast<int>(f);
    EXPECT_FALSE(jonah.stagedPhoto());
    EXPECT_FALSE(jonah.pledgeAcceptance());
    EXPECT_FALSE(jonah.termsAccepted());
    EXPECT_FALSE(jonah.emailVerified());
    EXPECT_EQ(jonah.emailCodeFlow()->verificationToken(), std::nullopt);
    EXPECT_EQ(jonah.emailCodeFlow()->pendingVerificationId(), std::nullopt);
    EXPECT_FALSE(jonah.emailCodeFlow()->codeSent());
    EXPECT_EQ(jonah.emailCodeFlow()->code(), "");
    EXPECT_EQ(jonah.socialLink(), nullptr);
    EXPECT_FALSE(PendingInviteProfilePhoto::holdsPhoto()) << "no photo of hers kept for the next sign-in";
    EXPECT_FALSE(store->containsKey(inviteOnboardingDraftKey(devserver::demoInviteId("new-dentist"))));
    jonah.onboardingNotifier()->goTo(InviteOnboardingStep::password);
    viewtest::settle(loop, 4);
    auto* his = dynamic_cast<InvitePasswordStep*>(page()->currentPanel());
    ASSERT_NE(his, nullptr);
    EXPECT_EQ(his->password().text(), "");
    EXPECT_FALSE(his->terms().box().get_active());
    for (const std::string& t : viewtest::labelTextsUnder(page())) {
        EXPECT_EQ(t.find("Rosa"), std::string::npos) << t;
        EXPECT_EQ(t.find("rosa.alvarez"), std::string::npos) << t;
    }
}

// For a person to look at (with QUORVANE_SCREENSHOT_DIR): every step wide
// and narrow, and an expired invitation.
TEST_F(InviteRegistrationPageTest, ScreenshotsWideAndNarrow) {
    for (const auto& [width, name] : {std::pair{1440, "invite-registration-1440"}, std::pair{480, "invite-registration-480"}}) {
        open("new-dentist", width);
        ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
        page()->controller().onboardingNotifier()->goTo(InviteOnboardingStep::welcome);
        const InviteOnboardingSteps steps = page()->controller().onboarding().steps;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (i > 0) page()->controller().advance();
            viewtest::runUntil(loop, [&] { return !page()->pages()->get_transition_running(); });
            viewtest::paintFrames(*window, loop, 3);
            viewtest::screenshotIfAsked(*window, std::string(name) + "-" + std::string(steps[i].name()));
        }
        window.reset();
        router.reset();
    }
    open("new-expired", 1440);
    ASSERT_TRUE(settledOn(InviteRegistrationView::error));
    viewtest::paintFrames(*window, loop, 2);
    viewtest::screenshotIfAsked(*window, "invite-registration-expired");
}


// Outside sign-in turned on, in the app and on the backend; the provider's
// own sign-in answers with the identity token a test names.
class InviteRegistrationSocialTest : public InviteRegistrationPageTest {
protected:
    void SetUp() override {
        if (backendOn) backendSettings["social-sign-in"] = "on";
        // The backend's clock, moved on by a test.
        backendClock->store(std::time(nullptr));
        tuneBackend = [clock = backendClock](devserver::DevServerOptions& options) {
            options.clock = [clock] { return clock->load(); };
        };
        InviteRegistrationPageTest::SetUp();
        SocialSignInConfig config = SocialSignInConfig::fromEnvironment();
        config.enabled = true;
        extraOverrides.push_back(socialSignInConfigProvider.overrideWithValue(config));
        SocialProviderSignIn signIn = [this](SocialProviderKind kind) {
            ++providerSignIns;
            return platform::makeReadyFuture(std::optional<SocialCredential>(SocialCredential{kind, idToken, std::nullopt}));
        };
        extraOverrides.push_back(socialProviderSignInProvider.overrideWithValue(signIn));
    }
    InviteWelcomeStep* welcome() { return dynamic_cast<InviteWelcomeStep*>(page()->currentPanel()); }
    // "Continue with <provider>" on the welcome step, with `token`.
    void continueWith(SocialProviderKind kind, const std::string& token) {
        idToken = token;
        InviteWelcomeStep* step = welcome();
        ASSERT_NE(step, nullptr);
        Gtk::Button* button = step->socialButtons().button(kind);
        ASSERT_NE(button, nullptr);
        const std::size_t before = requestsTo("POST /sso/public/auth/social");
        button->clicked();
        ASSERT_TRUE(runAdvancing([&] {
            return requestsTo("POST /sso/public/auth/social") > before && !page()->controller().socialFlow()->busy();
        }));
        viewtest::settle(loop, 2);
    }
    InviteOnboardingSteps steps() { return page()->controller().onboarding().steps; }
    bool asksForTheCode() {
        for (Step s : steps())
            if (s == Step::verifyEmail) return true;
        return false;
    }
    InvitePasswordStep* toThePasswordStepLinked() {
        InviteRegistrationController& c = page()->controller();
        c.setText(InviteRegistrationController::Field::lastName, "Alvarez");
        c.onPledgeAgreed(PiiPledgeAcceptance{kCurrentPiiPledgeVersion});
        c.onboardingNotifier()->goTo(Step::password);
        viewtest::settle(loop, 4);
        return dynamic_cast<InvitePasswordStep*>(page()->currentPanel());
    }
    using Step = InviteOnboardingStep;
    bool backendOn = true;
    std::shared_ptr<std::atomic<std::int64_t>> backendClock = std::make_shared<std::atomic<std::int64_t>>(0);
    std::string idToken;
    int providerSignIns = 0;
};

TEST_F(InviteRegistrationSocialTest, TheInvitedGoogleAccountLinksSkipsTheCodeAndMakesTheAccountWithoutAPassword) {
    open("new-dentist");
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
    ASSERT_NE(welcome(), nullptr);
    EXPECT_EQ(welcome()->socialButtons().buttonCount(), 2);
    EXPECT_EQ(accessibleName(*welcome()->socialButtons().button(SocialProviderKind::google)), "Continue with Google");
    EXPECT_EQ(accessibleName(*welcome()->socialButtons().button(SocialProviderKind::apple)), "Continue with Apple");
    ASSERT_TRUE(asksForTheCode());

    ASSERT_NO_FATAL_FAILURE(continueWith(SocialProviderKind::google, devserver::kSeededGoogleInviteeToken));
    InviteRegistrationController& c = page()->controller();
    ASSERT_NE(c.socialLink(), nullptr) << c.stepError().value_or("");
    EXPECT_TRUE(c.isCurrentStep(Step::role)) << "a link taken on the welcome step moves on";
    EXPECT_FALSE(asksForTheCode()) << "the provider has proven the address";
    EXPECT_EQ(store->getString("DEEP_LINK_INTENDED_ROUTE"), std::optional<std::string>("/invites"));
    const std::string key = inviteOnboardingDraftKey(devserver::demoInviteId("new-dentist"));
    c.goBack();
    viewtest::settle(loop, 4);
    ASSERT_NE(welcome(), nullptr);
    EXPECT_EQ(welcome()->socialLine(), "Continuing with Google.");
    EXPECT_FALSE(welcome()->socialButtons().get_visible());

    InvitePasswordStep* step = toThePasswordStepLinked();
    ASSERT_NE(step, nullptr);
    ASSERT_TRUE(store->containsKey(key));
    EXPECT_NE(store->getString(key)->find("\"Google\""), std::string::npos) << "the draft names the provider";
    EXPECT_TRUE(step->identityCard().get_visible());
    EXPECT_EQ(step->identityCard().text(),
              "Creating your account with Google. You can add a password later from \"Forgot password\".");
    EXPECT_FALSE(step->password().get_visible()) << "no password to make";
    EXPECT_TRUE(shows("You'll sign in with the account you chose. No password needed.", step));
    step->terms().box().set_active(true);
    step->createAccount().clicked();
    ASSERT_TRUE(runAdvancing([&] { return store->getString("AUTHENTICATED_USER_ID").has_value(); }))
        << c.stepError().value_or("");
    EXPECT_EQ(requestsTo("POST /invites/" + devserver::demoInviteId("new-dentist") + "/accept"), 1u);
    EXPECT_EQ(requestsTo("POST /sso/public/auth/social"), 2u) << "the link, then the sign-in with it";
    EXPECT_EQ(requestsTo("POST /invites/" + devserver::demoInviteId("new-dentist") + "/email"), 0u);
    EXPECT_FALSE(store->containsKey(key));
}

TEST_F(InviteRegistrationSocialTest, OutsideAccountsThatCannotBeMatchedSayWhyAndKeepTheCodeStep) {
    struct Case {
        SocialProviderKind provider;
        const char* token;
        const char* said;
    };
    const Case cases[] = {
        {SocialProviderKind::google, devserver::kSeededGoogleOtherToken,
         "That Google account uses a different email than this invitation. Use the invited email, or tap Get started "
         "to create a password."},
        {SocialProviderKind::apple, devserver::kSeededAppleRelayToken, kInviteSocialHiddenEmailText},
        {SocialProviderKind::google, "not-a-seeded-account", "That sign-in could not be verified. Please try again."},
    };
    open("new-dentist");
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.token);
        ASSERT_NO_FATAL_FAILURE(continueWith(k.provider, k.token));
        InviteRegistrationController& c = page()->controller();
        EXPECT_EQ(c.socialLink(), nullptr);
        EXPECT_EQ(c.stepError(), std::optional<std::string>(k.said));
        EXPECT_TRUE(c.isCurrentStep(Step::welcome));
        EXPECT_TRUE(asksForTheCode());
        auto* banner = find<InviteErrorBanner>(InviteErrorBanner::kName);
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(banner->message(), k.said);
    }
}

TEST_F(InviteRegistrationSocialTest, UseAPasswordBringsTheCodeAndThePasswordBack) {
    open("new-dentist");
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
    ASSERT_NO_FATAL_FAILURE(continueWith(SocialProviderKind::google, devserver::kSeededGoogleInviteeToken));
    ASSERT_NE(page()->controller().socialLink(), nullptr);
    InvitePasswordStep* step = toThePasswordStepLinked();
    ASSERT_NE(step, nullptr);
    step->identityCard().usePassword().clicked();
    viewtest::settle(loop, 4);
    InviteRegistrationController& c = page()->controller();
    EXPECT_EQ(c.socialLink(), nullptr);
    EXPECT_EQ(c.rememberedSocialProvider(), std::nullopt);
    EXPECT_TRUE(asksForTheCode());
    EXPECT_FALSE(step->identityCard().get_visible());
    EXPECT_TRUE(step->password().get_visible());
    EXPECT_EQ(step->retryNotice(), "");
}

TEST_F(InviteRegistrationSocialTest, ALinkThatRunsOutSaysSoOnTheWelcomeAndPasswordSteps) {
    open("new-dentist");
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
    InviteRegistrationController& c = page()->controller();
    // Nothing linked: the provider is unknown.
    c.socialFlow()->onSocialLinkExpired();
    viewtest::settle(loop, 2);
    EXPECT_EQ(welcome()->socialLine(),
              "Your Apple or Google sign-in timed out. Continue with Apple or Google again, or create a password.");

    ASSERT_NO_FATAL_FAILURE(continueWith(SocialProviderKind::google, devserver::kSeededGoogleInviteeToken));
    ASSERT_NE(c.socialLink(), nullptr);
    InvitePasswordStep* step = toThePasswordStepLinked();
    ASSERT_NE(step, nullptr);
    c.socialFlow()->onSocialLinkExpired();
    viewtest::settle(loop, 2);
    const std::string timedOut = "Your Google sign-in timed out. Continue with Google again, or create a password.";
    EXPECT_EQ(step->retryNotice(), timedOut);
    EXPECT_TRUE(step->password().get_visible());
    EXPECT_TRUE(step->socialButtons().get_visible()) << "the buttons to continue again";
    EXPECT_TRUE(asksForTheCode());
    c.onboardingNotifier()->goTo(Step::welcome);
    viewtest::settle(loop, 4);
    ASSERT_NE(welcome(), nullptr);
    EXPECT_EQ(welcome()->socialLine(), timedOut);
}

TEST_F(InviteRegistrationSocialTest, TheLinkedGoogleAccountOffersItsPhoto) {
    open("new-dentist");
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
    InviteRegistrationController& c = page()->controller();
    c.onboardingNotifier()->goTo(Step::photo);
    viewtest::settle(loop, 4);
    auto* photo = dynamic_cast<InvitePhotoStep*>(page()->currentPanel());
    ASSERT_NE(photo, nullptr);
    EXPECT_FALSE(photo->googlePhoto().get_visible()) << "nothing linked";
    c.onboardingNotifier()->goTo(Step::welcome);
    viewtest::settle(loop, 4);
    ASSERT_NO_FATAL_FAILURE(continueWith(SocialProviderKind::google, devserver::kSeededGoogleInviteeToken));
    c.onboardingNotifier()->goTo(Step::photo);
    viewtest::settle(loop, 4);
    photo = dynamic_cast<InvitePhotoStep*>(page()->currentPanel());
    ASSERT_NE(photo, nullptr);
    EXPECT_TRUE(photo->googlePhoto().get_visible());
    EXPECT_EQ(accessibleName(photo->googlePhoto()), "Use your Google photo");
    photo->googlePhoto().clicked();
    EXPECT_TRUE(runAdvancing([&] { return requestsTo("POST /sso/public/auth/social/picture") == 1; }));
    EXPECT_TRUE(runAdvancing([&] {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "avatar_crop_title"))
            if (auto* title = dynamic_cast<Gtk::Label*>(w); title && title->get_text() == "Use your Google photo") return true;
        return false;
    }))
        << "the crop dialog over the account's picture";
}

TEST_F(InviteRegistrationSocialTest, AGoogleAccountWithoutAPhotoSaysSoAndKeepsTheChosenOne) {
    open("new-student");
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
    ASSERT_NO_FATAL_FAILURE(continueWith(SocialProviderKind::google, devserver::kSeededGoogleStudentToken));
    InviteRegistrationController& c = page()->controller();
    ASSERT_NE(c.socialLink(), nullptr) << c.stepError().value_or("");
    c.onPhotoPicked(PickedFile::inMemory("mine.jpg", {0xff, 0xd8, 0xff, 0xd9}, "image/jpeg"));
    c.onboardingNotifier()->goTo(Step::photo);
    viewtest::settle(loop, 4);
    auto* photo = dynamic_cast<InvitePhotoStep*>(page()->currentPanel());
    ASSERT_NE(photo, nullptr);
    photo->googlePhoto().clicked();
    ASSERT_TRUE(runAdvancing([&] {
        platform::SnackbarHost* host = platform::SnackbarHost::root();
        return host && host->currentMessage() == kInviteGoogleNoPhotoText;
    }));
    ASSERT_TRUE(c.stagedPhoto());
    EXPECT_EQ(c.stagedPhoto()->path, "mine.jpg") << "the chosen photo stays";
    EXPECT_NE(c.socialLink(), nullptr) << "the link stays";
}

TEST_F(InviteRegistrationSocialTest, ALinkThatLapsesBeforeTheAccountIsMadeTimesOutOnThePasswordStep) {
    open("new-dentist");
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
    ASSERT_NO_FATAL_FAILURE(continueWith(SocialProviderKind::google, devserver::kSeededGoogleInviteeToken));
    InviteRegistrationController& c = page()->controller();
    ASSERT_NE(c.socialLink(), nullptr);
    InvitePasswordStep* step = toThePasswordStepLinked();
    ASSERT_NE(step, nullptr);
    step->terms().box().set_active(true);
    backendClock->fetch_add(devserver::kSocialLinkLifetimeSeconds);
    step->createAccount().clicked();
    ASSERT_TRUE(runAdvancing([&] { return !c.submitting() && c.socialLink() == nullptr; }));
    viewtest::settle(loop, 4);
    EXPECT_TRUE(c.isCurrentStep(Step::password));
    EXPECT_EQ(c.stepError(), std::nullopt);
    EXPECT_EQ(step->retryNotice(), "Your Google sign-in timed out. Continue with Google again, or create a password.");
    EXPECT_TRUE(step->password().get_visible()) << "a password instead";
    EXPECT_TRUE(asksForTheCode());
    EXPECT_FALSE(store->getString("AUTHENTICATED_USER_ID"));
}

TEST_F(InviteRegistrationSocialTest, AnOutsideAccountThatHasAnAccountSignsInAndLandsOnTheInvitations) {
    open("new-dentist");
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
    ASSERT_NO_FATAL_FAILURE(continueWith(SocialProviderKind::google, devserver::kSeededGoogleMemberToken));
    EXPECT_TRUE(runAdvancing([&] { return store->getString("AUTHENTICATED_USER_ID").has_value(); }));
    EXPECT_EQ(store->getString("AUTHENTICATED_USER_ID"), std::optional<std::string>(devserver::demoMemberId("dana-reyes")));
    EXPECT_EQ(store->getString("DEEP_LINK_INTENDED_ROUTE"), std::optional<std::string>("/invites"));
}

// For a person to look at (with QUORVANE_SCREENSHOT_DIR): the outside
// sign-in's welcome, linked password step and timed-out notice, wide and
// narrow.
TEST_F(InviteRegistrationSocialTest, ScreenshotsWideAndNarrow) {
    for (const auto& [width, name] : {std::pair{1440, "invite-social-1440"}, std::pair{900, "invite-social-900"}}) {
        open("new-dentist", width);
        ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
        viewtest::paintFrames(*window, loop, 3);
        viewtest::screenshotIfAsked(*window, std::string(name) + "-welcome");
        ASSERT_NO_FATAL_FAILURE(continueWith(SocialProviderKind::google, devserver::kSeededGoogleInviteeToken));
        InvitePasswordStep* step = toThePasswordStepLinked();
        ASSERT_NE(step, nullptr);
        viewtest::runUntil(loop, [&] { return !page()->pages()->get_transition_running(); });
        viewtest::paintFrames(*window, loop, 3);
        viewtest::screenshotIfAsked(*window, std::string(name) + "-password-linked");
        page()->controller().socialFlow()->onSocialLinkExpired();
        viewtest::paintFrames(*window, loop, 3);
        viewtest::screenshotIfAsked(*window, std::string(name) + "-password-timed-out");
        window.reset();
        router.reset();
        // The next width starts afresh, not from this one's saved draft.
        store->remove(inviteOnboardingDraftKey(devserver::demoInviteId("new-dentist"))).ignore();
        loop.runUntilIdle();
    }
}

class InviteRegistrationSocialOffTest : public InviteRegistrationSocialTest {
protected:
    void SetUp() override {
        backendOn = false;
        InviteRegistrationSocialTest::SetUp();
    }
};

TEST_F(InviteRegistrationSocialOffTest, ABackendWithoutOutsideSignInSaysItIsNotAvailable) {
    open("new-dentist");
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
    ASSERT_NO_FATAL_FAILURE(continueWith(SocialProviderKind::google, devserver::kSeededGoogleInviteeToken));
    EXPECT_EQ(page()->controller().stepError(),
              std::optional<std::string>("Sign in with Google and Apple is not available yet."));
    EXPECT_TRUE(asksForTheCode());
}

TEST_F(InviteRegistrationPageTest, WithOutsideSignInNotConfiguredNoButtonsShow) {
    open("new-dentist");
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
    auto* step = dynamic_cast<InviteWelcomeStep*>(page()->currentPanel());
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->socialButtons().buttonCount(), 0);
    EXPECT_FALSE(step->socialButtons().get_visible());
}

}  // namespace
