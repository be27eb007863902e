// g++ 12 misreads the report values' variants moved inside these coroutine
// frames as uninitialised.
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "app/repositories/gallery/gallery_repository.h"

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/repositories/gallery/gallery_internal.h"
#include "platform/async/combinators.h"
#include "platform/async/developer_lines.h"
#include "platform/http/storage_upload_vexo.h"
#include "platform/http/vexo.h"

namespace quorvane {

using Json = nlohmann::ordered_json;
using platform::Future;
using namespace std::chrono_literals;

namespace gallery_detail {

void report(std::exception_ptr failure, const char* function, platform::sentry::ValueMap extras) {
    platform::sentry::Hint hint = reportHint("GalleryRepository", function);
    for (const auto& [key, value] : extras) hint.set(key, value);
    SentryService::instance().captureException(failure, std::move(hint));
}

void logError(const std::string& line) { platform::DeveloperLines::write("ERROR " + line); }
void logWarning(const std::string& line) { platform::DeveloperLines::write("WARN " + line); }

bool isNotFound(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const platform::VexoException& e) {
        return e.statusCode() == 404 || std::string(e.what()).find("404") != std::string::npos;
    } catch (const std::exception& e) {
        return std::string(e.what()).find("404") != std::string::npos;
    } catch (...) {
        return false;
    }
}

bool isCancel(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const platform::VexoException& e) {
        return e.type == platform::VexoExceptionType::cancel;
    } catch (...) {
        return false;
    }
}

std::vector<PhotoModel> decodeList(const Json* body) {
    if (body == nullptr || !body->is_array()) throw std::runtime_error("photos reply is not a list");
    std::vector<PhotoModel> out;
    out.reserve(body->size());
    for (const auto& item : *body) out.push_back(PhotoModel::fromJson(item));
    return out;
}

}  // namespace gallery_detail

using namespace gallery_detail;

namespace {

// Built outside the coroutine: g++ 12 misreads a variant moved within a
// coroutine frame as uninitialised.
platform::sentry::ValueMap parentIdsExtras(const std::vector<std::string>& ids) {
    platform::sentry::ValueMap extras;
    platform::sentry::ValueList requested;
    for (const auto& id : ids) requested.push_back(id);
    extras.set("parentIds", std::move(requested));
    return extras;
}

// Only 200 counts; another success fails with `prefix`, the status and `suffix`.
void require200(const platform::Response& r, const std::string& prefix, const char* suffix = ")") {
    if (r.statusCode != 200) throw std::runtime_error(prefix + std::to_string(r.statusCode) + suffix);
}

std::string photoPath(const std::string& id) { return "/photos/" + Endpoints::seg(id); }
std::string parentPath(const std::string& id) { return "/photos/parent/" + Endpoints::seg(id); }

Future<std::vector<PhotoModel>> byParent(std::shared_ptr<const GalleryRepositoryImpl::Parts> parts,
                                         std::string parentId, bool isRetry) {
    std::exception_ptr failure;
    try {
        auto pending = parts->api->client()->get(parentPath(parentId));
        platform::Response r = co_await std::move(pending);
        co_return decodeList(r.data.json());
    } catch (...) {
        failure = std::current_exception();
    }
    if (isNotFound(failure)) co_return std::vector<PhotoModel>{};
    if (!isRetry && GalleryRepositoryImpl::isBadFileDescriptorForTest(failure)) {
        auto wait = platform::delay(100ms);
        co_await std::move(wait);
        auto again = byParent(parts, parentId, true);
        co_return co_await std::move(again);
    }
    if (isCancel(failure)) co_return std::vector<PhotoModel>{};
    report(failure, "getPhotosByParent()", {});
    co_return std::vector<PhotoModel>{};
}

Future<std::map<std::string, std::vector<PhotoModel>>> byParents(
    std::shared_ptr<const GalleryRepositoryImpl::Parts> parts, std::vector<std::string> ids,
    std::optional<std::vector<ImageTier>> tiers) {
    std::map<std::string, std::vector<PhotoModel>> out;
    if (ids.empty()) co_return out;
    std::exception_ptr failure;
    try {
        platform::QueryParameters query;
        if (tiers) query.push_back({"tiers", {imageTierQuery(*tiers)}});
        auto pending = parts->api->client()->post("/photos/batch/by_parents",
                                                  platform::RequestData::json(Json{{"parentIds", ids}}), query);
        platform::Response r = co_await std::move(pending);
        require200(r, "Failed to batch fetch photos (status: ");
        const Json* body = r.data.json();
        if (body == nullptr || !body->is_object()) throw std::runtime_error("batch reply is not an object");
        auto data = body->find("data");
        if (data == body->end() || !data->is_object()) throw std::runtime_error("batch reply has no data object");
        for (const auto& [parent, photos] : data->items()) out[parent] = decodeList(&photos);
        co_return out;
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, "getPhotosByParentBatch()", parentIdsExtras(ids));
    co_return std::map<std::string, std::vector<PhotoModel>>{};
}

// One photo object, or none for an empty or non-object reply.
Future<std::optional<PhotoModel>> onePhoto(std::shared_ptr<const GalleryRepositoryImpl::Parts> parts,
                                           std::string path, const char* function, const char* idKey,
                                           std::string id, bool emptyIsNone) {
    std::exception_ptr failure;
    try {
        auto pending = parts->api->client()->get(path);
        platform::Response r = co_await std::move(pending);
        const Json* body = r.data.json();
        if (emptyIsNone && (body == nullptr || body->is_null())) co_return std::nullopt;
        if (body == nullptr || !body->is_object() || body->empty()) co_return std::nullopt;
        co_return PhotoModel::fromJson(*body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (isNotFound(failure)) co_return std::nullopt;
    platform::sentry::ValueMap extras;
    extras.set(idKey, id);
    if (std::string(idKey) == "parentId") extras.set("endpoint", path);
    report(failure, function, std::move(extras));
    co_return std::nullopt;
}

Future<void> deleteAt(std::shared_ptr<const GalleryRepositoryImpl::Parts> parts, std::string path,
                      const char* function, std::string failureText, bool rethrow) {
    std::exception_ptr failure;
    try {
        auto pending = parts->api->client()->del(path);
        platform::Response r = co_await std::move(pending);
        require200(r, failureText);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    report(failure, function, {});
    if (rethrow) std::rethrow_exception(failure);
}

Future<PhotoModel> markPrimary(std::shared_ptr<const GalleryRepositoryImpl::Parts> parts, std::string photoId) {
    std::exception_ptr failure;
    try {
        auto pending = parts->api->client()->patch("/photos/actions/primary/" + Endpoints::seg(photoId),
                                                   platform::RequestData::json(Json{{"isPrimary", true}}));
        platform::Response r = co_await std::move(pending);
        require200(r, "Failed to mark photo as primary: ", "");
        const Json* body = r.data.json();
        if (body == nullptr || !body->is_object()) throw std::runtime_error("primary reply is not a photo");
        co_return PhotoModel::fromJson(*body);
    } catch (...) {
        failure = std::current_exception();
    }
    logError("[GalleryRepository] markPhotoAsPrimary error: " + describeFailure(failure));
    report(failure, "markPhotoAsPrimary()", {});
    std::rethrow_exception(failure);
}

Future<std::vector<PhotoModel>> reorder(std::shared_ptr<const GalleryRepositoryImpl::Parts> parts,
                                        std::string parentId, std::vector<PhotoOrder> orders) {
    std::exception_ptr failure;
    try {
        Json list = Json::array();
        for (const auto& o : orders) list.push_back(o.toJson());
        auto pending = parts->api->client()->patch(
            "/photos/actions/reorder", platform::RequestData::json(Json{{"parentId", parentId}, {"photoOrders", list}}));
        platform::Response r = co_await std::move(pending);
        require200(r, "Failed to reorder photos: ", "");
        const Json* body = r.data.json();
        if (body == nullptr || !body->is_object()) throw std::runtime_error("reorder reply is not an object");
        auto updated = body->find("updatedPhotos");
        co_return decodeList(updated == body->end() ? nullptr : &*updated);
    } catch (...) {
        failure = std::current_exception();
    }
    logError("[GalleryRepository] reorderPhotos error: " + describeFailure(failure));
    report(failure, "reorderPhotos()", {});
    std::rethrow_exception(failure);
}

}  // namespace

Future<void> gallery_detail::deletePhotoRecord(std::shared_ptr<const GalleryRepositoryImpl::Parts> parts,
                                               std::string photoId) {
    return deleteAt(std::move(parts), photoPath(photoId), "deletePhoto()", "Failed to delete photo (status: ", false);
}

Json PhotoOrder::toJson() const { return Json{{"photoId", photoId}, {"displayOrder", displayOrder}}; }

platform::Duration finalizeBackoff(platform::Duration base, int attempt) {
    return base * (std::int64_t(1) << std::max(0, attempt - 1));
}

std::shared_ptr<platform::Vexo> defaultGcsUploadVexo(const ImagingConfig& imaging) {
    platform::StorageUploadOptions options;
    options.connectTimeout = 15s;
    options.sendTimeout = 120s;
    options.receiveTimeout = 30s;
    options.httpsOnly = !imaging.loopbackHttp;
    return platform::createStorageUploadVexo(options);
}

GalleryRepositoryImpl::GalleryRepositoryImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<platform::Vexo> storage,
                                             GalleryOptions options)
    : parts_(std::make_shared<Parts>(Parts{std::move(api), std::move(storage), std::move(options)})) {}

GalleryRepositoryImpl::GalleryRepositoryImpl(std::shared_ptr<VexoInstance> api, Uploader uploader)
    : parts_(std::make_shared<Parts>(Parts{std::move(api), nullptr, {}})), uploader_(std::move(uploader)) {}

platform::Future<std::optional<PhotoModel>> GalleryRepositoryImpl::uploadPhoto(PhotoModel photo,
                                                                               std::optional<std::string> usage) {
    if (uploader_) return uploader_(std::move(photo), std::move(usage));
    auto pending = uploadPhotoWithOutcome(std::move(photo), {}, UploadOptions{std::nullopt, std::move(usage), true});
    return std::move(pending).then([](PhotoUploadOutcome outcome) { return outcome.photo; });
}

Future<PhotoUploadOutcome> GalleryRepositoryImpl::uploadPhotoWithOutcome(PhotoModel photo, UploadProgress onProgress,
                                                                         UploadOptions options) {
    return runPhotoUpload(parts_, std::move(photo), std::move(onProgress), std::move(options));
}

Future<std::vector<PhotoModel>> GalleryRepositoryImpl::getPhotosByParent(std::string parentId, bool isRetry) {
    return byParent(parts_, std::move(parentId), isRetry);
}

Future<std::map<std::string, std::vector<PhotoModel>>> GalleryRepositoryImpl::getPhotosByParentBatch(
    std::vector<std::string> parentIds, std::optional<std::vector<ImageTier>> tiers) {
    return byParents(parts_, std::move(parentIds), std::move(tiers));
}

Future<std::optional<PhotoModel>> GalleryRepositoryImpl::getPhotoByParentLast(std::string parentId) {
    std::string path = Endpoints::photosByParentLast(parentId);
    return onePhoto(parts_, path, "getPhotoByParentLast()", "parentId", std::move(parentId), true);
}

Future<std::optional<PhotoModel>> GalleryRepositoryImpl::getPhotoById(std::string photoId) {
    std::string path = photoPath(photoId);
    return onePhoto(parts_, path, "getPhotoById()", "photoId", std::move(photoId), false);
}

Future<void> GalleryRepositoryImpl::deletePhoto(std::string photoId, bool rethrowOnFailure) {
    return deleteAt(parts_, photoPath(photoId), "deletePhoto()", "Failed to delete photo (status: ", rethrowOnFailure);
}

Future<void> GalleryRepositoryImpl::deletePhotosByParent(std::string parentId) {
    return deleteAt(parts_, parentPath(parentId), "deletePhotosByParent()", "Failed to delete photos (status: ", false);
}

Future<PhotoModel> GalleryRepositoryImpl::markPhotoAsPrimary(std::string photoId) {
    return markPrimary(parts_, std::move(photoId));
}

Future<std::vector<PhotoModel>> GalleryRepositoryImpl::reorderPhotos(std::string parentId,
                                                                      std::vector<PhotoOrder> orders) {
    return reorder(parts_, std::move(parentId), std::move(orders));
}

bool GalleryRepositoryImpl::isBadFileDescriptorForTest(std::exception_ptr failure) {
    constexpr const char* kBadFd = "Bad file descriptor";
    try {
        std::rethrow_exception(failure);
    } catch (const platform::VexoException& e) {
        return std::string(e.what()).find(kBadFd) != std::string::npos ||
               e.errorText().find(kBadFd) != std::string::npos || e.message.find(kBadFd) != std::string::npos;
    } catch (const std::exception& e) {
        return std::string(e.what()).find(kBadFd) != std::string::npos;
    } catch (...) {
        return false;
    }
}

}  // namespace quorvane
