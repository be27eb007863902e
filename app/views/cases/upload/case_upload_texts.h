#pragma once
// The texts and keys of the upload cards and the resume banner, apart from
// their widgets so they are checked without a display.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/repositories/cases/case_draft.h"
#include "app/views/cases/upload/case_upload_batch.h"
#include "platform/time/date_time.h"

namespace quorvane {

// "case-upload-tile-<position>" and "case-upload-fix-caption-<position>".
std::string caseUploadTileKey(int position);
std::string caseUploadFixCaptionKey(int position);

// 0-based positions as photo numbers: "Photo 2", "Photos 1, 2 and 4".
std::string recordedPhotoList(const std::vector<int>& positions);
// The record's positions, in order, whose display order is not in `uploaded`.
std::vector<int> missingRecordedPhotos(const CaseUploadRecord& record, const std::set<std::int64_t>& uploaded);

// Parts joined by ", " with " and " before the last.
std::string joinedWithAnd(const std::vector<std::string>& parts);

// The progress card's status line.
std::string caseUploadStatusLine(const CaseUploadBatch& batch);
// A tile's accessible label (position 0-based).
std::string caseUploadTileLabel(const CasePhotoUpload& item, int position, int total);

// The recovery card's texts for `missing` of `recorded` photos.
std::string caseUploadRecoveryHeading(int missing);
std::string caseUploadRecoveryText(const std::vector<int>& missing, int recorded);
std::string caseUploadRecoveryGoneMessage(int gone);

// The resume banner: the draft's summary and its time phrase against `now`.
std::string caseResumeSummary(const CaseDraft& draft);
std::string caseResumeWhen(const platform::DateTime& savedAt, const platform::DateTime& now);
std::string caseResumeText(const CaseDraft& draft, const platform::DateTime& now);

}  // namespace quorvane
