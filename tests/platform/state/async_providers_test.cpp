#include <gtest/gtest.h>

#include "platform/async/combinators.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"

using namespace platform;

namespace {
const StateProvider<int> idProvider("idProvider", [](Ref) { return 1; }, Lifetime::kept);

Future<std::string> fetchName(int id) {
    co_await delay(1s);
    if (id < 0) throw std::runtime_error("not found");
    co_return "member " + std::to_string(id);
}

const FutureProvider<std::string> nameProvider("nameProvider",
                                               [](Ref ref) { return fetchName(ref.watch(idProvider)); },
                                               Lifetime::kept);

struct Counter : AsyncNotifier<int> {
    Future<int> build() override {
        co_await delay(100ms);
        co_return 10;
    }
    Future<void> increment() {
        int v = co_await future();
        setValue(v + 1);
    }
};
const AsyncNotifierProvider<Counter> asyncCounterProvider("asyncCounterProvider", Lifetime::kept);
}  // namespace

class AsyncProvidersTest : public ::testing::Test {
protected:
    TestEventLoop loop;
};

TEST_F(AsyncProvidersTest, FutureProviderLoadsThenReloadsKeepingPreviousValue) {
    ProviderContainer c;
    std::vector<AsyncValue<std::string>> seen;
    auto sub = listen(c, nameProvider, [&](const AsyncValue<std::string>*, const AsyncValue<std::string>& v) {
        seen.push_back(v);
    }, true);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].isLoading());
    EXPECT_FALSE(seen[0].hasValue());
    loop.advance(1s);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].requireValue(), "member 1");

    notifier(c, idProvider)->setState(2);
    loop.runUntilIdle();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[2].isLoading());
    EXPECT_TRUE(seen[2].isReloading());
    EXPECT_EQ(*seen[2].valueOrNull(), "member 1");
    loop.advance(1s);
    EXPECT_EQ(read(c, nameProvider).requireValue(), "member 2");
}

TEST_F(AsyncProvidersTest, StaleBuildResultIsDropped) {
    ProviderContainer c;
    auto sub = listen(c, nameProvider, [](const auto*, const auto&) {});
    loop.advance(500ms);
    notifier(c, idProvider)->setState(3);
    loop.advance(600ms);  // the first fetch ends now: must not land
    EXPECT_TRUE(read(c, nameProvider).isLoading());
    loop.advance(400ms);
    EXPECT_EQ(read(c, nameProvider).requireValue(), "member 3");
}

TEST_F(AsyncProvidersTest, ErrorKeepsPreviousValueAndReadFutureFails) {
    ProviderContainer c;
    auto sub = listen(c, nameProvider, [](const auto*, const auto&) {});
    loop.advance(1s);
    notifier(c, idProvider)->setState(-1);
    loop.runUntilIdle();
    auto f = readFuture(c, nameProvider);
    loop.advance(1s);
    auto v = read(c, nameProvider);
    EXPECT_TRUE(v.hasError());
    EXPECT_EQ(*v.valueOrNull(), "member 1");
    EXPECT_THROW(f.get(), std::runtime_error);
}

TEST_F(AsyncProvidersTest, RootRetryRuleAndProviderOwnPolicy) {
    int attempts = 0;
    auto failing = [&attempts](Ref) -> Future<int> {
        ++attempts;
        return makeFailedFuture<int>(std::runtime_error("down"));
    };
    // The root declines every retry.
    {
        ProviderContainer::Options o;
        o.retry = [](int, std::exception_ptr) { return std::optional<Duration>(); };
        ProviderContainer c(o);
        FutureProvider<int> p("p", failing, Lifetime::kept);
        auto sub = listen(c, p, [](const auto*, const auto&) {});
        loop.advance(60s);
        EXPECT_EQ(attempts, 1);
    }
    // A provider's own policy (2, 4, 8 s, then stop) wins over the root rule.
    attempts = 0;
    {
        ProviderContainer::Options o;
        o.retry = [](int, std::exception_ptr) { return std::optional<Duration>(); };
        ProviderContainer c(o);
        RetryPolicy own = [](int n, std::exception_ptr) -> std::optional<Duration> {
            if (n >= 3) return std::nullopt;
            return std::chrono::duration_cast<Duration>(std::chrono::seconds(2 << n));
        };
        FutureProvider<int> p("p", failing, Lifetime::kept, own);
        auto sub = listen(c, p, [](const auto*, const auto&) {});
        loop.runUntilIdle();
        EXPECT_EQ(attempts, 1);
        loop.advance(2s);
        EXPECT_EQ(attempts, 2);
        loop.advance(4s);
        EXPECT_EQ(attempts, 3);
        loop.advance(8s);
        EXPECT_EQ(attempts, 4);
        loop.advance(60s);
        EXPECT_EQ(attempts, 4);
    }
}

TEST_F(AsyncProvidersTest, AsyncNotifierBuildsAndUpdates) {
    ProviderContainer c;
    EXPECT_TRUE(read(c, asyncCounterProvider).isLoading());
    auto done = notifier(c, asyncCounterProvider)->increment();
    loop.advance(100ms);
    EXPECT_TRUE(done.isReady());
    EXPECT_EQ(read(c, asyncCounterProvider).requireValue(), 11);
}

TEST_F(AsyncProvidersTest, StreamProviderFollowsEventsAndCancelsOnDispose) {
    StreamController<int> source;
    bool cancelled = false;
    source.setOnCancel([&] { cancelled = true; });
    StreamProvider<int> p("p", [&](Ref) { return source.stream(); });
    {
        ProviderContainer c;
        std::vector<int> got;
        auto sub = listen(c, p, [&](const AsyncValue<int>*, const AsyncValue<int>& v) {
            if (v.hasValue() && !v.isLoading()) got.push_back(*v.valueOrNull());
        });
        source.add(1);
        source.add(2);
        loop.runUntilIdle();
        EXPECT_EQ(got, (std::vector<int>{1, 2}));
        source.addError(std::make_exception_ptr(std::runtime_error("x")));
        loop.runUntilIdle();
        EXPECT_TRUE(read(c, p).hasError());
        sub.close();
        loop.runUntilIdle();  // auto-release on the next task
        EXPECT_FALSE(exists(c, p));
    }
    EXPECT_TRUE(cancelled);
}

TEST_F(AsyncProvidersTest, FutureFamilyWithCoroutineRefChecksMounted) {
    ProviderContainer c;
    bool sawUnmounted = false;
    FutureProviderFamily<int, int> slow("slowProvider", [&](Ref ref, int n) -> Future<int> {
        co_await delay(1s);
        if (!ref.mounted()) sawUnmounted = true;
        co_return n * 3;
    });
    auto sub = listen(c, slow(2), [](const auto*, const auto&) {});
    loop.advance(1s);
    EXPECT_EQ(read(c, slow(2)).requireValue(), 6);
    EXPECT_FALSE(sawUnmounted);
    auto other = listen(c, slow(5), [](const auto*, const auto&) {});
    other.close();
    loop.advance(1s);
    EXPECT_TRUE(sawUnmounted);
    EXPECT_FALSE(exists(c, slow(5)));
}

namespace {
const StateProvider<int> seedProvider("seedProvider", [](Ref) { return 1; }, Lifetime::kept);
Future<int> tenTimes(int seed) {
    co_await delay(1s);
    co_return seed * 10;
}
const FutureProvider<int> slowProvider("slowProvider", [](Ref ref) { return tenTimes(ref.watch(seedProvider)); },
                                       Lifetime::kept);
const Provider<int> sumProvider(
    "sumProvider",
    [](Ref ref) {
        const int seed = ref.watch(seedProvider);
        const auto slow = ref.watch(slowProvider);
        return seed + (slow.valueOrNull() ? *slow.valueOrNull() : 0);
    },
    Lifetime::kept);
}  // namespace

// A screen listening to a provider that another one builds upon reads the
// other one when told: it must find it built, not half made.
TEST_F(AsyncProvidersTest, AListenerToldDuringABuildReadsTheBuiltProvider) {
    ProviderContainer c;
    std::vector<int> seen;
    std::vector<AsyncValue<int>> states;
    auto keep = listen(c, sumProvider, [](const int*, const int&) {});
    auto sub = listen(c, slowProvider, [&](const AsyncValue<int>*, const AsyncValue<int>& v) {
        states.push_back(v);
        seen.push_back(read(c, sumProvider));
    });
    loop.advance(1s);
    ASSERT_EQ(read(c, sumProvider), 11);
    seen.clear();

    notifier(c, seedProvider)->setState(2);
    // Read at once: the sum rebuilds, and the slow provider starts again
    // inside that build.
    EXPECT_EQ(read(c, sumProvider), 12);
    ASSERT_EQ(seen, std::vector<int>({12}));
    EXPECT_TRUE(states.back().isReloading());
    loop.advance(1s);
    EXPECT_EQ(states.back().requireValue(), 20);
    EXPECT_EQ(read(c, sumProvider), 22);
}
