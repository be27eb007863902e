#include "app/views/cases/upload/case_upload_texts.h"

#include <cmath>

#include "app/utils/semantic_labels.h"
#include "app/utils/unicode_text.h"
#include "platform/time/date_format.h"

namespace quorvane {

std::string caseUploadTileKey(int position) { return "case-upload-tile-" + std::to_string(position); }
std::string caseUploadFixCaptionKey(int position) { return "case-upload-fix-caption-" + std::to_string(position); }

std::string joinedWithAnd(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += i + 1 == parts.size() ? " and " : ", ";
        out += parts[i];
    }
    return out;
}

std::string recordedPhotoList(const std::vector<int>& positions) {
    std::vector<std::string> numbers;
    for (int p : positions) numbers.push_back(std::to_string(p + 1));
    return (positions.size() == 1 ? "Photo " : "Photos ") + joinedWithAnd(numbers);
}

std::vector<int> missingRecordedPhotos(const CaseUploadRecord& record, const std::set<std::int64_t>& uploaded) {
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(record.photos.size()); ++i)
        if (!uploaded.count(i)) out.push_back(i);
    return out;
}

std::string caseUploadStatusLine(const CaseUploadBatch& batch) {
    const int total = static_cast<int>(batch.items.size());
    if (!batch.settled())
        return "Uploading photos: " + std::to_string(batch.done()) + " of " + std::to_string(total) + " done";
    const int failed = batch.failed();
    if (failed == 0) return total == 1 ? "Photo uploaded" : "All " + std::to_string(total) + " photos uploaded";
    if (failed == 1) return "1 photo did not upload. It is still on this device.";
    return std::to_string(failed) + " photos did not upload. They are still on this device.";
}

std::string caseUploadTileLabel(const CasePhotoUpload& item, int position, int total) {
    const std::string label = casePhotoSemanticLabel(item.photo.caption, position, total);
    switch (item.status) {
        case CasePhotoUploadStatus::queued:
            return label + ", waiting to upload";
        case CasePhotoUploadStatus::uploading:
            return label + ", uploading, " + std::to_string(static_cast<int>(std::lround(item.progress * 100))) +
                   " percent";
        case CasePhotoUploadStatus::done:
            return label + " uploaded";
        case CasePhotoUploadStatus::failed:
            return label + " did not upload" + (item.refusal ? ": " + *item.refusal : "");
    }
    return label;
}

std::string caseUploadRecoveryHeading(int missing) {
    return missing == 1 ? "1 photo did not finish uploading"
                        : std::to_string(missing) + " photos did not finish uploading";
}

std::string caseUploadRecoveryText(const std::vector<int>& missing, int recorded) {
    return recordedPhotoList(missing) + " of " + std::to_string(recorded) +
           " never reached the server. The app was closed while " + (missing.size() == 1 ? "it was" : "they were") +
           " uploading.";
}

std::string caseUploadRecoveryGoneMessage(int gone) {
    if (gone == 1) return "1 photo is no longer on this device. Add it to the case again.";
    return std::to_string(gone) + " photos are no longer on this device. Add them to the case again.";
}

std::string caseResumeSummary(const CaseDraft& draft) {
    std::vector<std::string> parts;
    if (!draft.photos.empty())
        parts.push_back(draft.photos.size() == 1 ? "1 photo" : std::to_string(draft.photos.size()) + " photos");
    if (draft.cdtCode || (draft.category && !draft.category->empty())) parts.push_back("a procedure");
    if (!text::trim(draft.description).empty()) parts.push_back("a description");
    return joinedWithAnd(parts);
}

std::string caseResumeWhen(const platform::DateTime& savedAt, const platform::DateTime& now) {
    const platform::DateTime saved = savedAt.toLocal();
    const platform::DateTime today = now.toLocal();
    const platform::DateTime dayBefore = today.subtract(std::chrono::hours(24));
    auto sameDay = [](const platform::DateTime& a, const platform::DateTime& b) {
        return a.year() == b.year() && a.month() == b.month() && a.day() == b.day();
    };
    const std::string time = platform::formatDateSkeleton(saved, "jm");
    if (sameDay(saved, today)) return "today at " + time;
    if (sameDay(saved, dayBefore)) return "yesterday at " + time;
    return platform::formatDateSkeleton(saved, "yMMMd");
}

std::string caseResumeText(const CaseDraft& draft, const platform::DateTime& now) {
    const std::string summary = caseResumeSummary(draft);
    return "You have an unfinished case from " + caseResumeWhen(draft.savedAt, now) +
           (summary.empty() ? "" : ": " + summary) + ".";
}

}  // namespace quorvane
