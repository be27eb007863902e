#include <gtest/gtest.h>

#include "app/config/router/app_router.h"
#include "app/services/auth/session/startup_restore.h"
#include "platform/state/providers.h"
#include "tests/app/services/auth/session/session_test_support.h"

namespace quorvane::testing_session {
namespace {

using namespace std::chrono_literals;

class StartupRestoreTest : public SessionTest {
protected:
    StartupSessionOutcome restore() {
        auto f = platform::readFuture(*container, startupSessionRestoreProvider);
        loop.runUntilIdle();
        EXPECT_TRUE(f.hasValue());
        return f.hasValue() ? f.get() : StartupSessionOutcome::notNeeded;
    }
    AuthStatus status() { return platform::read(*container, getAuthStatusProvider); }
};

TEST_F(StartupRestoreTest, AcceptedRefreshTokenRestoresTheSessionWithoutASignIn) {
    installBackend();
    makeContainer();
    storeSession("member-1", -1h);
    EXPECT_EQ(status(), AuthStatus::expired);
    EXPECT_EQ(restore(), StartupSessionOutcome::refreshed);
    EXPECT_EQ(status(), AuthStatus::authenticated);
    EXPECT_EQ(server.count("/sso/oauth/token"), 1u);
    EXPECT_EQ(store->getString(kAuthenticatedUserRefreshToken), "refresh-new");
    EXPECT_TRUE(messages.empty());
}

TEST_F(StartupRestoreTest, RefusedRefreshTokenEndsTheSessionWithoutStashingTheRoute) {
    installBackend();
    refuseRefresh();
    makeContainer();
    storeSession("member-1", -1h);
    EXPECT_EQ(restore(), StartupSessionOutcome::failed);
    EXPECT_EQ(store->getString(kAuthenticatedUserToken), std::nullopt);
    EXPECT_EQ(store->getString(kAuthenticatedUserRefreshToken), std::nullopt);
    EXPECT_EQ(status(), AuthStatus::unauthenticated);
    EXPECT_EQ(messages, (std::vector<std::string>{kStartupSessionExpiredMessage}));
    EXPECT_EQ(store->getString(AppRouter::kIntendedRouteKey), std::nullopt);
}

TEST_F(StartupRestoreTest, BackendDownLeavesTheExpiredSessionStored) {
    // 503 from the sign-on service, then nothing listening at all.
    for (bool listening : {true, false}) {
        SCOPED_TRACE(listening);
        if (listening) {
            installBackend();
            refreshStatus = 503;
        } else {
            server.stop();
        }
        makeContainer();
        storeSession("member-1", -1h);
        EXPECT_EQ(restore(), StartupSessionOutcome::failed);
        EXPECT_TRUE(store->getString(kAuthenticatedUserToken).has_value());
        EXPECT_EQ(store->getString(kAuthenticatedUserRefreshToken), "refresh-1");
        EXPECT_EQ(status(), AuthStatus::expired);
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(StartupRestoreTest, LiveOrMissingSessionNeedsNoRefresh) {
    installBackend();
    makeContainer();
    EXPECT_EQ(restore(), StartupSessionOutcome::notNeeded);
    container.reset();
    makeContainer();
    storeSession("member-1", 1h);
    EXPECT_EQ(restore(), StartupSessionOutcome::notNeeded);
    EXPECT_EQ(server.count("/sso/oauth/token"), 0u);
}

TEST_F(StartupRestoreTest, ExpiredSessionWithoutRefreshTokenFails) {
    installBackend();
    makeContainer();
    storeSession("member-1", -1h, "");
    EXPECT_EQ(restore(), StartupSessionOutcome::failed);
    EXPECT_EQ(server.count("/sso/oauth/token"), 0u);
}

}  // namespace
}  // namespace quorvane::testing_session
