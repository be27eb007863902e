#pragma once
// The queue that sends a created case's photos after the case itself was
// posted: at most three at a time, each photo tried twice. Each stored photo
// replaces its local copy in the loaded case, then the batch's callback
// hears of it.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/photo/photo_model.h"
#include "app/models/photo/picked_file.h"
#include "platform/state/providers.h"

namespace quorvane {

// The stored photo, and whether its local photo was the case's cover.
using CasePhotoUploaded = std::function<void(const PhotoModel& stored, bool wasPrimary)>;

class CaseUploadQueue {
public:
    virtual ~CaseUploadQueue() = default;
    // An empty photo list is ignored.
    virtual void enqueue(std::string caseId, std::vector<PhotoModel> photos, std::vector<std::string> spaceIds = {},
                         std::optional<std::vector<PickedFile>> localFiles = std::nullopt,
                         CasePhotoUploaded onUploaded = {}) = 0;
};

class GalleryRepository;

// Sends through the photo service and swaps stored photos in through the
// post controller of `container`.
class BackgroundCaseUploadQueue final : public CaseUploadQueue,
                                        public std::enable_shared_from_this<BackgroundCaseUploadQueue> {
public:
    static constexpr int kMaxInFlight = 3;
    static constexpr int kAttempts = 2;

    BackgroundCaseUploadQueue(platform::ProviderContainer& container, std::shared_ptr<GalleryRepository> gallery);
    void enqueue(std::string caseId, std::vector<PhotoModel> photos, std::vector<std::string> spaceIds = {},
                 std::optional<std::vector<PickedFile>> localFiles = std::nullopt,
                 CasePhotoUploaded onUploaded = {}) override;

    // Photos waiting or being sent.
    std::size_t pending() const { return waiting_.size() + static_cast<std::size_t>(inFlight_); }

private:
    struct Item {
        std::string caseId;
        PhotoModel photo;
    };
    void pump();
    platform::Future<void> send(Item item);

    platform::ProviderContainer& container_;
    std::shared_ptr<GalleryRepository> gallery_;
    std::vector<Item> waiting_;
    std::map<std::string, CasePhotoUploaded> onUploaded_;
    int inFlight_ = 0;
};

extern const platform::Provider<std::shared_ptr<CaseUploadQueue>> caseUploadQueueProvider;

}  // namespace quorvane
