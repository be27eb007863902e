#include <gtest/gtest.h>

#include <atomic>

#include "app/services/auth/session/auth_controller.h"
#include "app/services/auth/session/auth_repository.h"
#include "app/services/error_reporting/sign_in_failure.h"
#include "platform/state/providers.h"
#include "tests/app/services/auth/session/session_test_support.h"

namespace quorvane::testing_session {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class SignInTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        server.server().Post("/sso/public/auth/v2", [this](const httplib::Request& req, httplib::Response& res) {
            auto body = json::parse(req.body, nullptr, false);
            if (body.is_object() && body.value("password", "") == "wrong") {
                res.status = 401;
                res.set_content(R"({"error":"invalid_grant"})", "application/json");
                return;
            }
            res.set_content(signInAnswer, "application/json");
        });
        server.server().Get(R"(/users/profile/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            if (++profileFetches <= missingFetches) {
                res.status = 404;
                return;
            }
            res.set_content(memberJson(req.matches[1]), "application/json");
        });
        server.server().Post("/sso/client/public/auth/reset", [this](const httplib::Request&, httplib::Response& res) {
            res.status = resetStatus;
            res.set_content(resetBody, resetType);
        });
        server.start();
        steps->pushLogin = [this](std::string id, std::optional<std::string> email) {
            pushLogins.emplace_back(id, email);
            return platform::makeReadyFuture();
        };
    }

    std::shared_ptr<AuthController> controller() {
        auto& c = container ? *container : makeContainer();
        if (!controllerSub.isActive())
            controllerSub = platform::listen(c, authControllerProvider,
                                             [](const AuthControllerState*, const AuthControllerState&) {});
        return platform::notifier(c, authControllerProvider);
    }
    AuthStatus status() { return platform::read(*container, getAuthStatusProvider); }

    std::string failureText() {
        const auto& state = platform::read(*container, authControllerProvider);
        if (!state.hasError()) return "";
        try {
            std::rethrow_exception(state.error());
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    void TearDown() override {
        controllerSub.close();
        SessionTest::TearDown();
    }

    std::string signInAnswer = tokenAnswer("member-1");
    std::atomic<int> profileFetches{0};
    int missingFetches = 0;
    int resetStatus = 200;
    std::string resetBody = "{}";
    std::string resetType = "application/json";
    std::vector<std::pair<std::string, std::optional<std::string>>> pushLogins;
    platform::ProviderSubscription controllerSub;
};

TEST_F(SignInTest, MemberFetchedOnTheThirdTryAfterHalfASecondAndASecond) {
    missingFetches = 2;
    auto before = sessionGeneration();
    auto done = controller()->login("ana@example.com", "secret");
    loop.runUntilIdle();
    EXPECT_EQ(profileFetches, 1);
    loop.advance(499ms);
    EXPECT_EQ(profileFetches, 1);
    loop.advance(1ms);
    EXPECT_EQ(profileFetches, 2);
    loop.advance(999ms);
    EXPECT_EQ(profileFetches, 2);
    loop.advance(1ms);
    EXPECT_EQ(profileFetches, 3);
    loop.advance(100ms);
    ASSERT_TRUE(done.isReady());

    EXPECT_EQ(status(), AuthStatus::authenticated);
    EXPECT_EQ(failureText(), "");
    EXPECT_EQ(store->getString(kAuthenticatedUserId), "member-1");
    EXPECT_EQ(store->getString(kAuthenticatedUserRefreshToken), "refresh-new");
    EXPECT_EQ(store->getBool(kIsJwtToken), true);
    EXPECT_EQ(store->getBool(kResetPassKey), false);
    // An hour from the sign-in, stored with its zone.
    auto expiry = store->getString(kAuthenticatedUserTokenExpiresAt);
    ASSERT_TRUE(expiry);
    EXPECT_EQ(expiry->back(), 'Z');
    EXPECT_GT(sessionGeneration(), before);
    ASSERT_EQ(pushLogins.size(), 1u);
    EXPECT_EQ(pushLogins[0].second, "ana@example.com");
    EXPECT_EQ(server.last().header("Authorization").rfind("Bearer ", 0), 0u);
}

TEST_F(SignInTest, MemberNeverFoundRestoresTheEarlierAccountAndItsLatch) {
    openStore();
    storeSession("member-9", 1h, "refresh-9");
    const auto token9 = store->getString(kAuthenticatedUserToken);
    const auto expiry9 = store->getString(kAuthenticatedUserTokenExpiresAt);
    setDisplacedSessionLatch(true);
    missingFetches = 100;

    auto done = controller()->login("ana@example.com", "secret");
    loop.advance(3600ms);
    ASSERT_TRUE(done.isReady());
    EXPECT_FALSE(done.hasError());  // login never throws
    EXPECT_EQ(profileFetches, 4);
    EXPECT_EQ(failureText(), "Login failed, unable to fetch user");
    EXPECT_EQ(store->getString(kAuthenticatedUserToken), token9);
    EXPECT_EQ(store->getString(kAuthenticatedUserRefreshToken), "refresh-9");
    EXPECT_EQ(store->getString(kAuthenticatedUserId), "member-9");
    EXPECT_EQ(store->getString(kAuthenticatedUserTokenExpiresAt), expiry9);
    EXPECT_TRUE(displacedSessionLatched());
    EXPECT_EQ(status(), AuthStatus::unauthenticated);
}

TEST_F(SignInTest, RollbackKeepsWhatAnotherWriterChangedMeanwhile) {
    openStore();
    missingFetches = 100;
    auto done = controller()->login("ana@example.com", "secret");
    loop.runUntilIdle();
    // Another tab stores its refresh token while this sign-in waits.
    store->setString(kAuthenticatedUserRefreshToken, "refresh-other").ignore();
    loop.advance(3600ms);
    ASSERT_TRUE(done.isReady());
    EXPECT_EQ(store->getString(kAuthenticatedUserRefreshToken), "refresh-other");
    EXPECT_EQ(store->getString(kAuthenticatedUserToken), std::nullopt);
    EXPECT_FALSE(displacedSessionLatched());
}

TEST_F(SignInTest, TokenWithoutMemberIdIsReportedOnceAndFails) {
    signInAnswer = json{{"access_token", jwt({{"exp", 4102444800}})},
                        {"refresh_token", "r"},
                        {"token_type", "Bearer"},
                        {"expires_in", 3600}}
                       .dump();
    auto done = controller()->login("ana@example.com", "secret");
    loop.runUntilIdle();
    ASSERT_TRUE(done.isReady());
    EXPECT_EQ(failureText(), "Login failed.");
    EXPECT_EQ(authReports, (std::vector<std::string>{"AuthFailure(login): malformed_response (status: 200)"}));
    EXPECT_EQ(profileFetches, 0);
    EXPECT_TRUE(pushLogins.empty());
}

TEST_F(SignInTest, WrongPasswordLeavesASignInFailureAndNoReport) {
    auto done = controller()->login("ana@example.com", "wrong");
    loop.runUntilIdle();
    ASSERT_TRUE(done.isReady());
    EXPECT_FALSE(done.hasError());
    const auto& state = platform::read(*container, authControllerProvider);
    ASSERT_TRUE(state.hasError());
    try {
        std::rethrow_exception(state.error());
    } catch (const SignInFailure& failure) {
        EXPECT_EQ(failure.status(), 401);
        EXPECT_EQ(failure.code(), "invalid_grant");
        EXPECT_FALSE(failure.userMessage().empty());
    } catch (...) {
        ADD_FAILURE() << "not a SignInFailure";
    }
    EXPECT_TRUE(authReports.empty());
    EXPECT_EQ(status(), AuthStatus::unauthenticated);
}

TEST_F(SignInTest, PushSignInGetsTheAddressOnlyWhenItHoldsAnAt) {
    makeContainer();
    auto repository = platform::read(*container, authRepositoryProvider);
    for (const char* email : {"ana@example.com", "ana", ""}) {
        auto f = repository->signIn(email, "secret");
        loop.runUntilIdle();
        ASSERT_TRUE(f.hasValue()) << email;
        EXPECT_EQ(f.get()->authenticatedUserId, "member-1");
    }
    ASSERT_EQ(pushLogins.size(), 3u);
    EXPECT_EQ(pushLogins[0].second, "ana@example.com");
    EXPECT_EQ(pushLogins[1].second, std::nullopt);
    EXPECT_EQ(pushLogins[2].second, std::nullopt);
}

TEST_F(SignInTest, PasswordResetAnswerDecidesWhetherTheMailWentOut) {
    makeContainer();
    struct Case {
        int status;
        std::string body;
        std::string type;
        bool sent;
    };
    const Case cases[] = {
        {200, R"({"success":false})", "application/json", false},
        {200, R"({"success":true})", "application/json", true},
        {200, R"({"message":"ok"})", "application/json", true},
        {200, "  Reset E-mail SENT ", "text/plain", true},
        {200, "nope", "text/plain", false},
        {200, "", "text/plain", true},
        {500, R"({"success":true})", "application/json", false},
    };
    for (const auto& c : cases) {
        resetStatus = c.status;
        resetBody = c.body;
        resetType = c.type;
        auto f = platform::read(*container, authRepositoryProvider)->sendPassResetEmail("ana@example.com");
        loop.runUntilIdle();
        ASSERT_TRUE(f.hasValue());
        EXPECT_EQ(f.get(), c.sent) << c.status << " " << c.body;
    }
    auto seen = server.last();
    EXPECT_EQ(seen.header("Accept"), "application/json");
    EXPECT_EQ(json::parse(seen.body)["email"], "ana@example.com");
    EXPECT_FALSE(seen.params.find("redirect_url") == seen.params.end());
    EXPECT_EQ(sendPassResetEmailProvider(PassResetAddress{"a@b.c"}).name(), "sendPassResetEmailProvider(a@b.c)");
}

TEST_F(SignInTest, StuckKeyringEndsInAMemoryOnlySessionWithAMessage) {
    std::vector<std::string> notices;
    auto noticeListener = buses->sessionNotice.addListener([&] {
        if (buses->sessionNotice.value()) notices.push_back(buses->sessionNotice.value()->message);
    });
    keyring->stuckWrites = true;
    auto done = controller()->login("ana@example.com", "secret");
    loop.advance(4s);
    EXPECT_FALSE(done.isReady());
    loop.advance(2s);
    ASSERT_TRUE(done.isReady());
    EXPECT_EQ(status(), AuthStatus::authenticated);
    EXPECT_FALSE(store->secureStoreAvailable());
    // A notice of its own, not an expiry message.
    EXPECT_EQ(notices, (std::vector<std::string>{kMemoryOnlySessionMessage}));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(store->getString(kAuthenticatedUserId), "member-1");
    buses->sessionNotice.removeListener(noticeListener);
}

TEST_F(SignInTest, ReauthenticateThrowsWhenTheSignInGivesNothing) {
    signInAnswer = R"({"access_token": 5})";
    auto f = controller()->reauthenticate("ana@example.com", "secret");
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasError());
    try {
        std::rethrow_exception(f.error());
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Sign-in after the password change failed.");
    }
    EXPECT_FALSE(platform::read(*container, authControllerProvider).hasError());
}

}  // namespace
}  // namespace quorvane::testing_session
