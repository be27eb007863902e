// The activation page in a window on the signed-out router, against the
// local backend running in this process (its seeded approved application).
#include "../auth_view_test_support.h"

#include "app/services/auth/session/session_state.h"
#include "app/services/waitlist/waitlist_service.h"
#include "app/views/auth/activate/activate_account_page.h"
#include "app/views/auth/widgets/auth_error_banner.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "devserver/areas/waitlist/waitlist_api.h"
#include "platform/router/gtk/navigator.h"
#include "platform/state/providers.h"
#include "tests/platform/http/loopback_server.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class ActivateAccountPageTest : public AuthViewTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        for (const auto& [name, signedIn] : {std::pair{"activate-account", false}, std::pair{"activate", true}})
            routerHooks->pages[name] = [signedIn](platform::RouteContext& ctx, const platform::RouterState& s) {
                return buildActivateAccountPage(ctx, s, signedIn);
            };
        ActivationHooks hooks;
        hooks.markPostSignupPending = [this](platform::Preferences&, const std::string& id) {
            marked.push_back(id);
            return platform::makeReadyFuture();
        };
        wiredOverrides.push_back(activationHooksProvider.overrideWithValue(std::move(hooks)));
        openStore();
        store->setBool("IS_FIRST_TIME", false).ignore();
        loop.runUntilIdle();
    }
    void open(const std::string& location) {
        makeContainer();
        router = AppRouter::loginRouterConfig(*container);
        router->attachContainer(container.get());
        router->go(location);
        show(*platform::createNavigator(router));
        viewtest::runUntil(loop, [&] { return page() != nullptr; });
    }
    ActivateAccountPage* page() { return find<ActivateAccountPage>(ActivateAccountPage::kName); }

    std::shared_ptr<platform::Router> router;
    std::vector<std::string> marked;
};

TEST_F(ActivateAccountPageTest, ActivatingSignsTheNewMemberInTowardsTheWelcome) {
    store->setString("DEEP_LINK_INTENDED_ROUTE_UID", "someone-else").ignore();
    store->setString("DEEP_LINK_REPLACEABLE_ROUTE", "/feed").ignore();
    store->setBool("IS_FIRST_TIME", true).ignore();
    open(std::string("/activate/") + devserver::WaitlistApi::kSeedActivationToken);
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(page()->view(), ActivateAccountPage::View::form);

    // Nothing typed: refused before any request.
    page()->activateButton().clicked();
    viewtest::settle(loop, 2);
    EXPECT_EQ(page()->passwordField().errorText().value_or(""), "Password is required");
    EXPECT_EQ(requestsTo("POST /api/waitlist/activate"), 0u);

    // Blanks around it are not part of the password (the sign-in form drops them too).
    page()->passwordField().setText("  jordans-password ");
    page()->activateButton().clicked();
    EXPECT_TRUE(page()->activating());
    ASSERT_TRUE(runAdvancing([&] { return authStatusFromPrefs(*store) == AuthStatus::authenticated; }));
    EXPECT_EQ(requestsTo("POST /api/waitlist/activate", 1), 1u);
    EXPECT_EQ(requestsTo("POST /sso/public/auth/v2", 1), 1u);
    EXPECT_EQ(marked.size(), 1u);
    EXPECT_EQ(store->getString("DEEP_LINK_INTENDED_ROUTE"), "/welcome");
    for (const char* key : {"DEEP_LINK_REPLACEABLE_ROUTE", "DEEP_LINK_INTENDED_ROUTE_UID", "DEEP_LINK_INTENDED_ROUTE_AT"})
        EXPECT_FALSE(store->containsKey(key)) << key;
    EXPECT_EQ(store->getBool("IS_FIRST_TIME"), false);
}

TEST_F(ActivateAccountPageTest, AUsedLinkOffersANewOneForAnyAddress) {
    open("/activate/a-token-nobody-has");
    page()->passwordField().setText("a-long-password");
    page()->activateButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return page()->view() == ActivateAccountPage::View::invalidLink; }));
    ASSERT_NE(page()->errorBanner(), nullptr);
    EXPECT_TRUE(WaitlistService::isInvalidActivationLinkMessage(page()->errorBanner()->message()));

    page()->resendEmailField().setText("not an address");
    page()->resendButton().clicked();
    viewtest::settle(loop, 2);
    ASSERT_NE(page()->resendErrorBanner(), nullptr);
    EXPECT_EQ(page()->resendErrorBanner()->message(), "Enter the email you applied with.");
    EXPECT_EQ(requestsTo("POST /public/waitlist/resend-activation"), 0u);

    page()->resendEmailField().setText(" nobody@quorvane.test ");
    page()->resendButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return page()->resendSent(); }));
    EXPECT_EQ(page()->resendErrorBanner(), nullptr);
    EXPECT_EQ(requestsTo("POST /public/waitlist/resend-activation", 1), 1u);
    EXPECT_TRUE(find<Gtk::Label>("activateAccount.resendSent")->get_visible());
    viewtest::settle(loop, 2);
    EXPECT_FALSE(page()->resendEmailField().get_mapped());
}

TEST_F(ActivateAccountPageTest, OpenedWhileSignedInItActivatesWithoutSigningInAgain) {
    makeContainer();
    auto* p =
        Gtk::make_managed<ActivateAccountPage>(*container, nullptr, devserver::WaitlistApi::kSeedActivationToken, true);
    show(*p);
    p->passwordField().setText("jordans-password");
    p->activateButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return p->view() == ActivateAccountPage::View::success; }));
    EXPECT_EQ(requestsTo("POST /sso/public/auth/v2"), 0u);
    EXPECT_EQ(p->leaveButton().get_label(), "Back to Quorvane");
    EXPECT_EQ(p->successText(),
              "Welcome to Quorvane! Your account has been successfully activated. Sign in with "
              "jordan.ellis@quorvane.test and the password you just created.");
    EXPECT_TRUE(marked.empty());
}

TEST_F(ActivateAccountPageTest, AnAnswerWithoutAnEmailAndAResendThatFails) {
    testing_http::LoopbackServer backend;
    backend.server().Post("/api/waitlist/activate", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"success": true, "userId": "m-9"})", "application/json");
    });
    backend.server().Post("/public/waitlist/resend-activation", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("{}", "application/json");
    });
    backend.start();
    backendUrl = backend.url();
    open("/activate/t1");
    page()->passwordField().setText("a-long-password");
    page()->activateButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return page()->view() == ActivateAccountPage::View::success; }));
    EXPECT_EQ(page()->successText(),
              "Welcome to Quorvane! Your account has been successfully activated. You can now sign in and start "
              "connecting with dental professionals.");
    EXPECT_EQ(page()->leaveButton().get_label(), "Sign in now");
    EXPECT_EQ(authStatusFromPrefs(*store), AuthStatus::unauthenticated);
    EXPECT_TRUE(marked.empty());

    auto* p = Gtk::make_managed<ActivateAccountPage>(*container, nullptr, "t2", false);
    window->remove();
    window->add(*p);
    window->show_all();
    viewtest::settle(loop);
    // The resend view is reached through a refused link; here it is driven directly.
    p->resendEmailField().setText("grace.liu@quorvane.test");
    p->resendLink();
    ASSERT_TRUE(runAdvancing([&] { return p->resendErrorBanner() != nullptr; }));
    EXPECT_EQ(p->resendErrorBanner()->message(), ActivateAccountPage::kResendUnreachable);
    EXPECT_FALSE(p->resendSent());
}

}  // namespace
