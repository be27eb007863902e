// One stream runner against a real gRPC stream server on loopback over TLS:
// frames and cursors, silence, back-off, token rejection and refusal.
#include <gtest/gtest.h>

#include "app/services/realtime/realtime_stream_runner.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/services/realtime/realtime_test_support.h"

using namespace quorvane;
namespace rt = quorvane::testing;
using namespace std::chrono_literals;
using platform::TestEventLoop;
using rt::CallScript;
using S = RealtimeStreamStatus;

namespace {

vorn::v1::StreamChatEventsResponse chatFrame(const char* kind, const char* cursor = nullptr) {
    vorn::v1::StreamChatEventsResponse r;
    if (std::string(kind) == "snapshot") r.mutable_snapshot();
    if (std::string(kind) == "heartbeat") r.mutable_heartbeat();
    if (std::string(kind) == "created") r.mutable_message_created()->set_chat_id("room");
    if (cursor) r.set_cursor(cursor);
    return r;
}

struct RunnerFixture {
    TestEventLoop loop;
    rt::StreamServer server;
    std::shared_ptr<rt::MemoryPreferences> prefs = std::make_shared<rt::MemoryPreferences>();
    std::shared_ptr<RealtimeCursorStore> store = std::make_shared<RealtimeCursorStore>(prefs);
    std::shared_ptr<RealtimeRefreshLimiter> limiter = std::make_shared<RealtimeRefreshLimiter>();
    std::string token = "tok-1";
    int refreshes = 0;
    bool refreshSucceeds = true;
    std::vector<RealtimeFrame> frames;
    std::vector<S> statuses;

    std::shared_ptr<RealtimeStreamRunner> make(RealtimeRpc rpc) {
        RealtimeStreamRunner::Options o;
        o.rpc = rpc;
        o.transport = server.transport();
        o.auth.token = [this]() -> std::optional<std::string> {
            if (token.empty()) return std::nullopt;
            return token;
        };
        o.auth.refresh = [this] {
            ++refreshes;
            return platform::makeReadyFuture(refreshSucceeds);
        };
        o.cursors = RealtimeCursorAccess::forUser(store, "u1");
        o.onFrame = [this](const RealtimeFrame& f) { frames.push_back(f); };
        o.onStatus = [this](RealtimeStreamRunner& r) { statuses.push_back(r.status()); };
        o.backoff.nextDouble = [] { return 0.0; };
        o.refreshLimiter = limiter;
        return RealtimeStreamRunner::create(std::move(o));
    }
    bool waitFor(const std::function<bool()>& done) { return loop.runUntil(done); }
};

}  // namespace

TEST(RealtimeStreamRunnerTest, FramesReachTheOwnerAndEveryCursorIsStored) {
    RunnerFixture f;
    ASSERT_TRUE(f.server.ca.ok()) << f.server.ca.error();
    f.store->write("u1", RealtimeRpc::chatEvents, "c0");
    CallScript s;
    s.frame(chatFrame("snapshot", "c1")).frame(chatFrame("heartbeat", "c2")).frame(chatFrame("created", "c3"));
    f.server.streams.script(RealtimeRpc::chatEvents, s);
    auto runner = f.make(RealtimeRpc::chatEvents);
    runner->start();
    EXPECT_EQ(runner->status(), S::connecting);
    ASSERT_TRUE(f.waitFor([&] { return f.frames.size() == 2; }));
    EXPECT_EQ(runner->status(), S::healthy);
    EXPECT_EQ(f.frames[0].kind, RealtimeFrameKind::snapshot);
    EXPECT_EQ(f.frames[1].kind, RealtimeFrameKind::event) << "the heartbeat is not handed on";
    EXPECT_EQ(f.store->read("u1", RealtimeRpc::chatEvents), "c3");
    auto calls = f.server.streams.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].cursor, "c0") << "resumes from the stored cursor";
    EXPECT_EQ(calls[0].authorization, "Bearer tok-1");

    // A restart opens a new call from the newest cursor.
    runner->restart();
    ASSERT_TRUE(f.waitFor([&] { return f.server.streams.callsOf(RealtimeRpc::chatEvents) == 2; }));
    EXPECT_EQ(f.server.streams.calls()[1].cursor, "c3");
    runner->stop();
    EXPECT_EQ(runner->status(), S::stopped);
}

TEST(RealtimeStreamRunnerTest, UnreadCountsNeverUseACursor) {
    RunnerFixture f;
    vorn::v1::StreamUnreadCountsResponse snap;
    snap.mutable_snapshot()->set_total(2);
    CallScript s;
    s.frame(snap);
    f.server.streams.script(RealtimeRpc::unreadCounts, s);
    auto runner = f.make(RealtimeRpc::unreadCounts);
    runner->start();
    ASSERT_TRUE(f.waitFor([&] { return f.frames.size() == 1; }));
    EXPECT_EQ(runner->status(), S::healthy);
    for (const auto& [key, _] : f.prefs->values) EXPECT_EQ(key.find("realtime_cursor"), std::string::npos) << key;
}

TEST(RealtimeStreamRunnerTest, SilenceForNinetySecondsReconnectsWithGrowingBackoff) {
    RunnerFixture f;
    auto runner = f.make(RealtimeRpc::feed);
    runner->start();
    ASSERT_TRUE(f.waitFor([&] { return f.server.streams.openCalls() == 1; }));
    f.loop.advanceOpen(89s);
    EXPECT_EQ(runner->status(), S::connecting);
    f.loop.advanceOpen(1s);
    EXPECT_EQ(runner->status(), S::reconnecting);
    // attempt 0 with the lowest jitter: 0.5 s
    f.loop.advanceOpen(499ms);
    EXPECT_EQ(f.server.streams.callsOf(RealtimeRpc::feed), 1u);
    f.loop.advanceOpen(1ms);
    EXPECT_EQ(runner->status(), S::connecting);
    ASSERT_TRUE(f.waitFor([&] { return f.server.streams.callsOf(RealtimeRpc::feed) == 2; }));
    f.loop.advanceOpen(90s);
    EXPECT_EQ(runner->status(), S::reconnecting);
    f.loop.advanceOpen(999ms);
    EXPECT_EQ(runner->status(), S::reconnecting) << "the second retry waits 1 s";
    f.loop.advanceOpen(1ms);
    EXPECT_EQ(runner->status(), S::connecting);
    EXPECT_EQ(runner->attempt(), 2);
}

TEST(RealtimeStreamRunnerTest, TwoRejectionsBeforeHealthEndInAuthFailedAfterOneRefresh) {
    RunnerFixture f;
    f.server.streams.script(RealtimeRpc::notifications, CallScript().end(grpc::StatusCode::UNAUTHENTICATED));
    f.server.streams.script(RealtimeRpc::notifications, CallScript().end(grpc::StatusCode::UNAUTHENTICATED));
    auto runner = f.make(RealtimeRpc::notifications);
    runner->start();
    ASSERT_TRUE(f.waitFor([&] { return runner->status() == S::authFailed; }));
    EXPECT_EQ(f.refreshes, 1);
    EXPECT_EQ(f.server.streams.callsOf(RealtimeRpc::notifications), 2u);
    EXPECT_EQ(f.statuses, (std::vector<S>{S::connecting, S::reconnecting, S::connecting, S::authFailed}));
}

TEST(RealtimeStreamRunnerTest, RefreshRefusedWhenTheBudgetIsSpent) {
    RunnerFixture f;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.limiter->tryAcquire());
    f.server.streams.script(RealtimeRpc::feed, CallScript().end(grpc::StatusCode::UNAUTHENTICATED));
    auto runner = f.make(RealtimeRpc::feed);
    runner->start();
    ASSERT_TRUE(f.waitFor([&] { return runner->status() == S::authFailed; }));
    EXPECT_EQ(f.refreshes, 0);
}

TEST(RealtimeStreamRunnerTest, NoTokenFailsWithoutACall) {
    RunnerFixture f;
    f.token.clear();
    auto runner = f.make(RealtimeRpc::feed);
    runner->start();
    EXPECT_EQ(runner->status(), S::authFailed);
    f.token = "tok-2";
    runner->start();
    EXPECT_EQ(runner->status(), S::connecting) << "the next start tries again";
    ASSERT_TRUE(f.waitFor([&] { return f.server.streams.callsOf(RealtimeRpc::feed) == 1; }));
}

TEST(RealtimeStreamRunnerTest, InvalidArgumentClearsTheCursorOtherErrorsKeepIt) {
    RunnerFixture f;
    f.store->write("u1", RealtimeRpc::chatEvents, "stale");
    vorn::v1::StreamChatEventsResponse other;
    other.set_error("busy");
    vorn::v1::StreamChatEventsResponse invalid;
    invalid.set_error("invalid_argument");
    CallScript first;
    first.frame(other);
    CallScript second;
    second.frame(invalid);
    f.server.streams.script(RealtimeRpc::chatEvents, first);
    f.server.streams.script(RealtimeRpc::chatEvents, second);
    auto runner = f.make(RealtimeRpc::chatEvents);
    runner->start();
    ASSERT_TRUE(f.waitFor([&] { return runner->status() == S::reconnecting; }));
    EXPECT_EQ(f.store->read("u1", RealtimeRpc::chatEvents), "stale");
    f.loop.advanceOpen(500ms);
    ASSERT_TRUE(f.waitFor([&] { return runner->status() == S::reconnecting && runner->attempt() == 2; }));
    EXPECT_EQ(f.store->read("u1", RealtimeRpc::chatEvents), std::nullopt);
    f.loop.advanceOpen(1s);
    ASSERT_TRUE(f.waitFor([&] { return f.server.streams.callsOf(RealtimeRpc::chatEvents) == 3; }));
    EXPECT_EQ(f.server.streams.calls()[2].cursor, "") << "the next call starts without one";
    EXPECT_TRUE(f.frames.empty());
}

TEST(RealtimeStreamRunnerTest, PermissionDeniedIsFinal) {
    RunnerFixture f;
    f.server.streams.script(RealtimeRpc::feed, CallScript().end(grpc::StatusCode::PERMISSION_DENIED));
    auto runner = f.make(RealtimeRpc::feed);
    runner->start();
    ASSERT_TRUE(f.waitFor([&] { return runner->status() == S::permissionDenied; }));
    runner->stop();
    runner->start();
    runner->restart();
    EXPECT_EQ(runner->status(), S::permissionDenied);
    f.loop.advanceOpen(120s);
    EXPECT_EQ(f.server.streams.callsOf(RealtimeRpc::feed), 1u);
}
