#pragma once
// Comments of posts over REST: the pages of a post, one comment, writing and
// deleting a comment, and the comment counts of many posts.
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/comment/comment.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class VexoInstance;

class CommentRepository {
public:
    virtual ~CommentRepository() = default;
    // Without an offset the server's newest page; with one, a window counted
    // from the oldest comment. A 404 or 400 gives an empty list without a
    // report; any other failure is reported and raised.
    virtual platform::Future<std::vector<Comment>> getCommentsByPost(std::string postId,
                                                                    std::optional<int> offset = std::nullopt,
                                                                    std::optional<int> limit = std::nullopt);
    // None on any failure; nothing is reported.
    virtual platform::Future<std::optional<Comment>> getCommentById(std::string commentId);
    // The answer's "success"; a patient-data refusal is raised as
    // PhiRefusal, every other failure is reported and gives false.
    virtual platform::Future<bool> createComment(Comment comment);
    // True on 200; every failure is reported and raised.
    virtual platform::Future<bool> deleteComment(std::string commentId);
    // Post id to its comment count; empty for an empty list (nothing sent),
    // an answer other than 200 with {"data": {...}}, or any failure.
    virtual platform::Future<std::map<std::string, int>> getCommentCountsBatch(std::vector<std::string> postIds) = 0;
};

class CommentRepositoryImpl final : public CommentRepository {
public:
    explicit CommentRepositoryImpl(std::shared_ptr<VexoInstance> api);
    platform::Future<std::vector<Comment>> getCommentsByPost(std::string postId, std::optional<int> offset = std::nullopt,
                                                             std::optional<int> limit = std::nullopt) override;
    platform::Future<std::optional<Comment>> getCommentById(std::string commentId) override;
    platform::Future<bool> createComment(Comment comment) override;
    platform::Future<bool> deleteComment(std::string commentId) override;
    platform::Future<std::map<std::string, int>> getCommentCountsBatch(std::vector<std::string> postIds) override;

    // A failure that means "nothing to list": the HTTP client's error with
    // status 404 or 400; for an error that is not the HTTP client's, its text
    // naming 404 or 400. The treatments reuse it.
    static bool isEmptyListStatus(std::exception_ptr failure);

private:
    std::shared_ptr<VexoInstance> api_;
};

extern const platform::Provider<std::shared_ptr<CommentRepository>> commentRepositoryProvider;

}  // namespace quorvane
