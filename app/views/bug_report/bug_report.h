#pragma once
// Everything an open bug report holds besides its text fields: the
// attachments and their uploads, whether a submission runs, and the outcome
// of the last one. Lives exactly as long as the dialog; closing it cancels
// every running upload.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/support/support_triage.h"
#include "app/services/support/bug_report_attachment_service.h"
#include "app/services/support/support_submission.h"
#include "platform/async/cancel_token.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/notifier_provider.h"

namespace quorvane {

enum class BugReportAttachmentStatus { staged, uploading, done, failed };

struct BugReportAttachmentItem {
    std::string id;  // "att-" and the notifier's counter
    AttachmentFile file;
    std::string name;
    std::int64_t sizeBytes = 0;
    std::string contentType;
    BugReportAttachmentStatus status = BugReportAttachmentStatus::staged;
    double progress = 0;
    std::optional<std::string> objectPath;
    std::optional<std::string> errorMessage;

    struct Changes {
        std::optional<BugReportAttachmentStatus> status;
        std::optional<double> progress;
        std::optional<std::string> objectPath;
        std::optional<std::string> errorMessage;
        bool clearError = false;
    };
    BugReportAttachmentItem copyWith(const Changes& changes) const;
    bool isVideo() const { return contentType.rfind("video/", 0) == 0; }
};

struct BugReportState {
    bool isLoading = false;
    std::optional<std::string> error;
    std::optional<std::string> issueUrl;
    std::optional<std::int64_t> issueNumber;
    std::optional<SupportTriage> triage;
    std::vector<BugReportAttachmentItem> attachments;
    bool attachmentsUnavailable = false;

    // What is not given is kept, except `error`, which is cleared.
    struct Changes {
        std::optional<bool> isLoading;
        std::optional<std::string> error;
        std::optional<std::string> issueUrl;
        std::optional<std::int64_t> issueNumber;
        std::optional<SupportTriage> triage;
        std::optional<std::vector<BugReportAttachmentItem>> attachments;
        std::optional<bool> attachmentsUnavailable;
    };
    BugReportState copyWith(Changes changes) const;

    bool hasUploadsInProgress() const;
    std::vector<BugReportAttachmentItem> completedAttachments() const;
};

class BugReport : public platform::Notifier<BugReportState>, public std::enable_shared_from_this<BugReport> {
public:
    static constexpr const char* kClosedReason = "bug_report_closed";
    static constexpr const char* kRemovedReason = "attachment_removed";

    BugReportState build() override;

    // `screenSize` is width "x" height in logical pixels; `severity` one of
    // "annoying", "blocking", "critical". Nothing on failure (see `error`).
    platform::Future<std::optional<SupportSubmissionResult>> submitBugReport(std::string screenSize,
                                                                              std::string severity,
                                                                              std::string whatHappened,
                                                                              std::string whatTrying);

    // Messages for the member; empty when every file was taken.
    std::vector<std::string> addFiles(const std::vector<AttachmentFile>& files, bool stageOnly = false);
    void removeAttachment(const std::string& id);
    void retryAttachment(const std::string& id);
    void _uploadStagedAttachments();

    // The running uploads, for the submission and for tests.
    std::vector<platform::Future<void>> runningUploads() const;

private:
    void startUpload(const std::string& id);
    void changeItem(const std::string& id, const BugReportAttachmentItem::Changes& changes);
    void failItem(const std::string& id, std::string message);
    void switchAttachmentsOff();
    static platform::Future<void> uploadTask(std::shared_ptr<BugReport> self, std::string id,
                                             std::shared_ptr<BugReportAttachmentService> service,
                                             AttachmentFile file, platform::CancelToken token);
    static platform::Future<std::optional<SupportSubmissionResult>> submit(std::shared_ptr<BugReport> self,
                                                                            std::string screenSize,
                                                                            std::string severity,
                                                                            std::string whatHappened,
                                                                            std::string whatTrying);

    int nextAttachmentId_ = 0;
    std::map<std::string, platform::Future<void>> runningUploads_;
    std::map<std::string, platform::CancelToken> uploadCancelTokens_;
    // Ends when the provider is disposed.
    platform::WidgetLifetime lifetime_;
};

extern const platform::NotifierProvider<BugReport> bugReportProvider;

}  // namespace quorvane
