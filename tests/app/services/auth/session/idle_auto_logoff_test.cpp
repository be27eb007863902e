#include <gtest/gtest.h>

#include "app/services/auth/session/idle_auto_logoff.h"
#include "platform/state/providers.h"
#include "platform/ui/input_observer.h"
#include "tests/app/services/auth/session/session_test_support.h"

namespace quorvane::testing_session {
namespace {

using namespace std::chrono_literals;

class IdleLogoffTest : public ::testing::Test {
protected:
    std::shared_ptr<IdleAutoLogoffState> start() {
        IdleAutoLogoffConfig config;
        config.signedIn = [this] { return signedIn; };
        config.idleAction = [this] {
            ++actions;
            actionAt.push_back(loop.now());
            return pending ? pending->future() : platform::makeReadyFuture();
        };
        return IdleAutoLogoffState::create(config);
    }
    platform::Duration since(platform::MonoTime t) const { return t - platform::MonoTime{}; }

    platform::TestEventLoop loop;
    bool signedIn = true;
    int actions = 0;
    std::vector<platform::MonoTime> actionAt;
    std::optional<platform::Promise<void>> pending;
};

TEST_F(IdleLogoffTest, SignsOutBetween900And915SecondsWithoutInput) {
    auto idle = start();
    loop.advance(899s);
    EXPECT_EQ(actions, 0);
    loop.advance(16s);
    ASSERT_EQ(actions, 1);
    EXPECT_GE(since(actionAt[0]), 900s);
    EXPECT_LE(since(actionAt[0]), 915s);
}

TEST_F(IdleLogoffTest, InputStartsTheIdleTimeAgain) {
    auto idle = start();
    loop.advance(600s);
    idle->markActivity();
    loop.advance(899s);
    EXPECT_EQ(actions, 0);
    loop.advance(16s);
    EXPECT_EQ(actions, 1);
}

TEST_F(IdleLogoffTest, HoursSignedOutGiveTheNextSessionItsFullTime) {
    signedIn = false;
    auto idle = start();
    loop.advance(3h);
    EXPECT_EQ(actions, 0);
    signedIn = true;
    loop.advance(885s);
    EXPECT_EQ(actions, 0);
    loop.advance(30s);
    EXPECT_EQ(actions, 1);
}

TEST_F(IdleLogoffTest, ChecksWhileSigningOutDoNothingAndTheNextPeriodStartsAfterIt) {
    pending.emplace(loop);
    auto idle = start();
    loop.advance(915s);
    ASSERT_EQ(actions, 1);
    EXPECT_TRUE(idle->busy());
    loop.advance(1000s);
    EXPECT_EQ(actions, 1);
    pending->setException(std::runtime_error("sign-out failed"));
    pending.reset();
    loop.runUntilIdle();
    EXPECT_FALSE(idle->busy());
    const auto ended = loop.now();
    loop.advance(899s);
    EXPECT_EQ(actions, 1);
    loop.advance(16s);
    ASSERT_EQ(actions, 2);
    EXPECT_GE(actionAt[1] - ended, 900s);
}

TEST_F(IdleLogoffTest, WallClockChangesNeitherTriggerNorPostponeIt) {
    auto idle = start();
    loop.advance(300s);
    loop.setWallTime(loop.wallNow() + std::chrono::hours(48));
    loop.advance(300s);
    EXPECT_EQ(actions, 0);
    loop.setWallTime(loop.wallNow() - std::chrono::hours(96));
    loop.advance(315s);
    EXPECT_EQ(actions, 1);
}

TEST_F(IdleLogoffTest, TimeSpentInSuspendCountsAndIsCheckedAtOnceOnResume) {
    // The loop's monotonic clock stands still while the system sleeps; the
    // idle clock (boot time) does not.
    platform::Duration slept{0};
    IdleAutoLogoffConfig config;
    config.signedIn = [this] { return signedIn; };
    config.idleAction = [this] {
        ++actions;
        return platform::makeReadyFuture();
    };
    config.idleClock = [this, &slept] { return loop.now() + slept; };
    auto idle = IdleAutoLogoffState::create(config);
    loop.advance(8min);
    EXPECT_EQ(actions, 0);
    // The lid closes for the night.
    slept += 1h;
    idle->systemResumed();
    EXPECT_EQ(actions, 1);

    // Without the resume signal the next periodic check sees it.
    idle.reset();
    auto other = IdleAutoLogoffState::create(config);
    loop.advance(8min);
    slept += 1h;
    loop.advance(15s);
    EXPECT_EQ(actions, 2);
}

TEST_F(IdleLogoffTest, TheDefaultIdleClockFollowsTheLoopAndNeverRunsBehind) {
    auto before = bootClockNow();
    loop.advance(10min);
    EXPECT_GE(bootClockNow() - before, platform::Duration(10min));
    EXPECT_GE(bootClockNow(), loop.now());
}

TEST_F(IdleLogoffTest, GoneStateStopsChecking) {
    auto idle = start();
    idle.reset();
    loop.advance(2000s);
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST(IdleActivityTest, EverythingButAButtonReleaseCountsAsActivity) {
    using K = platform::InputEvent::Kind;
    for (K kind : {K::keyPress, K::keyRelease, K::pointerMotion, K::buttonPress, K::scroll})
        EXPECT_TRUE(countsAsActivity(platform::InputEvent{kind})) << static_cast<int>(kind);
    EXPECT_FALSE(countsAsActivity(platform::InputEvent{K::buttonRelease}));
}

// The desktop configuration against the real session: the idle sign-out
// revokes, signs out, keeps the unsent work and tells the member why.
class DesktopIdleLogoffTest : public SessionTest {};

TEST_F(DesktopIdleLogoffTest, IdleSignOutKeepsUnsentWorkAndSaysWhy) {
    installBackend();
    auto& c = makeContainer();
    storeSession("member-1");
    createDraftTables();
    addRow("cbde_drafts", "cbde_draft_faculty_member-1_s1");
    auto idle = IdleAutoLogoffState::create(desktopIdleLogoffConfig(c));
    loop.advance(915s);
    EXPECT_EQ(platform::read(c, getAuthStatusProvider), AuthStatus::unauthenticated);
    EXPECT_EQ(messages, (std::vector<std::string>{idleLogoffMessage}));
    EXPECT_EQ(server.count("/sso/oauth/revoke"), 1u);
    EXPECT_EQ(rowKeys(), (std::vector<std::string>{"cbde_draft_faculty_member-1_s1"}));
    EXPECT_EQ(store->getString(kUnsentWorkOwnerKey), "member-1");
}

}  // namespace
}  // namespace quorvane::testing_session
