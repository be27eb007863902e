#include "app/repositories/comments/comment_repository.h"

#include <nlohmann/json.hpp>

#include "app/api/vexo_instance.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/state/providers.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

CommentRepositoryImpl::CommentRepositoryImpl(std::shared_ptr<VexoInstance> api) : api_(std::move(api)) {}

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
            if (it->is_number()) out[it.key()] = static_cast<int>(it->get<double>());
        }
        co_return out;
    } catch (...) {
        failure = std::current_exception();
    }
    SentryService::instance().captureException(failure, reportHint("CommentRepository", "getCommentCountsBatch()"));
    co_return std::map<std::string, int>{};
}

const platform::Provider<std::shared_ptr<CommentRepository>> commentRepositoryProvider(
    "commentRepositoryProvider",
    [](platform::Ref ref) -> std::shared_ptr<CommentRepository> {
        return std::make_shared<CommentRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)));
    },
    platform::Lifetime::kept);

}  // namespace quorvane
