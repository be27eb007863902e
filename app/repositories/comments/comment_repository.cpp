#include "app/repositories/comments/comment_repository.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/models/cases/phi_refusal.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/async/best_effort.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

void reportCommentFailure(std::exception_ptr failure, const char* function) {
    SentryService::instance().captureException(failure, reportHint("CommentRepository", function));
}

std::string statusFailureText(const char* what, int status) {
    return std::string("Failed to ") + what + " comment (status: " + std::to_string(status) + ")";
}

}  // namespace

CommentRepositoryImpl::CommentRepositoryImpl(std::shared_ptr<VexoInstance> api) : api_(std::move(api)) {}

// The base answers as a backend without these reads would; tests of other
// features override only what they use.
platform::Future<std::vector<Comment>> CommentRepository::getCommentsByPost(std::string, std::optional<int>,
                                                                           std::optional<int>) {
    return platform::Future<std::vector<Comment>>::ready({});
}
platform::Future<std::optional<Comment>> CommentRepository::getCommentById(std::string) {
    return platform::Future<std::optional<Comment>>::ready(std::nullopt);
}
platform::Future<bool> CommentRepository::createComment(Comment) { return platform::Future<bool>::ready(false); }
platform::Future<bool> CommentRepository::deleteComment(std::string) { return platform::Future<bool>::ready(false); }

bool CommentRepositoryImpl::isEmptyListStatus(std::exception_ptr failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const platform::VexoException& e) {
        const int status = e.statusCode();
        return e.response.has_value() && (status == 404 || status == 400);
    } catch (const std::exception& e) {
        const std::string text = e.what();
        return text.find("404") != std::string::npos || text.find("400") != std::string::npos;
    } catch (...) {
        return false;
    }
}

platform::Future<std::vector<Comment>> CommentRepositoryImpl::getCommentsByPost(std::string postId,
                                                                               std::optional<int> offset,
                                                                               std::optional<int> limit) {
    auto api = api_;
    std::exception_ptr failure;
    try {
        platform::QueryParameters query;
        if (offset) {
            query.push_back({"offset", {std::to_string(*offset)}});
            query.push_back({"limit", {std::to_string(limit.value_or(100))}});
        }
        auto pending = api->client()->get("/comments/by_post/" + Endpoints::seg(postId), std::move(query));
        platform::Response r = co_await std::move(pending);
        if (r.statusCode != 200) co_return std::vector<Comment>{};
        const Json* body = r.data.json();
        if (body == nullptr || !body->is_array()) throw std::runtime_error("comments page is not a JSON array");
        std::vector<Comment> out;
        out.reserve(body->size());
        for (const Json& item : *body) out.push_back(Comment::fromJson(item));
        co_return out;
    } catch (...) {
        failure = std::current_exception();
    }
    if (isEmptyListStatus(failure)) co_return std::vector<Comment>{};
    reportCommentFailure(failure, "getCommentsByPost()");
    std::rethrow_exception(failure);
}

platform::Future<std::optional<Comment>> CommentRepositoryImpl::getCommentById(std::string commentId) {
    auto api = api_;
    try {
        auto pending = api->client()->get("/comments/" + Endpoints::seg(commentId));
        platform::Response r = co_await std::move(pending);
        const Json* body = r.data.json();
        if (r.statusCode != 200 || body == nullptr || !body->is_object()) co_return std::nullopt;
        co_return Comment::fromJson(*body);
    } catch (...) {
        platform::noteIgnoredFailure("comment by id", std::current_exception());
    }
    co_return std::nullopt;
}

platform::Future<bool> CommentRepositoryImpl::createComment(Comment comment) {
    auto api = api_;
    std::exception_ptr failure;
    try {
        auto pending = api->client()->post("/comments", platform::RequestData::json(comment.toJson()));
        platform::Response r = co_await std::move(pending);
        if (r.statusCode != 200) throw std::runtime_error(statusFailureText("create", r.statusCode));
        const Json* body = r.data.json();
        if (body == nullptr || !body->is_object() || !body->contains("success") || !(*body)["success"].is_boolean()) {
            throw std::runtime_error("create comment answer without a boolean \"success\"");
        }
        co_return (*body)["success"].get<bool>();
    } catch (...) {
        failure = std::current_exception();
    }
    if (auto refusal = PhiRefusal::fromVexoException(failure)) throw *refusal;
    reportCommentFailure(failure, "createComment()");
    co_return false;
}

platform::Future<bool> CommentRepositoryImpl::deleteComment(std::string commentId) {
    auto api = api_;
    std::exception_ptr failure;
    try {
        auto pending = api->client()->del("/comments/" + Endpoints::seg(commentId));
        platform::Response r = co_await std::move(pending);
        if (r.statusCode != 200 && r.statusCode != 0) throw std::runtime_error(statusFailureText("delete", r.statusCode));
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    reportCommentFailure(failure, "deleteComment()");
    std::rethrow_exception(failure);
}

platform::Future<std::map<std::string, int>> CommentRepositoryImpl::getCommentCountsBatch(
    std::vector<std::string> postIds) {
    std::map<std::string, int> out;
    if (postIds.empty()) co_return out;
    auto api = api_;
    std::exception_ptr failure;
    try {
        auto pending = api->client()->post("/comments/batch/counts",
                                           platform::RequestData::json(Json{{"postableIds", postIds}}));
        platform::Response r = co_await std::move(pending);
        const Json* body = r.data.json();
        const Json* data = r.statusCode == 200 && body && body->is_object() && body->contains("data")
                               ? &(*body)["data"]
                               : nullptr;
        if (data == nullptr || !data->is_object()) co_return out;
        for (auto it = data->begin(); it != data->end(); ++it) {
            if (!it->is_number()) throw std::runtime_error("comment count is not a number");
            out[it.key()] = static_cast<int>(it->get<double>());
        }
        co_return out;
    } catch (...) {
        failure = std::current_exception();
    }
    reportCommentFailure(failure, "getCommentCountsBatch()");
    co_return std::map<std::string, int>{};
}

const platform::Provider<std::shared_ptr<CommentRepository>> commentRepositoryProvider(
    "commentRepositoryProvider",
    [](platform::Ref ref) -> std::shared_ptr<CommentRepository> {
        return std::make_shared<CommentRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)));
    },
    platform::Lifetime::kept);

}  // namespace quorvane
