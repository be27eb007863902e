// The polling scheduler on the virtual clock: intervals by window state,
// activity and network, suspension, the pollNow join and the failure pause.
#include <gtest/gtest.h>

#include "app/services/polling/simplified_polling_service.h"
#include "platform/async/combinators.h"
#include "platform/async/test_event_loop.h"

using platform::TestEventLoop;
using platform::StreamSubscription;
using platform::StreamController;
using platform::Stream;
using platform::Future;
using platform::ConnectionKind;
using platform::Duration;
using platform::MonoTime;
using platform::makeReadyFuture;
using platform::delay;
using namespace std::chrono_literals;
using namespace quorvane;
using Ctx = SimplifiedPollingContext;

namespace {

class FakeConnectivity final : public PollingConnectivitySource {
public:
    std::vector<ConnectionKind> current{ConnectionKind::wifi};
    StreamController<std::vector<ConnectionKind>> controller;
    Future<std::vector<ConnectionKind>> check() override { return makeReadyFuture(current); }
    Stream<std::vector<ConnectionKind>> changes() override { return controller.stream(); }
    void set(std::vector<ConnectionKind> kinds) {
        current = kinds;
        controller.add(std::move(kinds));
    }
};

struct Fixture {
    TestEventLoop loop;
    UserActivityTracker tracker{loop};
    std::shared_ptr<FakeConnectivity> net = std::make_shared<FakeConnectivity>();
    SimplifiedPollingService service{tracker, net};
    std::map<Ctx, std::vector<double>> polls;  // seconds of virtual time
    std::map<Ctx, bool> failing;
    Duration pollTakes{};

    double seconds() const { return std::chrono::duration<double>(loop.now() - MonoTime{}).count(); }
    void registerBoth() {
        for (Ctx c : {Ctx::messages, Ctx::notifications}) service.registerPolling([this, c] { return poll(c); }, c);
        loop.runUntilIdle();
    }
    Future<void> poll(Ctx c) {
        polls[c].push_back(seconds());
        const bool fails = failing[c];
        auto finish = [fails] {
            if (fails) throw std::runtime_error("poll failed");
        };
        if (pollTakes == Duration{}) return makeReadyFuture().then(finish);
        return delay(pollTakes).then(finish);
    }
    std::size_t count(Ctx c) { return polls[c].size(); }
    // Steps of 30 s with the member looking at the window, so that the
    // level stays `viewing` (no input at all would make it idle at 300 s).
    void viewFor(int steps) {
        for (int i = 0; i < steps; ++i) {
            tracker.recordActivity();
            loop.advance(30s);
        }
    }
    // Gaps between consecutive polls, in seconds.
    std::vector<int> gaps(Ctx c) {
        std::vector<int> out;
        for (std::size_t i = 1; i < polls[c].size(); ++i) out.push_back(int(polls[c][i] - polls[c][i - 1] + 0.5));
        return out;
    }
};

}  // namespace

TEST(SimplifiedPollingServiceTest, IntervalTable) {
    struct Row {
        AppLifecycleState window;
        UserActivityLevel activity;
        NetworkQuality network;
        int messages, notifications;
    };
    using A = AppLifecycleState;
    using L = UserActivityLevel;
    using N = NetworkQuality;
    const std::vector<Row> rows = {
        {A::active, L::viewing, N::excellent, 30, 30}, {A::active, L::viewing, N::fair, 45, 45},
        {A::active, L::active, N::good, 10, 15},       {A::active, L::active, N::fair, 15, 23},
        {A::active, L::idle, N::excellent, 60, 60},    {A::active, L::idle, N::fair, 90, 90},
        {A::inactive, L::active, N::good, 300, 120},   {A::inactive, L::active, N::fair, 450, 180},
        {A::background, L::idle, N::good, 300, 120},   {A::paused, L::viewing, N::good, 300, 120},
    };
    const auto defaults = SimplifiedPollingConfig::defaults();
    for (const Row& r : rows) {
        EXPECT_EQ(defaults.at(Ctx::messages).getInterval(r.window, r.network, r.activity), r.messages)
            << toString(r.window) << " " << toString(r.activity) << " " << int(r.network);
        EXPECT_EQ(defaults.at(Ctx::notifications).getInterval(r.window, r.network, r.activity), r.notifications)
            << toString(r.window) << " " << toString(r.activity) << " " << int(r.network);
    }
    EXPECT_EQ(defaults.at(Ctx::messages).toString(),
              "SimplifiedPollingConfig(base: 30, active: 10, bg: 300, idle: 60, enabled: true, failures: 0)");
    const auto off = defaults.at(Ctx::notifications).copyWith();
    EXPECT_FALSE(off.enabled);
    EXPECT_EQ(off.activeInterval, 15);
    EXPECT_EQ(off.backgroundInterval, 120);
}

TEST(SimplifiedPollingServiceTest, NetworkQualityFromConnectionKinds) {
    using K = ConnectionKind;
    const std::vector<std::pair<std::vector<K>, NetworkQuality>> table = {
        {{K::wifi}, NetworkQuality::excellent},        {{K::mobile, K::ethernet}, NetworkQuality::excellent},
        {{K::mobile}, NetworkQuality::good},           {{K::bluetooth, K::vpn}, NetworkQuality::fair},
        {{K::none}, NetworkQuality::none},             {{K::vpn}, NetworkQuality::fair},
        {{K::other}, NetworkQuality::fair},
    };
    for (const auto& [kinds, quality] : table) EXPECT_EQ(networkQualityFor(kinds), quality);
}

TEST(SimplifiedPollingServiceTest, ActiveMemberPollsFastAndSlowerOnAFairNetwork) {
    Fixture f;
    f.tracker.recordActiveInteraction();
    f.registerBoth();
    f.loop.advance(30s);
    EXPECT_EQ(f.gaps(Ctx::messages), (std::vector<int>{10, 10}));
    EXPECT_EQ(f.polls[Ctx::messages].front(), 10.0) << "no poll at registration";
    EXPECT_EQ(f.count(Ctx::notifications), 2u);
    f.tracker.recordActiveInteraction();  // still active through the next minute
    f.net->set({ConnectionKind::bluetooth});
    f.loop.runUntilIdle();
    EXPECT_EQ(f.service.networkQuality(), NetworkQuality::fair);
    f.polls.clear();
    f.loop.advance(46s);
    EXPECT_EQ(f.gaps(Ctx::messages), (std::vector<int>{15, 15}));
    EXPECT_EQ(f.gaps(Ctx::notifications), (std::vector<int>{23}));
}

TEST(SimplifiedPollingServiceTest, IdleMemberPollsEveryMinuteAndComingBackPollsAtOnce) {
    Fixture f;
    f.tracker.recordActiveInteraction();
    f.registerBoth();
    f.loop.advance(330s);  // idle at the check of 330 s
    ASSERT_EQ(f.tracker.currentActivityLevel(), UserActivityLevel::idle);
    f.polls.clear();
    f.loop.advance(120s);
    EXPECT_EQ(f.gaps(Ctx::messages), (std::vector<int>{60}));
    f.polls.clear();
    f.tracker.recordActiveInteraction();
    f.loop.runUntilIdle();
    EXPECT_EQ(f.count(Ctx::messages), 1u) << "polled at once";
    EXPECT_EQ(f.count(Ctx::notifications), 1u);
    f.loop.advance(15s);
    EXPECT_EQ(f.count(Ctx::messages), 2u);
    EXPECT_EQ(f.count(Ctx::notifications), 2u);
}

TEST(SimplifiedPollingServiceTest, BackgroundAndOfflineSuspendAndComingBackRestarts) {
    Fixture f;
    f.registerBoth();
    f.tracker.didChangeAppLifecycleState(platform::AppLifecycleState::hidden);
    f.loop.runUntilIdle();
    EXPECT_TRUE(f.service.isSuspended());
    EXPECT_FALSE(f.service.hasTimer(Ctx::messages));
    f.loop.advance(std::chrono::hours(1));
    EXPECT_EQ(f.count(Ctx::messages), 0u);
    f.tracker.didChangeAppLifecycleState(platform::AppLifecycleState::resumed);
    f.loop.runUntilIdle();
    EXPECT_EQ(f.count(Ctx::messages), 1u) << "both poll at once on return";
    EXPECT_EQ(f.count(Ctx::notifications), 1u);
    EXPECT_TRUE(f.service.hasTimer(Ctx::messages));

    f.net->set({ConnectionKind::none});
    f.loop.runUntilIdle();
    EXPECT_FALSE(f.service.hasTimer(Ctx::notifications));
    auto now = f.service.pollNow(Ctx::messages);
    f.loop.runUntilIdle();
    EXPECT_TRUE(now.isReady());
    EXPECT_EQ(f.count(Ctx::messages), 1u) << "pollNow does nothing offline";
    f.net->set({ConnectionKind::wifi});
    f.loop.runUntilIdle();
    EXPECT_TRUE(f.service.hasTimer(Ctx::notifications));
    f.loop.advance(30s);
    EXPECT_EQ(f.count(Ctx::messages), 2u);
}

TEST(SimplifiedPollingServiceTest, InactiveWindowIsNotSuspended) {
    Fixture f;
    f.registerBoth();
    f.tracker.didChangeAppLifecycleState(platform::AppLifecycleState::inactive);
    f.loop.runUntilIdle();
    EXPECT_FALSE(f.service.isSuspended());
    f.loop.advance(300s);
    EXPECT_EQ(f.count(Ctx::messages), 1u);
    EXPECT_EQ(f.count(Ctx::notifications), 2u);
}

TEST(SimplifiedPollingServiceTest, PollNowDuringAPollJoinsItAndRunsExactlyOnceMore) {
    Fixture f;
    f.pollTakes = 2s;
    f.registerBoth();
    auto first = f.service.pollNow(Ctx::messages);
    f.loop.runUntilIdle();
    std::vector<Future<void>> joined;
    for (int i = 0; i < 3; ++i) joined.push_back(f.service.pollNow(Ctx::messages));
    f.loop.runUntilIdle();
    EXPECT_EQ(f.count(Ctx::messages), 1u);
    f.loop.advance(2s);
    for (auto& j : joined) EXPECT_TRUE(j.isReady());
    EXPECT_TRUE(first.isReady());
    EXPECT_EQ(f.count(Ctx::messages), 2u) << "one re-run after the joined poll";
    f.loop.advance(2s);
    EXPECT_EQ(f.count(Ctx::messages), 2u);
}

TEST(SimplifiedPollingServiceTest, FiveFailuresPauseWithBackoffAndRegistrationOrSessionRunsAgain) {
    Fixture f;
    f.failing[Ctx::messages] = true;
    f.registerBoth();
    f.viewFor(4);
    EXPECT_EQ(f.service.failureCount(Ctx::messages), 4);
    f.failing[Ctx::messages] = false;
    f.viewFor(1);
    EXPECT_EQ(f.service.failureCount(Ctx::messages), 0) << "a success resets the count";
    EXPECT_EQ(f.service.status(Ctx::messages), SimplifiedPollingStatus::running);

    f.failing[Ctx::messages] = true;
    f.viewFor(5);
    EXPECT_EQ(f.service.status(Ctx::messages), SimplifiedPollingStatus::pausedAfterFailures);
    EXPECT_FALSE(f.service.hasTimer(Ctx::messages));
    const std::size_t atPause = f.count(Ctx::messages);
    auto now = f.service.pollNow(Ctx::messages);
    f.loop.runUntilIdle();
    EXPECT_TRUE(now.isReady());
    EXPECT_EQ(f.count(Ctx::messages), atPause) << "a paused context is not polled on demand";

    // Tried once after a minute; failing again pauses it again.
    f.loop.advance(std::chrono::seconds(59));
    EXPECT_EQ(f.count(Ctx::messages), atPause);
    f.loop.advance(std::chrono::seconds(1));
    EXPECT_EQ(f.count(Ctx::messages), atPause + 1);
    EXPECT_EQ(f.service.status(Ctx::messages), SimplifiedPollingStatus::pausedAfterFailures);

    // A change of session runs it again at once.
    f.failing[Ctx::messages] = false;
    f.service.onSessionChanged();
    EXPECT_EQ(f.service.status(Ctx::messages), SimplifiedPollingStatus::running);
    EXPECT_TRUE(f.service.hasTimer(Ctx::messages));
    f.loop.advance(30s);
    EXPECT_EQ(f.service.failureCount(Ctx::messages), 0);
    EXPECT_EQ(f.count(Ctx::notifications) > 0, true);
}

TEST(SimplifiedPollingServiceTest, PauseBackoffSteps) {
    Fixture f;
    f.failing[Ctx::notifications] = true;
    f.service.registerPolling([&f] { return f.poll(Ctx::notifications); }, Ctx::notifications);
    f.loop.advance(5 * 30s);  // paused at 150 s
    ASSERT_EQ(f.service.status(Ctx::notifications), SimplifiedPollingStatus::pausedAfterFailures);
    const double pausedAt = f.seconds();
    std::vector<int> waits;
    double last = pausedAt;
    for (int i = 0; i < 5; ++i) {
        const std::size_t before = f.count(Ctx::notifications);
        while (f.count(Ctx::notifications) == before) f.loop.advance(1s);
        waits.push_back(int(f.seconds() - last + 0.5));
        last = f.seconds();
    }
    EXPECT_EQ(waits, (std::vector<int>{60, 120, 240, 600, 600}));
    // A new registration runs it again at once, from a count of zero.
    f.failing[Ctx::notifications] = false;
    f.service.registerPolling([&f] { return f.poll(Ctx::notifications); }, Ctx::notifications);
    EXPECT_EQ(f.service.status(Ctx::notifications), SimplifiedPollingStatus::running);
    EXPECT_EQ(f.service.failureCount(Ctx::notifications), 0);
}

TEST(SimplifiedPollingServiceTest, SuppressionKeepsTimersOffButPollNowStillPolls) {
    Fixture f;
    f.registerBoth();
    f.service.suppressPolling(Ctx::messages);
    EXPECT_FALSE(f.service.hasTimer(Ctx::messages));
    f.tracker.recordActiveInteraction();
    f.tracker.didChangeAppLifecycleState(platform::AppLifecycleState::inactive);
    f.tracker.didChangeAppLifecycleState(platform::AppLifecycleState::resumed);
    f.loop.runUntilIdle();
    EXPECT_FALSE(f.service.hasTimer(Ctx::messages)) << "no timer after a window change";
    EXPECT_EQ(f.count(Ctx::messages), 0u) << "poll-all skips a suppressed context";
    auto now = f.service.pollNow(Ctx::messages);
    f.loop.runUntilIdle();
    EXPECT_EQ(f.count(Ctx::messages), 1u);
    f.service.releasePolling(Ctx::messages, true);
    f.loop.runUntilIdle();
    EXPECT_EQ(f.count(Ctx::messages), 2u);
    EXPECT_TRUE(f.service.hasTimer(Ctx::messages));
    // Releasing a context that is not suppressed changes nothing.
    f.service.releasePolling(Ctx::notifications, true);
    f.loop.runUntilIdle();
    EXPECT_EQ(f.count(Ctx::notifications), 1u) << "only the resume poll";
}
