#include "devserver/server/jwt.h"

#include "devserver/server/crypto.h"

#include <gtest/gtest.h>

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

TEST(DevserverJwtTest, VerifiesAWellKnownToken) {
    // The example token of RFC 7519's usual illustration, signed with its
    // published secret.
    const std::string token =
        "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
        "eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6IkpvaG4gRG9lIiwiaWF0IjoxNTE2MjM5MDIyfQ."
        "SflKxwRJSMeKKF2QT4fwpMeJf36POk6yJV_adQssw5c";
    auto claims = verifyJwt(token, "your-256-bit-secret");
    ASSERT_TRUE(claims);
    EXPECT_EQ((*claims)["sub"], "1234567890");
    EXPECT_EQ((*claims)["iat"], 1516239022);
    EXPECT_EQ(verifyJwt(token, "another secret"), std::nullopt);
}

TEST(DevserverJwtTest, SignedTokensRoundTrip) {
    Json claims = {{"sub", "m-1"}, {"exp", 1700000300}};
    std::string token = signJwt(claims, "key");
    EXPECT_EQ(verifyJwt(token, "key"), claims);
    Json header = Json::parse(*base64UrlDecode(token.substr(0, token.find('.'))));
    EXPECT_EQ(header, Json({{"alg", "HS256"}, {"typ", "JWT"}}));
}

TEST(DevserverJwtTest, RefusesEverythingElse) {
    const std::string key = "key";
    const std::string good = signJwt({{"sub", "m-1"}}, key);
    const std::string payload = base64UrlEncode(Json{{"sub", "m-1"}}.dump());
    auto withHeader = [&](const Json& header) {
        std::string input = base64UrlEncode(header.dump()) + "." + payload;
        return input + "." + base64UrlEncode(hmacSha256(key, input));
    };
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"two parts", good.substr(0, good.rfind('.'))},
        {"four parts", good + ".x"},
        {"no signature", good.substr(0, good.rfind('.') + 1)},
        {"alg none", base64UrlEncode(R"({"alg":"none"})") + "." + payload + "."},
        {"alg HS512", withHeader({{"alg", "HS512"}})},
        {"alg missing", withHeader({{"typ", "JWT"}})},
        {"header not JSON", base64UrlEncode("{") + "." + payload + ".x"},
        {"payload not an object", [&] {
             std::string input = base64UrlEncode(R"({"alg":"HS256"})") + "." + base64UrlEncode("[1]");
             return input + "." + base64UrlEncode(hmacSha256(key, input));
         }()},
        {"flipped signature", good.substr(0, good.size() - 1) + (good.back() == 'A' ? "B" : "A")},
        {"not base64", "a.b.c!"},
    };
    for (const auto& [name, token] : cases) {
        EXPECT_EQ(verifyJwt(token, key), std::nullopt) << name;
    }
}

}  // namespace
}  // namespace quorvane::devserver
