// The feed providers on fake repositories: the fallback when the server has
// no filtered feed, refreshes that overlap, paging that ends on repeats, the
// space pager and its first-page cache, invalidation, enrichment and the
// grid's column count.
#include "app/views/feed/providers/feed_providers.h"

#include "platform/state/providers.h"
#include "tests/app/views/postable/harness.h"

namespace postable_fakes {
namespace {

FilteredFeedState feedValue(Harness& h, PostableFeedFilter f) {
    h.drain();
    const auto v = platform::read(*h.container, filteredFeedProvider(f));
    EXPECT_TRUE(v.valueOrNull()) << "the feed has no value";
    return v.valueOrNull() ? *v.valueOrNull() : FilteredFeedState{};
}

template <class T>
T done(Harness& h, platform::Future<T> f) {
    h.drain();
    EXPECT_TRUE(f.isReady());
    if constexpr (std::is_void_v<T>) {
        f.get();
    } else {
        return f.get();
    }
}

TEST(FilteredFeedTest, UnavailableFeedFallsBackWithPagingOffAndRefreshUnsupported) {
    Harness h;
    h.posts->filteredUnavailable = true;
    auto sub = platform::listen(*h.container, filteredFeedProvider(PostableFeedFilter::personal), [](auto*, auto&) {});
    const FilteredFeedState s = feedValue(h, PostableFeedFilter::personal);
    EXPECT_EQ(s, FilteredFeedState::fallback());
    EXPECT_FALSE(s.serverFiltered);
    auto feed = platform::notifier(*h.container, filteredFeedProvider(PostableFeedFilter::personal));
    const std::size_t before = h.calls.of("getFilteredPostables").size();
    h.drain();
    done(h, feed->fetchNextPage());
    EXPECT_EQ(h.calls.of("getFilteredPostables").size(), before);
    EXPECT_EQ(done(h, feed->refreshFeed()), FilteredFeedRefresh::unsupported);
}

TEST(FilteredFeedTest, OnlyTheSecondOfTwoQuickRefreshesPublishes) {
    Harness h;
    h.posts->filtered[1] = Harness::page(1, {aText("t0")}, true);
    auto sub = platform::listen(*h.container, filteredFeedProvider(PostableFeedFilter::all), [](auto*, auto&) {});
    feedValue(h, PostableFeedFilter::all);
    auto feed = platform::notifier(*h.container, filteredFeedProvider(PostableFeedFilter::all));
    h.posts->hold = true;
    auto first = feed->refreshFeed();
    auto second = feed->refreshFeed();
    h.idle();
    ASSERT_EQ(h.posts->held.size(), 2u);
    h.posts->held[1].setValue(Harness::page(1, {aText("second")}, false));
    h.idle();
    h.posts->held[0].setValue(Harness::page(1, {aText("first")}, true));
    EXPECT_EQ(done(h, std::move(first)), FilteredFeedRefresh::refreshed);
    EXPECT_EQ(done(h, std::move(second)), FilteredFeedRefresh::refreshed);
    const FilteredFeedState s = feedValue(h, PostableFeedFilter::all);
    EXPECT_EQ(idsOf(s.items), std::vector<std::string>{"second"});
    EXPECT_FALSE(s.hasMore);
}

TEST(FilteredFeedTest, APageOfRepeatsEndsPaging) {
    Harness h;
    h.posts->filtered[1] = Harness::page(1, {aText("a"), aText("b")}, true);
    h.posts->filtered[2] = Harness::page(2, {aText("b"), aText("c")}, true);
    h.posts->filtered[3] = Harness::page(3, {aText("c"), aText("a")}, true);
    auto sub = platform::listen(*h.container, filteredFeedProvider(PostableFeedFilter::following), [](auto*, auto&) {});
    feedValue(h, PostableFeedFilter::following);
    auto feed = platform::notifier(*h.container, filteredFeedProvider(PostableFeedFilter::following));
    done(h, feed->fetchNextPage());
    FilteredFeedState s = feedValue(h, PostableFeedFilter::following);
    EXPECT_EQ(idsOf(s.items), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(s.hasMore);
    EXPECT_EQ(s.nextPage, 3);
    done(h, feed->fetchNextPage());
    s = feedValue(h, PostableFeedFilter::following);
    EXPECT_EQ(idsOf(s.items), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(s.hasMore);
    EXPECT_EQ(s.nextPage, 4);
}

TEST(SpaceFeedTest, PagerLeavesOutPostsOfTheFirstPageAndItsOwn) {
    Harness h;
    h.posts->space[1] = Harness::page(1, {aText("p1"), aText("p2")}, true);
    h.posts->space[2] = Harness::page(2, {aText("p2"), aText("p3")}, true);
    h.posts->space[3] = Harness::page(3, {aText("p3"), aText("p4")}, true);
    auto first = platform::listen(*h.container, spacePostablesProvider("s1"), [](auto*, auto&) {});
    auto pagerSub = platform::listen(*h.container, spaceFeedPagerProvider("s1"), [](auto*, auto&) {});
    h.drain();
    EXPECT_EQ(idsOf(*platform::read(*h.container, spacePostablesProvider("s1")).valueOrNull()),
              (std::vector<std::string>{"p1", "p2"}));
    auto pager = platform::notifier(*h.container, spaceFeedPagerProvider("s1"));
    EXPECT_EQ(pager->state().nextPage, 2);
    EXPECT_TRUE(pager->state().hasMore);
    done(h, pager->fetchNextPage());
    // p2 already shows on the first page: no row shows twice.
    EXPECT_EQ(idsOf(pager->state().items), std::vector<std::string>{"p3"});
    done(h, pager->fetchNextPage());
    EXPECT_EQ(idsOf(pager->state().items), (std::vector<std::string>{"p3", "p4"}));
    EXPECT_EQ(pager->state().nextPage, 4);
}

TEST(SpaceFeedTest, FirstPageIsCachedFor180Seconds) {
    Harness h;
    h.posts->space[1] = Harness::page(1, {aText("p1")}, false);
    auto read = [&] {
        auto sub = platform::listen(*h.container, spacePostablesProvider("s1"), [](auto*, auto&) {});
        h.drain();
        EXPECT_TRUE(platform::read(*h.container, spacePostablesProvider("s1")).valueOrNull());
        platform::invalidate(*h.container, spacePostablesProvider("s1"));
        h.idle();
    };
    read();
    EXPECT_EQ(h.calls.of("getSpacePostables").size(), 1u);
    h.loop.advance(std::chrono::seconds(179));
    read();
    EXPECT_EQ(h.calls.of("getSpacePostables").size(), 1u) << "after 179 s";
    h.loop.advance(std::chrono::seconds(2));
    read();
    EXPECT_EQ(h.calls.of("getSpacePostables").size(), 2u) << "after 181 s";
    // Invalidating the space's feeds drops the cache as well.
    invalidateSpaceFeeds(invalidatorOf(*h.container), {std::string("s1")});
    read();
    EXPECT_EQ(h.calls.of("getSpacePostables").size(), 3u) << "after the cache was dropped";
}

TEST(SpaceFeedTest, InvalidationTakesEachIdOnceThenTheCache) {
    std::vector<std::string> seen;
    Invalidate record = [&](const platform::ProviderDefBase& def) { seen.push_back(def.name); };
    invalidateSpaceFeeds(record, {std::string("s1"), std::nullopt, std::string(""), std::string("s1")});
    EXPECT_EQ(seen, (std::vector<std::string>{spacePostablesProvider("s1").name(), spaceFeedPagerProvider("s1").name(),
                                              spaceFeedCacheProvider.name()}));
    seen.clear();
    invalidateSpaceFeeds(record, {std::nullopt, std::string("")});
    EXPECT_TRUE(seen.empty());
    invalidatePersonalFeed(record);
    EXPECT_EQ(seen, std::vector<std::string>{filteredFeedProvider(PostableFeedFilter::personal).name()});
}

TEST(FeedEnrichmentTest, ThreeBatchCallsAtOnceAndOneBreadcrumbPerFailedConcern) {
    Harness h;
    h.calls.latency = std::chrono::milliseconds(100);
    std::vector<platform::sentry::Breadcrumb> crumbs;
    h.follows->fail = true;
    h.comments->counts["c1"] = 5;
    h.gallery->photos["c1"] = {PhotoModel{.id = "ph1"}};
    const PostablePtr withPhoto = aCase("c2", 10, {PhotoModel{.id = "own"}});
    auto f = enrichSpaceFeed({aCase("c1"), withPhoto, aText("t1")}, h.comments, h.follows, h.gallery,
                             [&](platform::sentry::Breadcrumb b) { crumbs.push_back(std::move(b)); });
    h.idle();
    // All three asked before any answered.
    ASSERT_EQ(h.calls.all.size(), 3u);
    for (const auto& c : h.calls.all) EXPECT_EQ(c.at, h.calls.all[0].at);
    EXPECT_EQ(h.calls.of("photosBatch(tiers)").at(0).ids, std::vector<std::string>{"c1"});
    const auto posts = done(h, std::move(f));
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(idsOf(posts), (std::vector<std::string>{"c1", "c2", "t1"}));
    const auto& c1 = static_cast<const CaseModel&>(*posts[0]);
    EXPECT_EQ(c1.photos().at(0).id, "ph1");
    EXPECT_EQ(c1.commentCount(), std::optional<int>(5));
    EXPECT_TRUE(c1.isDetailsFetched());
    EXPECT_EQ(static_cast<const CaseModel&>(*posts[1]).photos().at(0).id, "own");
    ASSERT_EQ(crumbs.size(), 1u);
    EXPECT_EQ(crumbs[0].message, std::optional<std::string>("enrichSpaceFeed fallback"));
    EXPECT_EQ(crumbs[0].category, std::optional<std::string>("provider.enrichSpaceFeed"));
    const auto* concern = crumbs[0].data->find("concern");
    ASSERT_TRUE(concern && concern->string());
    EXPECT_EQ(*concern->string(), "follows");
}

TEST(FeedUtilsTest, ColumnCounts) {
    struct Row {
        const char* breakpoint;
        double width;
        int columns;
    };
    for (const Row& r : {Row{"DESKTOP", 1259, 2}, Row{"DESKTOP", 1260, 3}, Row{"DESKTOP", 1560, 4},
                         Row{"TABLET", 649, 1}, Row{"TABLET", 650, 2}, Row{"MOBILE", 549, 1}, Row{"MOBILE", 550, 2},
                         Row{"DESKTOP", 4000, 4}}) {
        EXPECT_EQ(FeedUtils::getCrossAxisCount(r.breakpoint, r.width), r.columns) << r.breakpoint << " " << r.width;
    }
}

}  // namespace
}  // namespace postable_fakes
