#include <gtest/gtest.h>

#include "app/services/auth/session/credential_access.h"
#include "app/services/auth/session/session_state.h"
#include "tests/app/services/auth/session/session_test_support.h"

namespace quorvane {
namespace {

using platform::DateTime;

class AuthStatusTest : public SessionTestBase {};

TEST_F(AuthStatusTest, ExpiryDecidesBetweenAuthenticatedAndExpired) {
    const DateTime now = DateTime::utc(2030, 5, 1, 12, 0, 0);
    loop.setWallTime(now.toWallTime());
    struct Case {
        std::string expiresAt;
        AuthStatus want;
    };
    const Case cases[] = {
        {now.toIso8601(), AuthStatus::authenticated},
        {now.subtract(std::chrono::microseconds(1)).toIso8601(), AuthStatus::expired},
        {now.add(std::chrono::hours(1)).toLocal().toIso8601(), AuthStatus::authenticated},
        {now.subtract(std::chrono::hours(1)).toLocal().toIso8601(), AuthStatus::expired},
        {"not a date", AuthStatus::unauthenticated},
    };
    for (const auto& c : cases) {
        storeSession("token", "refresh", "member-1", c.expiresAt);
        EXPECT_EQ(authStatusFromPrefs(*prefs), c.want) << c.expiresAt;
    }
}

TEST_F(AuthStatusTest, MissingCredentialOrLatchReadsUnauthenticated) {
    storeSession("token", "refresh", "member-1", inOneHour());
    EXPECT_EQ(authStatusFromPrefs(*prefs), AuthStatus::authenticated);
    session_credentials::setLatch(true);
    EXPECT_EQ(authStatusFromPrefs(*prefs), AuthStatus::unauthenticated);
    session_credentials::setLatch(false);
    for (const char* key : {kTokenKey, kUserIdKey, kExpiresAtKey}) {
        storeSession("token", "refresh", "member-1", inOneHour());
        prefs->remove(key).ignore();
        EXPECT_EQ(authStatusFromPrefs(*prefs), AuthStatus::unauthenticated) << key;
    }
}

TEST_F(AuthStatusTest, ProviderRecomputesWhenInvalidated) {
    auto& container = makeContainer();
    auto sub = platform::listen(container, getAuthStatusProvider, [](const AuthStatus*, const AuthStatus&) {});
    EXPECT_EQ(platform::read(container, getAuthStatusProvider), AuthStatus::unauthenticated);
    storeSession("token", "refresh", "member-1", inOneHour());
    EXPECT_EQ(platform::read(container, getAuthStatusProvider), AuthStatus::unauthenticated);
    platform::invalidate(container, getAuthStatusProvider);
    EXPECT_EQ(platform::read(container, getAuthStatusProvider), AuthStatus::authenticated);
    sub.close();
}

}  // namespace
}  // namespace quorvane
