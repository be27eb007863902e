// The feed view in a real window under the test display, over the post
// fakes on the virtual clock: list or grid by width, the modules' rows,
// the next page 200 ms after nearing the end, pull to refresh per feed and
// its failure, the empty, error and loading views, and screenshots.
#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include "app/models/postable/poll_post_model.h"
#include "app/models/postable/text_post_model.h"
#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/providers/user/visible_users_tracker.h"
#include "app/staggered_grid/staggered_grid.h"
#include "app/views/feed/feed_states.h"
#include "app/views/feed/home/home_cards.h"
#include "app/views/feed/postable_feed_view.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/shared/images/progressive_feed_photo.h"
#include "app/views/shared/images/signed_network_image.h"
#include "app/views/shared/tiles/postable_tile.h"
#include "app/views/spaces/polls/poll_card.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/virtual_list.h"
#include "tests/app/providers/cases/wired_case_source.h"
#include "tests/app/views/postable/harness.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/ui/display_server_input.h"

namespace postable_fakes {
namespace {

using quorvane::FeedType;
using quorvane::PostableFeedView;

// The all-users list that never arrives: nothing here touches the network.
class QuietAllUsers final : public quorvane::AllUsersController {
public:
    platform::Future<quorvane::MemberList> build() override { return platform::Promise<quorvane::MemberList>().future(); }
};
class QuietRelationships final : public quorvane::UserRelationshipsController {
public:
    platform::Future<std::monostate> build() override { return platform::makeReadyFuture(std::monostate{}); }
};
class QuietLazyUsers final : public quorvane::LazyUsersController {
public:
    quorvane::UserMap build() override { return {}; }
};

PostablePtr published(const std::string& id, int hour = 10) {
    CaseFields f;
    f.id = id;
    f.ownerId = "owner-" + id;
    f.title = "Case " + id;
    f.published = true;
    f.createdAt = platform::DateTime::utc(2026, 1, 5, hour);
    return std::make_shared<CaseModel>(std::move(f));
}
std::vector<PostablePtr> postsOf(int n, const std::string& prefix = "c") {
    std::vector<PostablePtr> out;
    for (int i = 0; i < n; ++i) out.push_back(published(prefix + std::to_string(i)));
    return out;
}

int thisWeekBuilds = 0;

template <class W>
W* findNamed(Gtk::Widget* root, const std::string& name) {
    for (Gtk::Widget* w : quorvane::viewtest::findAll(root, name))
        if (auto* typed = dynamic_cast<W*>(w)) return typed;
    return nullptr;
}

std::vector<platform::ProviderOverride> feedOverrides() {
    // The featured feeds are cut out of the controller's cases as the wiring says.
    std::vector<platform::ProviderOverride> o = quorvane::testing::wiredCaseListSource();
    quorvane::UserModel me;
    me.id = "me";
    o.push_back(currentUserProvider.overrideWithValue(me));
    o.push_back(currentUserIdProvider.overrideWithValue(std::string("me")));
    o.push_back(currentUIDProvider.overrideWithValue(std::string("me")));
    o.push_back(currentUIDAsyncProvider.overrideWithValue(std::string("me")));
    o.push_back(allUsersControllerProvider.overrideWith([] { return std::make_shared<QuietAllUsers>(); }));
    o.push_back(lazyUsersProvider.overrideWith([] { return std::make_shared<QuietLazyUsers>(); }));
    o.push_back(
        userRelationshipsControllerProvider.overrideWith([] { return std::make_shared<QuietRelationships>(); }));
    o.push_back(thisWeekProvider.overrideWith([](platform::Ref) {
        ++thisWeekBuilds;
        return platform::makeReadyFuture(std::vector<ThisWeekRow>{});
    }));
    return o;
}

class FeedViewUiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { quorvane::uitest::ensureGtk(); }
    void TearDown() override {
        window.reset();
        h.idle();
    }
    PostableFeedView* present(PostableFeedView::Params p, int width, int height = 700) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        host = Gtk::make_managed<platform::SnackbarHost>();
        view = Gtk::make_managed<PostableFeedView>(std::move(p), h.container.get());
        host->add(*view);
        window->add(*host);
        platform::ProviderScope::attach(*window, *h.container);
        window->show_all();
        settle();
        return view;
    }
    void settle(int rounds = 8) {
        for (int i = 0; i < rounds; ++i) {
            quorvane::viewtest::settle(h.loop, 2);
            h.loop.advance(std::chrono::milliseconds(1));
        }
    }
    // The list's rows, without the space kept free for the launcher.
    std::vector<std::string> keys() {
        std::vector<std::string> out = view->list() ? view->list()->keys() : std::vector<std::string>{};
        std::erase(out, std::string("feed-bottom-space"));
        return out;
    }
    std::size_t pageCalls(const std::string& what = "getPostables") { return h.calls.of(what).size(); }
    void scrollToFromEnd(double fromEnd) {
        auto adj = view->scrolled()->get_vadjustment();
        adj->set_value(adj->get_upper() - adj->get_page_size() - fromEnd);
        quorvane::viewtest::settle(h.loop, 2);
    }

    Harness h{feedOverrides()};
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* host = nullptr;
    PostableFeedView* view = nullptr;
};

TEST_F(FeedViewUiTest, AListAt549AGridAt550AndTheHomeFeedAListAtEveryWidth) {
    h.posts->pages[1] = Harness::page(1, postsOf(6), false);
    present({.feedType = FeedType::global}, 549);
    EXPECT_EQ(view->shown(), PostableFeedView::Shown::list);
    EXPECT_EQ(view->scrolled()->get_name(), "postable_list_view");

    window.reset();
    present({.feedType = FeedType::global}, 550);
    EXPECT_EQ(view->shown(), PostableFeedView::Shown::grid);
    EXPECT_EQ(view->scrolled()->get_name(), "postable_grid_view" + std::to_string(view->columns()));
    EXPECT_EQ(view->columns(), 2);

    window.reset();
    present({.feedType = FeedType::global, .listOnly = true}, 1300);
    EXPECT_EQ(view->shown(), PostableFeedView::Shown::list);
}

TEST_F(FeedViewUiTest, ModulesStandBetweenPostsUnderTheirKeysAndKeepTheirWidgets) {
    h.posts->pages[1] = Harness::page(1, postsOf(12), false);
    PostableFeedView::Params p{.feedType = FeedType::global, .listOnly = true};
    std::vector<Gtk::Label*> modules;
    for (const char* name : {"A", "B", "C"}) {
        auto* m = Gtk::make_managed<Gtk::Label>(name);
        modules.push_back(m);
        p.inlineModules.push_back(m);
    }
    present(std::move(p), 800);
    const std::vector<std::string> expected = {
        "post-c0", "post-c1", "post-c2",  "feed-inline-module-0", "post-c3",  "post-c4",  "post-c5",
        "post-c6", "post-c7", "feed-inline-module-1", "post-c8", "post-c9", "post-c10", "post-c11"};
    EXPECT_EQ(keys(), expected);
    ASSERT_NE(view->list()->rowContent("feed-inline-module-0"), nullptr);
    EXPECT_EQ(modules[0]->get_parent(), view->list()->rowContent("feed-inline-module-0"));
    EXPECT_EQ(view->list()->rowContent("feed-inline-module-0")->get_name(), "feed-inline-module-0");
    EXPECT_EQ(modules[2]->get_parent(), nullptr);
}

TEST_F(FeedViewUiTest, ThreePostsShowNoModuleAndFourShowTheFirstBeforeTheFourth) {
    h.posts->pages[1] = Harness::page(1, postsOf(3), false);
    PostableFeedView::Params p{.feedType = FeedType::global, .listOnly = true};
    p.inlineModules = {Gtk::make_managed<Gtk::Label>("A")};
    present(std::move(p), 800);
    EXPECT_EQ(keys(), (std::vector<std::string>{"post-c0", "post-c1", "post-c2"}));

    window.reset();
    h.posts->pages[1] = Harness::page(1, postsOf(4), false);
    h.container->invalidate(postableControllerProvider.def());
    PostableFeedView::Params q{.feedType = FeedType::global, .listOnly = true};
    q.inlineModules = {Gtk::make_managed<Gtk::Label>("A")};
    present(std::move(q), 800);
    EXPECT_EQ(keys(), (std::vector<std::string>{"post-c0", "post-c1", "post-c2", "feed-inline-module-0", "post-c3"}));
}

TEST_F(FeedViewUiTest, NearingTheEndAsksForOneNextPage200MillisecondsLater) {
    h.posts->pages[1] = Harness::page(1, postsOf(20), true);
    h.posts->pages[2] = Harness::page(2, postsOf(20, "n"), false);
    present({.feedType = FeedType::global}, 500, 600);
    ASSERT_EQ(view->shown(), PostableFeedView::Shown::list);
    auto adj = view->scrolled()->get_vadjustment();
    ASSERT_GT(adj->get_upper() - adj->get_page_size(), 300);
    const std::size_t before = pageCalls();
    scrollToFromEnd(299);
    scrollToFromEnd(250);
    h.loop.advance(std::chrono::milliseconds(199));
    h.loop.runUntilIdle();
    EXPECT_EQ(pageCalls(), before);
    h.loop.advance(std::chrono::milliseconds(1));
    h.loop.runUntilIdle();
    ASSERT_EQ(pageCalls(), before + 1);
    EXPECT_EQ(h.calls.of("getPostables").back().ids, std::vector<std::string>{"2"});
    settle();
    EXPECT_EQ(keys().size(), 40u);
}

TEST_F(FeedViewUiTest, ARowsLikeReachesThePostController) {
    h.posts->pages[1] = Harness::page(1, postsOf(2), false);
    present({.feedType = FeedType::global}, 500, 900);
    ASSERT_EQ(view->shown(), PostableFeedView::Shown::list);
    auto likes = quorvane::viewtest::findAll(view, "postable-like");
    ASSERT_FALSE(likes.empty());
    auto* like = dynamic_cast<Gtk::Button*>(likes[0]);
    ASSERT_NE(like, nullptr);
    // The controller takes the member from the signed-in id, known by now in the app.
    auto uid = platform::listen(*h.container, currentUIDAsyncProvider, [](auto*, auto&) {});
    h.idle();
    like->clicked();
    h.drain();
    const auto follows = h.calls.of("createFollow");
    ASSERT_EQ(follows.size(), 1u);
    EXPECT_EQ(follows[0].ids, (std::vector<std::string>{"me", "c0"}));
}

// Tiles that scroll away are kept and shown again for the posts that scroll
// in: fewer tiles than posts, each showing its own post, whose like is its own.
TEST_F(FeedViewUiTest, TilesScrolledAwayShowThePostsScrollingInAndTheirLikesAreTheirOwn) {
    h.posts->pages[1] = Harness::page(1, postsOf(40), false);
    present({.feedType = FeedType::global}, 500, 600);
    ASSERT_EQ(view->shown(), PostableFeedView::Shown::list);
    auto adj = view->scrolled()->get_vadjustment();
    // Tagged, not kept by address: a tile made anew may take a dropped one's.
    int tiles = 0;
    auto collect = [&] {
        for (const std::string& key : keys()) {
            Gtk::Widget* row = view->list()->rowContent(key);
            if (!row) continue;
            auto children = static_cast<Gtk::Box*>(row)->get_children();
            ASSERT_EQ(children.size(), 1u) << key;
            auto* tile = dynamic_cast<quorvane::PostableTile*>(children[0]);
            ASSERT_NE(tile, nullptr) << key;
            EXPECT_EQ("post-" + tile->post()->id(), key);
            EXPECT_EQ(tile->get_name(), "postable-tile-" + tile->post()->id());
            if (!g_object_get_data(G_OBJECT(tile->gobj()), "seen")) {
                g_object_set_data(G_OBJECT(tile->gobj()), "seen", GINT_TO_POINTER(1));
                ++tiles;
            }
        }
    };
    for (double v = 0; v < adj->get_upper(); v += 200) {
        adj->set_value(v);
        quorvane::viewtest::settle(h.loop, 2);
        collect();
    }
    EXPECT_LT(tiles, 40) << "tiles were made for every post";
    ASSERT_NE(view->list()->rowContent("post-c39"), nullptr);
    auto likes = quorvane::viewtest::findAll(view->list()->rowContent("post-c39"), "postable-like");
    ASSERT_EQ(likes.size(), 1u);
    auto uid = platform::listen(*h.container, currentUIDAsyncProvider, [](auto*, auto&) {});
    h.idle();
    dynamic_cast<Gtk::Button*>(likes[0])->clicked();
    h.drain();
    const auto follows = h.calls.of("createFollow");
    ASSERT_EQ(follows.size(), 1u);
    EXPECT_EQ(follows[0].ids, (std::vector<std::string>{"me", "c39"}));
    // Its comment target too is the shown post's, and acts.
    auto comments = quorvane::viewtest::findAll(view->list()->rowContent("post-c39"), "postable-comment");
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_TRUE(comments[0]->get_sensitive());
    EXPECT_EQ(quorvane::uitest::accessibleOf(*comments[0]).name, "Comment");
}

// Shared posts and polls too keep their tiles: a kept one shows the next
// post of its kind, under that post's name and with that post's content.
TEST_F(FeedViewUiTest, AKeptSharedPostOrPollTileShowsTheNextPostOfItsKind) {
    auto sharedPost = [](int i) -> PostablePtr {
        quorvane::TextPostFields f;
        f.id = "s" + std::to_string(i);
        f.ownerId = "owner-" + std::to_string(i % 7);
        f.content = "Shared";
        f.referencedPostId = "c" + std::to_string(i);
        f.published = true;
        f.createdAt = platform::DateTime::utc(2026, 1, 5, 10).add(std::chrono::minutes(i));
        return std::make_shared<quorvane::TextPostModel>(std::move(f));
    };
    auto poll = [](int i) -> PostablePtr {
        quorvane::SpacePoll p;
        p.id = "q" + std::to_string(i);
        p.spaceId = "space-1";
        p.question = "Which irrigant, round " + std::to_string(i) + "?";
        p.myOptionIds = {p.id + "-CHX"};
        for (const char* label : {"NaOCl", "CHX"}) {
            quorvane::SpacePollOption o;
            o.id = p.id + "-" + label;
            o.label = label;
            p.options.push_back(o);
        }
        return std::make_shared<quorvane::PollPostModel>(p.id, "owner-1", platform::DateTime::utc(2026, 1, 5, 10),
                                                         std::string("space-1"), p);
    };
    // A kept bubble shows the next shared post.
    Gtk::Widget* bubble = quorvane::makePostableFeedTile(sharedPost(1), "me", FeedType::global, std::nullopt);
    ASSERT_TRUE(quorvane::rebindPostableFeedTile(*bubble, sharedPost(2), "me"));
    EXPECT_EQ(bubble->get_name(), "shared-post-s2");
    // Not a text post's row, nor the other way round.
    auto plain = std::make_shared<quorvane::TextPostModel>(quorvane::TextPostFields{.id = "t1", .content = "Hi"});
    EXPECT_FALSE(quorvane::rebindPostableFeedTile(*bubble, plain, "me"));
    delete bubble;

    // A kept poll card shows the next poll, none of the last one's choices.
    auto* card = dynamic_cast<quorvane::PollCard*>(
        quorvane::makePostableFeedTile(poll(1), "me", FeedType::space, std::string("space-1")));
    ASSERT_NE(card, nullptr);
    card->startChange();
    ASSERT_TRUE(card->changing());
    ASSERT_TRUE(quorvane::rebindPostableFeedTile(*card, poll(2), "me"));
    EXPECT_EQ(card->get_name(), "poll-card-q2");
    EXPECT_EQ(card->poll().id, "q2");
    EXPECT_FALSE(card->changing());
    EXPECT_TRUE(card->selected().empty());
    auto* question = findNamed<Gtk::Label>(card, "poll-question");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->get_text(), "Which irrigant, round 2?");
    delete card;
}

TEST_F(FeedViewUiTest, FarFromTheEndOrAListThatDoesNotScrollNeverAsks) {
    h.posts->pages[1] = Harness::page(1, postsOf(2), true);
    present({.feedType = FeedType::global}, 500, 900);
    auto adj = view->scrolled()->get_vadjustment();
    ASSERT_LE(adj->get_upper() - adj->get_page_size(), 0);
    const std::size_t before = pageCalls();
    adj->set_value(0);
    g_signal_emit_by_name(adj->gobj(), "value-changed");
    h.loop.advance(std::chrono::milliseconds(500));
    h.loop.runUntilIdle();
    EXPECT_EQ(pageCalls(), before);
}

TEST_F(FeedViewUiTest, AFeaturedFeedShowsNoLoadingRowAndNeverPages) {
    auto featured = std::make_shared<CaseModel>([] {
        CaseFields f;
        f.id = "f1";
        f.ownerId = "someone";
        f.title = "Featured";
        f.published = true;
        f.featured = true;
        return f;
    }());
    std::vector<PostablePtr> posts = postsOf(20);
    posts.push_back(featured);
    h.posts->pages[1] = Harness::page(1, posts, true);
    present({.feedType = FeedType::featured, .uid = std::string("someone")}, 500, 600);
    EXPECT_EQ(keys(), std::vector<std::string>{"post-f1"});
    EXPECT_FALSE(view->paging());
}

TEST_F(FeedViewUiTest, PullingTheHomeFeedRefreshesTheWeeklySummaryAndAFailureSaysSo) {
    h.posts->pages[1] = Harness::page(1, postsOf(5), false);
    present({.feedType = FeedType::global}, 500);
    auto sub = platform::listen(*h.container, thisWeekProvider, [](auto*, auto&) {});
    h.idle();
    const int builds = thisWeekBuilds;
    h.posts->pages.erase(1);  // the refresh's first page fails
    auto done = view->pullToRefresh()->refresh();
    settle();
    EXPECT_GT(thisWeekBuilds, builds);
    EXPECT_EQ(host->currentMessage(), "Could not refresh. Pull again.");
    EXPECT_EQ(view->shown(), PostableFeedView::Shown::list);
    EXPECT_EQ(keys().size(), 5u);
}

TEST_F(FeedViewUiTest, AFilteredFeedTheServerCannotRefreshFallsBackToTheController) {
    h.posts->pages[1] = Harness::page(1, postsOf(3), false);
    h.posts->filteredUnavailable = true;
    // In fallback the member's own posts come from the loaded ones.
    std::vector<PostablePtr> mine = {published("m1")};
    auto own = std::make_shared<CaseModel>([] {
        CaseFields f;
        f.id = "mine";
        f.ownerId = "me";
        f.title = "Mine";
        f.published = true;
        return f;
    }());
    h.posts->pages[1] = Harness::page(1, {own, published("x")}, false);
    present({.feedType = FeedType::personal}, 500);
    EXPECT_EQ(keys(), std::vector<std::string>{"post-mine"});
    const std::size_t before = pageCalls();
    auto first = view->pullToRefresh()->refresh();
    settle();
    EXPECT_EQ(pageCalls(), before + 1);
    EXPECT_EQ(host->currentMessage(), "");
    const std::size_t filteredBefore = pageCalls("getFilteredPostables");
    auto second = view->pullToRefresh()->refresh();
    settle();
    // Unsupported once: the view goes straight to the controller after that.
    EXPECT_EQ(pageCalls("getFilteredPostables"), filteredBefore);
    EXPECT_EQ(pageCalls(), before + 2);
}

TEST_F(FeedViewUiTest, ASpaceFeedRefreshesItsFirstPageAndAFailureIsASnackbarNotAnError) {
    h.posts->space[1] = Harness::page(1, {published("s0")}, false);
    present({.feedType = FeedType::space, .spaceId = std::string("sp1")}, 700);
    ASSERT_EQ(view->shown(), PostableFeedView::Shown::grid);
    // The one post of a space spans the grid.
    EXPECT_EQ(view->columns(), 2);
    const std::size_t before = pageCalls("getSpacePostables");
    auto ok = view->pullToRefresh()->refresh();
    settle();
    EXPECT_EQ(pageCalls("getSpacePostables"), before + 1);
    EXPECT_EQ(host->currentMessage(), "");
    h.posts->space.erase(1);
    auto failed = view->pullToRefresh()->refresh();
    settle();
    EXPECT_EQ(host->currentMessage(), "Could not refresh. Pull again.");
}

TEST_F(FeedViewUiTest, TheShimmerWhileTheFirstPageLoadsAListOfFiveOrAGridOfEight) {
    h.posts->hold = true;
    present({.feedType = FeedType::global}, 500);
    ASSERT_EQ(view->shown(), PostableFeedView::Shown::shimmer);
    auto shimmer = findNamed<quorvane::PostableShimmerFeedView>(window.get(), "postable-shimmer-feed");
    ASSERT_NE(shimmer, nullptr);
    EXPECT_EQ(shimmer->tileCount(), 5);
    EXPECT_EQ(view->pullToRefresh(), nullptr);
    window.reset();
    present({.feedType = FeedType::global}, 800);
    shimmer = findNamed<quorvane::PostableShimmerFeedView>(window.get(), "postable-shimmer-feed");
    ASSERT_NE(shimmer, nullptr);
    EXPECT_TRUE(shimmer->isGrid());
    EXPECT_EQ(shimmer->tileCount(), 8);
}

TEST_F(FeedViewUiTest, AFailedFirstPageShowsTheErrorAndRetryLoadsAgain) {
    present({.feedType = FeedType::global}, 500);
    ASSERT_EQ(view->shown(), PostableFeedView::Shown::error);
    EXPECT_NE(view->pullToRefresh(), nullptr);
    h.posts->pages[1] = Harness::page(1, postsOf(2), false);
    auto* retry = findNamed<Gtk::Button>(window.get(), "feed-load-error-retry");
    ASSERT_NE(retry, nullptr);
    retry->clicked();
    settle();
    EXPECT_EQ(view->shown(), PostableFeedView::Shown::list);
    EXPECT_EQ(keys().size(), 2u);
}

TEST_F(FeedViewUiTest, EmptyFeedsShowTheirViewPullableAndACustomOneUnchanged) {
    h.posts->pages[1] = Harness::page(1, {}, false);
    h.posts->filtered[1] = Harness::page(1, {}, false);
    present({.feedType = FeedType::favorite}, 500);
    ASSERT_EQ(view->shown(), PostableFeedView::Shown::empty);
    auto* message = findNamed<Gtk::Label>(window.get(), "empty-feed-message");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->get_text(), quorvane::emptyFeedTextOf(FeedType::favorite).message);
    EXPECT_NE(view->pullToRefresh(), nullptr);

    window.reset();
    present({.feedType = FeedType::other}, 500);
    EXPECT_EQ(view->shown(), PostableFeedView::Shown::empty);
    EXPECT_EQ(view->pullToRefresh(), nullptr);

    window.reset();
    PostableFeedView::Params p{.feedType = FeedType::global};
    p.emptyBuilder = [] {
        auto* l = Gtk::make_managed<Gtk::Label>("Nothing in this space");
        l->set_name("custom-empty");
        return l;
    };
    present(std::move(p), 500);
    EXPECT_NE(findNamed<Gtk::Label>(window.get(), "custom-empty"), nullptr);
    EXPECT_EQ(findNamed<Gtk::Label>(window.get(), "empty-feed-message"), nullptr);
}

TEST_F(FeedViewUiTest, TheOwnersOfShownPostsAreReportedAsVisibleUsers) {
    h.posts->pages[1] = Harness::page(1, postsOf(3), false);
    present({.feedType = FeedType::global}, 500);
    const auto seen = platform::read(*h.container, visibleUsersTrackerProvider);
    EXPECT_EQ(seen, (std::set<std::string>{"owner-c0", "owner-c1", "owner-c2"}));
}

TEST_F(FeedViewUiTest, ATapOnACasesPhotoOpensTheCaseAsATapOnItsTitleDoes) {
    auto withCover = [this](const std::string& id, const std::string& url) {
        CaseFields f;
        f.id = id;
        f.ownerId = "owner-" + id;
        f.title = "Case " + id;
        f.published = true;
        f.createdAt = platform::DateTime::utc(2026, 1, 5, 10);
        PhotoModel cover;
        cover.id = "cover-" + id;
        cover.signedUrl = url;
        f.photos = {cover};
        h.gallery->photos[id] = {cover};
        return PostablePtr(std::make_shared<CaseModel>(std::move(f)));
    };
    // A plain address draws through the network image, one signed by the
    // storage host through the progressive photo, whose layers sit in overlays.
    const std::pair<const char*, const char*> covers[] = {
        {"p0", "http://127.0.0.1:9/cover-p0.jpg"},
        {"p1", "http://127.0.0.1:9/bucket/cover-p1.jpg?X-Goog-Date=20260105T100000Z&X-Goog-Expires=3600"
               "&X-Goog-Signature=ab"}};
    for (const auto& [id, url] : covers) {
        SCOPED_TRACE(id);
        window.reset();
        h.posts->pages[1] = Harness::page(1, {withCover(id, url)}, false);
        h.container->invalidate(postableControllerProvider.def());
        present({.feedType = FeedType::global, .listOnly = true}, 500, 800);
        quorvane::viewtest::paintFrames(*window, h.loop, 2);
        auto* tile = findNamed<quorvane::PostableTile>(window.get(), std::string("postable-tile-") + id);
        ASSERT_NE(tile, nullptr);
        int taps = 0;
        tile->signal_clicked().connect([&] { ++taps; });
        std::vector<Gtk::Widget*> photos;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            // Signed storage URLs draw through the progressive photo, others through the plain network image.
            if (dynamic_cast<quorvane::ProgressiveFeedPhoto*>(w) || dynamic_cast<quorvane::SignedNetworkImage*>(w)) {
                photos.push_back(w);
                return;
            }
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (Gtk::Widget* child : c->get_children()) walk(child);
        };
        walk(tile);
        ASSERT_EQ(photos.size(), 1u);
        if (std::string(id) == "p1") EXPECT_NE(dynamic_cast<quorvane::ProgressiveFeedPhoto*>(photos.front()), nullptr);
        auto* title = findNamed<Gtk::Label>(tile, "postable-tile-title");
        ASSERT_NE(title, nullptr);
        // The title, the photo's middle (the error icon's place once it failed)
        // and a point near its corner (the photo layers only).
        struct Spot {
            Gtk::Widget* in;
            double fx;
            double fy;
        };
        const Spot spots[] = {{title, 0.5, 0.5}, {photos.front(), 0.5, 0.5}, {photos.front(), 0.1, 0.15}};
        for (const Spot& s : spots) {
            int x = 0;
            int y = 0;
            ASSERT_TRUE(s.in->translate_coordinates(*window, static_cast<int>(s.in->get_allocated_width() * s.fx),
                                                    static_cast<int>(s.in->get_allocated_height() * s.fy), x, y));
            const int before = taps;
            if (!quorvane::testing::clickThroughTheDisplayServer(window->get_window()->gobj(), x, y))
                GTEST_SKIP() << "the test display is not X11";
            quorvane::viewtest::settle(h.loop, 6);
            ASSERT_TRUE(quorvane::viewtest::runUntil(h.loop, [&] { return taps > before; }))
                << "no tap at " << x << "," << y << " of " << s.in->get_name();
            EXPECT_EQ(taps, before + 1);
        }
    }
}

TEST_F(FeedViewUiTest, ScreenshotsLightAndDark) {
    h.posts->pages[1] = Harness::page(1, postsOf(8), false);
    GtkSettings* settings = gtk_settings_get_default();
    g_object_set(settings, "gtk-enable-animations", FALSE, nullptr);
    for (int width : {500, 900}) {
        present({.feedType = FeedType::global}, width, 700);
        for (bool dark : {false, true}) {
            g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
            settle();
            quorvane::viewtest::screenshotIfAsked(
                *window, std::string(width < 550 ? "feed_list" : "feed_grid") + (dark ? "_dark" : "_light"));
        }
        window.reset();
    }
    g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, "gtk-enable-animations", TRUE, nullptr);
}

}  // namespace
}  // namespace postable_fakes
