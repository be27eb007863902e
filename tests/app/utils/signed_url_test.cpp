#include <gtest/gtest.h>

#include "app/utils/signed_url.h"
#include "platform/time/clock.h"

using namespace quorvane;
using platform::DateTime;

namespace {

constexpr const char* kHost = "storage.googleapis.com";
const DateTime kSigned = DateTime::utc(2026, 3, 14, 9, 26, 53);

std::string signedUrl(const std::string& expires, const std::string& names = "X-Goog-Signature") {
    return std::string("https://storage.googleapis.com/bucket/p.jpg?X-Goog-Algorithm=GOOG4&X-Goog-Date=20260314T092653Z"
                       "&X-Goog-Expires=") +
           expires + "&" + names + "=abc";
}

}  // namespace

TEST(SignedUrl, RecognisedByParsedHostAndSignatureParameter) {
    struct Case {
        const char* url;
        bool isSigned;
    } cases[] = {
        {"https://storage.googleapis.com/b/o?x-goog-signature=1", true},
        {"https://STORAGE.googleapis.com/b/o?X-GOOG-SIGNATURE=1", true},
        {"https://bucket.storage.googleapis.com/o?X-Goog-Signature=1", true},
        {"https://storage.googleapis.com/b/o?X-Goog-Date=20260314T092653Z&X-Goog-Expires=60", false},
        // Both texts present, but neither as the host nor as a parameter.
        {"https://example.com/storage.googleapis.com/x-goog-signature", false},
        {"https://example.com/?next=storage.googleapis.com&x-goog-signature=1", false},
        {"https://storage.googleapis.com.example.com/o?x-goog-signature=1", false},
        {"https://evilstorage.googleapis.com/o?x-goog-signature=1", false},
        {"https://storage.googleapis.com/b/o?ref=x-goog-signature", false},
        // The name as the query reads it once decoded; a name without a value counts.
        {"https://storage.googleapis.com/b/o?X-Goog-%53ignature=1", true},
        {"https://storage.googleapis.com/b/o?x%2Dgoog%2dsignature=1", true},
        {"https://storage.googleapis.com/b/o?a=1&&x-goog-signature", true},
        {"https://storage.googleapis.com/b/o?x-goog+signature=1", false},
        {"https://storage.googleapis.com/b/o?x-goog-signatures=1&x-goog-signatur=1", false},
        // Past the fragment mark nothing is a parameter.
        {"https://storage.googleapis.com/b/o?a=1#x-goog-signature=1", false},
        // Only https, and never with user information in front of the host.
        {"http://storage.googleapis.com/b/o?x-goog-signature=1", false},
        {"ftp://storage.googleapis.com/b/o?x-goog-signature=1", false},
        {"https://evil.example@storage.googleapis.com/b/o?x-goog-signature=1", false},
        {"not a url", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isGcsSignedUrl(c.url, kHost), c.isSigned) << c.url;
}

TEST(SignedUrl, ExpiryReadsDateAndLifetime) {
    auto mixed = signedUrlExpiry(signedUrl("3600"), kHost);
    ASSERT_TRUE(mixed);
    EXPECT_EQ(*mixed, kSigned.add(std::chrono::seconds(3600)));
    EXPECT_TRUE(mixed->isUtc());

    const std::string lower =
        "https://storage.googleapis.com/b/o?x-goog-date=20260314t092653z&x-goog-expires=60&x-goog-signature=s";
    auto fromLower = signedUrlExpiry(lower, kHost);
    ASSERT_TRUE(fromLower);
    EXPECT_EQ(*fromLower, kSigned.add(std::chrono::seconds(60)));

    const std::string extended =
        "https://storage.googleapis.com/b/o?X-Goog-Date=2026-03-14T09:26:53Z&X-Goog-Expires=60&X-Goog-Signature=s";
    auto fromExtended = signedUrlExpiry(extended, kHost);
    ASSERT_TRUE(fromExtended);
    EXPECT_EQ(*fromExtended, kSigned.add(std::chrono::seconds(60)));
}

TEST(SignedUrl, NoExpiryForMalformedOrMissingParts) {
    const char* urls[] = {
        "https://storage.googleapis.com/b/o?X-Goog-Date=20260314T092653Z&X-Goog-Expires=0&X-Goog-Signature=s",
        "https://storage.googleapis.com/b/o?X-Goog-Date=20260314T092653Z&X-Goog-Expires=-60&X-Goog-Signature=s",
        "https://storage.googleapis.com/b/o?X-Goog-Date=20260314T092653Z&X-Goog-Expires=60.5&X-Goog-Signature=s",
        "https://storage.googleapis.com/b/o?X-Goog-Date=20260314T092653Z&X-Goog-Expires=soon&X-Goog-Signature=s",
        "https://storage.googleapis.com/b/o?X-Goog-Expires=60&X-Goog-Signature=s",
        "https://storage.googleapis.com/b/o?X-Goog-Date=20260314T092653Z&X-Goog-Signature=s",
        "https://storage.googleapis.com/b/o?X-Goog-Date=yesterday&X-Goog-Expires=60&X-Goog-Signature=s",
        "https://storage.googleapis.com/b/o?X-Goog-Date=20260314T092653Z&X-Goog-Expires=60",
        "https://other.example.com/b/o?X-Goog-Date=20260314T092653Z&X-Goog-Expires=60&X-Goog-Signature=s",
    };
    platform::FixedClock clock(kSigned);
    for (const char* url : urls) {
        EXPECT_FALSE(signedUrlExpiry(url, kHost)) << url;
        EXPECT_FALSE(isSignedUrlExpired(url, clock, kHost)) << url;
    }
}

TEST(SignedUrl, ExpiredSixtySecondsEarly) {
    platform::FixedClock clock(kSigned);
    struct Case {
        const char* lifetime;
        bool expiredNow;
    } cases[] = {{"1", true}, {"60", true}, {"61", false}, {"3600", false}};
    for (const auto& c : cases) EXPECT_EQ(isSignedUrlExpired(signedUrl(c.lifetime), clock, kHost), c.expiredNow) << c.lifetime;

    // 61 seconds of life is valid for about a second.
    clock.advance(std::chrono::milliseconds(999));
    EXPECT_FALSE(isSignedUrlExpired(signedUrl("61"), clock, kHost));
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(isSignedUrlExpired(signedUrl("61"), clock, kHost));
}
