#pragma once
// The published state of the case upload queue: per case, its photos and
// how far each got. Values only; every change makes new ones.
#include <optional>
#include <string>
#include <vector>

#include "app/models/photo/photo_model.h"

namespace quorvane {

enum class CasePhotoUploadStatus { queued, uploading, done, failed };

struct CasePhotoUpload {
    // The photo's id when it was enqueued; later attempts send it under new ids.
    std::string localId;
    PhotoModel photo;
    CasePhotoUploadStatus status = CasePhotoUploadStatus::queued;
    double progress = 0.0;
    int attempts = 0;
    std::optional<PhotoModel> uploaded;
    std::optional<std::string> refusal;
    bool captionRefused = false;
    bool retryable = true;

    bool settled() const {
        return status == CasePhotoUploadStatus::done || status == CasePhotoUploadStatus::failed;
    }

    struct Changes {
        std::optional<CasePhotoUploadStatus> status;
        std::optional<double> progress;
        std::optional<int> attempts;
        std::optional<PhotoModel> uploaded;
        std::optional<PhotoModel> photo;
        std::optional<std::string> refusal;
        std::optional<bool> captionRefused;
        std::optional<bool> retryable;
        // No refusal, not caption-refused, retryable, whatever else says.
        bool clearRefusal = false;
    };
    CasePhotoUpload copyWith(Changes changes) const;

    friend bool operator==(const CasePhotoUpload& a, const CasePhotoUpload& b);
};

struct CaseUploadBatch {
    std::string caseId;
    std::vector<CasePhotoUpload> items;
    std::vector<std::string> spaceIds;

    CaseUploadBatch withItems(std::vector<CasePhotoUpload> next) const;

    // Every item settled; true for no items.
    bool settled() const;
    int failed() const { return count(CasePhotoUploadStatus::failed); }
    int done() const { return count(CasePhotoUploadStatus::done); }
    int retryableFailed() const;
    bool allDone() const;
    // 1.0 for no items; else the mean of 1 (done), progress (uploading), 0.
    double progress() const;

    friend bool operator==(const CaseUploadBatch&, const CaseUploadBatch&) = default;

private:
    int count(CasePhotoUploadStatus status) const;
};

// Batches by case id in the order their cases first came.
class CaseUploadBatches {
public:
    const CaseUploadBatch* find(const std::string& caseId) const;
    // Replaces the case's batch in its place, or appends a new case.
    CaseUploadBatches with(CaseUploadBatch batch) const;
    CaseUploadBatches without(const std::string& caseId) const;
    const std::vector<CaseUploadBatch>& batches() const { return batches_; }
    bool empty() const { return batches_.empty(); }
    std::size_t size() const { return batches_.size(); }

    friend bool operator==(const CaseUploadBatches&, const CaseUploadBatches&) = default;

private:
    std::vector<CaseUploadBatch> batches_;
};

// The case has a batch still running or holding a failure.
bool caseUploadsInFlight(const CaseUploadBatches& batches, const std::string& caseId);

}  // namespace quorvane
