// The post controller on fake repositories: the first load, refreshes that
// keep newer local posts or overlap, paging, the shared operations and the
// background enrichment in chunks.
#include "app/views/postable/postable_controller.h"

#include "app/providers/spaces/space_by_id.h"
#include "app/providers/spaces/spaces_data_provider.h"
#include "platform/state/providers.h"
#include "tests/app/views/postable/harness.h"

namespace postable_fakes {
namespace {

struct ControllerTest : ::testing::Test {
    Harness h;
    platform::ProviderSubscription sub;

    void start() {
        sub = platform::listen(*h.container, postableControllerProvider, [](auto*, auto&) {});
        h.drain();
    }
    std::shared_ptr<PostableController> controller() { return platform::notifier(*h.container, postableControllerProvider); }
    PostableState state() {
        const auto v = platform::read(*h.container, postableControllerProvider);
        EXPECT_TRUE(v.valueOrNull());
        return v.valueOrNull() ? *v.valueOrNull() : PostableState{};
    }
    template <class T>
    T done(platform::Future<T> f) {
        h.drain();
        EXPECT_TRUE(f.isReady());
        if constexpr (std::is_void_v<T>) {
            f.get();
        } else {
            return f.get();
        }
    }
};

TEST_F(ControllerTest, BuildWithPostsHeldReturnsThemAndReloads) {
    h.posts->pages[1] = Harness::page(1, {aText("t1"), aText("t2")}, true);
    start();
    EXPECT_EQ(idsOf(state().postables), (std::vector<std::string>{"t1", "t2"}));
    EXPECT_EQ(state().status, StateStatus::success);
    EXPECT_EQ(state().nextPage, 2);
    h.posts->pages[1] = Harness::page(1, {aText("t0"), aText("t1")}, true);
    platform::invalidate(*h.container, postableControllerProvider);
    h.idle();
    // At once the held posts, then page 1 again: a post the answer lacks stays
    // ahead of the answer's posts.
    EXPECT_EQ(h.calls.of("getPostables").size(), 2u);
    h.drain();
    EXPECT_EQ(idsOf(state().postables), (std::vector<std::string>{"t2", "t0", "t1"}));
}

TEST_F(ControllerTest, RefreshKeepsANewerLocalCaseFirstAndDropsOlderPosts) {
    h.posts->pages[1] = Harness::page(1, {aText("t9", 9), aText("t8", 8)}, true);
    h.posts->pages[2] = Harness::page(2, {aText("t3", 3)}, false);
    start();
    done(controller()->fetchNextPage());
    // A case made on this device, newer than the page.
    auto local = aCase("local", 11);
    controller()->restorePostables(std::vector<PostablePtr>{local, aText("t9", 9), aText("t8", 8), aText("t3", 3)});
    h.posts->pages[1] = Harness::page(1, {aText("t10", 10), aText("t9", 9)}, true);
    EXPECT_TRUE(done(controller()->refreshFeed()));
    EXPECT_EQ(idsOf(state().postables), (std::vector<std::string>{"local", "t10", "t9"}));
    EXPECT_EQ(state().currentPage, 1);
    EXPECT_EQ(state().nextPage, 2);
    // An empty answer keeps every loaded post.
    h.posts->pages[1] = Harness::page(1, {}, false);
    EXPECT_TRUE(done(controller()->refreshFeed()));
    EXPECT_EQ(idsOf(state().postables), (std::vector<std::string>{"local", "t10", "t9"}));
    EXPECT_FALSE(state().hasMore);
}

TEST_F(ControllerTest, OverlappingRefreshesApplyOnlyTheNewest) {
    h.posts->pages[1] = Harness::page(1, {aText("t1")}, true);
    start();
    h.posts->hold = true;
    auto first = controller()->refreshFeed();
    auto second = controller()->refreshFeed();
    h.idle();
    ASSERT_EQ(h.posts->held.size(), 2u);
    h.posts->held[1].setValue(Harness::page(1, {aText("new")}, false));
    h.idle();
    h.posts->held[0].setValue(Harness::page(1, {aText("old")}, true));
    EXPECT_TRUE(done(std::move(first)));
    EXPECT_TRUE(done(std::move(second)));
    // t1 is no newer than the answer's oldest post: it goes.
    EXPECT_EQ(idsOf(state().postables), std::vector<std::string>{"new"});
    EXPECT_FALSE(state().hasMore);
}

TEST_F(ControllerTest, APageOfRepeatsEndsPagingAndAPageDuringARefreshIsDropped) {
    h.posts->pages[1] = Harness::page(1, {aText("a", 9), aText("b", 8)}, true);
    h.posts->pages[2] = Harness::page(2, {aText("b", 8)}, true);
    start();
    done(controller()->fetchNextPage());
    EXPECT_FALSE(state().hasMore);
    EXPECT_EQ(state().currentPage, 2);
    EXPECT_EQ(state().nextPage, 3);
    EXPECT_EQ(idsOf(state().postables), (std::vector<std::string>{"a", "b"}));
    // Nothing more is asked once paging ended.
    done(controller()->fetchNextPage());
    EXPECT_EQ(h.calls.of("getPostables").size(), 2u);

    h.posts->pages[1] = Harness::page(1, {aText("a", 9), aText("b", 8)}, true);
    EXPECT_TRUE(done(controller()->refreshFeed()));
    h.posts->hold = true;
    auto page = controller()->fetchNextPage();
    h.idle();
    EXPECT_TRUE(state().isPaginating);
    // A second call while the page loads does nothing.
    controller()->fetchNextPage().ignore();
    h.idle();
    auto refresh = controller()->refreshFeed();
    h.idle();
    ASSERT_EQ(h.posts->held.size(), 2u);
    h.posts->held[0].setValue(Harness::page(2, {aText("late", 1)}, true));
    done(std::move(page));
    EXPECT_TRUE(state().isPaginating);
    h.posts->held[1].setValue(Harness::page(1, {aText("a", 9)}, true));
    EXPECT_TRUE(done(std::move(refresh)));
    EXPECT_EQ(idsOf(state().postables), std::vector<std::string>{"a"});
    EXPECT_FALSE(state().isPaginating);
    EXPECT_EQ(state().nextPage, 2);
}

// The member's spaces, as the spaces page loaded them.
struct PublicSpacesTest : ::testing::Test {
    Harness h{{spacesDataProvider.overrideWithValue(
        {SpaceModel{.id = "open", .name = "Open", .isPrivate = false, .visibility = "public"},
         SpaceModel{.id = "closed", .name = "Closed", .isPrivate = true, .visibility = "public"},
         SpaceModel{.id = "listed", .name = "Listed", .isPrivate = false, .visibility = "members"}})}};
};

TEST_F(PublicSpacesTest, FollowersSeeOnlyPostsOfPublicSpaces) {
    auto listening = platform::listen(*h.container, postableControllerProvider, [](auto*, auto&) {});
    auto spacesListening = platform::listen(*h.container, spacesDataProvider, [](auto*, auto&) {});
    h.drain();
    auto controller = [&] { return platform::notifier(*h.container, postableControllerProvider); };
    struct Row {
        std::optional<std::string> space;
        bool visible;
    };
    for (const Row& r : {Row{std::nullopt, true}, Row{std::string("open"), true}, Row{std::string("closed"), false},
                         Row{std::string("listed"), false}, Row{std::string("unknown"), false}}) {
        EXPECT_EQ(controller()->followersCanSeeSpacePost(r.space), r.visible) << r.space.value_or("none");
    }
}

TEST(CarryEnrichmentTest, FreshPhotosWinPreviousLikesFillIn) {
    const FollowModel like{"l", "m", "c", FollowKind::post};
    auto previous = std::make_shared<CaseModel>(static_cast<const CaseModel&>(*aCase("c", 10, {PhotoModel{.id = "old"}}))
                                                    .copyWith({.commentCount = 3,
                                                               .isCaseDetailsFetched = true,
                                                               .likes = std::vector<FollowModel>{like}}));
    const PostablePtr fresh = aCase("c", 10, {PhotoModel{.id = "new"}});
    const auto carried = carryPostableEnrichment(fresh, previous);
    const auto& c = static_cast<const CaseModel&>(*carried);
    EXPECT_EQ(c.photos().at(0).id, "new");
    EXPECT_EQ(c.likes().size(), 1u);
    EXPECT_EQ(c.commentCount(), std::optional<int>(3));
    EXPECT_TRUE(c.isDetailsFetched());
    // Not fetched before, or another kind under the id: the fresh post.
    EXPECT_EQ(carryPostableEnrichment(fresh, aCase("c")), fresh);
    EXPECT_EQ(carryPostableEnrichment(fresh, aText("c")), fresh);
    EXPECT_EQ(carryPostableEnrichment(fresh, nullptr), fresh);
    auto article = std::make_shared<ArticleModel>(static_cast<const ArticleModel&>(*anArticle("a"))
                                                      .copyWith({.commentCount = 2,
                                                                 .images = std::vector<PhotoModel>{PhotoModel{.id = "i"}},
                                                                 .isArticleDetailsFetched = true}));
    const auto carriedArticle = carryPostableEnrichment(anArticle("a"), article);
    const auto& a = static_cast<const ArticleModel&>(*carriedArticle);
    EXPECT_EQ(a.images().size(), 1u);
    EXPECT_EQ(a.commentCount(), std::optional<int>(2));
}

TEST_F(ControllerTest, EnrichmentRunsChunksOfTwelveTheFirstAlone) {
    std::vector<PostablePtr> posts;
    for (int i = 0; i < 30; ++i) {
        const std::string id = "p" + std::to_string(i);
        posts.push_back(i % 5 == 4 ? anArticle(id) : aCase(id));
        h.gallery->photos[id] = {PhotoModel{.id = id + "-photo"}};
    }
    posts.push_back(aText("text-only"));
    h.posts->pages[1] = Harness::page(1, posts, false);
    h.calls.latency = std::chrono::milliseconds(100);
    sub = platform::listen(*h.container, postableControllerProvider, [](auto*, auto&) {});
    h.drain(std::chrono::milliseconds(1));

    const auto counts = h.calls.of("countsBatch");
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts[0].ids.size(), 12u);
    EXPECT_EQ(counts[1].ids.size(), 12u);
    EXPECT_EQ(counts[2].ids.size(), 6u);
    // The two later chunks start together, after the first has finished.
    EXPECT_GE(counts[1].at - counts[0].at, std::chrono::milliseconds(100));
    EXPECT_EQ(counts[1].at, counts[2].at);
    for (const char* batch : {"likesBatch", "treatmentsBatch", "photosBatch(tiers)"}) {
        EXPECT_EQ(h.calls.of(batch).size(), 3u) << batch;
    }
    // Nothing one by one, and never for the text post.
    for (const char* single : {"photosOf", "likesOf", "treatmentsOf"}) EXPECT_TRUE(h.calls.of(single).empty()) << single;
    for (const auto& c : h.calls.all) {
        for (const auto& id : c.ids) EXPECT_NE(id, "text-only") << c.what;
    }
    const PostableState s = state();
    ASSERT_EQ(s.postables.size(), 31u);
    for (const auto& p : s.postables) EXPECT_TRUE(p->isDetailsFetched()) << p->id();
    EXPECT_EQ(static_cast<const CaseModel&>(*s.postables[0]).photos().at(0).id, "p0-photo");
    EXPECT_EQ(controller()->thumbTierCaseIds().size(), 24u);
}

TEST_F(ControllerTest, PhotosShowEarlyAndRestoredFullPhotosStay) {
    h.gallery->photos["c1"] = {PhotoModel{.id = "tier"}};
    h.posts->pages[1] = Harness::page(1, {aCase("c1"), aCase("c2", 9, {PhotoModel{.id = "shown"}})}, false);
    h.calls.latency = std::chrono::milliseconds(100);
    h.calls.photosLatency = std::chrono::milliseconds(10);
    sub = platform::listen(*h.container, postableControllerProvider, [](auto*, auto&) {});
    h.idle();
    h.loop.advance(std::chrono::milliseconds(100));  // the page
    h.loop.advance(std::chrono::milliseconds(20));   // the chunk's photo read, ahead of the rest
    h.idle();
    EXPECT_EQ(static_cast<const CaseModel&>(*state().postables[0]).photos().at(0).id, "tier");
    EXPECT_FALSE(state().postables[0]->isDetailsFetched());
    // A post already showing photos is not given the chunk's.
    EXPECT_EQ(static_cast<const CaseModel&>(*state().postables[1]).photos().at(0).id, "shown");
    // The case's full photo list is restored before the chunk ends.
    controller()->fullPhotoCaseIds().insert("c2");
    auto full = std::make_shared<CaseModel>(
        static_cast<const CaseModel&>(*state().postables[1]).copyWith({.photos = std::vector<PhotoModel>{
                                                                            PhotoModel{.id = "full-1"}, PhotoModel{.id = "full-2"}}}));
    controller()->restorePostables(std::vector<PostablePtr>{state().postables[0], full});
    h.drain(std::chrono::milliseconds(10));
    EXPECT_TRUE(state().postables[0]->isDetailsFetched());
    EXPECT_TRUE(state().postables[1]->isDetailsFetched());
    EXPECT_EQ(static_cast<const CaseModel&>(*state().postables[1]).photos().size(), 2u);
}

}  // namespace
}  // namespace postable_fakes
