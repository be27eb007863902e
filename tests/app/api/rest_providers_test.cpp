#include <gtest/gtest.h>

#include <atomic>

#include "app/api/grpc_remote_flags.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/realtime_auth.h"
#include "app/api/vexo_instance.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/platform/http/loopback_server.h"

using namespace platform;
using namespace quorvane;

namespace {

const StateProvider<RemoteFlagsSessionState> testSessionState("testSessionState",
                                                              [](Ref) { return RemoteFlagsSessionState{}; });

class RestProvidersTest : public ::testing::Test {
protected:
    void SetUp() override {
        PollEtagInterceptor::instance()->clear();
        server.server().Get("/app/flags", [this](const httplib::Request&, httplib::Response& res) {
            ++flagFetches;
            if (failFlags) {
                res.status = 500;
                return;
            }
            res.set_content(R"({"flags":{"grpc_chat":"shadow"}})", "application/json");
        });
        server.server().Get("/me", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
        server.start();
        ApiConfig config;
        config.apiBaseUrl = server.url();
        ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        o.overrides.push_back(remoteFlagsSessionStateProvider.overrideWith([](Ref r) { return r.watch(testSessionState); }));
        container = std::make_unique<ProviderContainer>(o);
    }
    void TearDown() override { container.reset(); }

    void signIn(bool on, std::uint64_t ends = 0) {
        notifier(*container, testSessionState)->setState(RemoteFlagsSessionState{on, ends});
    }

    TestEventLoop loop;
    testing_api::FakeSession session;
    testing_http::LoopbackServer server;
    std::atomic<int> flagFetches{0};
    std::atomic<bool> failFlags{false};
    std::unique_ptr<ProviderContainer> container;
};

}  // namespace

TEST_F(RestProvidersTest, OneClientPerArgumentAndTheSessionHooksOfTheContainer) {
    auto a = notifier(*container, vexoInstanceProvider(std::nullopt));
    auto again = notifier(*container, vexoInstanceProvider(std::nullopt));
    auto written = notifier(*container, vexoInstanceProvider(server.url()));
    auto sso = notifier(*container, vexoInstanceProvider(server.url() + "/sso"));
    EXPECT_EQ(a, again);
    EXPECT_NE(a, written);
    EXPECT_EQ(a->client()->options().baseUrl, written->client()->options().baseUrl);
    EXPECT_EQ(sso->client()->options().baseUrl, server.url() + "/sso");
    EXPECT_EQ(read(*container, vexoInstanceProvider(std::nullopt)), a->client());
    EXPECT_EQ(vexoInstanceProvider(std::nullopt).name(), "vexoInstanceProvider(null)");

    session.bearer = "tok";
    auto f = a->client()->get("/me");
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasValue());
    EXPECT_EQ(server.last().header("Authorization"), "Bearer tok");
}

TEST_F(RestProvidersTest, FlagsAreEmptyWhileSignedOutAndFetchedOnEachSessionChange) {
    auto sub = listen(*container, grpcModeProvider(GrpcArea::chat), [](const GrpcMode*, const GrpcMode&) {});
    loop.runUntilIdle();
    EXPECT_EQ(read(*container, grpcModeProvider(GrpcArea::chat)), GrpcMode::off);
    EXPECT_EQ(flagFetches.load(), 0);

    signIn(true);
    loop.runUntilIdle();
    EXPECT_EQ(flagFetches.load(), 1);
    EXPECT_EQ(read(*container, grpcModeProvider(GrpcArea::chat)), GrpcMode::shadow);

    signIn(true, 1);  // a session end fetches again
    loop.runUntilIdle();
    EXPECT_EQ(flagFetches.load(), 2);

    signIn(false, 1);
    loop.runUntilIdle();
    EXPECT_EQ(flagFetches.load(), 2);
    EXPECT_EQ(read(*container, grpcModeProvider(GrpcArea::chat)), GrpcMode::off);
    sub.close();
}

TEST_F(RestProvidersTest, FailedFetchIsRetriedAfterTwoFourAndEightSeconds) {
    failFlags = true;
    auto sub = listen(*container, grpcRemoteFlagsProvider, [](const AsyncValue<RemoteFlags>*, const AsyncValue<RemoteFlags>&) {});
    signIn(true);
    // Each fetch is a GET: the REST client itself tries it three times.
    auto settle = [&] {
        loop.runUntilIdle();
        loop.advance(250ms);
        loop.advance(500ms);
    };
    settle();
    EXPECT_EQ(flagFetches.load(), 3);
    EXPECT_TRUE(read(*container, grpcRemoteFlagsProvider).hasError());
    EXPECT_EQ(read(*container, grpcModeProvider(GrpcArea::chat)), GrpcMode::off);
    for (int wait : {2, 4, 8}) {
        loop.advance(std::chrono::seconds(wait) - 1ms);
        int before = flagFetches.load();
        loop.advance(1ms);
        EXPECT_EQ(flagFetches.load(), before + 1) << wait;
        settle();
    }
    EXPECT_EQ(flagFetches.load(), 12);
    loop.advance(60s);
    EXPECT_EQ(flagFetches.load(), 12);
    EXPECT_TRUE(read(*container, grpcRemoteFlagsProvider).hasError());

    failFlags = false;
    signIn(true, 1);
    loop.runUntilIdle();
    EXPECT_EQ(read(*container, grpcModeProvider(GrpcArea::chat)), GrpcMode::shadow);
    sub.close();
}

TEST_F(RestProvidersTest, RealtimeAuthReadsTheSessionHooks) {
    session.bearer = "tok";
    RealtimeAuth auth = read(*container, realtimeAuthProvider);
    EXPECT_EQ(auth.token(), "tok");
    session.latched = true;
    EXPECT_EQ(auth.token(), std::nullopt);
    session.refreshSucceeds = false;
    session.refreshUnavailable = true;
    auto f = auth.refresh();
    loop.runUntilIdle();
    EXPECT_FALSE(f.get());
    EXPECT_TRUE(auth.refreshUnavailable());
}
