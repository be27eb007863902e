// Completing a captured authorize request after sign-in, against the local
// backend running in this process (its seeded OAuth clients).
#include "../../../views/auth/auth_view_test_support.h"

#include "app/services/auth/oauth/oauth_connect.h"
#include "app/services/auth/session/auth_controller.h"
#include "app/services/auth/session/session_state.h"
#include "platform/state/providers.h"

using namespace quorvane;
using namespace quorvane::authviewtest;
using namespace std::chrono_literals;

namespace {

class OAuthCompletionTest : public AuthViewTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        PendingOAuthAuthorize::clear();
        PendingOAuthConsent::clear();
        hooks = OAuthCompletionHooks::defaults();
        hooks.confirm = [this](const std::string& client, const std::string& host) {
            asked.emplace_back(client, host);
            return platform::Future<bool>::ready(approve);
        };
        hooks.launch = [this](const std::string& url) {
            launched.push_back(url);
            return platform::makeReadyFuture();
        };
        hooks.notify = [this](const std::string& message) { notes.push_back(message); };
        hooks.openConsentPage = [this](platform::ProviderContainer&) { ++consentPages; };
        makeContainer({oauthCompletionHooksProvider.overrideWithValue(hooks)});
        auto signIn = platform::notifier(*container, authControllerProvider)->login(kDemoEmail, kDemoPassword);
        ASSERT_TRUE(runAdvancing([&] { return authStatusFromPrefs(*store) == AuthStatus::authenticated; }));
        signIn.ignore();
    }
    void TearDown() override {
        PendingOAuthAuthorize::clear();
        PendingOAuthConsent::clear();
        AuthViewTest::TearDown();
    }
    void capture(const std::string& client, const std::string& redirect) {
        PendingOAuthAuthorize::set(*OAuthAuthorizeRequest::fromQueryParameters(
            {{"client_id", client}, {"redirect_uri", redirect}, {"code_challenge", "abc"}, {"state", "s1"}}));
    }
    void complete() {
        auto done = completePendingOAuthAuthorize(*container);
        ASSERT_TRUE(runAdvancing([&] { return done.isReady(); }));
    }

    OAuthCompletionHooks hooks;
    bool approve = true;
    std::vector<std::pair<std::string, std::string>> asked;
    std::vector<std::string> launched, notes;
    int consentPages = 0;
};

TEST_F(OAuthCompletionTest, AClientWithoutConsentGetsItsCodeOnceTheMemberAgrees) {
    capture("chairside-notes", "http://127.0.0.1:47011/callback");
    complete();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::make_pair(std::string("chairside-notes"), std::string("127.0.0.1")));
    ASSERT_EQ(launched.size(), 1u);
    const platform::Uri back = platform::Uri::parse(launched[0]);
    EXPECT_EQ(back.authority(), "127.0.0.1:47011");
    EXPECT_FALSE(back.queryParameter("code").value_or("").empty());
    EXPECT_EQ(back.queryParameter("state"), "s1");
    EXPECT_TRUE(notes.empty());
    EXPECT_FALSE(PendingOAuthAuthorize::pending());

    // Taken once: a second completion does nothing.
    complete();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(requestsTo("GET /sso/oauth/authorize"), 1u);
}

TEST_F(OAuthCompletionTest, NothingIsReplayedWhenTheMemberSaysNoOrTheRequestIsOld) {
    approve = false;
    capture("chairside-notes", "http://127.0.0.1:47011/callback");
    complete();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(launched.empty());
    EXPECT_EQ(requestsTo("GET /sso/oauth/authorize"), 0u);

    approve = true;
    capture("chairside-notes", "http://127.0.0.1:47011/callback");
    loop.advance(PendingOAuthAuthorize::kLifetime);
    complete();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(launched.empty());
    EXPECT_EQ(requestsTo("GET /sso/oauth/authorize"), 0u);
}

TEST_F(OAuthCompletionTest, AClientThatNeedsConsentGoesToTheConsentPageAndTheDecisionReturnsToIt) {
    capture("case-helper", "http://127.0.0.1:47012/callback");
    complete();
    EXPECT_EQ(consentPages, 1);
    EXPECT_TRUE(launched.empty());
    auto challenge = PendingOAuthConsent::take();
    ASSERT_TRUE(challenge);
    EXPECT_EQ(challenge->clientName, "Case Helper");
    EXPECT_EQ(challenge->redirectHost, "127.0.0.1:47012");
    EXPECT_EQ(challenge->consentEndpoint, "/sso/oauth/consent");
    EXPECT_FALSE(challenge->scopes.empty());
    ASSERT_TRUE(challenge->expiresAt);
    EXPECT_FALSE(PendingOAuthConsent::current());

    auto api = platform::read(*container, vexoInstanceProvider(std::nullopt));
    OAuthConsentService service(api, platform::read(*container, oauthCompletionHooksProvider).launch);
    auto decided = service.decide(*challenge, true);
    ASSERT_TRUE(runAdvancing([&] { return decided.isReady(); }));
    EXPECT_EQ(decided.get().outcome, OAuthConsentOutcome::answered);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(platform::Uri::parse(launched[0]).authority(), "127.0.0.1:47012");
    // The token is spent.
    auto again = service.decide(*challenge, true);
    ASSERT_TRUE(runAdvancing([&] { return again.isReady(); }));
    EXPECT_EQ(again.get().outcome, OAuthConsentOutcome::startAgain);
}

TEST_F(OAuthCompletionTest, AnUnregisteredReturnAddressEndsWithANote) {
    capture("chairside-notes", "https://elsewhere.example/callback");
    complete();
    EXPECT_TRUE(launched.empty());
    EXPECT_EQ(notes, std::vector<std::string>{kOAuthFailedMessage});
}

}  // namespace
