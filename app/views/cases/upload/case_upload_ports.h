#pragma once
// What the case upload queue reaches outside itself, each through a
// provider so tests put fakes in: the posts on screen (the post controller),
// the failure notice, the settle report and the preparation of resumed
// photos.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/photo/photo_model.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class CaseUploadHost {
public:
    virtual ~CaseUploadHost() = default;
    // The stored photo in place of the local one in the case on screen; none
    // drops the local photo.
    virtual void replaceInCase(const std::string& caseId, const std::string& localId,
                               const std::optional<PhotoModel>& stored) = 0;
    // Loads the case into the posts on screen when it is not there yet.
    virtual platform::Future<void> refreshCase(std::string caseId) = 0;
    // The feeds of those spaces and the personal feed reload.
    virtual void invalidateFeeds(const std::vector<std::string>& spaceIds) = 0;
};

// None by default (nothing on screen to change); the app wires the post
// controller in.
extern const platform::Provider<std::shared_ptr<CaseUploadHost>> caseUploadHostProvider;

class CaseUploadNotices {
public:
    virtual ~CaseUploadNotices() = default;
    // "<n> photos did not upload. Open the case to retry." with "Open".
    virtual void announceFailures(const std::string& caseId, int failed) = 0;
};

// None by default (failures go unannounced); the production wiring puts
// in the root snackbar host's notice.
extern const platform::Provider<std::shared_ptr<CaseUploadNotices>> caseUploadNoticesProvider;

// The first settle of a case: how long it took, how many failed, of how many.
using CaseUploadSettledReport = std::function<void(std::int64_t durationMs, int failed, int photos)>;
// reportCaseUploadSettled by default.
extern const platform::Provider<CaseUploadSettledReport> caseUploadSettledReportProvider;

// Bytes read back from the device made fit to send as on the create path:
// upright, without metadata, downscaled when the setting says so. None when
// they do not decode.
struct PreparedPhoto {
    std::vector<std::uint8_t> bytes;
    std::string mimeType;
};
using ResumedPhotoPreparation =
    std::function<platform::Future<std::optional<PreparedPhoto>>(std::vector<std::uint8_t> bytes, bool downscale)>;
extern const platform::Provider<ResumedPhotoPreparation> resumedPhotoPreparationProvider;

// The failure notice's text.
std::string caseUploadFailureText(int failed);

}  // namespace quorvane
