#include "tests/devserver/dev_server_fixture.h"

#include "devserver/server/jwt.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverRouterTest : public DevServerTest {};

std::string withClaims(const Json& claims, const std::string& key) { return signJwt(claims, key); }

TEST_F(DevserverRouterTest, MemberRoutesRefuseMissingAndForgedTokens) {
    Tokens real = api().signIn();
    const std::string path = "/users/profile/" + demoId();
    const std::int64_t later = kStartTime + 300;

    // The real token with its payload swapped for another member's.
    std::string tampered = real.access;
    {
        auto first = tampered.find('.');
        auto second = tampered.find('.', first + 1);
        Json claims = jwtClaims(real.access);
        claims["sub"] = demoMemberId("alex-morgan");
        tampered.replace(first + 1, second - first - 1, base64UrlEncode(claims.dump()));
    }
    const std::string unsignedToken = base64UrlEncode(R"({"alg":"none","typ":"JWT"})") + "." +
                                      base64UrlEncode(Json{{"sub", demoId()}, {"exp", later}}.dump()) + ".";

    struct Case {
        const char* name;
        std::optional<std::string> authorization;
        const char* challenge;
    };
    const Case cases[] = {
        {"no header", std::nullopt, "Bearer"},
        {"another scheme", "Basic " + base64UrlEncode("demo:pw"), "Bearer"},
        {"bearer without token", "Bearer ", "Bearer"},
        {"garbage", "Bearer not-a-token", "Bearer error=\"invalid_token\""},
        {"another key", "Bearer " + withClaims({{"sub", demoId()}, {"exp", later}}, std::string(40, 'k')),
         "Bearer error=\"invalid_token\""},
        {"alg none", "Bearer " + unsignedToken, "Bearer error=\"invalid_token\""},
        {"tampered payload", "Bearer " + tampered, "Bearer error=\"invalid_token\""},
        {"no exp", "Bearer " + withClaims({{"sub", demoId()}}, kTestKey), "Bearer error=\"invalid_token\""},
        {"exp as text", "Bearer " + withClaims({{"sub", demoId()}, {"exp", std::to_string(later)}}, kTestKey),
         "Bearer error=\"invalid_token\""},
        {"expired", "Bearer " + withClaims({{"sub", demoId()}, {"exp", kStartTime}}, kTestKey),
         "Bearer error=\"invalid_token\""},
        {"no sub", "Bearer " + withClaims({{"exp", later}}, kTestKey), "Bearer error=\"invalid_token\""},
        {"unknown member", "Bearer " + withClaims({{"sub", "nobody"}, {"exp", later}}, kTestKey),
         "Bearer error=\"invalid_token\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        httplib::Headers headers;
        if (c.authorization) headers.emplace("Authorization", *c.authorization);
        Answer answer = api().sendWithHeaders("GET", path, "", headers);
        EXPECT_EQ(answer.status, 401);
        EXPECT_EQ(answer.body["error"], "invalid_token");
        EXPECT_EQ(answer.header("WWW-Authenticate"), c.challenge);
        EXPECT_FALSE(answer.body.contains("email"));
    }
}

TEST_F(DevserverRouterTest, TheBearerSchemeIsReadWithoutRegardToCase) {
    Tokens tokens = api().signIn();
    Answer answer = api().sendWithHeaders("GET", "/users/profile/" + demoId(), "",
                                          {{"Authorization", "bearer  " + tokens.access}});
    EXPECT_EQ(answer.status, 200);
}

TEST_F(DevserverRouterTest, ATokenSignedWithTheKeyForAnotherMemberActsAsThatMember) {
    // The member comes from the token alone: a valid token of Grace is Grace.
    std::string token = signJwt({{"sub", demoMemberId("grace-liu")}, {"exp", kStartTime + 60}}, kTestKey);
    Answer answer = api().patch("/users/profile/" + demoMemberId("grace-liu"), {{"city", "Bangor"}}, token);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(api().patch("/users/profile/" + demoId(), {{"city", "Bangor"}}, token).status, 403);
}

TEST_F(DevserverRouterTest, UnknownPathsAndMethodsGetJsonErrors) {
    Answer unknown = api().get("/no/such/thing");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.body["error"], "not_found");

    Answer trailing = api().get("/app/flags/");
    EXPECT_EQ(trailing.status, 404);

    Answer wrongMethod = api().send("DELETE", "/sso/public/auth/v2");
    EXPECT_EQ(wrongMethod.status, 405);
    EXPECT_EQ(wrongMethod.body["error"], "method_not_allowed");

    Answer getSignIn = api().get("/sso/public/auth/v2");
    EXPECT_EQ(getSignIn.status, 405);
}

TEST_F(DevserverRouterTest, AnOversizedBodyIsRefusedWithoutBeingRead) {
    Answer answer = api().send("POST", "/sso/public/auth/v2", std::string(17 << 20, 'x'));
    EXPECT_EQ(answer.status, 413);
    EXPECT_EQ(answer.body["error"], "payload_too_large");
    // The server keeps answering.
    EXPECT_EQ(api().signInRaw(kTestEmail, kTestPassword).status, 200);
}

TEST_F(DevserverRouterTest, DeeplyNestedJsonIsABadRequestNotACrash) {
    std::string body = std::string(100000, '[') + std::string(100000, ']');
    Answer answer = api().send("POST", "/sso/public/auth/v2", body);
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(api().signInRaw(kTestEmail, kTestPassword).status, 200);
}

// A client with steady traffic keeps its connection: the API and the
// storage listener answer many requests on one, not five.
TEST_F(DevserverRouterTest, OneKeptAliveConnectionCarriesManyRequestsOnBothListeners) {
    for (const int port : {server_->port(), server_->storagePort()}) {
        SCOPED_TRACE(port == server_->port() ? "API" : "storage");
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        int sockets = 0;
        client.set_socket_options([&sockets](socket_t) { ++sockets; });
        for (int i = 0; i < 12; ++i) {
            httplib::Result r = client.Get(port == server_->port() ? "/public/roadmap" : "/storage/none/original");
            ASSERT_TRUE(r) << i;
            EXPECT_NE(r->get_header_value("Connection"), "close") << i;
        }
        EXPECT_EQ(sockets, 1);
    }
}

}  // namespace
}  // namespace quorvane::devserver::testing
