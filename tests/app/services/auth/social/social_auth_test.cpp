// The outside-account exchange, the link-token picture and the linked
// identities against a loopback server.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../store/store_test_support.h"
#include "app/services/auth/social/social_auth.h"
#include "app/services/auth/store/auth_failure_reporter.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/vexo.h"
#include "tests/platform/http/loopback_server.h"

using namespace quorvane;
using nlohmann::ordered_json;

namespace {

class SocialAuthTest : public ::testing::Test {
protected:
    void SetUp() override {
        AuthFailureReporter::instance().resetThrottle();
        AuthFailureReporter::instance().setSink([this](const AuthFailureSignal& s, auto) { reports.push_back(s); });
        auto answer = [this](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, contentType);
        };
        server.server().Post("/sso/public/auth/social", answer);
        server.server().Post("/sso/public/auth/social/picture", answer);
        server.server().Get("/sso/users/me/identities", answer);
        server.start();
        platform::BaseOptions options;
        options.baseUrl = server.url() + "/sso";
        repository = std::make_shared<SocialAuthRepository>(platform::Vexo::create(options));
    }
    void TearDown() override { AuthFailureReporter::instance().setSink(nullptr); }

    template <class T>
    T run(platform::Future<T> f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        return f.get();
    }
    static std::string tokens(const std::string& accessToken) {
        return ordered_json{{"status", "signed_in"}, {"access_token", accessToken}, {"refresh_token", "r1"},
                            {"token_type", "Bearer"}, {"expires_in", 3600}}
            .dump();
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    std::shared_ptr<SocialAuthRepository> repository;
    std::vector<AuthFailureSignal> reports;
    int status = 200;
    std::string body = "{}";
    std::string contentType = "application/json";
};

TEST_F(SocialAuthTest, TheDesktopBuildHasItOff) {
    const SocialSignInConfig config = SocialSignInConfig::fromEnvironment();
    EXPECT_FALSE(config.enabled);
    EXPECT_EQ(config.platform, SocialPlatform::desktop);
    EXPECT_TRUE(config.googleIosClientId.empty());
    EXPECT_FALSE(config.iosUrlSchemeRegistered);
    EXPECT_TRUE(config.withIosUrlScheme(true).iosUrlSchemeRegistered);
    EXPECT_EQ(reversedGoogleClientId("123-abc.apps.googleusercontent.com"), "com.googleusercontent.apps.123-abc");
    EXPECT_EQ(reversedGoogleClientId("123_abc.apps.googleusercontent.com"), std::nullopt);
    EXPECT_EQ(reversedGoogleClientId(".apps.googleusercontent.com"), std::nullopt);
    EXPECT_EQ(socialProviderFromWire(std::string("apple")), SocialProviderKind::apple);
    EXPECT_EQ(socialProviderFromWire(std::string("github")), std::nullopt);
}

TEST_F(SocialAuthTest, TheExchangesOutcomes) {
    struct Case {
        int status;
        std::string body;
        std::string failure;  // empty: not a failure
        std::optional<std::string> error;
    };
    const std::vector<Case> cases = {
        {200, tokens(store_testing::jwt({{"exp", 4102444800}})), "Sign-in failed. Please try again.", std::nullopt},
        {200, R"({"status": "pending"})", "Something went wrong. Please try again.", std::nullopt},
        {200, R"({"status": "pending", "error_description": "Ask again later."})", "Ask again later.", std::nullopt},
        {401, R"({"error": "invalid_token", "error_description": "  "})",
         "That sign-in could not be verified. Please try again.", "invalid_token"},
        {404, "{}", "Sign in with Google and Apple is not available yet.", std::nullopt},
        {429, "[]", "Too many attempts. Try again in a minute.", std::nullopt},
        {200, R"({"status": "no_account"})", kSocialUnreachableMessage, std::nullopt},
        {200, R"({"status": "no_account", "link_token": "lt", "email": 5})", kSocialUnreachableMessage, std::nullopt},
    };
    for (const auto& c : cases) {
        status = c.status;
        body = c.body;
        auto outcome = run(repository->signInWithLinkToken("lt"));
        auto* failure = std::get_if<SocialAuthFailure>(&outcome);
        ASSERT_NE(failure, nullptr) << c.body;
        EXPECT_EQ(failure->message, c.failure) << c.body;
        EXPECT_EQ(failure->error, c.error) << c.body;
    }
    // The subject-less token: one malformedResponse report.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().kindName(), "social_login");
    EXPECT_EQ(reports.front().reasonName(), "malformed_response");
    EXPECT_EQ(ordered_json::parse(server.requests().back().body), (ordered_json{{"link_token", "lt"}}));

    status = 200;
    body = tokens(store_testing::jwt({{"sub", "member-7"}, {"exp", 4102444800}}));
    auto signedIn = run(repository->signIn(SocialCredential{SocialProviderKind::apple, "id-token", std::nullopt}));
    ASSERT_TRUE(std::holds_alternative<SocialAuthSignedIn>(signedIn));
    EXPECT_EQ(std::get<SocialAuthSignedIn>(signedIn).result.authenticatedUserId, "member-7");
    EXPECT_EQ(std::get<SocialAuthSignedIn>(signedIn).result.authenticatedUserRefreshToken, "r1");
    EXPECT_EQ(ordered_json::parse(server.requests().back().body)["provider"], "apple");

    body = R"({"status": "no_account", "link_token": "lt2", "provider": "myspace", "is_private_relay": true,
               "pending_invite_id": "inv-1", "email": "a@b.c"})";
    auto none = run(repository->signInWithLinkToken("lt"));
    ASSERT_TRUE(std::holds_alternative<SocialAuthNoAccount>(none));
    const auto& n = std::get<SocialAuthNoAccount>(none);
    EXPECT_EQ(n.linkToken, "lt2");
    EXPECT_EQ(n.provider, SocialProviderKind::google);
    EXPECT_TRUE(n.isPrivateRelay);
    EXPECT_EQ(n.pendingInviteId, "inv-1");

    server.stop();
    auto unreachable = run(repository->signInWithLinkToken("lt"));
    ASSERT_TRUE(std::holds_alternative<SocialAuthFailure>(unreachable));
    EXPECT_EQ(std::get<SocialAuthFailure>(unreachable).message, kSocialUnreachableMessage);
}

TEST_F(SocialAuthTest, TheLinkTokenPicture) {
    contentType = "image/png";
    const std::vector<std::pair<int, std::optional<SocialPictureError>>> cases = {
        {401, SocialPictureError::expired},  {404, SocialPictureError::noPicture},
        {429, SocialPictureError::rateLimited}, {500, SocialPictureError::failed}};
    body = "x";
    for (const auto& [s, expected] : cases) {
        status = s;
        auto picture = repository->linkTokenPicture("lt");
        loop.runUntilIdle();
        ASSERT_TRUE(picture.isReady());
        try {
            picture.get();
            ADD_FAILURE() << s;
        } catch (const SocialPictureException& e) {
            EXPECT_EQ(e.error(), *expected) << s;
        }
    }
    status = 200;
    body = "";
    auto empty = repository->linkTokenPicture("lt");
    loop.runUntilIdle();
    EXPECT_THROW(empty.get(), SocialPictureException);
    body = "\x89PNG";
    auto bytes = run(repository->linkTokenPicture("lt"));
    EXPECT_EQ(bytes.size(), 4u);
    SocialPictureException text(SocialPictureError::noPicture);
    EXPECT_STREQ(text.what(), "SocialPictureException(noPicture)");
}

TEST_F(SocialAuthTest, TheLinkedIdentities) {
    body = R"({"identities": [{"provider": "apple", "email": "x@privaterelay.appleid.com", "is_private_relay": true},
                              {"provider": "myspace"}, "text"]})";
    auto methods = run(repository->signInMethods());
    ASSERT_TRUE(methods);
    ASSERT_EQ(methods->identities.size(), 1u);
    EXPECT_EQ(methods->identities[0].provider, SocialProviderKind::apple);
    EXPECT_TRUE(methods->identities[0].isPrivateRelay);
    EXPECT_TRUE(methods->hasPassword);
    EXPECT_FALSE(methods->googlePictureAvailable);
    body = R"({"has_password": "yes"})";
    EXPECT_EQ(run(repository->signInMethods()), std::nullopt);
    status = 401;
    body = "{}";
    EXPECT_EQ(run(repository->signInMethods()), std::nullopt);
}

}  // namespace
