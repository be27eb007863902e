#include "app/repositories/postable/postable_repository.h"

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/models/postable/poll_post_model.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/date_utils.h"
#include "app/utils/json_fields.h"
#include "platform/async/errors.h"
#include "platform/base/ascii.h"
#include "platform/http/vexo_exception.h"

namespace quorvane {
namespace {

using json_fields::Json;
using platform::Future;

class PostableRequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void report(std::exception_ptr error, const char* name, const std::string& function,
            std::vector<std::pair<std::string, platform::sentry::Value>> extras = {}) {
    platform::sentry::Hint hint = reportHint(name, function);
    for (auto& [k, v] : extras) hint.set(k, std::move(v));
    SentryService::instance().captureException(std::move(error), std::move(hint));
}

std::string statusText(int status) { return std::to_string(status); }

// The text under "id" of an element, for a report.
platform::sentry::Value idOf(const Json& element, const char* key = "id") {
    if (!element.is_object()) return std::string("unknown");
    const Json* id = json_fields::nonNull(element, key);
    if (id == nullptr) return nullptr;
    return id->is_string() ? id->get<std::string>() : id->dump();
}

const platform::VexoException* requestError(const std::exception_ptr& e) {
    return platform::errorAs<platform::VexoException>(e);
}

PostKind kindOf(const Json& element) {
    const Json* type = json_fields::find(element, "postableType");
    if (type == nullptr || !type->is_string()) throw json_fields::JsonTypeError("postableType", "text");
    return PostKind::fromJson(type->get_ref<const std::string&>());
}

// The plain dispatch of a page read: no polls, no promoted posts, no
// activity overlay.
PostablePtr pageItem(const Json& element, const platform::Clock& clock) {
    switch (kindOf(element)) {
        case PostKind::articles:
            return std::make_shared<ArticleModel>(ArticleModel::fromJson(element, clock));
        case PostKind::cases:
            return std::make_shared<CaseModel>(CaseModel::fromJson(element, clock));
        case PostKind::text:
            return std::make_shared<TextPostModel>(TextPostModel::fromJson(element, clock));
        default:
            return nullptr;
    }
}

// Statuses come back to the caller; a 401 still goes through the session.
platform::Options ownStatuses() {
    platform::Options options;
    options.validateStatus = [](int status) { return status != 401; };
    return options;
}

std::optional<PostableFetchFailure> failureOfStatus(int status) {
    if (status == 200 || status == 0) return std::nullopt;
    if (status == 403) return PostableFetchFailure::forbidden;
    if (status == 404 || status == 410) return PostableFetchFailure::notFound;
    return PostableFetchFailure::unavailable;
}

std::vector<PostableSpace> spacesOf(const Json* body) {
    std::vector<PostableSpace> out;
    if (body == nullptr) return out;
    const Json* list = body;
    if (body->is_object()) {
        list = json_fields::find(*body, "data");
        if (list == nullptr || list->is_null()) return out;
    }
    if (!list->is_array()) throw json_fields::JsonTypeError("data", "a list");
    for (const Json& e : *list) out.push_back(PostableSpace::fromJson(e));
    return out;
}

}  // namespace

const char* postableFeedFilterName(PostableFeedFilter filter) {
    switch (filter) {
        case PostableFeedFilter::all: return "all";
        case PostableFeedFilter::personal: return "personal";
        case PostableFeedFilter::favorites: return "favorites";
        case PostableFeedFilter::following: return "following";
    }
    return "all";
}

PostableRepositoryImpl::PostableRepositoryImpl(std::shared_ptr<VexoInstance> api, const platform::Clock& clock)
    : api_(std::move(api)), clock_(clock) {}

// ---------------------------------------------------------------------------
// Decoding

PostablePtr PostableRepositoryImpl::withActivity(PostablePtr post, const Json& json) {
    if (!post || !json.is_object()) return post;
    std::optional<int> count;
    if (const Json* c = json_fields::find(json, "commentCount"); c && c->is_number()) {
        count = static_cast<int>(c->get<double>());
    }
    std::optional<std::vector<FollowModel>> likes;
    if (const Json* l = json_fields::find(json, "likes"); l && l->is_array()) {
        likes.emplace();
        for (const Json& e : *l) {
            if (e.is_object()) likes->push_back(FollowModel::fromJson(e));
        }
    }
    if (!count && !likes) return post;
    switch (post->postKind()) {
        case PostKind::text: {
            if (!likes) return post;
            return std::make_shared<TextPostModel>(static_cast<const TextPostModel&>(*post).copyWith({.likes = likes}));
        }
        case PostKind::poll: {
            if (!likes) return post;
            return std::make_shared<PollPostModel>(static_cast<const PollPostModel&>(*post).copyWith({.likes = likes}));
        }
        case PostKind::cases:
            return std::make_shared<CaseModel>(
                static_cast<const CaseModel&>(*post).copyWith({.commentCount = count, .likes = likes}));
        case PostKind::articles:
            return std::make_shared<ArticleModel>(
                static_cast<const ArticleModel&>(*post).copyWith({.commentCount = count, .likes = likes}));
        default:
            return post;
    }
}

std::vector<PostablePtr> PostableRepositoryImpl::decodePostables(const Json& list, const std::string& operation,
                                                                 const platform::Clock& clock) {
    std::vector<PostablePtr> out;
    if (!list.is_array()) return out;
    out.reserve(list.size());
    for (const Json& element : list) {
        try {
            PostablePtr post;
            switch (kindOf(element)) {
                case PostKind::articles:
                    post = std::make_shared<ArticleModel>(ArticleModel::fromJson(element, clock));
                    break;
                case PostKind::cases:
                    post = std::make_shared<CaseModel>(CaseModel::fromJson(element, clock));
                    break;
                case PostKind::text:
                    post = std::make_shared<TextPostModel>(TextPostModel::fromJson(element, clock));
                    break;
                case PostKind::poll:
                    if (auto poll = PollPostModel::tryFromJson(element)) post = std::make_shared<PollPostModel>(*poll);
                    break;
                case PostKind::promoted:
                    break;
            }
            if (post) out.push_back(withActivity(std::move(post), element));
        } catch (...) {
            report(std::current_exception(), "PostableRepository", operation, {{"post_id", idOf(element)}});
        }
    }
    return out;
}

PostablePtr PostableRepositoryImpl::postableFromJson(const Json& json, const platform::Clock& clock) {
    switch (kindOf(json)) {
        case PostKind::articles: return std::make_shared<ArticleModel>(ArticleModel::fromJson(json, clock));
        case PostKind::cases: return std::make_shared<CaseModel>(CaseModel::fromJson(json, clock));
        case PostKind::text: return std::make_shared<TextPostModel>(TextPostModel::fromJson(json, clock));
        case PostKind::poll: return std::make_shared<PollPostModel>(PollPostModel::summaryFromPostableJson(json));
        case PostKind::promoted: return nullptr;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Reads

Future<PostablePage> PostableRepositoryImpl::getPostables(int page) {
    auto api = api_;
    const platform::Clock& clock = clock_;
    std::exception_ptr failure;
    try {
        auto pending = api->client()->get("/postables", {{"page", {std::to_string(page)}}});
        platform::Response r = co_await std::move(pending);
        if (r.statusCode != 200 && r.statusCode != 0) {
            throw PostableRequestError("Failed to get postables (status: " + statusText(r.statusCode) + ")");
        }
        const Json* body = r.data.json();
        PostablePage out;
        out.page = page;
        const Json* items = nullptr;
        if (body != nullptr && body->is_object()) {
            items = json_fields::nonNull(*body, "posts");
            if (const Json* p = json_fields::find(*body, "page"); p && p->is_number()) {
                out.page = static_cast<int>(p->get<double>());
            }
            const Json* total = json_fields::find(*body, "totalPages");
            out.hasMore = total && total->is_number() ? out.page < static_cast<int>(total->get<double>()) : true;
        } else if (body != nullptr && body->is_array()) {
            items = body;
            out.hasMore = !body->empty();
        }
        if (items != nullptr && items->is_array()) {
            for (const Json& element : *items) {
                try {
                    if (PostablePtr post = pageItem(element, clock)) out.postables.push_back(std::move(post));
                } catch (...) {
                    report(std::current_exception(), "PostableRepository", "getPostables() - parsing individual post",
                           {{"post_id", element.is_object() && json_fields::nonNull(element, "id")
                                            ? idOf(element)
                                            : platform::sentry::Value(std::string("unknown"))},
                            {"post_type", element.is_object() && json_fields::nonNull(element, "postableType")
                                              ? idOf(element, "postableType")
                                              : platform::sentry::Value(std::string("unknown"))}});
                }
            }
        }
        co_return out;
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, "PostableRepository", "getPostables()");
    std::rethrow_exception(failure);
}

Future<PostablePage> PostableRepositoryImpl::getFilteredPostables(PostableFeedFilter filter, int page,
                                                                  std::optional<std::string> query) {
    auto api = api_;
    const platform::Clock& clock = clock_;
    const std::string name = postableFeedFilterName(filter);
    platform::QueryParameters params{{"filter", {name}}};
    if (query) {
        if (std::string q = platform::asciiTrim(*query); !q.empty()) params.push_back({"q", {q}});
    }
    params.push_back({"page", {std::to_string(page)}});
    params.push_back({"limit", {std::to_string(kPostableFeedPageSize)}});
    std::exception_ptr failure;
    try {
        auto pending = api->client()->get("/postables/feed", std::move(params));
        platform::Response r = co_await std::move(pending);
        if (r.statusCode != 200 && r.statusCode != 0) {
            throw PostableRequestError("Failed to get filtered feed: " + statusText(r.statusCode));
        }
        const Json* body = r.data.json();
        if (body == nullptr || !body->is_array()) throw PostableRequestError("filtered feed answer is not a list");
        PostablePage out;
        out.page = page;
        out.hasMore = body->size() >= static_cast<std::size_t>(kPostableFeedPageSize);
        out.postables = decodePostables(*body, "getFilteredPostables()", clock);
        co_return out;
    } catch (...) {
        failure = std::current_exception();
    }
    if (const auto* vexo = requestError(failure)) {
        if (vexo->statusCode() == 404 || vexo->statusCode() == 405) throw FilteredFeedUnavailable();
        report(failure, "PostableRepository", "getFilteredPostables()", {{"filter", name}});
    }
    std::rethrow_exception(failure);
}

Future<PostablePage> PostableRepositoryImpl::getSpacePostables(std::string spaceId, int page) {
    auto api = api_;
    const platform::Clock& clock = clock_;
    std::exception_ptr failure;
    try {
        auto pending = api->client()->get("/postables/space_postables/" + Endpoints::seg(spaceId),
                                          {{"page", {std::to_string(page)}},
                                           {"limit", {std::to_string(kPostableFeedPageSize)}},
                                           {"includePolls", {"true"}}});
        platform::Response r = co_await std::move(pending);
        if (r.statusCode != 200 && r.statusCode != 0) {
            throw PostableRequestError("Failed to get space postables (status: " + statusText(r.statusCode) + ")");
        }
        const Json* body = r.data.json();
        PostablePage out;
        out.page = page;
        if (body != nullptr && body->is_array()) {
            out.hasMore = body->size() >= static_cast<std::size_t>(kPostableFeedPageSize);
            out.postables = decodePostables(*body, "getSpacePostables()", clock);
        }
        co_return out;
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, "PostableRepository", "getSpacePostables()");
    std::rethrow_exception(failure);
}

Future<PostableFetchResult> PostableRepositoryImpl::fetchPostableById(std::string id) {
    auto api = api_;
    const platform::Clock& clock = clock_;
    std::exception_ptr failure;
    try {
        auto pending = api->client()->get("/postables/" + Endpoints::seg(id), {}, ownStatuses());
        platform::Response r = co_await std::move(pending);
        if (auto f = failureOfStatus(r.statusCode)) co_return PostableFetchResult(*f);
        const Json* body = r.data.json();
        if (body == nullptr) throw PostableRequestError("post answer is not JSON");
        PostablePtr post = postableFromJson(*body, clock);
        if (!post) co_return PostableFetchResult(PostableFetchFailure::notFound);
        co_return PostableFetchResult(std::move(post));
    } catch (...) {
        failure = std::current_exception();
    }
    if (const auto* vexo = requestError(failure); vexo && vexo->response) {
        if (auto f = failureOfStatus(vexo->statusCode())) {
            if (*f != PostableFetchFailure::unavailable) co_return PostableFetchResult(*f);
        }
    }
    report(failure, "PostableRepository", "getPostableById()");
    co_return PostableFetchResult(PostableFetchFailure::unavailable);
}

Future<PostablePtr> PostableRepositoryImpl::getPostableById(std::string id) {
    auto pending = fetchPostableById(std::move(id));
    PostableFetchResult result = co_await std::move(pending);
    if (auto* post = std::get_if<PostablePtr>(&result)) co_return *post;
    co_return PostablePtr{};
}

// ---------------------------------------------------------------------------
// Writes

namespace {

enum class Accept { okOrCreated, ok, any };

Future<platform::Response> write(std::shared_ptr<VexoInstance> api, std::string method, std::string path, Json body,
                                 Accept accept, std::string failureText, const char* area, const char* function) {
    std::exception_ptr failure;
    try {
        auto pending = api->client()->request(method, path,
                                              body.is_null() ? platform::RequestData() : platform::RequestData::json(body));
        platform::Response r = co_await std::move(pending);
        const bool ok = accept == Accept::any ||
                        (accept == Accept::ok ? (r.statusCode == 200 || r.statusCode == 0)
                                              : (r.statusCode == 200 || r.statusCode == 201));
        if (!ok) throw PostableRequestError(failureText + std::to_string(r.statusCode) + ")");
        co_return r;
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, area, function);
    std::rethrow_exception(failure);
}

Future<void> discard(Future<platform::Response> f) {
    auto response = co_await std::move(f);
    (void)response;
}

}  // namespace

Future<CaseModel> PostableRepositoryImpl::createCase(CaseModel c) {
    auto pending = write(api_, "POST", "/cases", c.toJson(), Accept::okOrCreated, "Failed to create case (status: ",
                         "CaseRepository", "createCase()");
    platform::Response response = co_await std::move(pending);
    if (const Json* stored = response.data.json(); stored && stored->is_object())
        if (const Json* at = json_fields::nonNull(*stored, "createdAt"))
            if (auto createdAt = dateTimeFromJson(*at)) {
                CaseFields f = c.fields();
                f.createdAt = *createdAt;
                co_return CaseModel(std::move(f));
            }
    co_return c;
}

Future<CaseModel> PostableRepositoryImpl::updateCase(CaseModel c) {
    auto pending = write(api_, "PATCH", "/cases/" + Endpoints::seg(c.id()), c.toJson(), Accept::ok,
                         "Failed to update case (status: ", "CaseRepository", "updateCase()");
    auto response = co_await std::move(pending);
    (void)response;
    co_return c;
}

Future<bool> PostableRepositoryImpl::deleteCase(std::string id) {
    auto pending = write(api_, "DELETE", "/cases/" + Endpoints::seg(id), nullptr, Accept::ok,
                         "Failed to delete case (status: ", "CaseRepository", "deleteCase()");
    auto response = co_await std::move(pending);
    (void)response;
    co_return true;
}

Future<void> PostableRepositoryImpl::createArticle(ArticleModel article) {
    return discard(write(api_, "POST", "/articles", article.toJson(), Accept::any, "", "ArticleRepository",
                         "createArticle()"));
}

Future<void> PostableRepositoryImpl::updateArticle(ArticleModel article) {
    return discard(write(api_, "PATCH", "/articles/" + Endpoints::seg(article.id()), article.toJson(), Accept::ok,
                         "Failed to update article (status: ", "ArticleRepository", "updateArticle()"));
}

Future<void> PostableRepositoryImpl::deleteArticle(std::string id) {
    return discard(write(api_, "DELETE", "/articles/" + Endpoints::seg(id), nullptr, Accept::ok,
                         "Failed to delete article (status: ", "ArticleRepository", "deleteArticle()"));
}

Future<void> PostableRepositoryImpl::createTextPost(TextPostModel post) {
    return discard(write(api_, "POST", "/postables", post.toJson(), Accept::okOrCreated,
                         "Failed to create text post (status: ", "PostableRepository", "createTextPost()"));
}

Future<std::vector<PostableSpace>> PostableRepositoryImpl::shareToSpaces(std::string postId,
                                                                          std::vector<std::string> spaceIds) {
    auto api = api_;
    auto pending = write(api, "POST", Endpoints::postableSpaces(postId), Json{{"spaceIds", spaceIds}},
                         Accept::okOrCreated, "Failed to share case (status: ", "PostableRepository", "shareToSpaces()");
    platform::Response r = co_await std::move(pending);
    std::exception_ptr failure;
    try {
        co_return spacesOf(r.data.json());
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, "PostableRepository", "shareToSpaces()");
    std::rethrow_exception(failure);
}

Future<void> PostableRepositoryImpl::unshareFromSpace(std::string postId, std::string spaceId) {
    return discard(write(api_, "DELETE", Endpoints::postableSpace(postId, spaceId), nullptr, Accept::ok,
                         "Failed to un-share case (status: ", "PostableRepository", "unshareFromSpace()"));
}

Future<std::vector<PostableSpace>> PostableRepositoryImpl::getSharedToSpaces(std::string postId) {
    auto api = api_;
    std::exception_ptr failure;
    try {
        auto pending = api->client()->get(Endpoints::postableSpaces(postId), {}, ownStatuses());
        platform::Response r = co_await std::move(pending);
        if (r.statusCode != 200 && r.statusCode != 0) co_return std::vector<PostableSpace>{};
        co_return spacesOf(r.data.json());
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, "PostableRepository", "getSharedToSpaces()");
    co_return std::vector<PostableSpace>{};
}

}  // namespace quorvane
