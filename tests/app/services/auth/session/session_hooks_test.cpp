// The session's steps live in the container: every step has its default, an
// override replaces what a container runs and no other container sees it.
#include <gtest/gtest.h>

#include "app/services/auth/session/session_hooks.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;

TEST(SessionStepsTest, EveryStepHasItsDefaultAndTheTimeLimitsAreSet) {
    platform::TestEventLoop loop;
    platform::ProviderContainer container;
    auto steps = sessionStepsOf(container);
    ASSERT_TRUE(steps);
    for (bool present : {bool(steps->photoDiskCachePurge), bool(steps->databasePurge), bool(steps->pushLogout),
                         bool(steps->directPushLogout), bool(steps->draftPurgeForUser), bool(steps->directPushLogin),
                         bool(steps->resolvePendingPushTap), bool(steps->purgeStepFailed),
                         bool(steps->signedInShellMounted), bool(steps->signOutHardReload), bool(steps->pushLogin),
                         bool(steps->flushPendingInvitePhoto)})
        EXPECT_TRUE(present);
    EXPECT_FALSE(steps->signedInShellMounted(container));
    EXPECT_EQ(steps->logoutStepTimeout, platform::Duration(5s));
    EXPECT_EQ(steps->directPushLogoutTimeout, platform::Duration(3s));
    EXPECT_EQ(steps->pendingPushTapTimeout, platform::Duration(3s));
    EXPECT_EQ(steps->logoutFlipWatchdog, platform::Duration(1s));
    EXPECT_EQ(steps->logoutTapBudget, platform::Duration(20s));
    EXPECT_EQ(steps->signOutRoutePoll, platform::Duration(50ms));
    EXPECT_EQ(steps->sessionCredentialWriteLimit, platform::Duration(5s));
}

TEST(SessionStepsTest, TheDefaultShellCheckReadsWhatTheRootWidgetSet) {
    platform::TestEventLoop loop;
    platform::ProviderContainer container;
    auto steps = sessionStepsOf(container);
    platform::notifier(container, signedInShellShownProvider)->setState(true);
    EXPECT_TRUE(steps->signedInShellMounted(container));
    platform::notifier(container, signedInShellShownProvider)->setState(false);
    EXPECT_FALSE(steps->signedInShellMounted(container));
}

TEST(SessionStepsTest, AnOverrideStaysInItsContainer) {
    platform::TestEventLoop loop;
    auto replaced = std::make_shared<SessionSteps>();
    replaced->signedInShellMounted = [](platform::ProviderContainer&) { return true; };
    replaced->logoutStepTimeout = 1s;
    platform::ProviderContainer::Options options;
    options.overrides.push_back(sessionStepsProvider.overrideWithValue(replaced));
    platform::ProviderContainer overridden(std::move(options));
    platform::ProviderContainer plain;

    EXPECT_TRUE(sessionStepsOf(overridden)->signedInShellMounted(overridden));
    EXPECT_EQ(sessionStepsOf(overridden)->logoutStepTimeout, platform::Duration(1s));
    EXPECT_FALSE(sessionStepsOf(plain)->signedInShellMounted(plain));
    EXPECT_EQ(sessionStepsOf(plain)->logoutStepTimeout, platform::Duration(5s));
}

}  // namespace
}  // namespace quorvane
