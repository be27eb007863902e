#pragma once
// The photo service: the signed four-step upload of every image, the reads
// of a parent's photos, the deletes, the cover and the order.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/config/imaging/imaging_config.h"
#include "app/models/cases/phi_refusal.h"
#include "app/models/photo/photo_model.h"
#include "platform/async/cancel_token.h"
#include "platform/async/future.h"

namespace platform {
class Vexo;
}

namespace quorvane {

class AppBuses;

class VexoInstance;

// How one upload ended; exactly one case holds.
struct PhotoUploadOutcome {
    bool cancelled = false;
    std::optional<PhotoModel> photo;         // stored
    std::optional<PhiRefusal> refusal;       // with rejectionReason its message
    std::optional<std::string> rejectionReason;
    bool tooLarge = false;

    bool stored() const { return photo.has_value(); }
    // Nothing set: a failure with nothing to tell the member.
    bool failed() const { return !cancelled && !photo && !refusal && !rejectionReason && !tooLarge; }
};

// The fraction of the bytes sent, in [0, 1].
using UploadProgress = std::function<void(double fraction)>;

struct UploadOptions {
    std::optional<platform::CancelToken> cancelToken;
    std::optional<std::string> usage;  // "poll_option", or none
    bool announceRejection = true;
    // The photo's bytes when the caller keeps them (for a later attempt):
    // read in place when the photo carries no body of its own, so an
    // attempt takes no copy of megabytes.
    std::shared_ptr<const std::vector<std::uint8_t>> sharedBody;
    // Set when `sharedBody` is already what prepareUploadBytes made of the
    // photo, under a pixel cap of `maxPixels`: when that cap is no higher
    // than the service's own, the bytes go as they are, with this type,
    // without being looked through again.
    struct Prepared {
        std::string mimeType;
        std::uint64_t maxPixels = 0;
    };
    std::optional<Prepared> prepared;
};

struct PhotoOrder {
    std::string photoId;
    std::int64_t displayOrder = 0;
    nlohmann::ordered_json toJson() const;
};

class GalleryRepository {
public:
    virtual ~GalleryRepository() = default;

    // Never fails: every way an upload ends is an outcome.
    virtual platform::Future<PhotoUploadOutcome> uploadPhotoWithOutcome(PhotoModel photo, UploadProgress onProgress,
                                                                        UploadOptions options) = 0;
    // The stored photo, or none when the upload failed or was refused.
    virtual platform::Future<std::optional<PhotoModel>> uploadPhoto(PhotoModel photo,
                                                                    std::optional<std::string> usage = {}) = 0;

    // Reads answer empty or none on failure.
    virtual platform::Future<std::vector<PhotoModel>> getPhotosByParent(std::string parentId, bool isRetry = false) = 0;
    virtual platform::Future<std::map<std::string, std::vector<PhotoModel>>> getPhotosByParentBatch(
        std::vector<std::string> parentIds, std::optional<std::vector<ImageTier>> tiers = {}) = 0;
    // The owner's latest photo; none when there is none or on failure.
    virtual platform::Future<std::optional<PhotoModel>> getPhotoByParentLast(std::string parentId) = 0;
    virtual platform::Future<std::optional<PhotoModel>> getPhotoById(std::string photoId) = 0;

    // Reported; passed on only with `rethrowOnFailure`.
    virtual platform::Future<void> deletePhoto(std::string photoId, bool rethrowOnFailure = false) = 0;
    virtual platform::Future<void> deletePhotosByParent(std::string parentId) = 0;
    // Failures are reported and passed on.
    virtual platform::Future<PhotoModel> markPhotoAsPrimary(std::string photoId) = 0;
    virtual platform::Future<std::vector<PhotoModel>> reorderPhotos(std::string parentId,
                                                                    std::vector<PhotoOrder> orders) = 0;
};

struct GalleryOptions {
    ImagingConfig imaging = imagingConfig();
    // Where refused uploads are announced (those of the container the
    // repository belongs to); none announces nothing.
    std::shared_ptr<AppBuses> buses;
    // The first wait between finalize attempts; doubled for each further one.
    platform::Duration finalizeBaseDelay = std::chrono::milliseconds(500);
};

// A photo's bytes as they leave the device: orientation applied, metadata
// stripped. Bytes that are so already (an upright JPEG with no metadata
// left, such as one prepared before) come back as they are, not copied.
// Throws platform::image::ImageError.
struct UploadBytes {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::string mimeType;
};
UploadBytes prepareUploadBytes(std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::uint64_t maxPixels);

// The wait before the next finalize attempt: base * 2^(attempt - 1).
platform::Duration finalizeBackoff(platform::Duration base, int attempt);

// The storage client of the upload: no interceptors, so no app headers and no
// bearer; 15/120/30 s; redirects off; https only unless loopback http is
// allowed.
std::shared_ptr<platform::Vexo> defaultGcsUploadVexo(const ImagingConfig& imaging = imagingConfig());

class GalleryRepositoryImpl final : public GalleryRepository {
public:
    // Stands in for the whole upload (tests of the screens that upload).
    using Uploader = std::function<platform::Future<std::optional<PhotoModel>>(PhotoModel photo,
                                                                              std::optional<std::string> usage)>;

    GalleryRepositoryImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<platform::Vexo> storage,
                          GalleryOptions options = {});
    explicit GalleryRepositoryImpl(std::shared_ptr<VexoInstance> api, Uploader uploader = {});

    platform::Future<PhotoUploadOutcome> uploadPhotoWithOutcome(PhotoModel photo, UploadProgress onProgress,
                                                                UploadOptions options) override;
    platform::Future<std::optional<PhotoModel>> uploadPhoto(PhotoModel photo,
                                                            std::optional<std::string> usage = {}) override;
    platform::Future<std::vector<PhotoModel>> getPhotosByParent(std::string parentId, bool isRetry = false) override;
    platform::Future<std::map<std::string, std::vector<PhotoModel>>> getPhotosByParentBatch(
        std::vector<std::string> parentIds, std::optional<std::vector<ImageTier>> tiers = {}) override;
    platform::Future<std::optional<PhotoModel>> getPhotoByParentLast(std::string parentId) override;
    platform::Future<std::optional<PhotoModel>> getPhotoById(std::string photoId) override;
    platform::Future<void> deletePhoto(std::string photoId, bool rethrowOnFailure = false) override;
    platform::Future<void> deletePhotosByParent(std::string parentId) override;
    platform::Future<PhotoModel> markPhotoAsPrimary(std::string photoId) override;
    platform::Future<std::vector<PhotoModel>> reorderPhotos(std::string parentId,
                                                            std::vector<PhotoOrder> orders) override;

    // A failure of the HTTP layer that says "Bad file descriptor".
    static bool isBadFileDescriptorForTest(std::exception_ptr failure);

    struct Parts {
        std::shared_ptr<VexoInstance> api;
        std::shared_ptr<platform::Vexo> storage;
        GalleryOptions options;
    };

private:
    std::shared_ptr<const Parts> parts_;
    Uploader uploader_;
};

}  // namespace quorvane
