// The feed's layout rules: where the home modules stand between posts, the
// grid's spans, the width that turns the list into a grid, the thumbnails
// warmed ahead and the empty views' texts.
#include "app/views/feed/feed_rows.h"

#include <gtest/gtest.h>

#include "app/models/postable/poll_post_model.h"
#include "app/views/feed/feed_states.h"
#include "tests/app/views/postable/fake_backend.h"

namespace quorvane {
namespace {

using postable_fakes::aCase;
using postable_fakes::aText;

TEST(InlineFeedRowsTest, ModulesStandBeforeTheFourthNinthAndFourteenthPostAndNeverAfterTheLast) {
    struct Case {
        int posts, modules;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {12, 3, {0, 1, 2, ~0, 3, 4, 5, 6, 7, ~1, 8, 9, 10, 11}},
        {4, 3, {0, 1, 2, ~0, 3}},
        {3, 3, {0, 1, 2}},
        {0, 3, {}},
        {14, 3, {0, 1, 2, ~0, 3, 4, 5, 6, 7, ~1, 8, 9, 10, 11, 12, ~2, 13}},
        {9, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const auto& c : cases) EXPECT_EQ(inlineFeedRows(c.posts, c.modules), c.rows) << c.posts << " posts";
}

TEST(FeedGridTileTest, PollsTheOnlyPostOfASpaceAndTheLoadingItemSpanEveryColumn) {
    SpacePoll poll;
    poll.id = "poll-1";
    auto pollPost = std::make_shared<PollPostModel>("p1", "m1", platform::DateTime(), std::nullopt, poll);
    const std::vector<PostablePtr> posts = {aCase("c1"), pollPost, aText("t1")};
    EXPECT_EQ(feedGridTile(posts, 0, 3, FeedType::global), staggered_grid::StaggeredTile::fit(1));
    EXPECT_EQ(feedGridTile(posts, 1, 3, FeedType::global), staggered_grid::StaggeredTile::fit(3));
    EXPECT_EQ(feedGridTile(posts, 3, 3, FeedType::global), staggered_grid::StaggeredTile::extent(3, 56));
    const std::vector<PostablePtr> one = {aCase("c1")};
    EXPECT_EQ(feedGridTile(one, 0, 2, FeedType::space), staggered_grid::StaggeredTile::fit(2));
    EXPECT_EQ(feedGridTile(one, 0, 2, FeedType::global), staggered_grid::StaggeredTile::fit(1));
}

TEST(FeedGridTest, FiveHundredFortyNineIsAListFiveHundredFiftyAGridUnlessListOnly) {
    EXPECT_FALSE(feedShowsGrid(549, false));
    EXPECT_TRUE(feedShowsGrid(550, false));
    EXPECT_FALSE(feedShowsGrid(1400, true));
}

PhotoModel coverOf(const std::string& id) {
    PhotoModel p;
    p.id = id;
    p.thumbUrl = "https://storage.example/" + id;
    return p;
}

TEST(FeedThumbsTest, TheSixPostsAfterTheRowEachPhotoOncePerView) {
    std::vector<PostablePtr> posts;
    for (int i = 0; i < 10; ++i) posts.push_back(aCase("c" + std::to_string(i), 10, {coverOf("ph" + std::to_string(i))}));
    posts[3] = aText("t3");
    std::vector<std::string> seen;
    auto first = feedThumbsAfter(posts, 0, seen);
    std::vector<std::string> ids;
    for (const auto& p : first) ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"ph1", "ph2", "ph4", "ph5", "ph6"}));
    auto next = feedThumbsAfter(posts, 1, seen);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].id, "ph7");
    EXPECT_TRUE(feedThumbsAfter(posts, 9, seen).empty());
}

TEST(EmptyFeedTextTest, EachFeedHasItsTitleMessageAndActions) {
    EXPECT_EQ(emptyFeedTextOf(FeedType::featured).title, "No featured cases found!");
    EXPECT_EQ(emptyFeedTextOf(FeedType::personalFeatured).title, "No featured cases found!");
    for (FeedType t : {FeedType::global, FeedType::following, FeedType::personal, FeedType::favorite, FeedType::space,
                       FeedType::other})
        EXPECT_EQ(emptyFeedTextOf(t).title, "No posts found!");
    const auto following = emptyFeedTextOf(FeedType::following);
    EXPECT_EQ(following.message, "Follow a user, event or join a space to see their posts.");
    ASSERT_EQ(following.actions.size(), 2u);
    EXPECT_EQ(following.actions[0].first, "Find colleagues");
    EXPECT_EQ(following.actions[1], (std::pair<std::string, std::string>{"Browse spaces", "/?tab=spaces"}));
    EXPECT_EQ(emptyFeedTextOf(FeedType::global).actions.at(0).first, "Create a case");
    EXPECT_EQ(emptyFeedTextOf(FeedType::space).message, "It looks like this space doesn't have any posts yet.");
    EXPECT_TRUE(emptyFeedTextOf(FeedType::favorite).actions.empty());
}

TEST(FeedPagesTest, OnlyTheGlobalFilteredAndIdentifiedSpaceFeedsPage) {
    EXPECT_TRUE(feedPages(FeedType::global, std::nullopt));
    EXPECT_TRUE(feedPages(FeedType::following, std::nullopt));
    EXPECT_TRUE(feedPages(FeedType::personal, std::nullopt));
    EXPECT_TRUE(feedPages(FeedType::favorite, std::nullopt));
    EXPECT_TRUE(feedPages(FeedType::space, std::string("s1")));
    EXPECT_FALSE(feedPages(FeedType::space, std::nullopt));
    EXPECT_FALSE(feedPages(FeedType::featured, std::nullopt));
    EXPECT_FALSE(feedPages(FeedType::personalFeatured, std::nullopt));
    EXPECT_FALSE(feedPages(FeedType::other, std::nullopt));
}

}  // namespace
}  // namespace quorvane
