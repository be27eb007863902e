#include "app/views/articles/article_provider.h"

#include "app/models/postable/article_model.h"
#include "app/repositories/follow/follow_repository.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/repositories/postable/postable_repository.h"
#include "app/repositories/postable/postable_repository_provider.h"
#include "app/views/postable/postable_controller.h"
#include "platform/async/best_effort.h"
#include "platform/async/errors.h"
#include "platform/sentry/sentry.h"
#include "platform/sentry/stack_trace.h"

namespace quorvane {

using platform::Future;

ArticleNotFoundException::ArticleNotFoundException(const std::string& id)
    : std::runtime_error("Article not found with ID: " + id) {}

namespace {

std::optional<ArticleModel> loadedArticle(const platform::Ref& ref, const std::string& id) {
    const auto articles = loadedArticles(ref.read(postableControllerProvider));
    if (!articles) return std::nullopt;
    for (const auto& p : *articles)
        if (p->id() == id) return static_cast<const ArticleModel&>(*p);
    return std::nullopt;
}

void reportArticleLoadFailure(std::exception_ptr failure, const std::string& id) {
    platform::sentry::Hint hint;
    hint.set("name", "ArticleProvider");
    hint.set("function", "article()");
    hint.set("articleId", id);
    hint.set("error", platform::describeError(failure));
    platform::sentry::Sentry::captureException(
        std::make_exception_ptr(std::runtime_error("Error loading article with ID: " + id)),
        platform::sentry::captureStackTrace(), std::move(hint));
}

// Photos and likes at the same time; the bare article when either fails.
Future<ArticleModel> withArticleDetails(std::shared_ptr<GalleryRepository> gallery,
                                        std::shared_ptr<FollowRepository> follows, ArticleModel article) {
    try {
        auto photos = gallery->getPhotosByParent(article.id());
        auto likes = follows->getFollowers(article.id());
        auto photoList = co_await std::move(photos);
        auto likeList = co_await std::move(likes);
        co_return article.copyWith(
            {.images = std::move(photoList), .isArticleDetailsFetched = true, .likes = std::move(likeList)});
    } catch (...) {
        platform::noteIgnoredFailure("article details", std::current_exception());
    }
    co_return article;
}

}  // namespace

std::optional<std::vector<PostablePtr>> loadedArticles(const platform::AsyncValue<PostableState>& controller) {
    const PostableState* state = controller.valueOrNull();
    if (!state || state->status == StateStatus::loading) return std::nullopt;
    std::vector<PostablePtr> out;
    for (const auto& p : state->postables)
        if (p && p->postKind() == PostKind::articles && dynamic_cast<const ArticleModel*>(p.get())) out.push_back(p);
    return out;
}

platform::AsyncValue<std::vector<PostablePtr>> articlesOf(const platform::AsyncValue<PostableState>& controller) {
    if (auto articles = loadedArticles(controller)) return platform::AsyncValue<std::vector<PostablePtr>>::data(std::move(*articles));
    if (controller.hasError() && !controller.isLoading() && !controller.valueOrNull())
        return platform::AsyncValue<std::vector<PostablePtr>>::error(controller.error());
    return platform::AsyncValue<std::vector<PostablePtr>>::loading();
}

const platform::FutureProviderFamily<ArticleModel, std::string> articleProvider(
    "articleProvider", [](platform::Ref ref, std::string id) -> Future<ArticleModel> {
        if (auto loaded = loadedArticle(ref, id)) co_return *loaded;
        auto posts = ref.read(postableRepositoryProvider);
        auto gallery = ref.read(galleryRepositoryProvider);
        auto follows = ref.read(followRepositoryProvider);
        std::optional<ArticleModel> article;
        std::exception_ptr failure;
        try {
            auto reading = posts->getPostableById(id);
            auto post = co_await std::move(reading);
            if (!post) throw std::runtime_error("Postable with ID " + id + " not found");
            if (post->postKind() != PostKind::articles)
                throw std::runtime_error("Postable with ID " + id + " is not an article");
            article = static_cast<const ArticleModel&>(*post);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            reportArticleLoadFailure(failure, id);
            throw ArticleNotFoundException(id);
        }
        if (article->isDetailsFetched()) co_return *article;
        auto completing = withArticleDetails(gallery, follows, *article);
        auto complete = co_await std::move(completing);
        co_return complete;
    },
    platform::Lifetime::autoDispose, nullptr);

}  // namespace quorvane
