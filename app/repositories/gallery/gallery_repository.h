#pragma once
// Photos by their owner, and the upload of one photo.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/photo/photo_model.h"
#include "platform/async/future.h"

namespace quorvane {

class VexoInstance;

class GalleryRepository {
public:
    virtual ~GalleryRepository() = default;
    // The owner's latest photo; none when there is none or on failure.
    virtual platform::Future<std::optional<PhotoModel>> getPhotoByParentLast(std::string parentId) = 0;
    // The stored photo, or none when the upload failed or was refused.
    virtual platform::Future<std::optional<PhotoModel>> uploadPhoto(PhotoModel photo,
                                                                    std::optional<std::string> usage = {}) = 0;
};

class GalleryRepositoryImpl final : public GalleryRepository {
public:
    // Runs the photo upload protocol for one photo.
    using Uploader = std::function<platform::Future<std::optional<PhotoModel>>(PhotoModel photo,
                                                                              std::optional<std::string> usage)>;

    // Without an uploader every upload answers none (failed).
    explicit GalleryRepositoryImpl(std::shared_ptr<VexoInstance> api, Uploader uploader = {});

    platform::Future<std::optional<PhotoModel>> getPhotoByParentLast(std::string parentId) override;
    platform::Future<std::optional<PhotoModel>> uploadPhoto(PhotoModel photo,
                                                            std::optional<std::string> usage = {}) override;

private:
    std::shared_ptr<VexoInstance> api_;
    Uploader uploader_;
};

}  // namespace quorvane
