#include "devserver/server/crypto.h"

#include <gtest/gtest.h>

namespace quorvane::devserver {
namespace {

TEST(DevserverCryptoTest, Base64UrlMatchesTheStandardVectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},           {"f", "Zg"},          {"fo", "Zm8"},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "-_8"},
    };
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(base64UrlEncode(bytes), text);
        EXPECT_EQ(base64UrlDecode(text), bytes);
    }
    EXPECT_EQ(base64UrlDecode("Zm8="), "fo");
}

TEST(DevserverCryptoTest, Base64UrlRefusesOtherAlphabets) {
    for (const char* text : {"+/8", "Zm9v!", "Z", "Zm 9v", "Zh", "Zm9"}) {
        EXPECT_EQ(base64UrlDecode(text), std::nullopt) << text;
    }
}

TEST(DevserverCryptoTest, HmacSha256MatchesRfc4231) {
    EXPECT_EQ(toHex(hmacSha256("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(DevserverCryptoTest, HexRoundTripsAndRefusesOddInput) {
    EXPECT_EQ(fromHex(toHex(std::string("\x00\x7f\xff", 3))), std::string("\x00\x7f\xff", 3));
    EXPECT_EQ(fromHex("ABcd"), std::string("\xab\xcd"));
    EXPECT_EQ(fromHex("abc"), std::nullopt);
    EXPECT_EQ(fromHex("zz"), std::nullopt);
}

TEST(DevserverCryptoTest, RandomTokensDiffer) {
    EXPECT_NE(randomToken(), randomToken());
    EXPECT_EQ(base64UrlDecode(randomToken(32))->size(), 32u);
}

TEST(DevserverCryptoTest, PasswordHashesVerifyOnlyTheirPassword) {
    std::string stored = hashPassword("correct horse", 1000);
    EXPECT_EQ(stored.rfind("pbkdf2-sha256$1000$", 0), 0u);
    EXPECT_EQ(stored.find("correct horse"), std::string::npos);
    EXPECT_TRUE(verifyPassword("correct horse", stored));
    EXPECT_FALSE(verifyPassword("correct horse ", stored));
    EXPECT_FALSE(verifyPassword("", stored));
    EXPECT_NE(hashPassword("correct horse", 1000), stored) << "each hash has its own salt";
}

TEST(DevserverCryptoTest, DamagedPasswordHashesVerifyNothing) {
    std::string good = hashPassword("pw", 10);
    auto lastPart = good.substr(good.rfind('$') + 1);
    for (const std::string& stored :
         {std::string(""), std::string("pw"), std::string("md5$10$00$00"), std::string("pbkdf2-sha256$x$00$") + lastPart,
          std::string("pbkdf2-sha256$0$00$") + lastPart, std::string("pbkdf2-sha256$10$zz$") + lastPart,
          std::string("pbkdf2-sha256$10$00$abcd"), good.substr(0, good.size() - 2)}) {
        EXPECT_FALSE(verifyPassword("pw", stored)) << stored;
    }
}

TEST(DevserverCryptoTest, ConstantTimeEqualsComparesWholeValues) {
    EXPECT_TRUE(constantTimeEquals("", ""));
    EXPECT_TRUE(constantTimeEquals("abc", "abc"));
    EXPECT_FALSE(constantTimeEquals("abc", "abd"));
    EXPECT_FALSE(constantTimeEquals("abc", "ab"));
}

}  // namespace
}  // namespace quorvane::devserver
