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

namespace {

// A keyed list kept a while after its last listener, as the space lists are.
class CachedFamilyTest : public ::testing::Test {
protected:
    CachedFamilyTest()
        : lists("listsProvider", [this](Ref ref, int key) {
              cacheFor(ref, 300s);
              ++builds[key];
              auto p = std::make_shared<Promise<int>>();
              pending.push_back(p);
              return p->future().then([key](const int& v) { return key * 100 + v; });
          }) {}
    void answerAll(int v) {
        auto all = std::move(pending);
        for (auto& p : all) p->setValue(v);
        loop.runUntilIdle();
    }

    TestEventLoop loop;
    ProviderContainer c;
    std::map<int, int> builds;
    std::vector<std::shared_ptr<Promise<int>>> pending;
    FutureProviderFamily<int, int> lists;
};

}  // namespace

TEST_F(CachedFamilyTest, InvalidatingTheFamilyReachesCachedMembersAndAReloadKeepsTheValue) {
    auto one = listen(c, lists(1), [](const auto*, const auto&) {});
    auto two = listen(c, lists(2), [](const auto*, const auto&) {});
    answerAll(7);
    two.close();  // kept by its link, nobody listening
    loop.advance(10s);
    ASSERT_TRUE(exists(c, lists(2)));
    invalidateFamily(c, lists);
    loop.runUntilIdle();
    // The listened member reloads at once and shows its value meanwhile.
    const AsyncValue<int> reloading = read(c, lists(1));
    EXPECT_TRUE(reloading.isReloading());
    ASSERT_TRUE(reloading.valueOrNull());
    EXPECT_EQ(*reloading.valueOrNull(), 107);
    EXPECT_EQ(builds[1], 2);
    // The cached one rebuilds when read again, within its keep time.
    EXPECT_TRUE(read(c, lists(2)).isLoading());
    EXPECT_EQ(builds[2], 2);
    answerAll(8);
    EXPECT_EQ(*read(c, lists(1)).valueOrNull(), 108);
    EXPECT_EQ(*read(c, lists(2)).valueOrNull(), 208);
    one.close();
}

TEST_F(CachedFamilyTest, TheEndOfTheSessionScopeReleasesACachedMemberAndItsTimer) {
    auto one = listen(c, lists(1), [](const auto*, const auto&) {});
    answerAll(7);
    one.close();
    ASSERT_EQ(loop.pendingTimers(), 1u);
    c.endSessionScope([](const ProviderDefBase&) { return false; });
    loop.runUntilIdle();
    EXPECT_FALSE(exists(c, lists(1)));
    EXPECT_EQ(loop.pendingTimers(), 0u);
    // The next session builds afresh.
    auto again = listen(c, lists(1), [](const auto*, const auto&) {});
    EXPECT_EQ(builds[1], 2);
    answerAll(9);
    EXPECT_EQ(*read(c, lists(1)).valueOrNull(), 109);
}
