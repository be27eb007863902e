// The realtime layer's pieces that need no server: configuration, frame
// classification, back-off, the refresh limiter, cursors, the event sink's
// batches and the typing state.
#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "app/api/grpc_remote_flags.h"
#include "app/services/realtime/realtime_chat_typing.h"
#include "app/services/realtime/realtime_event_sink.h"
#include "app/services/realtime/realtime_stream_runner.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/provider_container.h"
#include "platform/state/providers.h"
#include "tests/app/services/realtime/realtime_test_support.h"

using namespace quorvane;
namespace rt = quorvane::testing;
using namespace std::chrono_literals;
using platform::TestEventLoop;
using Ctx = SimplifiedPollingContext;

TEST(RealtimeConfigTest, BuildSwitchAndEndpoint) {
    struct Row {
        bool on;
        std::string endpoint;
        bool dev;
        bool enabled;
    };
    const std::vector<Row> rows = {
        {false, "https://rt.example.com", false, false},  // the switch is off by default
        {true, "", false, false},
        {true, "rt.example.com", false, true},
        {true, "https://rt.example.com/path", false, false},
        {true, "http://rt.example.com", true, false},  // the bearer never goes in the clear to a host
        {true, "http://127.0.0.1:9000", true, true},   // plain text to loopback in the dev flavour
        {true, "http://127.0.0.1:9000", false, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(realtimeBuildConfig(r.on, r.endpoint, r.dev).enabled, r.enabled) << r.endpoint << " dev " << r.dev;
    EXPECT_FALSE(realtimeBuildConfig().enabled) << "this build has the switch off";
}

// What `make run` sets: the dev flavour takes a loopback endpoint from the
// environment; anything else leaves the build's switch as it is.
TEST(RealtimeConfigTest, TheDevFlavourTakesALoopbackEndpointFromTheEnvironment) {
    struct Row {
        const char* endpoint;
        bool enabled;
    };
    const std::vector<Row> rows = {
        {"https://127.0.0.1:8788", true}, {"http://127.0.0.1:8788", true}, {"https://rt.example.com", false},
        {"http://rt.example.com", false}, {"127.0.0.1:8788/path", false},  {"", false},
    };
    for (const Row& r : rows) {
        ::setenv("QUORVANE_REALTIME_ENDPOINT", r.endpoint, 1);
        const RealtimeConfig config = realtimeBuildConfig();
        EXPECT_EQ(config.enabled, r.enabled) << r.endpoint;
        if (r.enabled) {
            EXPECT_EQ(config.host, "127.0.0.1");
            EXPECT_EQ(config.port, 8788);
        }
    }
    ::unsetenv("QUORVANE_REALTIME_ENDPOINT");
    EXPECT_FALSE(realtimeBuildConfig().enabled);
}

TEST(RealtimeConfigTest, RemoteFlagReadsOnOnly) {
    const std::vector<std::pair<nlohmann::ordered_json, bool>> rows = {
        {{{"realtime_streams", "on"}}, true},     {{{"realtime_streams", " ON "}}, true},
        {{{"realtime_streams", "true"}}, false},  {{{"realtime_streams", true}}, false},
        {nlohmann::ordered_json::object(), false},
    };
    for (const auto& [json, allowed] : rows)
        EXPECT_EQ(realtimeStreamsAllowed(RemoteFlags::fromJsonObject(json)), allowed) << json.dump();
}

TEST(RealtimeConfigTest, BuildSwitchOffMeansNoRemoteFlagAndNoTransport) {
    TestEventLoop loop;
    platform::ProviderContainer c(rt::withOverrides({realtimeBuildConfigProvider.overrideWithValue(RealtimeConfig::disabled()),
                                                          realtimeRemoteAllowedProvider.overrideWithValue(true)}));
    EXPECT_FALSE(platform::read(c, realtimeConfigProvider).enabled);
    EXPECT_EQ(platform::read(c, realtimeTransportProvider), nullptr);

    platform::ProviderContainer on(rt::withOverrides(
        {realtimeBuildConfigProvider.overrideWithValue(resolveRealtimeConfig(true, "rt.example.com")),
         realtimeRemoteAllowedProvider.overrideWithValue(false)}));
    EXPECT_FALSE(platform::read(on, realtimeConfigProvider).enabled) << "the remote flag must allow it too";
}

TEST(RealtimeFrameTest, Classification) {
    vorn::v1::StreamChatEventsResponse chat;
    chat.set_error("boom");
    chat.mutable_message_created()->set_chat_id("c");
    chat.set_cursor("k");
    RealtimeFrame f = RealtimeFrame::fromChat(chat);
    EXPECT_EQ(f.kind, RealtimeFrameKind::error);
    EXPECT_EQ(f.error, "boom");
    EXPECT_EQ(f.cursor, "k");

    vorn::v1::StreamUnreadCountsResponse unread;
    unread.mutable_update()->set_total(3);
    f = RealtimeFrame::fromUnread(unread);
    EXPECT_EQ(f.kind, RealtimeFrameKind::event);
    EXPECT_EQ(f.cursor, std::nullopt);

    EXPECT_EQ(RealtimeFrame::fromNotifications({}).kind, RealtimeFrameKind::unknown);
    vorn::v1::StreamFeedEventsResponse feed;
    feed.mutable_heartbeat();
    EXPECT_EQ(RealtimeFrame::fromFeed(feed).kind, RealtimeFrameKind::heartbeat);
    EXPECT_EQ(realtimeCallOptions("t").metadata, (CallMetadata{{"authorization", "Bearer t"}}));
    EXPECT_FALSE(realtimeCallOptions("t").timeout);
}

TEST(RealtimeBackoffTest, DelaysBetweenHalfAndAllOfTheDoublingStep) {
    RealtimeBackoff low, high;
    low.nextDouble = [] { return 0.0; };
    high.nextDouble = [] { return 0.999999; };
    const std::vector<std::pair<int, int>> steps = {{0, 1000}, {1, 2000}, {5, 32000}, {6, 60000}, {40, 60000}, {-3, 1000}};
    for (const auto& [attempt, rawMs] : steps) {
        EXPECT_EQ(low.delay(attempt), std::chrono::milliseconds(rawMs / 2)) << attempt;
        EXPECT_EQ(high.delay(attempt), std::chrono::milliseconds(rawMs)) << attempt;
    }
}

TEST(RealtimeRefreshLimiterTest, ThreeBudgetedRefreshesPerTenMinutesSharedAndTimedOut) {
    TestEventLoop loop;
    RealtimeRefreshLimiter limiter;
    bool sessionRefreshing = false;
    limiter.sharedRefreshRunning = [&] { return sessionRefreshing; };
    int runs = 0;
    std::vector<platform::Promise<bool>> pending;
    auto callback = [&] {
        ++runs;
        pending.emplace_back();
        return pending.back().future();
    };
    for (int i = 0; i < 3; ++i) {
        auto a = limiter.refresh(callback);
        auto b = limiter.refresh(callback);  // joins the one in flight
        ASSERT_TRUE(a && b);
        pending.back().setValue(true);
        loop.runUntilIdle();
        EXPECT_TRUE(a->get());
        EXPECT_TRUE(b->get());
    }
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(limiter.refresh(callback)) << "the fourth within 600 s is refused";
    sessionRefreshing = true;
    auto joined = limiter.refresh(callback);
    ASSERT_TRUE(joined) << "joining the session's refresh costs no budget";
    // Neither success nor failure within 45 s: false.
    loop.advance(45s);
    EXPECT_FALSE(joined->get());
    sessionRefreshing = false;
    loop.advance(600s);
    EXPECT_TRUE(limiter.refresh(callback)) << "the window has slid on";
}

TEST(RealtimeCursorStoreTest, KeysAndRules) {
    TestEventLoop loop;
    auto prefs = std::make_shared<rt::MemoryPreferences>();
    prefs->values["other"] = std::string("kept");
    prefs->values["realtime_cursor.v1.u2.chat"] = std::string("theirs");
    RealtimeCursorStore store(prefs);
    EXPECT_EQ(RealtimeCursorStore::keyFor("u1", RealtimeRpc::feed), "realtime_cursor.v1.u1.feed");
    store.write("u1", RealtimeRpc::chatEvents, "c1");
    store.write("u1", RealtimeRpc::chatEvents, "");  // never overwrites with nothing
    store.write("u1", RealtimeRpc::unreadCounts, "x");
    store.write("", RealtimeRpc::feed, "x");
    store.write("u1", RealtimeRpc::notifications, "n1");
    EXPECT_EQ(store.read("u1", RealtimeRpc::chatEvents), "c1");
    EXPECT_EQ(store.read("u1", RealtimeRpc::unreadCounts), std::nullopt);
    EXPECT_EQ(prefs->values.count("realtime_cursor.v1.u1.unread"), 0u);
    store.clearUser("u1");
    EXPECT_EQ(store.read("u1", RealtimeRpc::chatEvents), std::nullopt);
    EXPECT_EQ(store.read("u1", RealtimeRpc::notifications), std::nullopt);
    EXPECT_EQ(store.read("u2", RealtimeRpc::chatEvents), "theirs");
    EXPECT_TRUE(prefs->values.count("other"));
}

namespace {

struct FakeChatRefresh final : RealtimeChatRefresh {
    std::optional<std::string> open;
    std::vector<std::string> activeRefreshes;
    std::vector<bool> listRefreshes;
    std::optional<std::string> activeChatId() override { return open; }
    platform::Future<void> refreshActiveChat(const std::string& id) override {
        activeRefreshes.push_back(id);
        return platform::makeReadyFuture();
    }
    platform::Future<void> refreshChatList(bool unread) override {
        listRefreshes.push_back(unread);
        return platform::Future<void>::failed(std::make_exception_ptr(std::runtime_error("ignored")));
    }
};

struct FakeGate final : RealtimePollingGate {
    std::vector<std::string> calls;
    void suppress(Ctx c) override { calls.push_back(std::string("suppress ") + toString(c)); }
    void release(Ctx c, bool now) override {
        calls.push_back(std::string("release ") + toString(c) + (now ? " now" : ""));
    }
    platform::Future<void> pollNow(Ctx c) override {
        calls.push_back(std::string("poll ") + toString(c));
        return platform::makeReadyFuture();
    }
};

struct SinkFixture {
    TestEventLoop loop;
    std::shared_ptr<FakeChatRefresh> chat = std::make_shared<FakeChatRefresh>();
    std::shared_ptr<FakeGate> gate = std::make_shared<FakeGate>();
    std::vector<RealtimeTypingNotice> typing;
    std::vector<std::vector<std::string>> feeds;
    std::vector<RealtimeUnreadCounts> unread;
    int notifications = 0;
    std::unique_ptr<RealtimeEventSink> sink;
    SinkFixture() {
        RealtimeEventSink::Options o;
        o.chatRefresh = chat;
        o.gate = gate;
        o.onTyping = [this](const RealtimeTypingNotice& n) { typing.push_back(n); };
        o.onFeed = [this](const std::vector<std::string>& ids) { feeds.push_back(ids); };
        o.onUnread = [this](const RealtimeUnreadCounts& u) { unread.push_back(u); };
        o.onNotifications = [this] { ++notifications; };
        sink = std::make_unique<RealtimeEventSink>(std::move(o));
    }
    void created(const std::string& chatId, const std::string& author = "a") {
        vorn::v1::StreamChatEventsResponse r;
        r.mutable_message_created()->set_chat_id(chatId);
        r.mutable_message_created()->set_creator_id(author);
        sink->onFrame(RealtimeFrame::fromChat(r));
    }
    void feedSnapshot(const std::vector<std::pair<std::string, std::optional<std::string>>>& spaces) {
        vorn::v1::StreamFeedEventsResponse r;
        auto* snap = r.mutable_snapshot();
        for (const auto& [id, head] : spaces) {
            auto* s = snap->add_spaces();
            s->set_space_id(id);
            if (head) s->set_last_postable_id(*head);
        }
        sink->onFrame(RealtimeFrame::fromFeed(r));
    }
};

}  // namespace

TEST(RealtimeEventSinkTest, OpenRoomEventsBatchIntoOneRefreshAndOneListRefresh) {
    SinkFixture f;
    f.chat->open = "room";
    f.created("room");
    f.loop.advance(40ms);
    f.created("room");
    f.loop.advance(40ms);
    f.created("room");
    f.loop.advance(20ms);  // 100 ms after the first
    EXPECT_EQ(f.chat->activeRefreshes, (std::vector<std::string>{"room"}));
    EXPECT_TRUE(f.chat->listRefreshes.empty());
    f.loop.advance(200ms);
    EXPECT_EQ(f.chat->listRefreshes, (std::vector<bool>{false})) << "one list refresh 300 ms after the first, no unread";
    EXPECT_EQ(f.typing.size(), 3u);
    EXPECT_FALSE(f.typing[0].typing) << "a new message clears its author's typing notice";
}

TEST(RealtimeEventSinkTest, OtherRoomSetsTheUnreadFlagAndAClosedRoomRefreshesOnlyTheList) {
    SinkFixture f;
    f.chat->open = "room";
    f.created("room");
    f.created("other");
    f.chat->open.reset();  // closed before the batch fires
    f.loop.advance(300ms);
    EXPECT_TRUE(f.chat->activeRefreshes.empty());
    EXPECT_EQ(f.chat->listRefreshes, (std::vector<bool>{true}));

    vorn::v1::StreamChatEventsResponse empty;
    empty.mutable_message_edited();
    f.sink->onFrame(RealtimeFrame::fromChat(empty));
    EXPECT_EQ(f.gate->calls, (std::vector<std::string>{"poll messages"})) << "no room id: poll at once";
    f.loop.advance(1s);
    EXPECT_EQ(f.chat->listRefreshes.size(), 1u) << "and no batch";
}

TEST(RealtimeEventSinkTest, FeedHeadsReportOnlyChangedSpaces) {
    SinkFixture f;
    f.feedSnapshot({{"s1", "p1"}, {"s2", std::nullopt}, {"", "p"}});
    f.feedSnapshot({{"s1", "p1"}, {"s2", std::nullopt}});
    f.feedSnapshot({{"s1", "p2"}, {"s2", std::nullopt}});
    vorn::v1::StreamFeedEventsResponse created;
    created.mutable_postable_created()->set_space_id("s2");
    created.mutable_postable_created()->set_postable_id("p9");
    f.sink->onFrame(RealtimeFrame::fromFeed(created));
    f.feedSnapshot({{"s2", "p9"}});
    vorn::v1::StreamFeedEventsResponse removed;
    removed.mutable_postable_removed()->set_space_id("s2");
    f.sink->onFrame(RealtimeFrame::fromFeed(removed));
    f.sink->reset();
    f.feedSnapshot({{"s1", "p2"}});
    EXPECT_EQ(f.feeds, (std::vector<std::vector<std::string>>{{"s1", "s2"}, {"s1"}, {"s2"}, {"s2"}, {"s1"}}));
}

TEST(RealtimeEventSinkTest, UnreadCountsAndNotifications) {
    SinkFixture f;
    vorn::v1::StreamUnreadCountsResponse snap;
    snap.mutable_snapshot()->set_total(5);
    auto* a = snap.mutable_snapshot()->add_rooms();
    a->set_chat_id("r1");
    a->set_unread_count(2);
    auto* b = snap.mutable_snapshot()->add_rooms();
    b->set_chat_id("r1");
    b->set_unread_count(3);
    snap.mutable_snapshot()->add_removed_chat_ids("gone");
    f.sink->onFrame(RealtimeFrame::fromUnread(snap));
    ASSERT_EQ(f.unread.size(), 1u);
    EXPECT_TRUE(f.unread[0].snapshot);
    EXPECT_EQ(f.unread[0].rooms, (std::map<std::string, int>{{"r1", 3}}));
    EXPECT_EQ(f.unread[0].removedChatIds, (std::vector<std::string>{"gone"}));

    vorn::v1::StreamNotificationsResponse resumed;
    resumed.mutable_resumed();
    f.sink->onFrame(RealtimeFrame::fromNotifications(resumed));
    EXPECT_EQ(f.notifications, 0);
    vorn::v1::StreamNotificationsResponse read;
    read.mutable_read();
    f.sink->onFrame(RealtimeFrame::fromNotifications(read));
    EXPECT_EQ(f.notifications, 1);
    EXPECT_EQ(f.gate->calls, (std::vector<std::string>{"poll notifications"}));
}

TEST(RealtimeChatTypingTest, ExpiryPruneAndOrder) {
    TestEventLoop loop;
    platform::ProviderContainer c;
    auto typing = platform::notifier(c, realtimeChatTypingProvider);
    auto ids = [&](const std::string& room) { return platform::read(c, chatTypingUserIdsProvider(room)); };
    EXPECT_TRUE(ids("r").empty());
    int changes = 0;
    auto sub = platform::listen(c, realtimeChatTypingProvider, [&](const auto*, const auto&) { ++changes; });
    typing->apply("r", "u1", false, std::nullopt);
    EXPECT_EQ(changes, 0) << "stopping, when not recorded, publishes nothing";
    typing->apply("r", "u2", true, std::nullopt);  // 6 s from now
    typing->apply("r", "u1", true, loop.wallNow() + 2s);
    EXPECT_EQ(ids("r"), (std::vector<std::string>{"u2", "u1"}));
    loop.advance(2s);
    EXPECT_EQ(ids("r").size(), 2u) << "pruned only 50 ms after the expiry";
    loop.advance(50ms);
    EXPECT_EQ(ids("r"), (std::vector<std::string>{"u2"}));
    loop.advance(3950ms);
    EXPECT_EQ(ids("r").size(), 1u);
    loop.advance(50ms);
    EXPECT_TRUE(ids("r").empty());
    EXPECT_TRUE(platform::read(c, realtimeChatTypingProvider).empty());
    typing->apply("r", "u3", true, std::nullopt);
    typing->clear();
    EXPECT_TRUE(platform::read(c, realtimeChatTypingProvider).empty());
}
