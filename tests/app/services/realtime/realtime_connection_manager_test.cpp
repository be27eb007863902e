// The connection manager with real stream runners against the loopback TLS
// stream server, the real polling service and the activity tracker on the
// test loop: session changes, foreground and background, and suppression.
#include <gtest/gtest.h>

#include "app/services/realtime/realtime_chat_typing.h"
#include "app/services/realtime/realtime_connection_manager.h"
#include "app/config/root/root_providers.h"
#include "app/services/auth/session/session_state.h"
#include "app/services/auth/store/credential_keys.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/services/realtime/realtime_test_support.h"

using namespace quorvane;
using namespace std::chrono_literals;
namespace rt = quorvane::testing;
using platform::TestEventLoop;
using rt::CallScript;
using Ctx = SimplifiedPollingContext;
using S = RealtimeStreamStatus;

namespace {

class FixedConnectivity final : public PollingConnectivitySource {
public:
    platform::StreamController<std::vector<platform::ConnectionKind>> controller;
    platform::Future<std::vector<platform::ConnectionKind>> check() override {
        return platform::makeReadyFuture(std::vector<platform::ConnectionKind>{platform::ConnectionKind::wifi});
    }
    platform::Stream<std::vector<platform::ConnectionKind>> changes() override { return controller.stream(); }
};

template <class M>
CallScript snapshotOf() {
    M m;
    m.mutable_snapshot();
    CallScript s;
    s.frame(m);
    return s;
}

struct ManagerFixture {
    TestEventLoop loop;
    rt::StreamServer server;
    UserActivityTracker tracker{loop};
    std::shared_ptr<rt::MemoryPreferences> prefs = std::make_shared<rt::MemoryPreferences>();
    std::map<Ctx, int> polls;
    std::unique_ptr<platform::ProviderContainer> container;
    platform::ProviderSubscription held;

    explicit ManagerFixture(bool enabled = true) {
        std::vector<platform::ProviderOverride> o;
        o.push_back(realtimeConfigProvider.overrideWithValue(enabled ? server.config() : RealtimeConfig::disabled()));
        auto transport = server.transport();
        o.push_back(realtimeTransportProvider.overrideWithValue(enabled ? transport : nullptr));
        if (enabled)
            o.push_back(sharedPreferencesProvider.overrideWithValue(std::static_pointer_cast<platform::Preferences>(prefs)));
        o.push_back(userActivityTrackerProvider.overrideWithValue(&tracker));
        o.push_back(pollingConnectivitySourceProvider.overrideWithValue(std::make_shared<FixedConnectivity>()));
        o.push_back(getAuthStatusProvider.overrideWithValue(AuthStatus{}));
        auto p = prefs;
        RealtimeAuth auth;
        auth.token = [p]() { return p->getString(kAuthenticatedUserToken); };
        auth.refresh = [] { return platform::makeReadyFuture(false); };
        o.push_back(realtimeAuthProvider.overrideWithValue(auth));
        container = std::make_unique<platform::ProviderContainer>(rt::withOverrides(std::move(o)));
        auto service = platform::read(*container, simplifiedPollingServiceProvider);
        for (Ctx c : {Ctx::messages, Ctx::notifications})
            service->registerPolling([this, c] {
                ++polls[c];
                return platform::makeReadyFuture();
            }, c);
    }
    ~ManagerFixture() {
        held.close();
        container.reset();
    }
    void signIn(const std::string& uid) {
        prefs->values[kAuthenticatedUserId] = uid;
        prefs->values[kAuthenticatedUserToken] = std::string("token-of-") + uid;
    }
    void signOut() {
        prefs->values.erase(kAuthenticatedUserId);
        prefs->values.erase(kAuthenticatedUserToken);
        notifySessionEnded();
    }
    RealtimeConnectionState state() { return platform::read(*container, realtimeConnectionManagerProvider); }
    void start() {
        held = platform::listen(*container, realtimeConnectionManagerProvider, [](const auto*, const auto&) {});
        loop.runUntil([] { return false; }, std::chrono::milliseconds(0));
    }
    std::shared_ptr<SimplifiedPollingService> service() {
        return platform::read(*container, simplifiedPollingServiceProvider);
    }
    bool allStreams(S status) {
        auto s = state();
        if (s.streams.size() != 4) return false;
        for (auto& [_, st] : s.streams)
            if (st != status) return false;
        return true;
    }
};

}  // namespace

TEST(RealtimeConnectionManagerTest, DisabledConfigurationIsInertAndNeverReadsPreferences) {
    ManagerFixture f(false);
    // sharedPreferencesProvider has no value here: reading it would fail.
    f.start();
    EXPECT_EQ(f.state(), RealtimeConnectionState::disabled());
    EXPECT_EQ(f.server.streams.calls().size(), 0u);
}

TEST(RealtimeConnectionManagerTest, SignedInForegroundRunsFourStreamsAndSuppressesCoveredPolling) {
    ManagerFixture f;
    f.signIn("u1");
    f.server.streams.script(RealtimeRpc::chatEvents, snapshotOf<vorn::v1::StreamChatEventsResponse>());
    f.server.streams.script(RealtimeRpc::notifications, snapshotOf<vorn::v1::StreamNotificationsResponse>());
    f.start();
    ASSERT_TRUE(f.loop.runUntil([&] { return f.state().userId.has_value(); }));
    EXPECT_EQ(f.state().streams.size(), 4u);
    ASSERT_TRUE(f.loop.runUntil([&] { return f.state().streams[RealtimeRpc::notifications] == S::healthy; }));
    ASSERT_TRUE(f.loop.runUntil([&] { return f.state().streams[RealtimeRpc::chatEvents] == S::healthy; }));
    EXPECT_EQ(f.state().suppressed, (std::set<Ctx>{Ctx::notifications}))
        << "messages waits for the unread counts stream too";
    EXPECT_TRUE(f.service()->isSuppressed(Ctx::notifications));
    EXPECT_FALSE(f.service()->isSuppressed(Ctx::messages));
    EXPECT_EQ(f.state().toString().find("u1"), std::string::npos) << "the member id is never printed";
    for (const auto& call : f.server.streams.calls()) EXPECT_EQ(call.authorization, "Bearer token-of-u1");
}

TEST(RealtimeConnectionManagerTest, ALostStreamKeepsSuppressionForThirtySecondsThenPollsOnce) {
    ManagerFixture f;
    f.signIn("u1");
    f.server.streams.script(RealtimeRpc::chatEvents, snapshotOf<vorn::v1::StreamChatEventsResponse>());
    f.server.streams.script(RealtimeRpc::unreadCounts, snapshotOf<vorn::v1::StreamUnreadCountsResponse>());
    f.start();
    ASSERT_TRUE(f.loop.runUntil([&] { return f.state().suppressed.count(Ctx::messages) == 1; }));
    EXPECT_TRUE(f.service()->isSuppressed(Ctx::messages));
    const int before = f.polls[Ctx::messages];
    f.server.streams.kick(RealtimeRpc::chatEvents);
    ASSERT_TRUE(f.loop.runUntil([&] { return f.state().streams[RealtimeRpc::chatEvents] == S::reconnecting; }));
    f.loop.advanceOpen(29s);
    EXPECT_TRUE(f.service()->isSuppressed(Ctx::messages)) << "still in the grace period";
    EXPECT_EQ(f.polls[Ctx::messages], before);
    f.loop.advanceOpen(1s);
    EXPECT_FALSE(f.service()->isSuppressed(Ctx::messages));
    EXPECT_EQ(f.polls[Ctx::messages], before + 1) << "one immediate poll on release";
    EXPECT_TRUE(f.state().suppressed.empty());
}

TEST(RealtimeConnectionManagerTest, SigningOutDropsRunnersCursorsAndTypingAndReleasesWithoutPolling) {
    ManagerFixture f;
    f.signIn("u1");
    f.prefs->values["realtime_cursor.v1.u1.feed"] = std::string("f1");
    f.prefs->values["realtime_cursor.v1.u2.feed"] = std::string("theirs");
    vorn::v1::StreamNotificationsResponse n;
    n.mutable_snapshot();
    n.set_cursor("n1");
    CallScript s;
    s.frame(n);
    f.server.streams.script(RealtimeRpc::notifications, s);
    f.start();
    ASSERT_TRUE(f.loop.runUntil([&] { return f.state().suppressed.count(Ctx::notifications) == 1; }));
    EXPECT_EQ(f.prefs->getString("realtime_cursor.v1.u1.notifications"), "n1");
    platform::notifier(*f.container, realtimeChatTypingProvider)->apply("room", "u7", true, std::nullopt);
    const int before = f.polls[Ctx::notifications];

    f.signOut();
    ASSERT_TRUE(f.loop.runUntil([&] { return !f.state().userId; }));
    EXPECT_TRUE(f.state().streams.empty());
    EXPECT_TRUE(f.state().suppressed.empty());
    EXPECT_FALSE(f.service()->isSuppressed(Ctx::notifications));
    EXPECT_EQ(f.polls[Ctx::notifications], before) << "released without an immediate poll";
    EXPECT_FALSE(f.prefs->containsKey("realtime_cursor.v1.u1.notifications"));
    EXPECT_FALSE(f.prefs->containsKey("realtime_cursor.v1.u1.feed"));
    EXPECT_TRUE(f.prefs->containsKey("realtime_cursor.v1.u2.feed"));
    EXPECT_TRUE(platform::read(*f.container, realtimeChatTypingProvider).empty());
    ASSERT_TRUE(f.loop.runUntil([&] { return f.server.streams.openCalls() == 0; })) << "the calls are cancelled";
}

TEST(RealtimeConnectionManagerTest, BackgroundStopsStreamsAndForegroundStartsThemAgain) {
    ManagerFixture f;
    f.signIn("u1");
    f.server.streams.script(RealtimeRpc::notifications, snapshotOf<vorn::v1::StreamNotificationsResponse>());
    f.start();
    ASSERT_TRUE(f.loop.runUntil([&] { return f.state().suppressed.count(Ctx::notifications) == 1; }));
    const int before = f.polls[Ctx::notifications];
    f.tracker.didChangeAppLifecycleState(platform::AppLifecycleState::inactive);
    f.loop.runUntil([] { return false; }, std::chrono::milliseconds(0));
    EXPECT_TRUE(f.state().foreground) << "inactive still counts as foreground";
    f.tracker.didChangeAppLifecycleState(platform::AppLifecycleState::hidden);
    ASSERT_TRUE(f.loop.runUntil([&] { return f.allStreams(S::stopped); }));
    EXPECT_FALSE(f.state().foreground);
    EXPECT_FALSE(f.service()->isSuppressed(Ctx::notifications));
    EXPECT_EQ(f.polls[Ctx::notifications], before) << "released without an immediate poll";
    f.tracker.didChangeAppLifecycleState(platform::AppLifecycleState::resumed);
    ASSERT_TRUE(f.loop.runUntil([&] { return f.allStreams(S::connecting); }));
}

TEST(RealtimeConnectionManagerTest, AMemberWithoutABearerCountsAsSignedOut) {
    ManagerFixture f;
    f.prefs->values[kAuthenticatedUserId] = std::string("u1");
    f.start();
    f.loop.runUntil([] { return false; }, std::chrono::milliseconds(0));
    EXPECT_TRUE(f.state().enabled);
    EXPECT_FALSE(f.state().userId);
    EXPECT_TRUE(f.state().streams.empty());
}
