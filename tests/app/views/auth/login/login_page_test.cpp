// The login page in a window, on the signed-out router, against the local
// backend running in this process.
#include "../auth_view_test_support.h"

#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include "app/config/auth/emailed_credential_redemption.h"
#include "app/config/router/app_router.h"
#include "app/config/router/router_hooks.h"
#include "app/services/auth/session/session_state.h"
#include "app/views/auth/login/apply_hand_off.h"
#include "app/views/auth/login/login_hooks.h"
#include "app/views/auth/login/login_modal_dialog.h"
#include "app/views/auth/login/login_page.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/auth/login/sign_in_form_controller.h"
#include "app/views/auth/widgets/auth_error_banner.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "platform/router/gtk/navigator.h"
#include "platform/ui/overlay_host.h"

using namespace quorvane;
using namespace quorvane::authviewtest;
using namespace std::chrono_literals;

namespace {

class LoginPageTest : public AuthViewTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        loginHooks.openExternal = [this](const std::string& url) { opened.push_back(url); };
        loginHooks.openPasswordReset = [this](Gtk::Widget&, const std::string& email) {
            resetOpenedWith.push_back(email);
        };
        loginHooks.showPasswordResetSuccess = [this](Gtk::Widget&) { ++resetSuccessShown; };
        openStore();
        store->setBool("IS_FIRST_TIME", false).ignore();
        loop.runUntilIdle();
    }

    // The signed-out router at `location` in a window.
    void open(const std::string& location = "/login", int height = 900) {
        makeContainer();
        router = AppRouter::loginRouterConfig(*container);
        router->attachContainer(container.get());
        router->go(location);
        auto* nav = platform::createNavigator(router);
        show(*nav, 1000, height);
        viewtest::runUntil(loop, [&] { return page() != nullptr; });
    }
    LoginPage* page() { return find<LoginPage>("login-page"); }
    SignInForm& form() { return page()->signInForm(); }

    void signIn(const std::string& email, const std::string& password) {
        form().emailField().setText(email);
        form().passwordField().setText(password);
        form().submitButton().clicked();
        runAdvancing([&] { return !form().controller().submitting() || store->containsKey("LAST_SIGN_IN_EMAIL"); });
    }
    AuthStatus authStatus() { return authStatusFromPrefs(*store); }

    std::shared_ptr<platform::Router> router;
    std::vector<std::string> opened;
    std::vector<std::string> resetOpenedWith;
    int resetSuccessShown = 0;
};

TEST_F(LoginPageTest, TheSignedOutRouterShowsTheLoginPageWithItsParts) {
    open();
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(find<Gtk::Widget>("login.destinationBanner"), nullptr);
    for (const char* name : {"login.logo", "login.signInHeading", "signInForm.email", "signInForm.password",
                             "signInForm.submit", "signInForm.forgotPassword", "login.applyHeading",
                             "login.profileType", "login.applyEmail", "login.eduNote", "login.terms", "login.apply",
                             "login.help", "login.roadmap"})
        EXPECT_NE(find<Gtk::Widget>(name), nullptr) << name;
    EXPECT_EQ(form().submitButton().label(), "Sign in");
    EXPECT_FALSE(page()->applyButton().enabled());
    EXPECT_LE(find<Gtk::Widget>("signInForm")->get_allocated_width(), 400);
    EXPECT_EQ(resetSuccessShown, 0);
}

TEST_F(LoginPageTest, AWrongPasswordShowsTheSignInCopyAndKeepsTheFields) {
    open();
    signIn(kDemoEmail, "not-the-password");
    auto* banner = form().errorBanner();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->message(), "We could not sign you in. Check your email and password, then try again.");
    EXPECT_EQ(accessibleRole(*banner), ATK_ROLE_ALERT);
    EXPECT_EQ(form().emailField().text(), kDemoEmail);
    EXPECT_EQ(form().passwordField().text(), "not-the-password");
    EXPECT_EQ(form().submitButton().label(), "Sign in");
    EXPECT_TRUE(form().submitButton().enabled());
    EXPECT_EQ(authStatus(), AuthStatus::unauthenticated);
    EXPECT_FALSE(store->containsKey("LAST_SIGN_IN_EMAIL"));

    // A second try clears the banner while it runs and shows it again after.
    signIn(kDemoEmail, "still-wrong");
    ASSERT_NE(form().errorBanner(), nullptr);
    EXPECT_EQ(requestsTo("POST /sso/public/auth/v2", 2), 2u);
}

TEST_F(LoginPageTest, AnInvalidFormShowsFieldErrorsAndSendsNothing) {
    open();
    form().submitButton().clicked();
    viewtest::settle(loop);
    EXPECT_EQ(form().emailField().errorText(), std::optional<std::string>("Please enter your email"));
    EXPECT_EQ(form().passwordField().errorText(), std::optional<std::string>("Please enter your password"));
    EXPECT_EQ(form().errorBanner(), nullptr);
    // From now on the fields check themselves on every change.
    form().emailField().setText("demo@");
    EXPECT_EQ(form().emailField().errorText(), std::optional<std::string>("Please enter a valid email"));
    form().passwordField().setText("x");
    EXPECT_EQ(form().passwordField().errorText(), std::nullopt);
    EXPECT_EQ(requestsTo("POST /sso/public/auth/v2"), 0u);
}

TEST_F(LoginPageTest, TheRightPasswordSignsInRemembersTheEmailAndStaysBusy) {
    open();
    signIn(kDemoEmail, kDemoPassword);
    ASSERT_EQ(form().errorBanner(), nullptr) << form().errorBanner()->message();
    EXPECT_EQ(authStatus(), AuthStatus::authenticated);
    EXPECT_EQ(store->getString("LAST_SIGN_IN_EMAIL"), std::optional<std::string>(kDemoEmail));
    EXPECT_EQ(form().errorBanner(), nullptr);
    EXPECT_EQ(form().submitButton().label(), "Signing in...");
    EXPECT_FALSE(form().submitButton().enabled());
    // The page does not navigate: the session state changes instead.
    EXPECT_EQ(router->location(), "/login");
}

// A sign-in page shown again while the one of a finished sign-in is still
// being let go (a sign-out at once after the sign-in) finds the sign-in
// controller still loading: its form is not busy, and its submit goes out.
TEST_F(LoginPageTest, AFormMadeWhileTheLastSignInsPageIsStillThereIsNotBusyAndItsSubmitGoesOut) {
    open();
    signIn(kDemoEmail, kDemoPassword);
    ASSERT_EQ(authStatus(), AuthStatus::authenticated);
    ASSERT_TRUE(form().controller().busy()) << "the first form stays busy until its page goes";

    auto* again = Gtk::make_managed<SignInForm>(*container);
    Gtk::Window second;
    second.add(*again);
    second.show_all();
    viewtest::settle(loop, 2);
    EXPECT_FALSE(again->controller().busy());
    EXPECT_EQ(again->submitButton().label(), "Sign in");
    EXPECT_TRUE(again->submitButton().enabled());

    const std::size_t before = requestsTo("POST /sso/public/auth/v2");
    again->emailField().setText(kDemoEmail);
    again->passwordField().setText(kDemoPassword);
    again->submitButton().clicked();
    EXPECT_TRUE(runAdvancing([&] { return requestsTo("POST /sso/public/auth/v2") > before; })) << "the submit went out";
    runAdvancing([&] { return !again->controller().submitting() || again->controller().errorMessage().has_value(); });
    EXPECT_FALSE(again->controller().errorMessage().has_value()) << *again->controller().errorMessage();
}

TEST_F(LoginPageTest, ARememberedEmailPutsTheFocusInThePasswordField) {
    store->setString("LAST_SIGN_IN_EMAIL", "  demo@quorvane.test  ").ignore();
    loop.runUntilIdle();
    open();
    window->present();
    viewtest::runUntil(loop, [&] { return form().passwordField().entry().has_focus(); });
    EXPECT_EQ(form().emailField().text(), "demo@quorvane.test");
    EXPECT_TRUE(form().passwordField().entry().has_focus());
    EXPECT_EQ(form().emailField().errorText(), std::nullopt);
    EXPECT_EQ(form().passwordField().errorText(), std::nullopt);
}

// Typing on a fresh start goes to the e-mail field, so the first keys are not lost.
TEST_F(LoginPageTest, WithNothingRememberedTheEmailFieldTakesTheFocus) {
    open();
    window->present();
    viewtest::settle(loop);
    EXPECT_EQ(form().emailField().text(), "");
    EXPECT_TRUE(form().emailField().entry().has_focus());
    EXPECT_FALSE(form().passwordField().entry().has_focus());
}

TEST_F(LoginPageTest, TabMovesFromTheEmailToThePasswordAndOnToSignIn) {
    open();
    window->present();
    form().emailField().entry().grab_focus();
    viewtest::settle(loop);
    auto focusName = [&] {
        Gtk::Widget* f = window->get_focus();
        return f ? std::string(f->get_name()) + "/" + G_OBJECT_TYPE_NAME(f->gobj()) : std::string("none");
    };
    viewtest::sendKey(*window, loop, GDK_KEY_Tab);
    EXPECT_TRUE(form().passwordField().entry().has_focus()) << focusName();
    viewtest::sendKey(*window, loop, GDK_KEY_Tab);
    viewtest::sendKey(*window, loop, GDK_KEY_Tab);
    EXPECT_EQ(window->get_focus(), &form().submitButton()) << focusName();
}

TEST_F(LoginPageTest, TypingTheApplicantEmailSendsOneCheckAfter800Milliseconds) {
    open();
    Gtk::Entry& entry = page()->applicantEmailField().entry();
    type(entry, "demo");
    loop.advance(300ms);
    type(entry, "demo@quorvane");
    loop.advance(300ms);
    type(entry, kDemoEmail);
    loop.advance(799ms);
    loop.runUntilIdle();
    EXPECT_EQ(requestsTo("POST /public/waitlist"), 0u);
    loop.advance(1ms);
    viewtest::runUntil(loop, [&] { return find<AuthErrorBanner>("login.availabilityError") != nullptr; });
    EXPECT_EQ(requestsTo("POST /public/waitlist", 1), 1u);
    auto* taken = find<AuthErrorBanner>("login.availabilityError");
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->message(), "This email is already registered");
    loop.advance(2s);
    loop.runUntilIdle();
    EXPECT_EQ(requestsTo("POST /public/waitlist"), 1u);
}

TEST_F(LoginPageTest, AFreeSchoolAddressAndTheTermsOpenTheApplication) {
    open();
    auto hidden = viewtest::findAll(window.get(), "login.applyBlocker", false);
    ASSERT_EQ(hidden.size(), 1u);
    auto* blocker = dynamic_cast<Gtk::Label*>(hidden.front());
    ASSERT_NE(blocker, nullptr);
    EXPECT_FALSE(blocker->get_visible());
    // The drop-down's menu, as the member opens it.
    Gtk::Menu* menu = page()->profileTypeButton().get_popup();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> labels;
    Gtk::MenuItem* student = nullptr;
    for (Gtk::Widget* child : menu->get_children()) {
        auto* item = dynamic_cast<Gtk::MenuItem*>(child);
        labels.push_back(item->get_label());
        if (item->get_name() == "login.profileType.dentalStudent") student = item;
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Dental Student", "Dental Resident", "General Dentist", "Specialist"}));
    ASSERT_NE(student, nullptr);
    student->activate();
    viewtest::settle(loop);
    EXPECT_EQ(page()->profileTypeText(), "Dental Student");
    EXPECT_EQ(accessibleName(page()->profileTypeButton()), "Professional Type, Dental Student");
    EXPECT_TRUE(blocker->get_visible());
    EXPECT_EQ(blocker->get_text(), "Enter your email address to continue.");
    Gtk::Entry& entry = page()->applicantEmailField().entry();
    type(entry, "new.student@school.edu");
    entry.activate();  // Enter checks at once
    viewtest::runUntil(loop, [&] { return !page()->controller().checking(); });
    EXPECT_EQ(blocker->get_text(), "Agree to the Terms of Service and Privacy Policy to continue.");
    EXPECT_FALSE(page()->applyButton().enabled());
    page()->termsCheck().set_active(true);
    viewtest::settle(loop);
    EXPECT_TRUE(page()->applyButton().enabled());
    EXPECT_FALSE(blocker->get_visible());
    EXPECT_EQ(accessibleName(page()->termsCheck()), "I agree to the Terms of Service and Privacy Policy");

    page()->applyButton().clicked();
    viewtest::runUntil(loop, [&] { return router->location() != "/login"; });
    EXPECT_EQ(router->location(), "/apply?profileType=dentalStudent&termsAccepted=true");
    // The e-mail and the box's consent travel beside the link.
    ASSERT_NE(router->top(), nullptr);
    const auto* handOff = std::any_cast<ApplyHandOff>(&router->top()->state.extra);
    ASSERT_NE(handOff, nullptr);
    EXPECT_EQ(handOff->email, "new.student@school.edu");
    EXPECT_TRUE(handOff->termsAccepted);
}

TEST_F(LoginPageTest, TheTermsLinksOpenOutsideAndTheHelpLinksNavigate) {
    open();
    auto* sentence = find<Gtk::Label>("login.termsSentence");
    ASSERT_NE(sentence, nullptr);
    gboolean handled = FALSE;
    g_signal_emit_by_name(sentence->gobj(), "activate-link", "terms", &handled);
    g_signal_emit_by_name(sentence->gobj(), "activate-link", "privacy", &handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(opened, (std::vector<std::string>{termsOfServiceUrl(), privacyPolicyUrl()}));
    EXPECT_FALSE(page()->termsCheck().get_active());

    find<Gtk::Button>("signInForm.forgotPassword")->clicked();
    EXPECT_TRUE(resetOpenedWith.size() == 1 && resetOpenedWith[0].empty());

    find<Gtk::Button>("login.help")->clicked();
    viewtest::runUntil(loop, [&] { return router->location() == "/help"; });
    EXPECT_EQ(router->location(), "/help");
}

TEST_F(LoginPageTest, AnIntendedRouteWithItsLabelShowsTheBanner) {
    storeIntendedDestinationLabel(*store, "/spaces/s1", "Ortho study club");
    loop.runUntilIdle();
    open("/login?intendedRoute=%2Fspaces%2Fs1");
    auto* line = find<Gtk::Label>("login.destinationBanner.text");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->get_text(), "Sign in to open Ortho study club");
    EXPECT_FALSE(store->containsKey(kIntendedDestinationLabelKey));
}

TEST_F(LoginPageTest, APasswordWithSurroundingBlanksIsSentWithoutThem) {
    open();
    signIn(kDemoEmail, std::string(" ") + kDemoPassword + "  ");
    ASSERT_EQ(form().errorBanner(), nullptr) << form().errorBanner()->message();
    EXPECT_EQ(authStatus(), AuthStatus::authenticated);
}

TEST_F(LoginPageTest, ASignInThatReachesNoServerSaysTheTroubleIsOnOurSide) {
    server.reset();  // the port now refuses connections
    open();
    signIn(kDemoEmail, kDemoPassword);
    ASSERT_NE(form().errorBanner(), nullptr);
    EXPECT_EQ(form().errorBanner()->message(), "Something went wrong on our side. Try again in a minute.");
    EXPECT_TRUE(form().submitButton().enabled());
    EXPECT_EQ(form().passwordField().text(), kDemoPassword);
    EXPECT_EQ(authStatus(), AuthStatus::unauthenticated);
}

TEST_F(LoginPageTest, AResetLinkThatSucceededIsConfirmedOnceAfterTheFirstFrame) {
    open("/login?password_reset_success=true");
    viewtest::runUntil(loop, [&] { return resetSuccessShown > 0; });
    viewtest::settle(loop);
    EXPECT_EQ(resetSuccessShown, 1);
}

TEST_F(LoginPageTest, ApplyToJoinScrollsTheApplyHeadingIntoViewOver300Milliseconds) {
    open("/login", 600);
    LoginPage& p = *page();
    auto adjustment = p.get_vadjustment();
    ASSERT_GT(adjustment->get_upper(), adjustment->get_page_size());
    int x = 0, y = 0;
    ASSERT_TRUE(p.applyHeading().translate_coordinates(*p.get_child(), 0, 0, x, y));
    const double target = std::min<double>(y, adjustment->get_upper() - adjustment->get_page_size());
    ASSERT_GT(target, 0);
    EXPECT_EQ(adjustment->get_value(), 0);

    find<Gtk::Button>("login.applyToJoin")->clicked();
    loop.advance(150ms);
    const double halfway = adjustment->get_value();
    EXPECT_GT(halfway, target / 2) << "an ease-out covers more than half the way in half the time";
    EXPECT_LT(halfway, target);
    loop.advance(160ms);
    EXPECT_DOUBLE_EQ(adjustment->get_value(), target);
}

TEST_F(LoginPageTest, APressOnTheTermsSentenceTogglesTheBoxButALinkOnlyOpens) {
    open();
    auto* sentence = find<Gtk::Label>("login.termsSentence");
    ASSERT_NE(sentence, nullptr);
    Gtk::Widget* pressable = sentence->get_parent();
    auto release = [&] {
        GdkEventButton event{};
        event.type = GDK_BUTTON_RELEASE;
        event.button = 1;
        gboolean handled = FALSE;
        g_signal_emit_by_name(pressable->gobj(), "button-release-event", &event, &handled);
        viewtest::settle(loop, 2);
    };
    release();
    EXPECT_TRUE(page()->termsCheck().get_active());
    EXPECT_TRUE(page()->controller().termsAccepted());
    release();
    EXPECT_FALSE(page()->termsCheck().get_active());

    // The label reports a link before the release reaches the sentence.
    gboolean handled = FALSE;
    g_signal_emit_by_name(sentence->gobj(), "activate-link", "privacy", &handled);
    release();
    EXPECT_FALSE(page()->termsCheck().get_active());
    EXPECT_EQ(opened, (std::vector<std::string>{privacyPolicyUrl()}));
    release();
    EXPECT_TRUE(page()->termsCheck().get_active());
}

TEST_F(LoginPageTest, TheSignInDialogClosesOnCloseAndAfterASignIn) {
    makeContainer();
    auto* host = Gtk::make_managed<platform::OverlayHost>();
    auto* under = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    host->add(*under);
    show(*host);

    platform::Future<bool> closed = LoginModalDialog::show(*under, *container);
    viewtest::settle(loop);
    auto* close = find<Gtk::Button>("loginModal.close");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(accessibleName(*close), "Close");
    EXPECT_NE(find<Gtk::Widget>("signInForm"), nullptr);
    close->clicked();
    viewtest::settle(loop);
    ASSERT_TRUE(closed.isReady());
    EXPECT_FALSE(closed.get());
    EXPECT_EQ(find<Gtk::Widget>("loginModal"), nullptr);

    platform::Future<bool> signedIn = LoginModalDialog::show(*under, *container);
    viewtest::settle(loop);
    auto* dialogForm = find<SignInForm>("signInForm");
    ASSERT_NE(dialogForm, nullptr);
    EXPECT_EQ(dialogForm->submitButton().label(), "Sign in");
    dialogForm->emailField().setText(kDemoEmail);
    dialogForm->passwordField().setText(kDemoPassword);
    dialogForm->submitButton().clicked();
    EXPECT_TRUE(runAdvancing([&] { return signedIn.isReady(); }));
    EXPECT_TRUE(signedIn.get());
    EXPECT_EQ(authStatus(), AuthStatus::authenticated);
    EXPECT_EQ(find<Gtk::Widget>("loginModal"), nullptr);
}

TEST_F(LoginPageTest, AUsedEmailedLinkEndsTheFirstLaunchSoTheCarouselNoLongerInterrupts) {
    store->remove("IS_FIRST_TIME").ignore();
    store->setString(AppRouter::kIntendedRouteKey, "/reset-password/c1").ignore();
    loop.runUntilIdle();
    open("/login");
    EXPECT_EQ(router->location(), "/onboard");  // a first launch starts with the carousel

    // The member then used an e-mailed link (a reset, an activation).
    auto done = completeEmailedCredentialRedemption(*store);
    loop.runUntilIdle();
    ASSERT_TRUE(done.isReady());
    EXPECT_FALSE(store->containsKey(AppRouter::kIntendedRouteKey));

    // The next start of the signed-out router opens the sign-in page.
    window.reset();
    viewtest::settle(loop, 2);
    PendingOAuthAuthorize::clear();
    open("/login");
    EXPECT_EQ(router->location(), "/login");
    EXPECT_NE(page(), nullptr);
}

}  // namespace
