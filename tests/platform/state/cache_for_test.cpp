#include <gtest/gtest.h>

#include "platform/async/test_event_loop.h"
#include "platform/state/cache_for.h"
#include "platform/state/providers.h"

using namespace platform;

namespace {

class CacheForTest : public ::testing::Test {
protected:
    CacheForTest()
        : source("source", [](Ref) { return 0; }, Lifetime::kept),
          cached("cached", [this](Ref ref) {
              cacheFor(ref, 30s);
              ++builds;
              return ref.watch(source);
          }) {}

    ProviderSubscription listenCached() { return listen(c, cached, [](const int*, const int&) {}); }
    void changeSource() { notifier(c, source)->setState(read(c, source) + 1); }

    TestEventLoop loop;
    ProviderContainer c;
    StateProvider<int> source;
    Provider<int> cached;
    int builds = 0;
};

}  // namespace

TEST_F(CacheForTest, ARebuildDoesNotKeepTheProviderForever) {
    auto sub = listenCached();
    changeSource();
    loop.runUntilIdle();
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(read(c, cached), 1);
    sub.close();
    loop.advance(30s);
    EXPECT_FALSE(exists(c, cached));
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(CacheForTest, ARebuildWhileWaitingStillReleasesAtTheEnd) {
    auto sub = listenCached();
    sub.close();
    loop.advance(10s);
    changeSource();
    EXPECT_EQ(read(c, cached), 1);  // rebuilt by this read, nobody listening
    EXPECT_EQ(builds, 2);
    loop.advance(29s);
    EXPECT_TRUE(exists(c, cached));
    loop.advance(1s);
    EXPECT_FALSE(exists(c, cached));
}

TEST_F(CacheForTest, DisposalCancelsTheTimer) {
    auto sub = listenCached();
    sub.close();
    EXPECT_EQ(loop.pendingTimers(), 1u);
    {
        ProviderContainer other;
        auto s = listen(other, cached, [](const int*, const int&) {});
        s.close();
        EXPECT_EQ(loop.pendingTimers(), 2u);
    }  // its container goes, and its timer with it
    EXPECT_EQ(loop.pendingTimers(), 1u);
}
