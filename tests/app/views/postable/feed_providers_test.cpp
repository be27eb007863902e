// The feed providers on fake repositories: the fallback when the server has
// no filtered feed, refreshes that overlap, paging that ends on repeats, the
// space pager and its first-page cache, invalidation, enrichment and the
// grid's column count.
#include "app/views/feed/providers/feed_providers.h"

#include "app/providers/user/current_user_controller.h"
#include "app/views/feed/providers/feed_postables.h"
#include "app/views/postable/postable_controller.h"

#include "platform/state/providers.h"
#include "tests/app/providers/cases/wired_case_source.h"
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

// ---------------------------------------------------------------------------
// The feed lists by feed type

class MemberFollowing : public CurrentUserController {
public:
    explicit MemberFollowing(std::vector<std::string> followed) : followed_(std::move(followed)) {}
    platform::Future<std::optional<UserModel>> build() override {
        UserModel me;
        me.id = "me";
        for (const auto& id : followed_)
            me.followingModels.push_back(FollowModel{.followerId = "me", .followingId = id, .followType = FollowKind::user});
        return platform::Future<std::optional<UserModel>>::ready(std::optional<UserModel>(me));
    }

private:
    std::vector<std::string> followed_;
};

std::vector<FollowModel> likedBy(const std::string& member) {
    return {FollowModel{.followerId = member, .followingId = "x", .followType = FollowKind::post}};
}

PostablePtr feedCase(const std::string& id, const std::string& owner, bool published, std::vector<FollowModel> likes = {},
                     bool featured = false) {
    CaseFields f;
    f.id = id;
    f.ownerId = owner;
    f.title = id;
    f.published = published;
    f.featured = featured;
    f.likes = std::move(likes);
    f.isCaseDetailsFetched = true;
    f.createdAt = platform::DateTime::utc(2026, 1, 5, 10);
    return std::make_shared<CaseModel>(std::move(f));
}

PostablePtr feedText(const std::string& id, const std::string& owner, std::optional<std::string> space = {},
                     std::vector<FollowModel> likes = {}) {
    TextPostFields f;
    f.id = id;
    f.ownerId = owner;
    f.content = id;
    f.spaceId = std::move(space);
    f.likes = std::move(likes);
    f.createdAt = platform::DateTime::utc(2026, 1, 5, 9);
    return std::make_shared<TextPostModel>(std::move(f));
}

struct FeedListTest : ::testing::Test {
    std::unique_ptr<Harness> h;
    std::vector<platform::ProviderSubscription> subs;

    void start(bool serverFilters = false) {
        // The featured lists are cut out of the controller's cases as the wiring says.
        std::vector<platform::ProviderOverride> o = quorvane::testing::wiredCaseListSource();
        o.push_back(currentUIDAsyncProvider.overrideWithValue(std::string("me")));
        o.push_back(currentUserControllerProvider.overrideWith(
            [] { return std::make_shared<MemberFollowing>(std::vector<std::string>{"friend"}); }));
        h = std::make_unique<Harness>(std::move(o));
        h->posts->filteredUnavailable = !serverFilters;
        h->posts->pages[1] = Harness::page(
            1,
            {feedCase("my-case", "me", true), feedText("my-note", "me"), feedText("my-space-note", "me", "s1"),
             feedCase("friends-case", "friend", true, likedBy("me"), true), feedText("friends-note", "friend", {}, likedBy("me")),
             feedCase("friends-draft", "friend", false, likedBy("me")), feedCase("strangers-case", "stranger", true)},
            false);
    }
    void TearDown() override {
        subs.clear();
        h.reset();
    }
    FeedList list(FeedKey key) {
        subs.push_back(platform::listen(*h->container, feedPostablesProvider(key), [](auto*, auto&) {}));
        h->drain();
        return platform::read(*h->container, feedPostablesProvider(key));
    }
    std::vector<std::string> ids(FeedKey key) {
        const FeedList l = list(key);
        EXPECT_TRUE(l.hasValue()) << toProviderArgText(key);
        return l.valueOrNull() ? idsOf(*l.valueOrNull()) : std::vector<std::string>{};
    }
};

TEST_F(FeedListTest, EachFeedTypeListsItsPostsWhenTheDeviceFilters) {
    start();
    struct Row {
        FeedKey key;
        std::vector<std::string> expected;
    };
    const std::vector<Row> rows = {
        {{FeedType::global}, {"my-case", "friends-case", "strangers-case"}},
        // Mine, and my notes outside spaces.
        {{FeedType::personal}, {"my-case", "my-note"}},
        // What I liked, text posts and drafts too.
        {{FeedType::favorite}, {"friends-case", "friends-note", "friends-draft"}},
        // Published posts of whom I follow, never text posts.
        {{FeedType::following}, {"friends-case"}},
        {{FeedType::featured, std::nullopt, std::string("friend")}, {"friends-case"}},
        {{FeedType::featured}, {}},
        {{FeedType::personalFeatured}, {}},
        {{FeedType::space}, {}},
    };
    for (const auto& row : rows) EXPECT_EQ(ids(row.key), row.expected) << toProviderArgText(row.key);
}

TEST_F(FeedListTest, TheOtherFeedIsEmptyAndAsksNothing) {
    start();
    const FeedList other = list({FeedType::other});
    ASSERT_TRUE(other.hasValue());
    EXPECT_TRUE(other.valueOrNull()->empty());
    EXPECT_TRUE(h->calls.all.empty()) << h->calls.all.front().what;
}

TEST_F(FeedListTest, AServerFilteredTabShowsTheServersListAsIs) {
    start(true);
    h->posts->filtered[1] = Harness::page(1, {feedText("from-server", "someone")}, false);
    EXPECT_EQ(ids({FeedType::following}), std::vector<std::string>{"from-server"});
}

TEST_F(FeedListTest, AFailedFirstLoadIsTheFeedsErrorEvenInTheDevicesFallback) {
    start();
    h->posts->pages.clear();
    for (FeedType type : {FeedType::global, FeedType::personal, FeedType::favorite, FeedType::following}) {
        const FeedList l = list({type});
        ASSERT_TRUE(l.hasError()) << feedTypeName(type);
        try {
            std::rethrow_exception(l.error());
        } catch (const FeedLoadException& e) {
            EXPECT_STREQ(e.what(), "Could not load the feed.");
        } catch (...) {
            ADD_FAILURE() << feedTypeName(type) << " failed otherwise";
        }
    }
}

TEST_F(FeedListTest, AnErrorWithPostsLoadedStillShowsThePosts) {
    start();
    subs.push_back(platform::listen(*h->container, postableControllerProvider, [](auto*, auto&) {}));
    h->drain();
    h->posts->pages.clear();
    // Loaded again, and the load fails: the status is error, the posts stay.
    invalidatorOf(*h->container)(postableControllerProvider.def());
    h->drain();
    const auto controller = platform::read(*h->container, postableControllerProvider);
    ASSERT_TRUE(controller.valueOrNull());
    EXPECT_EQ(controller.valueOrNull()->status, StateStatus::error);
    EXPECT_EQ(ids({FeedType::global}), (std::vector<std::string>{"my-case", "friends-case", "strangers-case"}));
}

TEST_F(FeedListTest, OnePostComesFromTheLoadedPostsElseIsFetched) {
    start();
    auto read = [&](const std::string& id) {
        subs.push_back(platform::listen(*h->container, postableProvider(id), [](auto*, auto&) {}));
        h->drain();
        return platform::read(*h->container, postableProvider(id));
    };
    const auto loaded = read("friends-case");
    ASSERT_TRUE(loaded.hasValue());
    EXPECT_EQ((*loaded.valueOrNull())->id(), "friends-case");
    EXPECT_TRUE(h->calls.of("fetchPostableById").empty());

    h->posts->byId["elsewhere"] = feedCase("elsewhere", "someone", true);
    const auto fetched = read("elsewhere");
    ASSERT_TRUE(fetched.hasValue());
    EXPECT_EQ((*fetched.valueOrNull())->id(), "elsewhere");

    const auto missing = read("gone");
    ASSERT_TRUE(missing.hasError());
    try {
        std::rethrow_exception(missing.error());
    } catch (const PostableFetchException& e) {
        EXPECT_EQ(e.failure, PostableFetchFailure::notFound);
    }
}

// A post the server's following tab lists but the loaded posts do not hold
// (a followed member's older case): a like and a new comment show on it.
TEST_F(FeedListTest, ALikeAndACommentShowOnAPostOnlyAServerFilteredTabLists) {
    start(true);
    h->posts->filtered[1] = Harness::page(1, {feedCase("followed-case", "friend", true)}, false);
    const auto shown = [&]() -> std::shared_ptr<const CaseModel> {
        const FeedList l = list({FeedType::following});
        if (!l.valueOrNull() || l.valueOrNull()->empty()) return nullptr;
        return std::dynamic_pointer_cast<const CaseModel>(l.valueOrNull()->front());
    };
    subs.push_back(platform::listen(*h->container, postableControllerProvider, [](auto*, auto&) {}));
    subs.push_back(platform::listen(*h->container, currentUIDAsyncProvider, [](auto*, auto&) {}));
    auto before = shown();
    ASSERT_TRUE(before);
    ASSERT_TRUE(before->likes().empty());
    const auto controller = platform::notifier(*h->container, postableControllerProvider);
    ASSERT_FALSE(idsOf(controller->state().valueOrNull()->postables).empty());
    for (const auto& id : idsOf(controller->state().valueOrNull()->postables)) ASSERT_NE(id, "followed-case");

    controller->toggleFavoriteCase("followed-case", before).ignore();
    h->drain();
    ASSERT_EQ(h->calls.of("createFollow").size(), 1u);
    auto liked = shown();
    ASSERT_TRUE(liked);
    ASSERT_EQ(liked->likes().size(), 1u);
    EXPECT_EQ(liked->likes().front().followerId, "me");

    controller->noteCommentAdded("followed-case");
    h->drain();
    auto commented = shown();
    ASSERT_TRUE(commented);
    EXPECT_EQ(commented->commentCount().value_or(0), before->commentCount().value_or(0) + 1);
    EXPECT_EQ(commented->likes().size(), 1u);

    // Taken back: the tab shows it unliked again.
    controller->toggleFavoriteCase("followed-case", commented).ignore();
    h->drain();
    ASSERT_TRUE(shown());
    EXPECT_TRUE(shown()->likes().empty());
}

}  // namespace
}  // namespace postable_fakes
