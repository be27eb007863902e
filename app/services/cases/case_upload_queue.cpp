#include "app/services/cases/case_upload_queue.h"

#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/views/postable/postable_controller.h"

namespace quorvane {

BackgroundCaseUploadQueue::BackgroundCaseUploadQueue(platform::ProviderContainer& container,
                                                     std::shared_ptr<GalleryRepository> gallery)
    : container_(container), gallery_(std::move(gallery)) {}

void BackgroundCaseUploadQueue::enqueue(std::string caseId, std::vector<PhotoModel> photos,
                                        std::vector<std::string> spaceIds,
                                        std::optional<std::vector<PickedFile>> localFiles,
                                        CasePhotoUploaded onUploaded) {
    (void)spaceIds;
    (void)localFiles;
    if (photos.empty()) return;
    if (onUploaded) onUploaded_[caseId] = std::move(onUploaded);
    for (auto& p : photos) waiting_.push_back(Item{caseId, std::move(p)});
    pump();
}

void BackgroundCaseUploadQueue::pump() {
    while (inFlight_ < kMaxInFlight && !waiting_.empty()) {
        Item next = std::move(waiting_.front());
        waiting_.erase(waiting_.begin());
        ++inFlight_;
        send(std::move(next)).ignore();
    }
}

platform::Future<void> BackgroundCaseUploadQueue::send(Item item) {
    auto self = shared_from_this();
    std::optional<PhotoModel> stored;
    for (int attempt = 0; attempt < kAttempts && !stored; ++attempt) {
        auto pending = gallery_->uploadPhotoWithOutcome(item.photo, {}, UploadOptions{});
        PhotoUploadOutcome outcome = co_await std::move(pending);
        stored = outcome.photo;
        // A refusal or a cancel does not change on a second try.
        if (!stored && !outcome.failed()) break;
    }
    --inFlight_;
    if (stored) {
        try {
            auto controller = platform::notifier(container_, postableControllerProvider);
            controller->replaceCasePhoto(item.caseId, stored, item.photo.id);
        } catch (...) {
            // The controller is gone with its container; nothing to show.
        }
        auto hook = onUploaded_.find(item.caseId);
        if (hook != onUploaded_.end() && hook->second) hook->second(*stored, item.photo.isPrimary);
    }
    pump();
}

const platform::Provider<std::shared_ptr<CaseUploadQueue>> caseUploadQueueProvider(
    "caseUploadQueueProvider",
    [](platform::Ref ref) -> std::shared_ptr<CaseUploadQueue> {
        return std::make_shared<BackgroundCaseUploadQueue>(ref.container(), ref.read(galleryRepositoryProvider));
    },
    platform::Lifetime::kept);

}  // namespace quorvane
