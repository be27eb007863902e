#include <gtest/gtest.h>

#include "app/services/auth/session/session_state.h"
#include "platform/state/providers.h"
#include "tests/app/services/auth/session/session_test_support.h"

namespace quorvane::testing_session {
namespace {

using platform::DateTime;

class AuthStatusTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        openStore();
    }
    void storeRaw(const std::string& expiresAt) {
        store->setString(kAuthenticatedUserToken, "token").ignore();
        store->setString(kAuthenticatedUserId, "member-1").ignore();
        store->setString(kAuthenticatedUserTokenExpiresAt, expiresAt).ignore();
    }
};

TEST_F(AuthStatusTest, ExpiryDecidesBetweenAuthenticatedAndExpired) {
    const DateTime now = DateTime::fromWallTime(loop.wallNow(), true);
    struct Case {
        std::string expiresAt;
        AuthStatus want;
    };
    const Case cases[] = {
        {now.toIso8601(), AuthStatus::authenticated},
        {now.subtract(std::chrono::microseconds(1)).toIso8601(), AuthStatus::expired},
        // The older form without a zone is local time.
        {now.add(std::chrono::hours(1)).toLocal().toIso8601(), AuthStatus::authenticated},
        {now.subtract(std::chrono::hours(1)).toLocal().toIso8601(), AuthStatus::expired},
        {"not a date", AuthStatus::unauthenticated},
    };
    for (const auto& c : cases) {
        storeRaw(c.expiresAt);
        EXPECT_EQ(authStatusFromPrefs(*store), c.want) << c.expiresAt;
    }
}

TEST_F(AuthStatusTest, MissingCredentialOrLatchReadsUnauthenticated) {
    storeRaw(isoIn(std::chrono::hours(1)));
    EXPECT_EQ(authStatusFromPrefs(*store), AuthStatus::authenticated);
    setDisplacedSessionLatch(true);
    EXPECT_EQ(authStatusFromPrefs(*store), AuthStatus::unauthenticated);
    setDisplacedSessionLatch(false);
    for (const char* key : {kAuthenticatedUserToken, kAuthenticatedUserId, kAuthenticatedUserTokenExpiresAt}) {
        storeRaw(isoIn(std::chrono::hours(1)));
        store->remove(key).ignore();
        EXPECT_EQ(authStatusFromPrefs(*store), AuthStatus::unauthenticated) << key;
    }
    // An empty token is as absent as a missing one, as for the bearer.
    storeRaw(isoIn(std::chrono::hours(1)));
    store->setString(kAuthenticatedUserToken, "").ignore();
    EXPECT_EQ(authStatusFromPrefs(*store), AuthStatus::unauthenticated);
}

TEST_F(AuthStatusTest, ProviderRecomputesWhenInvalidated) {
    auto& c = makeContainer();
    auto sub = platform::listen(c, getAuthStatusProvider, [](const AuthStatus*, const AuthStatus&) {});
    EXPECT_EQ(platform::read(c, getAuthStatusProvider), AuthStatus::unauthenticated);
    storeRaw(isoIn(std::chrono::hours(1)));
    EXPECT_EQ(platform::read(c, getAuthStatusProvider), AuthStatus::unauthenticated);
    platform::invalidate(c, getAuthStatusProvider);
    EXPECT_EQ(platform::read(c, getAuthStatusProvider), AuthStatus::authenticated);
    sub.close();
}

}  // namespace
}  // namespace quorvane::testing_session
