#include "app/views/cases/upload/case_upload_ports.h"

#include "app/services/import/cloud_image_downscale.h"
#include "app/views/cases/upload/case_create_session.h"
#include "app/views/cases/upload/postable_case_upload_host.h"
#include "platform/image/image_jobs.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

platform::Future<std::optional<PreparedPhoto>> prepareOnImagingWorkers(std::vector<std::uint8_t> bytes,
                                                                       bool downscale) {
    std::optional<PreparedPhoto> out;
    try {
        if (downscale) {
            auto pending = platform::image::downscaleToJpegAsync(std::move(bytes), kDownscaleMaxWidth,
                                                                 kDownscaleJpegQuality, true);
            std::optional<std::vector<std::uint8_t>> jpeg = co_await std::move(pending);
            if (jpeg) out = PreparedPhoto{std::move(*jpeg), "image/jpeg"};
        } else {
            auto pending = platform::image::sanitizeForUploadAsync(std::move(bytes));
            platform::image::SanitizedImage clean = co_await std::move(pending);
            out = PreparedPhoto{std::move(clean.bytes), clean.mimeType};
        }
    } catch (...) {
        out.reset();
    }
    co_return out;
}

}  // namespace

const platform::Provider<std::shared_ptr<CaseUploadHost>> caseUploadHostProvider(
    "caseUploadHostProvider",
    [](platform::Ref ref) -> std::shared_ptr<CaseUploadHost> { return postableCaseUploadHost(ref.container()); },
    platform::Lifetime::kept);

const platform::Provider<std::shared_ptr<CaseUploadNotices>> caseUploadNoticesProvider(
    "caseUploadNoticesProvider",
    [](platform::Ref) -> std::shared_ptr<CaseUploadNotices> { return nullptr; }, platform::Lifetime::kept);

const platform::Provider<CaseUploadSettledReport> caseUploadSettledReportProvider(
    "caseUploadSettledReportProvider", [](platform::Ref) -> CaseUploadSettledReport { return reportCaseUploadSettled; },
    platform::Lifetime::kept);

const platform::Provider<ResumedPhotoPreparation> resumedPhotoPreparationProvider(
    "resumedPhotoPreparationProvider",
    [](platform::Ref) -> ResumedPhotoPreparation { return prepareOnImagingWorkers; }, platform::Lifetime::kept);

std::string caseUploadFailureText(int failed) {
    if (failed == 1) return "1 photo did not upload. Open the case to retry.";
    return std::to_string(failed) + " photos did not upload. Open the case to retry.";
}

}  // namespace quorvane
