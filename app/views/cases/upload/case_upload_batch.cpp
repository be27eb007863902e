#include "app/views/cases/upload/case_upload_batch.h"

#include <algorithm>

namespace quorvane {

CasePhotoUpload CasePhotoUpload::copyWith(Changes c) const {
    CasePhotoUpload next = *this;
    if (c.status) next.status = *c.status;
    if (c.progress) next.progress = *c.progress;
    if (c.attempts) next.attempts = *c.attempts;
    if (c.uploaded) next.uploaded = std::move(c.uploaded);
    if (c.photo) next.photo = std::move(*c.photo);
    if (c.refusal) next.refusal = std::move(c.refusal);
    if (c.captionRefused) next.captionRefused = *c.captionRefused;
    if (c.retryable) next.retryable = *c.retryable;
    if (c.clearRefusal) {
        next.refusal.reset();
        next.captionRefused = false;
        next.retryable = true;
    }
    return next;
}

bool operator==(const CasePhotoUpload& a, const CasePhotoUpload& b) {
    auto uploadedId = [](const CasePhotoUpload& u) { return u.uploaded ? std::optional(u.uploaded->id) : std::nullopt; };
    return a.localId == b.localId && a.photo.id == b.photo.id && a.status == b.status && a.progress == b.progress &&
           a.attempts == b.attempts && uploadedId(a) == uploadedId(b) && a.photo.caption == b.photo.caption &&
           a.refusal == b.refusal && a.captionRefused == b.captionRefused && a.retryable == b.retryable;
}

CaseUploadBatch CaseUploadBatch::withItems(std::vector<CasePhotoUpload> next) const {
    CaseUploadBatch b = *this;
    b.items = std::move(next);
    return b;
}

bool CaseUploadBatch::settled() const {
    return std::all_of(items.begin(), items.end(), [](const CasePhotoUpload& i) { return i.settled(); });
}

int CaseUploadBatch::count(CasePhotoUploadStatus status) const {
    return static_cast<int>(std::count_if(items.begin(), items.end(), [&](const auto& i) { return i.status == status; }));
}

int CaseUploadBatch::retryableFailed() const {
    return static_cast<int>(std::count_if(items.begin(), items.end(), [](const CasePhotoUpload& i) {
        return i.status == CasePhotoUploadStatus::failed && i.retryable;
    }));
}

bool CaseUploadBatch::allDone() const { return !items.empty() && done() == static_cast<int>(items.size()); }

double CaseUploadBatch::progress() const {
    if (items.empty()) return 1.0;
    double sum = 0.0;
    for (const auto& i : items) {
        if (i.status == CasePhotoUploadStatus::done) sum += 1.0;
        else if (i.status == CasePhotoUploadStatus::uploading) sum += i.progress;
    }
    return sum / static_cast<double>(items.size());
}

const CaseUploadBatch* CaseUploadBatches::find(const std::string& caseId) const {
    for (const auto& b : batches_)
        if (b.caseId == caseId) return &b;
    return nullptr;
}

CaseUploadBatches CaseUploadBatches::with(CaseUploadBatch batch) const {
    CaseUploadBatches next = *this;
    for (auto& b : next.batches_) {
        if (b.caseId == batch.caseId) {
            b = std::move(batch);
            return next;
        }
    }
    next.batches_.push_back(std::move(batch));
    return next;
}

CaseUploadBatches CaseUploadBatches::without(const std::string& caseId) const {
    CaseUploadBatches next = *this;
    std::erase_if(next.batches_, [&](const CaseUploadBatch& b) { return b.caseId == caseId; });
    return next;
}

bool caseUploadsInFlight(const CaseUploadBatches& batches, const std::string& caseId) {
    const CaseUploadBatch* b = batches.find(caseId);
    return b != nullptr && (!b->settled() || b->failed() > 0);
}

}  // namespace quorvane
