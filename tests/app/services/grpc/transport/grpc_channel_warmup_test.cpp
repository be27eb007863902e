// The channel warm-up as the root widget keeps it: one health check each time
// a member is signed in while some area runs over gRPC, against a real
// server over TLS.
#include "app/services/grpc/transport/grpc_channel_warmup_provider.h"

#include <nlohmann/json.hpp>

#include <atomic>

#include "platform/state/providers.h"
#include "tests/app/services/grpc/transport/transport_fixture.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using testing::expectAbout;

std::atomic<int> unhandledErrors{0};
void countUnhandled(std::exception_ptr, const char*) { ++unhandledErrors; }

class GrpcChannelWarmupTest : public testing::TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        unhandledErrors = 0;
        platform::setUnhandledErrorHook(&countUnhandled);
    }
    void TearDown() override {
        held.close();
        TransportTest::TearDown();
        platform::setUnhandledErrorHook(nullptr);
    }

    void setFlags(const nlohmann::ordered_json& flags) { flagSource->flags = RemoteFlags::fromJsonObject(flags); }
    void setSignedIn(bool signedIn) {
        platform::notifier(*container, testing::testAuthStatusProvider)
            ->setState(signedIn ? AuthStatus::authenticated : AuthStatus::unauthenticated);
        loop.runUntilIdle();
    }
    // The root widget's hold on the warm-up.
    bool hold() {
        held = platform::listen(*container, grpcChannelWarmupProvider, [](const bool*, const bool&) {});
        loop.runUntilIdle();
        return platform::read(*container, grpcChannelWarmupProvider);
    }
    std::size_t checks() { return log.calls("Check").size(); }

    platform::ProviderSubscription held;
};

TEST_F(GrpcChannelWarmupTest, OneCheckWithoutBearerOnceSignedInWithAnAreaOn) {
    setFlags({{"grpc_chat", "on"}, {"grpc_feed", "shadow"}});
    makeContainer();
    EXPECT_TRUE(hold());
    auto calls = log.calls("Check");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].has("authorization"));
    EXPECT_EQ(calls[0].header("x-quorvane-errors"), "status");
    ASSERT_TRUE(calls[0].deadline.has_value());
    expectAbout(calls[0].remaining(), 5s);
    // The check went over the shared channel, as the first real call will.
    EXPECT_NE(platform::read(*container, grpcChannelsProvider)->channel(), nullptr);
}

TEST_F(GrpcChannelWarmupTest, FlagsFetchedAgainWithTheSameAreasOnMakeNoSecondCheck) {
    setFlags({{"grpc_chat", "on"}});
    makeContainer();
    EXPECT_TRUE(hold());
    ASSERT_EQ(checks(), 1u);
    int fetched = flagSource->fetches;

    setFlags({{"grpc_chat", "on"}, {"grpc_jobs", "on"}});
    platform::invalidate(*container, grpcRemoteFlagsProvider);
    loop.runUntilIdle();
    EXPECT_GT(flagSource->fetches, fetched);
    EXPECT_EQ(checks(), 1u);
}

TEST_F(GrpcChannelWarmupTest, EachSignInWarmsAgainAndARefetchThatSwitchesTheFirstAreaOnWarms) {
    setFlags({{"grpc_chat", "off"}});
    makeContainer();
    EXPECT_FALSE(hold());
    EXPECT_EQ(checks(), 0u);

    setFlags({{"grpc_chat", "on"}});
    platform::invalidate(*container, grpcRemoteFlagsProvider);
    loop.runUntilIdle();
    EXPECT_TRUE(platform::read(*container, grpcChannelWarmupProvider));
    EXPECT_EQ(checks(), 1u);

    setSignedIn(false);
    EXPECT_FALSE(platform::read(*container, grpcChannelWarmupProvider));
    EXPECT_EQ(checks(), 1u);
    setSignedIn(true);
    EXPECT_TRUE(platform::read(*container, grpcChannelWarmupProvider));
    EXPECT_EQ(checks(), 2u);
}

TEST_F(GrpcChannelWarmupTest, NoCheckWhenSignedOutOrNoAreaIsOnOrThereIsNoEndpoint) {
    struct Row {
        const char* name;
        nlohmann::ordered_json flags;
        bool signedIn;
        bool httpsOrigin;
        bool started;  // the provider's answer
    };
    const std::vector<Row> rows = {
        {"every area off", {{"grpc_chat", "off"}, {"grpc_jobs", "bogus"}}, true, true, false},
        {"areas only in shadow", {{"grpc_chat", "shadow"}, {"grpc_feed", "shadow"}}, true, true, false},
        {"no flags", nlohmann::ordered_json::object(), true, true, false},
        {"signed out", {{"grpc_chat", "on"}}, false, true, false},
        // Started, but without a channel nothing is sent.
        {"no gRPC endpoint", {{"grpc_chat", "on"}}, true, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        held.close();
        container.reset();
        setFlags(row.flags);
        makeContainer(row.httpsOrigin ? trustedConfig() : trustedConfig(server->plainOrigin()));
        platform::notifier(*container, testing::testAuthStatusProvider)
            ->setState(row.signedIn ? AuthStatus::authenticated : AuthStatus::unauthenticated);
        EXPECT_EQ(hold(), row.started);
        EXPECT_EQ(checks(), 0u);
    }
}

TEST_F(GrpcChannelWarmupTest, ABackendWithoutTheHealthServiceIsNotReported) {
    testing::ChatServer chatOnly{log};
    testing::LoopbackServer bare({&chatOnly}, testing::LoopbackServer::tls(*ca_));
    ASSERT_TRUE(bare.running());
    setFlags({{"grpc_chat", "on"}});
    makeContainer(trustedConfig(bare.tlsOrigin()));
    EXPECT_TRUE(hold());
    // Let the unanswered future be released and any report be made.
    held.close();
    container.reset();
    loop.runUntilIdle();
    EXPECT_EQ(unhandledErrors.load(), 0);
}

TEST_F(GrpcChannelWarmupTest, TheWarmUpCallWithoutAChannelDoesNothing) {
    auto none = warmGrpcChannel(nullptr);
    makeContainer(trustedConfig(server->plainOrigin()));
    auto noEndpoint = warmGrpcChannel(platform::read(*container, grpcChannelsProvider));
    loop.runUntilIdle();
    EXPECT_TRUE(none.hasValue());
    EXPECT_TRUE(noEndpoint.hasValue());
    EXPECT_EQ(checks(), 0u);
}

}  // namespace
}  // namespace quorvane
