#pragma once
// The background upload of a created case's photos, for the signed-in
// session: at most three transfers over all cases, two attempts each, the
// stored photo swapped into the case on screen, and a device record of the
// case's photos so that what never reached the server can be sent again
// after a restart. Everything runs on the UI loop; every step after an
// await checks that this queue is still the live one.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/models/photo/photo_model.h"
#include "app/models/photo/picked_file.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/cases/case_draft.h"
#include "app/views/cases/upload/case_upload_batch.h"
#include "platform/async/cancel_token.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/notifier_provider.h"

namespace quorvane {

// The stored photo, and whether its local photo was the case's cover.
using CasePhotoUploaded = std::function<void(const PhotoModel& stored, bool wasPrimary)>;

class CaseUploadQueue : public platform::Notifier<CaseUploadBatches>,
                        public std::enable_shared_from_this<CaseUploadQueue> {
public:
    static constexpr int kMaxInFlight = 3;
    static constexpr int kMaxAttempts = 2;
    static constexpr double kProgressStep = 0.05;
    static constexpr auto kRetryPause = std::chrono::seconds(2);
    static constexpr const char* kDisposedReason = "case upload queue disposed";

    CaseUploadBatches build() override;

    // An empty photo list does nothing. A record is kept on the device only
    // when `localFiles` matches `photos` one to one.
    virtual void enqueue(std::string caseId, std::vector<PhotoModel> photos, std::vector<std::string> spaceIds = {},
                         std::optional<std::vector<PickedFile>> localFiles = std::nullopt,
                         CasePhotoUploaded onUploaded = {});
    void retry(const std::string& caseId, const std::string& localId);
    void retryAllFailed(const std::string& caseId);
    void retryWithCaption(const std::string& caseId, const std::string& localId, std::optional<std::string> caption);
    void removeFailed(const std::string& caseId, const std::string& localId);
    void dismiss(const std::string& caseId);
    // Sends the recorded photos at those positions again; the answer is how
    // many of their files could not be read.
    platform::Future<int> resumeFromRecord(std::vector<int> indices, CaseUploadRecord record, std::string memberId);

    // Progress cards on screen: no failure notice for their cases.
    void watch(const std::string& caseId) { watchedCases_.insert(caseId); }
    void unwatch(const std::string& caseId) { watchedCases_.erase(caseId); }
    bool watched(const std::string& caseId) const { return watchedCases_.count(caseId) > 0; }

    // Cancels every running transfer and stops every later step, pending
    // record writes included. The session reset runs it at sign-out.
    void dispose();
    bool disposed() const { return !lifetime_.alive(); }
    // Transfers running now.
    int inFlight() const { return inFlight_; }
    // The bytes of a photo still to settle; the published items never carry
    // them, so that a change or a reader copies no photo. None once the
    // photo reached the server or was removed.
    std::shared_ptr<const std::vector<std::uint8_t>> photoBytes(const std::string& caseId,
                                                                const std::string& localId) const;
    // The last pending record write of the case, for tests to wait on.
    platform::Future<void> pendingRecordWrite(const std::string& caseId) const;

private:
    using Item = CasePhotoUpload;
    // Whether this queue, as it is now, is still the live one.
    std::function<bool()> liveness();
    bool alive(std::uint64_t generation) const { return generation == generation_ && lifetime_.alive() && mounted(); }
    void pump();
    std::optional<std::pair<std::string, std::string>> nextQueued() const;
    void prepareAhead();
    platform::Future<void> prepare(std::string caseId, std::string localId, std::uint64_t generation);
    platform::Future<void> upload(std::string caseId, Item item, std::uint64_t generation);
    void update(const std::string& caseId, const std::string& localId,
                const std::function<CasePhotoUpload(const CasePhotoUpload&)>& change);
    void setBatch(CaseUploadBatch batch);
    void maybeSettled(const std::string& caseId);
    void announceFailures(const std::string& caseId, int failed);
    void refreshCase(const std::string& caseId);
    void replaceInCase(const std::string& caseId, const std::string& localId, const std::optional<PhotoModel>& stored);
    platform::Future<void> keepRecord(std::string caseId, std::vector<PhotoModel> photos,
                                      std::vector<PickedFile> localFiles, std::uint64_t generation);
    void writeRecord(const std::string& caseId, CaseUploadRecord record);
    void dropRecord(const std::string& caseId);
    void setRecordCaption(const std::string& caseId, std::int64_t index, std::optional<std::string> caption);
    platform::Future<void> afterPending(platform::Future<void> previous, std::function<platform::Future<void>()> next,
                                        std::uint64_t generation);

    std::uint64_t generation_ = 0;
    std::shared_ptr<GalleryRepository> gallery_;
    int inFlight_ = 0;
    std::map<std::string, platform::MonoTime> stopwatches_;
    std::set<std::string> reportedCases_;
    std::vector<platform::CancelToken> cancelTokens_;
    std::set<std::string> watchedCases_;
    std::map<std::string, CasePhotoUploaded> onUploadedHooks_;
    std::map<std::string, std::string> recordOwners_;
    std::map<std::string, CaseUploadRecord> records_;
    std::map<std::string, platform::Future<void>> recordWrites_;
    std::set<std::string> resumedCases_;
    // By case and local id: the photo's bytes until it settles as uploaded,
    // and whether they were made fit to leave the device ahead of its turn.
    struct KeptBytes {
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;
        bool prepared = false;
        // What the preparation made of them, which an attempt sends as it is.
        std::optional<UploadOptions::Prepared> preparedAs;
    };
    std::map<std::pair<std::string, std::string>, KeptBytes> bodies_;
    // The preparations running now, by the same key.
    std::map<std::pair<std::string, std::string>, platform::Future<void>> preparing_;
    // Renewed at every build, ended at dispose().
    platform::WidgetLifetime lifetime_;
};

// Kept while the session lasts; the end of the session scope disposes it.
extern const platform::NotifierProvider<CaseUploadQueue> caseUploadQueueProvider;

// The failure text of an upload the server refused as too large.
inline constexpr const char* kCasePhotoTooLargeText = "This photo is too large to upload.";

}  // namespace quorvane
