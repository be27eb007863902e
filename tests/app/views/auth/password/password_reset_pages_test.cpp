// The reset dialog and the e-mailed link's page in a window on the
// signed-out router, against the local backend running in this process.
#include "../auth_view_test_support.h"

#include "app/views/auth/login/sign_in_form.h"
#include "app/views/auth/password/email_password_reset.h"
#include "app/views/auth/password/email_password_reset_page.h"
#include "app/views/auth/password/password_reset_dialog.h"
#include "app/views/auth/password/reset_pass_screen.h"
#include "app/views/auth/widgets/auth_error_banner.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/shared/widgets/password_field.h"
#include "devserver/areas/password_reset/password_reset_api.h"
#include "platform/router/gtk/navigator.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/platform/http/loopback_server.h"

using namespace quorvane;
using namespace quorvane::authviewtest;
using namespace std::chrono_literals;

namespace {

class PasswordResetPagesTest : public AuthViewTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        routerHooks->pages["change-password"] = buildChangePasswordPage;
        for (const auto& [name, signedIn] : {std::pair{"reset-password", false}, std::pair{"authed-reset-password", true}})
            routerHooks->pages[name] = [signedIn](platform::RouteContext& ctx, const platform::RouterState& s) {
                return buildEmailPasswordResetPage(ctx, s, signedIn);
            };
        addPasswordResetHooks(loginHooks);
        openStore();
        store->setBool("IS_FIRST_TIME", false).ignore();
        loop.runUntilIdle();
    }

    // The signed-out router at `location`, under the overlay and snackbar
    // hosts the root widget mounts.
    void open(const std::string& location) {
        makeContainer();
        router = AppRouter::loginRouterConfig(*container);
        router->attachContainer(container.get());
        router->go(location);
        auto* snackbars = Gtk::make_managed<platform::SnackbarHost>();
        snackbars->add(*platform::createNavigator(router));
        auto* overlays = Gtk::make_managed<platform::OverlayHost>();
        overlays->add(*snackbars);
        platform::ProviderScope::attach(*overlays, *container);
        show(*overlays);
    }
    EmailPasswordResetPage* page() { return find<EmailPasswordResetPage>(EmailPasswordResetPage::kName); }
    PasswordResetDialog* dialog() { return find<PasswordResetDialog>(PasswordResetDialog::kName); }
    LoginPage* loginPage() { return find<LoginPage>("login-page"); }
    // The id at the end of the last reset link the backend mailed.
    std::string mailedResetId() {
        std::lock_guard lock(logMutex);
        for (auto it = mails.rbegin(); it != mails.rend(); ++it)
            if (auto at = it->find("/reset-password/"); at != std::string::npos)
                return it->substr(at + std::string("/reset-password/").size());
        return "";
    }
    void fill(const std::string& password, const std::string& confirmation) {
        page()->passwordField().setText(password);
        page()->confirmField().setText(confirmation);
        viewtest::settle(loop, 2);
    }

    std::shared_ptr<platform::Router> router;
};

TEST_F(PasswordResetPagesTest, ForgotPasswordOpensTheDialogWithTheTypedEmailAndEveryPressSends) {
    open("/login");
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return loginPage() != nullptr; }));
    SignInForm& form = loginPage()->signInForm();
    form.emailField().setText("  " + std::string(kDemoEmail) + " ");
    form.forgotPasswordButton().clicked();
    viewtest::settle(loop);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->emailField().text(), kDemoEmail);
    EXPECT_EQ(dialog()->sendButton().label(), "Send Reset Link");

    // Not an address: refused before anything is sent.
    dialog()->emailField().setText("not-an-address");
    dialog()->sendButton().clicked();
    viewtest::settle(loop, 2);
    EXPECT_TRUE(dialog()->emailField().errorText().has_value());
    EXPECT_EQ(requestsTo("POST /sso/client/public/auth/reset"), 0u);

    dialog()->emailField().setText(kDemoEmail);
    dialog()->sendButton().clicked();
    EXPECT_TRUE(dialog()->submitting());
    EXPECT_FALSE(dialog()->cancelButton().get_sensitive());
    ASSERT_TRUE(runAdvancing([&] { return dialog() == nullptr; }));
    EXPECT_EQ(requestsTo("POST /sso/client/public/auth/reset", 1), 1u);
    EXPECT_FALSE(mailedResetId().empty());
    EXPECT_NE(find<Gtk::Widget>("login-page"), nullptr);

    // The same address again: a new request, not the last outcome.
    form.forgotPasswordButton().clicked();
    viewtest::settle(loop);
    ASSERT_NE(dialog(), nullptr);
    dialog()->sendButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return dialog() == nullptr; }));
    EXPECT_EQ(requestsTo("POST /sso/client/public/auth/reset", 2), 2u);

    // Cancel closes it without sending.
    form.forgotPasswordButton().clicked();
    viewtest::settle(loop);
    ASSERT_NE(dialog(), nullptr);
    dialog()->cancelButton().clicked();
    viewtest::settle(loop);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(requestsTo("POST /sso/client/public/auth/reset"), 2u);
}

TEST_F(PasswordResetPagesTest, AnAnswerThatSaysNotSentKeepsTheDialogWithItsMessage) {
    testing_http::LoopbackServer refusing;
    refusing.server().Post("/sso/client/public/auth/reset", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"success": false})", "application/json");
    });
    refusing.start();
    backendUrl = refusing.url();
    open("/login");
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return loginPage() != nullptr; }));
    platform::Future<bool> closed = PasswordResetDialog::show(*loginPage(), *container, "grace.liu@quorvane.test");
    viewtest::settle(loop);
    ASSERT_NE(dialog(), nullptr);
    dialog()->sendButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return dialog()->errorBanner() != nullptr; }));
    EXPECT_EQ(dialog()->errorBanner()->message(), PasswordResetDialog::kNotSentMessage);
    EXPECT_EQ(dialog()->emailField().text(), "grace.liu@quorvane.test");
    EXPECT_FALSE(dialog()->submitting());
    EXPECT_FALSE(closed.isReady());
    EXPECT_EQ(refusing.requests().size(), 1u);
}

TEST_F(PasswordResetPagesTest, ANewPasswordThroughTheMailedLinkLeadsToTheLoginPageAndItsConfirmation) {
    open("/login");
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return loginPage() != nullptr; }));
    platform::Future<bool> sent = PasswordResetDialog::show(*loginPage(), *container, kDemoEmail);
    viewtest::settle(loop);
    dialog()->sendButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return sent.isReady(); }));
    ASSERT_TRUE(sent.get());
    const std::string id = mailedResetId();
    ASSERT_FALSE(id.empty());

    router->go("/reset-password/" + id);
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return page() != nullptr; }));
    EXPECT_EQ(page()->view(), EmailPasswordResetPage::View::form);
    EXPECT_EQ(page()->backButton().get_label(), "Back to sign in");

    // Too short, then a confirmation that differs: refused by the form.
    fill("short12", "short12");
    page()->resetButton().clicked();
    viewtest::settle(loop, 2);
    EXPECT_EQ(page()->passwordField().errorText().value_or(""), "Password must be at least 8 characters");
    fill("a-brand-new-password", "another-password");
    page()->resetButton().clicked();
    viewtest::settle(loop, 2);
    EXPECT_EQ(page()->confirmField().errorText().value_or(""), "Passwords do not match");
    EXPECT_EQ(requestsTo("PATCH /sso/client/public/auth/reset"), 0u);

    // Blanks around the confirmation do not count; the trimmed password is set.
    fill("a-brand-new-password", " a-brand-new-password ");
    page()->resetButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return page() && page()->view() == EmailPasswordResetPage::View::success; }));
    EXPECT_EQ(page()->successLine(), "Redirecting you to the sign-in page...");
    EXPECT_EQ(requestsTo("PATCH /sso/client/public/auth/reset", 1), 1u);
    // Two seconds later: the login page, which confirms the reset once.
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    EXPECT_EQ(router->location(), "/login?password_reset_success=true");
    ASSERT_TRUE(runAdvancing([&] { return find<Gtk::Widget>(CDialog::kName) != nullptr; }));
    EXPECT_EQ(find<Gtk::Label>("c-dialog-title")->get_text(), PasswordResetSuccessDialog::kTitle);
    EXPECT_FALSE(store->getBool("IS_FIRST_TIME").value_or(true));

    // The new password signs in; the link is spent.
    find<Gtk::Button>(CDialog::kConfirmName)->clicked();
    viewtest::settle(loop);
    SignInForm& form = loginPage()->signInForm();
    form.emailField().setText(kDemoEmail);
    form.passwordField().setText("a-brand-new-password");
    form.submitButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return requestsTo("POST /sso/public/auth/v2") >= 1; }));
    EXPECT_EQ(form.errorBanner(), nullptr);
    auto again = resetPasswordWithLink(buildSsoPublicVexo(platform::read(*container, apiConfigProvider)), id,
                                       "yet-another-password");
    ASSERT_TRUE(runAdvancing([&] { return again.isReady(); }));
    EXPECT_EQ(again.get().errorMessage.value_or(""), "Reset link not found. It may have already been used or expired.");
}

TEST_F(PasswordResetPagesTest, AnExpiredLinkShowsItsViewAndOffersAnEmptyDialog) {
    open(std::string("/reset-password/") + devserver::PasswordResetApi::kExpiredSeedId);
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return page() != nullptr; }));
    fill("a-brand-new-password", "a-brand-new-password");
    page()->resetButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return page()->view() == EmailPasswordResetPage::View::expired; }));
    // The server's own sentence.
    EXPECT_EQ(page()->expiredMessage(), "This password reset link has expired. Please request a new one.");
    page()->requestNewLinkButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return dialog() != nullptr; }));
    EXPECT_EQ(dialog()->emailField().text(), "");
    EXPECT_EQ(page()->view(), EmailPasswordResetPage::View::expired);
}

TEST_F(PasswordResetPagesTest, AnUnknownLinkKeepsTheFormWithItsMessage) {
    open("/reset-password/no-such-link");
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return page() != nullptr; }));
    fill("a-brand-new-password", "a-brand-new-password");
    page()->resetButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return page()->errorBanner() != nullptr; }));
    EXPECT_EQ(page()->view(), EmailPasswordResetPage::View::form);
    EXPECT_EQ(page()->errorBanner()->message(), "Reset link not found. It may have already been used or expired.");
    EXPECT_EQ(page()->passwordField().text(), "a-brand-new-password");
    EXPECT_TRUE(page()->resetButton().enabled());
}

TEST_F(PasswordResetPagesTest, OpenedWhileSignedInItSaysBackToQuorvane) {
    makeContainer();
    auto* p = Gtk::make_managed<EmailPasswordResetPage>(*container, nullptr, "any", true);
    show(*p);
    EXPECT_EQ(p->backButton().get_label(), "Back to Quorvane");
    EXPECT_EQ(p->successLine(), "Taking you back to Quorvane...");
}

}  // namespace
