#include "app/repositories/gallery/gallery_repository.h"

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/services/error_reporting/sentry_service.h"

namespace quorvane {
namespace {

platform::Future<std::optional<PhotoModel>> fetchLast(std::shared_ptr<VexoInstance> api, std::string parentId) {
    std::exception_ptr failure;
    try {
        auto pendingResponse = api->client()->get(Endpoints::photosByParentLast(parentId));
        platform::Response r = co_await std::move(pendingResponse);
        const nlohmann::ordered_json* body = r.data.json();
        if (body == nullptr || !body->is_object() || body->empty()) co_return std::nullopt;
        co_return PhotoModel::fromJson(*body);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        std::rethrow_exception(failure);
    } catch (const platform::VexoException& e) {
        if (e.statusCode() == 404) co_return std::nullopt;
    } catch (...) {
    }
    platform::sentry::Hint hint;
    hint.set("name", "GalleryRepository");
    hint.set("function", "getPhotoByParentLast()");
    SentryService::instance().captureException(failure, std::move(hint));
    co_return std::nullopt;
}

}  // namespace

GalleryRepositoryImpl::GalleryRepositoryImpl(std::shared_ptr<VexoInstance> api, Uploader uploader)
    : api_(std::move(api)), uploader_(std::move(uploader)) {}

platform::Future<std::optional<PhotoModel>> GalleryRepositoryImpl::getPhotoByParentLast(std::string parentId) {
    return fetchLast(api_, std::move(parentId));
}

platform::Future<std::optional<PhotoModel>> GalleryRepositoryImpl::uploadPhoto(PhotoModel photo,
                                                                               std::optional<std::string> usage) {
    if (!uploader_) return platform::makeReadyFuture(std::optional<PhotoModel>());
    return uploader_(std::move(photo), std::move(usage));
}

}  // namespace quorvane
