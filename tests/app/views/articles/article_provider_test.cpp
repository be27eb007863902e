// How pages find an article, over the post fakes on the virtual clock: one
// the post controller holds is taken as it is without a request; another is
// read by id with its photos and likes; a missing post, a post of another
// kind or a failed read is "Article not found"; failing photo or like reads
// leave it as it was read; and the articles of the loaded posts, loading
// while the controller is.
#include <gtest/gtest.h>

#include "app/views/articles/article_provider.h"
#include "app/views/postable/postable_controller.h"
#include "tests/app/views/postable/harness.h"

namespace postable_fakes {
namespace {

class ArticleProviderTest : public ::testing::Test {
protected:
    void load(std::vector<PostablePtr> posts) {
        h.posts->pages[1] = Harness::page(1, std::move(posts), false);
        keepController = platform::listen(*h.container, postableControllerProvider,
                                          [](const platform::AsyncValue<PostableState>*,
                                             const platform::AsyncValue<PostableState>&) {});
        h.drain();
        ASSERT_TRUE(platform::read(*h.container, postableControllerProvider).valueOrNull());
    }
    platform::AsyncValue<ArticleModel> article(const std::string& id) {
        keepArticle = platform::listen(*h.container, articleProvider(id),
                                       [](const platform::AsyncValue<ArticleModel>*,
                                          const platform::AsyncValue<ArticleModel>&) {});
        h.drain();
        return platform::read(*h.container, articleProvider(id));
    }

    Harness h;
    platform::ProviderSubscription keepController;
    platform::ProviderSubscription keepArticle;
};

TEST_F(ArticleProviderTest, AnArticleTheControllerHoldsIsTakenAsItIsWithoutARequest) {
    load({anArticle("a1"), aCase("c1")});
    h.calls.all.clear();
    const auto value = article("a1");
    ASSERT_TRUE(value.valueOrNull());
    EXPECT_EQ(value.valueOrNull()->title(), "Article a1");
    EXPECT_TRUE(h.calls.of("getPostableById").empty());
    EXPECT_TRUE(h.calls.of("photosOf").empty());
    EXPECT_TRUE(h.calls.of("likesOf").empty());
}

TEST_F(ArticleProviderTest, AnotherArticleIsReadWithItsPhotosAndLikes) {
    load({});
    h.posts->byId["far"] = anArticle("far");
    PhotoModel photo;
    photo.id = "far-p1";
    h.gallery->photos["far"] = {photo};
    FollowModel like;
    like.followerId = "grace";
    like.followingId = "far";
    h.follows->likes["far"] = {like};
    const auto value = article("far");
    ASSERT_TRUE(value.valueOrNull());
    EXPECT_TRUE(value.valueOrNull()->isDetailsFetched());
    ASSERT_EQ(value.valueOrNull()->images().size(), 1u);
    EXPECT_EQ(value.valueOrNull()->images()[0].id, "far-p1");
    EXPECT_EQ(value.valueOrNull()->likes().size(), 1u);
    EXPECT_EQ(h.calls.of("getPostableById").size(), 1u);
}

TEST_F(ArticleProviderTest, APhotoOrLikeReadThatFailsLeavesTheArticleAsItWasRead) {
    load({});
    PhotoModel photo;
    photo.id = "far-p1";
    FollowModel like;
    like.followerId = "grace";
    like.followingId = "far";
    struct Case {
        const char* name;
        bool photosFail;
        bool likesFail;
    };
    for (const Case& c : {Case{"photos", true, false}, Case{"likes", false, true}, Case{"both", true, true}}) {
        const std::string id = std::string("far-") + c.name;
        h.posts->byId[id] = anArticle(id);
        h.gallery->photos[id] = {photo};
        h.follows->likes[id] = {like};
        h.gallery->failParentReads = c.photosFail;
        h.follows->failPostReads = c.likesFail;
        const auto value = article(id);
        ASSERT_TRUE(value.valueOrNull()) << c.name << " hid the article";
        EXPECT_EQ(value.valueOrNull()->title(), "Article " + id) << c.name;
        EXPECT_FALSE(value.valueOrNull()->isDetailsFetched()) << c.name;
        EXPECT_TRUE(value.valueOrNull()->images().empty()) << c.name;
        EXPECT_TRUE(value.valueOrNull()->likes().empty()) << c.name;
    }
}

TEST_F(ArticleProviderTest, WhatIsNoArticleFailsAsNotFound) {
    load({});
    h.posts->byId["a-case"] = aCase("a-case");
    for (const char* id : {"missing", "a-case"}) {
        const auto value = article(id);
        ASSERT_TRUE(value.hasError()) << id;
        try {
            std::rethrow_exception(value.error());
        } catch (const ArticleNotFoundException& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Article not found with ID: ") + id);
        }
    }
}

TEST_F(ArticleProviderTest, TheLoadedArticlesAreLoadingWhileTheControllerIs) {
    PostableState state;
    state.postables = {anArticle("a1"), aCase("c1"), anArticle("a2")};
    state.status = StateStatus::success;
    const auto held = articlesOf(platform::AsyncValue<PostableState>::data(state));
    ASSERT_TRUE(held.valueOrNull());
    std::vector<std::string> ids;
    for (const auto& p : *held.valueOrNull()) ids.push_back(p->id());
    EXPECT_EQ(ids, (std::vector<std::string>{"a1", "a2"}));

    state.status = StateStatus::loading;
    EXPECT_TRUE(articlesOf(platform::AsyncValue<PostableState>::data(state)).isLoading());
    EXPECT_FALSE(articlesOf(platform::AsyncValue<PostableState>::data(state)).valueOrNull());
    EXPECT_TRUE(articlesOf(platform::AsyncValue<PostableState>::loading()).isLoading());
    EXPECT_FALSE(loadedArticles(platform::AsyncValue<PostableState>::loading()));
}

}  // namespace
}  // namespace postable_fakes
