// Signing in with the seeded Google and Apple accounts: off by default, a
// link for an account without a member, a session for one with, the
// registration that makes an account with a link, its picture, and what a
// stranger's tokens and wrong types get.
#include "devserver/areas/invites/invites_api.h"
#include "devserver/areas/social_sign_in/social_accounts.h"
#include "tests/devserver/dev_server_fixture.h"

namespace quorvane::devserver::testing {
namespace {

using namespace std::chrono_literals;

class SocialSignInApiTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerOptions options = testOptions(clock_);
        options.settings["social-sign-in"] = "on";
        startServer(std::move(options));
    }
    Answer withToken(const char* provider, const std::string& idToken) {
        return api().post("/sso/public/auth/social", {{"provider", provider}, {"id_token", idToken}});
    }
    Json registration(const std::string& linkToken) {
        return {{"email", "rosa.alvarez@example.test"}, {"firstName", "Rosa"},  {"lastName", "Alvarez"},
                {"termsAccepted", true},                {"socialLinkToken", linkToken}};
    }
    const std::string invite = demoInviteId("new-dentist");
};

TEST_F(SocialSignInApiTest, TurnedOffByDefaultNothingIsServedAndALinkIsRefused) {
    startServer(testOptions(clock_));
    Answer answer = withToken("google", kSeededGoogleInviteeToken);
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(api().post("/sso/public/auth/social/picture", {{"link_token", "x"}}).status, 404);
    Answer accept = api().post("/invites/" + invite + "/accept", registration("x"));
    EXPECT_EQ(accept.status, 400);
    EXPECT_EQ(accept.body["error"], "social_signin_disabled");
}

TEST_F(SocialSignInApiTest, TheInviteesGoogleAccountGetsALinkThatMakesTheAccountAndThenSignsIn) {
    Answer answer = withToken("google", kSeededGoogleInviteeToken);
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
    EXPECT_EQ(answer.body["status"], "no_account");
    EXPECT_EQ(answer.body["provider"], "google");
    EXPECT_EQ(answer.body["is_private_relay"], false);
    EXPECT_EQ(answer.body["pending_invite_id"], invite);
    EXPECT_EQ(answer.header("Cache-Control"), "no-store");
    const std::string link = answer.body["link_token"];

    Answer early = api().post("/sso/public/auth/social", {{"link_token", link}});
    EXPECT_EQ(early.status, 401) << "no account was made with it yet";
    httplib::Client raw("127.0.0.1", server_->port());
    auto picture = raw.Post("/sso/public/auth/social/picture", Json{{"link_token", link}}.dump(), "application/json");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(picture->body.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);

    // No password and no mailed code: the provider has proven the address.
    Answer accepted = api().post("/invites/" + invite + "/accept", registration(link));
    ASSERT_EQ(accepted.status, 200) << accepted.body.dump();
    const std::string memberId = accepted.body["user"]["id"];
    Answer signedIn = api().post("/sso/public/auth/social", {{"link_token", link}});
    ASSERT_EQ(signedIn.status, 200) << signedIn.body.dump();
    EXPECT_EQ(signedIn.body["status"], "signed_in");
    EXPECT_EQ(jwtClaims(signedIn.body["access_token"])["sub"], memberId);
    EXPECT_EQ(api().post("/sso/public/auth/social", {{"link_token", link}}).status, 401) << "the link is spent";
    Answer again = withToken("google", kSeededGoogleInviteeToken);
    EXPECT_EQ(again.body["status"], "signed_in") << "the account belongs to the new member now";
}

TEST_F(SocialSignInApiTest, AMembersOwnAccountSignsInAndOthersGetTheirLinks) {
    Answer dana = withToken("google", kSeededGoogleMemberToken);
    ASSERT_EQ(dana.status, 200);
    EXPECT_EQ(dana.body["status"], "signed_in");
    EXPECT_EQ(jwtClaims(dana.body["access_token"])["sub"], demoId());

    Answer relay = withToken("apple", kSeededAppleRelayToken);
    EXPECT_EQ(relay.body["status"], "no_account");
    EXPECT_EQ(relay.body["is_private_relay"], true);
    EXPECT_TRUE(relay.body["pending_invite_id"].is_null());
    Answer other = withToken("google", kSeededGoogleOtherToken);
    EXPECT_TRUE(other.body["pending_invite_id"].is_null());
    Answer noPicture = api().post("/sso/public/auth/social/picture", {{"link_token", other.body["link_token"]}});
    EXPECT_EQ(noPicture.status, 404);
    EXPECT_EQ(noPicture.body["error"], "no_picture");
}

TEST_F(SocialSignInApiTest, AStrangersTokensAndWrongTypesAreRefused) {
    struct Case {
        const char* name;
        std::string body;
        int status;
        const char* error;
    };
    const Case cases[] = {
        {"unknown identity", Json{{"provider", "google"}, {"id_token", "made-up"}}.dump(), 401, "invalid_token"},
        {"another provider's", Json{{"provider", "apple"}, {"id_token", kSeededGoogleInviteeToken}}.dump(), 401,
         "invalid_token"},
        {"unknown link", Json{{"link_token", "made-up"}}.dump(), 401, "invalid_grant"},
        {"no token at all", Json{{"provider", "google"}}.dump(), 400, "invalid_request"},
        {"token not text", Json{{"provider", "google"}, {"id_token", 42}}.dump(), 400, "invalid_request"},
        {"unknown provider", Json{{"provider", "github"}, {"id_token", "x"}}.dump(), 400, "invalid_request"},
        {"a list", "[1]", 400, "invalid_request"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answer answer = api().send("POST", "/sso/public/auth/social", c.body);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body["error"], c.error);
        EXPECT_FALSE(answer.body.contains("access_token"));
    }
    EXPECT_EQ(api().post("/sso/public/auth/social/picture", {{"link_token", 7}}).status, 400);
    EXPECT_EQ(api().post("/sso/public/auth/social/picture", {{"link_token", "made-up"}}).status, 401);
}

TEST_F(SocialSignInApiTest, ARegistrationWithALinkOfAnotherAddressOrALapsedOneIsRefused) {
    const std::string other = withToken("google", kSeededGoogleOtherToken).body["link_token"];
    Answer mismatch = api().post("/invites/" + invite + "/accept", registration(other));
    EXPECT_EQ(mismatch.status, 400);
    EXPECT_EQ(mismatch.body["error"], "social_email_mismatch");

    const std::string link = withToken("google", kSeededGoogleInviteeToken).body["link_token"];
    clock().advance(std::chrono::seconds(kSocialLinkLifetimeSeconds));
    Answer lapsed = api().post("/invites/" + invite + "/accept", registration(link));
    EXPECT_EQ(lapsed.status, 400);
    EXPECT_EQ(lapsed.body["error"], "social_link_expired");
    EXPECT_EQ(api().post("/sso/public/auth/social/picture", {{"link_token", link}}).status, 401);
    Answer made = api().post("/invites/" + invite + "/accept", registration("made-up"));
    EXPECT_EQ(made.body["error"], "social_link_expired");
}

}  // namespace
}  // namespace quorvane::devserver::testing
