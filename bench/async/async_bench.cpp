// Loop dispatch, future continuations and provider reads: the per-event costs
// that every screen pays.
#include <benchmark/benchmark.h>

#include "platform/async/future.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"

using namespace platform;

static void BM_PostAndRun(benchmark::State& state) {
    TestEventLoop loop;
    int n = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) loop.post([&n] { ++n; });
        loop.runUntilIdle();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    benchmark::DoNotOptimize(n);
}
BENCHMARK(BM_PostAndRun);

static void BM_FutureThenChain(benchmark::State& state) {
    TestEventLoop loop;
    for (auto _ : state) {
        auto f = makeReadyFuture(0);
        for (int i = 0; i < 100; ++i) f = f.then([](int v) { return v + 1; });
        loop.runUntilIdle();
        benchmark::DoNotOptimize(f.get());
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_FutureThenChain);

static Future<int> step(int v) { co_return v + 1; }
static Future<int> awaitChain() {
    int v = 0;
    for (int i = 0; i < 100; ++i) v = co_await step(v);
    co_return v;
}
static void BM_CoroutineAwait(benchmark::State& state) {
    TestEventLoop loop;
    for (auto _ : state) {
        auto f = awaitChain();
        loop.runUntilIdle();
        benchmark::DoNotOptimize(f.get());
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_CoroutineAwait);

static const Provider<int> leafProvider("leafProvider", [](Ref) { return 1; }, Lifetime::kept);
static const Provider<int> midProvider("midProvider", [](Ref ref) { return ref.watch(leafProvider) + 1; },
                                       Lifetime::kept);

static void BM_ProviderRead(benchmark::State& state) {
    TestEventLoop loop;
    ProviderContainer c;
    read(c, midProvider);
    for (auto _ : state) benchmark::DoNotOptimize(read(c, midProvider));
}
BENCHMARK(BM_ProviderRead);

static void BM_ProviderFamilyRead(benchmark::State& state) {
    TestEventLoop loop;
    ProviderContainer c;
    ProviderFamily<int, std::string> fam("famProvider", [](Ref, std::string s) { return static_cast<int>(s.size()); },
                                         Lifetime::kept);
    std::vector<std::string> keys;
    for (int i = 0; i < 1000; ++i) keys.push_back("member-" + std::to_string(i));
    for (auto& k : keys) read(c, fam(k));
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(read(c, fam(keys[i++ % keys.size()])));
}
BENCHMARK(BM_ProviderFamilyRead);

static const StateProvider<int> sourceProvider("sourceProvider", [](Ref) { return 0; }, Lifetime::kept);
static void BM_StateChangeRebuildsDependent(benchmark::State& state) {
    TestEventLoop loop;
    ProviderContainer c;
    Provider<int> dep("dep", [](Ref ref) { return ref.watch(sourceProvider) * 2; }, Lifetime::kept);
    auto sub = listen(c, dep, [](const int*, const int&) {});
    int v = 0;
    auto n = notifier(c, sourceProvider);
    for (auto _ : state) {
        n->setState(++v);
        loop.runUntilIdle();
    }
}
BENCHMARK(BM_StateChangeRebuildsDependent);
