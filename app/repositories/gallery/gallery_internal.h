#pragma once
// What the photo service's two halves (reads and the upload) share.
#include <exception>
#include <memory>
#include <string>

#include "app/repositories/gallery/gallery_repository.h"
#include "app/services/error_reporting/sentry_service.h"

namespace quorvane::gallery_detail {

// Reported under "GalleryRepository" and `function` with the extra keys.
void report(std::exception_ptr failure, const char* function, platform::sentry::ValueMap extras);
bool isNotFound(std::exception_ptr failure);
// Developer lines, as the shared logger writes them.
void logError(const std::string& line);
void logWarning(const std::string& line);
bool isCancel(std::exception_ptr failure);
// The failure's kind, status and text, without any URL.
std::string describeFailure(std::exception_ptr failure);
std::vector<PhotoModel> decodeList(const nlohmann::ordered_json* body);

}  // namespace quorvane::gallery_detail

namespace quorvane {

platform::Future<PhotoUploadOutcome> runPhotoUpload(std::shared_ptr<const GalleryRepositoryImpl::Parts> parts,
                                                    PhotoModel photo, UploadProgress onProgress, UploadOptions options);

}  // namespace quorvane

namespace quorvane::gallery_detail {

// DELETE of one photo; failures reported and swallowed.
platform::Future<void> deletePhotoRecord(std::shared_ptr<const GalleryRepositoryImpl::Parts> parts, std::string photoId);

}  // namespace quorvane::gallery_detail
