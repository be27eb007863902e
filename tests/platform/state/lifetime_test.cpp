#include <gtest/gtest.h>

#include "platform/async/test_event_loop.h"
#include "platform/state/cache_for.h"
#include "platform/state/providers.h"

using namespace platform;

namespace {
struct RestClient {};
struct Repository {
    std::shared_ptr<RestClient> client;
};
const Provider<std::shared_ptr<RestClient>> apiClientProvider(
    "apiClientProvider", [](Ref) { return std::make_shared<RestClient>(); }, Lifetime::kept);
const Provider<std::shared_ptr<Repository>> repositoryProvider(
    "repositoryProvider",
    [](Ref ref) { return std::make_shared<Repository>(Repository{ref.watch(apiClientProvider)}); });

int cachedBuilds = 0;
const Provider<int> cachedProvider("cachedProvider", [](Ref ref) {
    cacheFor(ref, 30s);
    return ++cachedBuilds;
});
}  // namespace

class LifetimeTest : public ::testing::Test {
protected:
    TestEventLoop loop;
    ProviderContainer c;
};

TEST_F(LifetimeTest, SameInstanceWhileListenedNewOneAfterWithSameClient) {
    auto sub = listen(c, repositoryProvider, [](const auto*, const auto&) {});
    auto a = read(c, repositoryProvider);
    auto b = read(c, repositoryProvider);
    EXPECT_EQ(a, b);
    sub.close();
    loop.runUntilIdle();
    EXPECT_FALSE(exists(c, repositoryProvider));
    EXPECT_TRUE(exists(c, apiClientProvider));  // kept
    auto again = read(c, repositoryProvider);
    EXPECT_NE(again, a);
    EXPECT_EQ(again->client, a->client);
}

TEST_F(LifetimeTest, ReadWithoutListenerIsReleasedOnNextTask) {
    int disposed = 0;
    Provider<int> p("p", [&](Ref ref) {
        ref.onDispose([&] { ++disposed; });
        return 1;
    });
    read(c, p);
    read(c, p);  // same turn: same element
    EXPECT_TRUE(exists(c, p));
    loop.runUntilIdle();
    EXPECT_FALSE(exists(c, p));
    EXPECT_EQ(disposed, 1);
}

TEST_F(LifetimeTest, DependentKeepsDependencyAlive) {
    Provider<int> leaf("leaf", [](Ref) { return 1; });
    Provider<int> mid("mid", [&](Ref ref) { return ref.watch(leaf) + 1; });
    auto sub = listen(c, mid, [](const int*, const int&) {});
    loop.runUntilIdle();
    EXPECT_TRUE(exists(c, leaf));
    sub.close();
    loop.runUntilIdle();
    loop.runUntilIdle();
    EXPECT_FALSE(exists(c, mid));
    EXPECT_FALSE(exists(c, leaf));
}

TEST_F(LifetimeTest, KeepAliveLinkHoldsUntilClosed) {
    auto link = std::make_shared<KeepAliveLink>();
    Provider<int> p("p", [&](Ref ref) {
        *link = ref.keepAlive();
        return 1;
    });
    read(c, p);
    loop.runUntilIdle();
    EXPECT_TRUE(exists(c, p));
    link->close();
    loop.runUntilIdle();
    EXPECT_FALSE(exists(c, p));
}

TEST_F(LifetimeTest, CacheForSurvivesQuickReturnAndIsReleasedThirtySecondsAfterLastListener) {
    cachedBuilds = 0;
    auto sub = listen(c, cachedProvider, [](const int*, const int&) {});
    sub.close();
    loop.advance(20s);
    EXPECT_TRUE(exists(c, cachedProvider));
    auto back = listen(c, cachedProvider, [](const int*, const int&) {});
    loop.advance(40s);  // a listener is there: no timer runs
    EXPECT_TRUE(exists(c, cachedProvider));
    EXPECT_EQ(read(c, cachedProvider), 1);
    back.close();
    loop.advance(29s);
    EXPECT_TRUE(exists(c, cachedProvider));
    loop.advance(1s);
    EXPECT_FALSE(exists(c, cachedProvider));
    EXPECT_EQ(cachedBuilds, 1);
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(LifetimeTest, ObserversSeeAddUpdateDisposeAndFailure) {
    struct Log : ProviderObserver {
        std::vector<std::string> lines;
        void didAddProvider(const ProviderDefBase& d) override { lines.push_back("add " + d.name); }
        void didUpdateProvider(const ProviderDefBase& d) override { lines.push_back("update " + d.name); }
        void didDisposeProvider(const ProviderDefBase& d) override { lines.push_back("dispose " + d.name); }
        void providerDidFail(const ProviderDefBase& d, std::exception_ptr) override { lines.push_back("fail " + d.name); }
    };
    auto log = std::make_shared<Log>();
    ProviderContainer::Options o;
    o.observers.push_back(log);
    {
        ProviderContainer oc(o);
        StateProvider<int> s("s", [](Ref) { return 0; });
        Provider<int> bad("bad", [](Ref) -> int { throw std::runtime_error("x"); });
        read(oc, s);
        notifier(oc, s)->setState(1);
        EXPECT_THROW(read(oc, bad), std::runtime_error);
        loop.runUntilIdle();
    }
    EXPECT_NE(std::find(log->lines.begin(), log->lines.end(), "add s"), log->lines.end());
    EXPECT_NE(std::find(log->lines.begin(), log->lines.end(), "fail bad"), log->lines.end());
    EXPECT_NE(std::find(log->lines.begin(), log->lines.end(), "dispose s"), log->lines.end());
}
