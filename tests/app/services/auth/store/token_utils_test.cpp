// Reading JWT claims and the sign-on service's token answer.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/services/auth/store/jwt_utils.h"
#include "app/services/auth/store/oauth2_token_response.h"
#include "tests/app/services/auth/store/store_test_support.h"

using namespace quorvane;
using store_testing::base64Url;
using store_testing::jwt;
using Json = nlohmann::ordered_json;

TEST(JwtUtils, ReadsThePayloadWithOrWithoutPadding) {
    Json claims = {{"sub", "u-1"}, {"exp", 1893456000}, {"name", "Zoë"}};
    auto payload = JwtUtils::decodePayload(jwt(claims));
    ASSERT_TRUE(payload);
    EXPECT_EQ(*payload, claims);
    std::string padded = base64Url(R"({"a":1})") + "==";
    EXPECT_EQ(JwtUtils::decodePayload("h." + padded + ".s"), (Json{{"a", 1}}));
}

TEST(JwtUtils, AnythingButAThreePartTokenWithAJsonObjectIsNone) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"two parts", "a." + base64Url("{}")},
        {"four parts", "a." + base64Url("{}") + ".s.t"},
        {"not base64", "a.@@@@.s"},
        {"impossible length", "a.abcde.s"},
        {"not json", "a." + base64Url("hello") + ".s"},
        {"array", "a." + base64Url("[1,2]") + ".s"},
        {"number", "a." + base64Url("7") + ".s"},
        {"not utf-8", "a." + base64Url("{\"sub\":\"\xff\xfe\"}") + ".s"},
    };
    for (const auto& [name, token] : cases) {
        EXPECT_FALSE(JwtUtils::decodePayload(token)) << name;
        EXPECT_EQ(JwtUtils::getUserId(token), std::nullopt) << name;
        EXPECT_EQ(JwtUtils::getExpiration(token), std::nullopt) << name;
    }
}

TEST(JwtUtils, SubjectAndExpiration) {
    auto token = jwt({{"sub", "member-9"}, {"exp", 1893456000}});
    EXPECT_EQ(JwtUtils::getUserId(token), "member-9");
    auto exp = JwtUtils::getExpiration(token);
    ASSERT_TRUE(exp);
    EXPECT_FALSE(exp->isUtc());
    EXPECT_TRUE(exp->isAtSameMomentAs(platform::DateTime::utc(2030, 1, 1)));
    EXPECT_EQ(JwtUtils::getUserId(jwt({{"exp", 1}})), std::nullopt);
    EXPECT_EQ(JwtUtils::getExpiration(jwt({{"sub", "x"}})), std::nullopt);
}

TEST(JwtUtils, ClaimsOfTheWrongTypeAreErrors) {
    EXPECT_THROW(JwtUtils::getUserId(jwt({{"sub", 42}})), std::invalid_argument);
    EXPECT_THROW(JwtUtils::getExpiration(jwt({{"exp", "soon"}})), std::invalid_argument);
    EXPECT_THROW(JwtUtils::getExpiration(jwt({{"exp", 1.5}})), std::invalid_argument);
    // Far outside the calendar: kept at its end instead of overflowing.
    auto far = JwtUtils::getExpiration(jwt({{"exp", 18446744073709551615ull}}));
    ASSERT_TRUE(far);
    EXPECT_EQ(far->toUtc().year(), 9999);
}

TEST(OAuth2TokenResponse, ReadsAndWritesTheFiveKeys) {
    Json answer = {{"access_token", "a"}, {"refresh_token", "r"}, {"token_type", "Bearer"},
                   {"expires_in", 3600.9}, {"scope", "openid"}};
    auto r = OAuth2TokenResponse::fromJson(answer);
    EXPECT_EQ(r.accessToken, "a");
    EXPECT_EQ(r.refreshToken, "r");
    EXPECT_EQ(r.tokenType, "Bearer");
    EXPECT_EQ(r.expiresIn, 3600);
    EXPECT_EQ(r.scope, "openid");
    Json written = r.toJson();
    EXPECT_EQ(written["expires_in"], 3600);
    EXPECT_EQ(OAuth2TokenResponse::fromJson(written), r);

    Json noScope = answer;
    noScope.erase("scope");
    auto bare = OAuth2TokenResponse::fromJson(noScope);
    EXPECT_EQ(bare.scope, std::nullopt);
    EXPECT_TRUE(bare.toJson().contains("scope"));
    EXPECT_NE(bare, r);
}

TEST(OAuth2TokenResponse, MissingOrMistypedRequiredFieldsFail) {
    const Json good = {{"access_token", "a"}, {"refresh_token", "r"}, {"token_type", "Bearer"}, {"expires_in", 60}};
    std::vector<std::pair<std::string, Json>> cases;
    for (const char* key : {"access_token", "refresh_token", "token_type", "expires_in"}) {
        Json missing = good;
        missing.erase(key);
        cases.emplace_back(std::string("no ") + key, missing);
        Json wrong = good;
        wrong[key] = key == std::string("expires_in") ? Json("60") : Json(7);
        cases.emplace_back(std::string("mistyped ") + key, wrong);
        Json null = good;
        null[key] = nullptr;
        cases.emplace_back(std::string("null ") + key, null);
    }
    Json scope = good;
    scope["scope"] = 3;
    cases.emplace_back("mistyped scope", scope);
    cases.emplace_back("not an object", Json::array({1}));
    for (const auto& [name, json] : cases) EXPECT_THROW(OAuth2TokenResponse::fromJson(json), std::invalid_argument) << name;
}

TEST(OAuth2TokenResponse, ExpiresAtIsNowPlusTheLifetimeInLocalTime) {
    OAuth2TokenResponse r;
    r.expiresIn = 90;
    auto now = platform::DateTime::utc(2030, 1, 1, 12);
    auto at = r.expiresAt(now);
    EXPECT_FALSE(at.isUtc());
    EXPECT_TRUE(at.isAtSameMomentAs(platform::DateTime::utc(2030, 1, 1, 12, 1, 30)));
}
