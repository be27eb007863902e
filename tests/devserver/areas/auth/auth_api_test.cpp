#include "tests/devserver/dev_server_fixture.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace quorvane::devserver::testing {
namespace {

using namespace std::chrono_literals;

// HMAC-SHA256 straight from OpenSSL, so the check does not lean on the
// server's own signing code.
std::string expectedSignature(const std::string& token, const std::string& key) {
    std::string signingInput = token.substr(0, token.rfind('.'));
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(signingInput.data()), signingInput.size(), mac, &length);
    return base64UrlEncode(std::string(reinterpret_cast<char*>(mac), length));
}

class DevserverAuthTest : public DevServerTest {};

TEST_F(DevserverAuthTest, SignInAnswersSignedTokensForTheMember) {
    Answer answer = api().signInRaw(kTestEmail, kTestPassword);
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body["token_type"], "Bearer");
    EXPECT_EQ(answer.body["expires_in"], 300);
    EXPECT_EQ(answer.header("Cache-Control"), "no-store");
    const std::string access = answer.body["access_token"];
    ASSERT_TRUE(answer.body["refresh_token"].is_string());
    EXPECT_FALSE(answer.body["refresh_token"].get<std::string>().empty());

    Json header = Json::parse(*base64UrlDecode(access.substr(0, access.find('.'))));
    EXPECT_EQ(header["alg"], "HS256");
    Json claims = jwtClaims(access);
    EXPECT_EQ(claims["sub"], demoId());
    EXPECT_EQ(claims["exp"], kStartTime + 300);
    EXPECT_EQ(access.substr(access.rfind('.') + 1), expectedSignature(access, kTestKey));
}

TEST_F(DevserverAuthTest, SignInIgnoresTheCaseOfTheEmailAddress) {
    Answer answer = api().signInRaw("Demo@Quorvane.TEST", kTestPassword);
    EXPECT_EQ(answer.status, 200);
}

TEST_F(DevserverAuthTest, EveryDemoMemberSignsInWithTheDemoPassword) {
    Tokens tokens = api().signIn("grace.liu@quorvane.test", kTestPassword);
    EXPECT_EQ(jwtClaims(tokens.access)["sub"], demoMemberId("grace-liu"));
}

TEST_F(DevserverAuthTest, RefusedSignInsGetTheBackendsErrors) {
    struct Case {
        const char* name;
        std::string body;
        int status;
        const char* error;
    };
    const Case cases[] = {
        {"wrong password", Json{{"email", kTestEmail}, {"password", "not-it"}}.dump(), 401, "invalid_grant"},
        {"unknown address", Json{{"email", "nobody@quorvane.test"}, {"password", kTestPassword}}.dump(), 401,
         "invalid_grant"},
        {"password of another case", Json{{"email", kTestEmail}, {"password", "TEST-DEMO-PASSWORD"}}.dump(), 401,
         "invalid_grant"},
        {"no password", Json{{"email", kTestEmail}}.dump(), 400, "invalid_request"},
        {"no email", Json{{"password", kTestPassword}}.dump(), 400, "invalid_request"},
        {"empty email", Json{{"email", ""}, {"password", kTestPassword}}.dump(), 400, "invalid_request"},
        {"password not text", Json{{"email", kTestEmail}, {"password", 12345678}}.dump(), 400, "invalid_request"},
        {"malformed JSON", "{\"email\": ", 400, "invalid_request"},
        {"empty body", "", 400, "invalid_request"},
        {"a list", "[1, 2]", 400, "invalid_request"},
        {"a text", "\"demo\"", 400, "invalid_request"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answer answer = api().send("POST", "/sso/public/auth/v2", c.body);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body["error"], c.error);
        EXPECT_TRUE(answer.body["message"].is_string());
        EXPECT_FALSE(answer.body.contains("access_token"));
    }
}

TEST_F(DevserverAuthTest, RefreshHandsOutNewTokensAndSpendsTheOldRefreshToken) {
    Tokens first = api().signIn();
    clock().advance(100s);
    Answer answer = api().refresh(first.refresh);
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
    EXPECT_EQ(answer.body["token_type"], "Bearer");
    EXPECT_EQ(answer.body["expires_in"], 300);
    const std::string access = answer.body["access_token"];
    const std::string refresh = answer.body["refresh_token"];
    EXPECT_NE(refresh, first.refresh);
    EXPECT_EQ(jwtClaims(access)["sub"], demoId());
    EXPECT_EQ(jwtClaims(access)["exp"], kStartTime + 100 + 300);
    EXPECT_EQ(api().get("/users/profile/" + demoId(), access).status, 200);

    Answer reused = api().refresh(first.refresh);
    EXPECT_EQ(reused.status, 400);
    EXPECT_EQ(reused.body["error"], "invalid_grant");
    EXPECT_EQ(api().refresh(refresh).status, 200);
}

TEST_F(DevserverAuthTest, AnExpiredAccessTokenIsRefusedUntilTheSessionIsRefreshed) {
    Tokens tokens = api().signIn();
    const std::string path = "/users/profile/" + demoId();
    clock().advance(299s);
    EXPECT_EQ(api().get(path, tokens.access).status, 200);
    clock().advance(1s);
    Answer expired = api().get(path, tokens.access);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.body["error"], "invalid_token");

    Answer refreshed = api().refresh(tokens.refresh);
    ASSERT_EQ(refreshed.status, 200);
    EXPECT_EQ(api().get(path, refreshed.body["access_token"].get<std::string>()).status, 200);
}

TEST_F(DevserverAuthTest, AnExpiredRefreshTokenIsRefused) {
    Tokens tokens = api().signIn();
    clock().advance(std::chrono::hours(24 * 30));
    Answer answer = api().refresh(tokens.refresh);
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body["error"], "invalid_grant");
}

TEST_F(DevserverAuthTest, RevokeEndsTheSession) {
    Tokens tokens = api().signIn();
    Answer answer = api().post("/sso/oauth/revoke", {{"token", tokens.refresh}, {"token_type_hint", "refresh_token"}});
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, Json::object());

    Answer refused = api().refresh(tokens.refresh);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body["error"], "invalid_grant");
    // Revoking again, or a token that never existed, answers the same.
    EXPECT_EQ(api().post("/sso/oauth/revoke", {{"token", tokens.refresh}}).status, 200);
    EXPECT_EQ(api().post("/sso/oauth/revoke", {{"token", "made-up"}}).status, 200);
}

TEST_F(DevserverAuthTest, RevokingOneSessionLeavesTheOthers) {
    Tokens first = api().signIn();
    Tokens second = api().signIn();
    EXPECT_EQ(api().post("/sso/oauth/revoke", {{"token", first.refresh}}).status, 200);
    EXPECT_EQ(api().refresh(second.refresh).status, 200);
}

TEST_F(DevserverAuthTest, BadRefreshAndRevokeRequestsGetErrors) {
    struct Case {
        const char* name;
        const char* path;
        std::string body;
        const char* error;
    };
    const Case cases[] = {
        {"no grant type", "/sso/oauth/token", Json{{"refresh_token", "x"}}.dump(), "invalid_request"},
        {"password grant", "/sso/oauth/token", Json{{"grant_type", "password"}, {"refresh_token", "x"}}.dump(),
         "unsupported_grant_type"},
        {"no refresh token", "/sso/oauth/token", Json{{"grant_type", "refresh_token"}}.dump(), "invalid_request"},
        {"refresh token not text", "/sso/oauth/token",
         Json{{"grant_type", "refresh_token"}, {"refresh_token", 7}}.dump(), "invalid_request"},
        {"unknown refresh token", "/sso/oauth/token",
         Json{{"grant_type", "refresh_token"}, {"refresh_token", "made-up"}}.dump(), "invalid_grant"},
        {"malformed refresh", "/sso/oauth/token", "{grant_type", "invalid_request"},
        {"no token to revoke", "/sso/oauth/revoke", Json{{"token_type_hint", "refresh_token"}}.dump(),
         "invalid_request"},
        {"malformed revoke", "/sso/oauth/revoke", "nope", "invalid_request"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answer answer = api().send("POST", c.path, c.body);
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.body["error"], c.error);
    }
}

TEST_F(DevserverAuthTest, AnAccessTokenIsNoRefreshToken) {
    Tokens tokens = api().signIn();
    Answer answer = api().refresh(tokens.access);
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body["error"], "invalid_grant");
}

}  // namespace
}  // namespace quorvane::devserver::testing
