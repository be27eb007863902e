#pragma once
// Comments of posts over REST. Only the batch of comment counts the feeds
// need lives here so far; it never raises.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class VexoInstance;

class CommentRepository {
public:
    virtual ~CommentRepository() = default;
    // Post id to its comment count; empty for an empty list (nothing sent),
    // an answer other than 200 with {"data": {...}}, or any failure.
    virtual platform::Future<std::map<std::string, int>> getCommentCountsBatch(std::vector<std::string> postIds) = 0;
};

class CommentRepositoryImpl final : public CommentRepository {
public:
    explicit CommentRepositoryImpl(std::shared_ptr<VexoInstance> api);
    platform::Future<std::map<std::string, int>> getCommentCountsBatch(std::vector<std::string> postIds) override;

private:
    std::shared_ptr<VexoInstance> api_;
};

extern const platform::Provider<std::shared_ptr<CommentRepository>> commentRepositoryProvider;

}  // namespace quorvane
