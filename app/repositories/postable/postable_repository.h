#pragma once
// The backend area of posts over REST: the post pages of the feed, the
// server-filtered feeds and the space feeds, one post by id, the writes of
// cases, articles and text posts, and sharing a post to spaces.
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "app/models/cases/case_model.h"
#include "app/models/postable/article_model.h"
#include "app/models/postable/postable_space.h"
#include "app/models/postable/text_post_model.h"
#include "platform/async/future.h"
#include "platform/time/clock.h"

namespace quorvane {

class VexoInstance;

// One page of posts, in the server's order.
struct PostablePage {
    bool hasMore = false;
    int page = 1;
    std::vector<PostablePtr> postables;
};

enum class PostableFetchFailure { forbidden, notFound, unavailable };

// A post, or why there is none.
using PostableFetchResult = std::variant<PostablePtr, PostableFetchFailure>;

// The server offers no filtered feed (it answered 404 or 405).
class FilteredFeedUnavailable : public std::runtime_error {
public:
    FilteredFeedUnavailable() : std::runtime_error("filtered feed unavailable") {}
};

// The wire text of a filter is its name.
enum class PostableFeedFilter { all, personal, favorites, following };
const char* postableFeedFilterName(PostableFeedFilter filter);

constexpr int kPostableFeedPageSize = 20;

class PostableRepository {
public:
    virtual ~PostableRepository() = default;

    virtual platform::Future<PostablePage> getPostables(int page = 1) = 0;
    // Raises FilteredFeedUnavailable when the server has no filtered feed.
    virtual platform::Future<PostablePage> getFilteredPostables(PostableFeedFilter filter, int page = 1,
                                                                std::optional<std::string> query = {}) = 0;
    virtual platform::Future<PostablePage> getSpacePostables(std::string spaceId, int page = 1) = 0;
    // Never fails.
    virtual platform::Future<PostableFetchResult> fetchPostableById(std::string id) = 0;
    // None for every failure.
    virtual platform::Future<PostablePtr> getPostableById(std::string id) = 0;

    // The case as stored: with the backend's creation time when its answer
    // gives one, so every screen counts the case's age from one moment.
    virtual platform::Future<CaseModel> createCase(CaseModel c) = 0;
    virtual platform::Future<CaseModel> updateCase(CaseModel c) = 0;
    virtual platform::Future<bool> deleteCase(std::string id) = 0;
    virtual platform::Future<void> createArticle(ArticleModel article) = 0;
    virtual platform::Future<void> updateArticle(ArticleModel article) = 0;
    virtual platform::Future<void> deleteArticle(std::string id) = 0;
    virtual platform::Future<void> createTextPost(TextPostModel post) = 0;

    virtual platform::Future<std::vector<PostableSpace>> shareToSpaces(std::string postId,
                                                                       std::vector<std::string> spaceIds) = 0;
    virtual platform::Future<void> unshareFromSpace(std::string postId, std::string spaceId) = 0;
    // Empty on any failure.
    virtual platform::Future<std::vector<PostableSpace>> getSharedToSpaces(std::string postId) = 0;
};

class PostableRepositoryImpl final : public PostableRepository {
public:
    explicit PostableRepositoryImpl(std::shared_ptr<VexoInstance> api,
                                    const platform::Clock& clock = platform::Clock::system());

    platform::Future<PostablePage> getPostables(int page = 1) override;
    platform::Future<PostablePage> getFilteredPostables(PostableFeedFilter filter, int page = 1,
                                                        std::optional<std::string> query = {}) override;
    platform::Future<PostablePage> getSpacePostables(std::string spaceId, int page = 1) override;
    platform::Future<PostableFetchResult> fetchPostableById(std::string id) override;
    platform::Future<PostablePtr> getPostableById(std::string id) override;
    platform::Future<CaseModel> createCase(CaseModel c) override;
    platform::Future<CaseModel> updateCase(CaseModel c) override;
    platform::Future<bool> deleteCase(std::string id) override;
    platform::Future<void> createArticle(ArticleModel article) override;
    platform::Future<void> updateArticle(ArticleModel article) override;
    platform::Future<void> deleteArticle(std::string id) override;
    platform::Future<void> createTextPost(TextPostModel post) override;
    platform::Future<std::vector<PostableSpace>> shareToSpaces(std::string postId,
                                                               std::vector<std::string> spaceIds) override;
    platform::Future<void> unshareFromSpace(std::string postId, std::string spaceId) override;
    platform::Future<std::vector<PostableSpace>> getSharedToSpaces(std::string postId) override;

    // A mixed list of a feed page: the server's order kept, polls and the
    // activity overlay included, a bad element reported once and skipped.
    static std::vector<PostablePtr> decodePostables(const nlohmann::ordered_json& list, const std::string& operation,
                                                    const platform::Clock& clock = platform::Clock::system());
    // One post as a single read answers it; none for a promoted post.
    static PostablePtr postableFromJson(const nlohmann::ordered_json& json,
                                        const platform::Clock& clock = platform::Clock::system());
    // The likes and comment count an item carries, laid over its post.
    static PostablePtr withActivity(PostablePtr post, const nlohmann::ordered_json& json);

private:
    std::shared_ptr<VexoInstance> api_;
    const platform::Clock& clock_;
};

}  // namespace quorvane
