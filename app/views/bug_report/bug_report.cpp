#include "app/views/bug_report/bug_report.h"

#include <nlohmann/json.hpp>

#include "app/api/vexo_instance.h"
#include "app/config/root/root_providers.h"
#include "app/core/errors/developer_log.h"
#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/user_message.h"
#include "app/providers/user/current_user_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/services/error_reporting/diagnostics_service.h"
#include "app/services/error_reporting/error_kinds.h"
#include "app/services/support/bug_report_service.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

namespace quorvane {

using Json = nlohmann::ordered_json;
using platform::Future;

BugReportAttachmentItem BugReportAttachmentItem::copyWith(const Changes& c) const {
    BugReportAttachmentItem next = *this;
    if (c.status) next.status = *c.status;
    if (c.progress) next.progress = *c.progress;
    if (c.objectPath) next.objectPath = c.objectPath;
    if (c.errorMessage) next.errorMessage = c.errorMessage;
    if (c.clearError) next.errorMessage.reset();
    return next;
}

BugReportState BugReportState::copyWith(Changes c) const {
    BugReportState next = *this;
    if (c.isLoading) next.isLoading = *c.isLoading;
    next.error = std::move(c.error);
    if (c.issueUrl) next.issueUrl = std::move(c.issueUrl);
    if (c.issueNumber) next.issueNumber = c.issueNumber;
    if (c.triage) next.triage = c.triage;
    if (c.attachments) next.attachments = std::move(*c.attachments);
    if (c.attachmentsUnavailable) next.attachmentsUnavailable = *c.attachmentsUnavailable;
    return next;
}

bool BugReportState::hasUploadsInProgress() const {
    for (const auto& a : attachments)
        if (a.status == BugReportAttachmentStatus::uploading) return true;
    return false;
}

std::vector<BugReportAttachmentItem> BugReportState::completedAttachments() const {
    std::vector<BugReportAttachmentItem> out;
    for (const auto& a : attachments)
        if (a.status == BugReportAttachmentStatus::done && a.objectPath) out.push_back(a);
    return out;
}

BugReportState BugReport::build() {
    ref().onDispose([this] {
        lifetime_.end();
        for (auto& [id, token] : uploadCancelTokens_)
            if (!token.isCancelled()) token.cancel(kClosedReason);
        uploadCancelTokens_.clear();
        runningUploads_.clear();
    });
    return BugReportState{};
}

std::vector<std::string> BugReport::addFiles(const std::vector<AttachmentFile>& files, bool stageOnly) {
    if (files.empty() || !lifetime_.alive() || !mounted()) return {};
    if (state().attachmentsUnavailable) return {"Attachments are temporarily unavailable."};
    std::vector<std::string> messages;
    int room = kBugReportMaxAttachments - static_cast<int>(state().attachments.size());
    std::vector<BugReportAttachmentItem> added;
    for (const AttachmentFile& file : files) {
        if (room <= 0) {
            messages.push_back("You can attach up to 5 files.");
            break;
        }
        const std::string& name = file.name;
        const auto contentType = BugReportAttachmentService::inferContentType(name, file.mimeType);
        std::int64_t size = 0;
        try {
            size = file.readSize();
        } catch (...) {
            DeveloperLog::write(LogLevel::warning,
                                "[bugReport] Could not read attachment size: " + runtimeTypeNameOf(std::current_exception()));
            messages.push_back("Couldn't read \"" + name + "\". Please try another file.");
            continue;
        }
        if (!lifetime_.alive()) return {};
        try {
            BugReportAttachmentService::validate(contentType, size);
        } catch (const BugReportAttachmentException& e) {
            messages.push_back("\"" + name + "\": " + e.message());
            continue;
        }
        BugReportAttachmentItem item;
        item.id = "att-" + std::to_string(nextAttachmentId_++);
        item.file = file;
        item.name = name;
        item.sizeBytes = size;
        item.contentType = *contentType;
        item.status = stageOnly ? BugReportAttachmentStatus::staged : BugReportAttachmentStatus::uploading;
        added.push_back(std::move(item));
        --room;
    }
    if (!added.empty()) {
        auto list = state().attachments;
        list.insert(list.end(), added.begin(), added.end());
        setState(state().copyWith({.attachments = std::move(list)}));
        if (!stageOnly)
            for (const auto& item : added) startUpload(item.id);
    }
    return messages;
}

void BugReport::removeAttachment(const std::string& id) {
    if (auto token = uploadCancelTokens_.find(id); token != uploadCancelTokens_.end()) {
        token->second.cancel(kRemovedReason);
        uploadCancelTokens_.erase(token);
    }
    runningUploads_.erase(id);
    if (!lifetime_.alive()) return;
    auto list = state().attachments;
    std::erase_if(list, [&](const BugReportAttachmentItem& a) { return a.id == id; });
    setState(state().copyWith({.attachments = std::move(list)}));
}

void BugReport::retryAttachment(const std::string& id) {
    if (!lifetime_.alive()) return;
    for (const auto& a : state().attachments) {
        if (a.id != id) continue;
        if (a.status == BugReportAttachmentStatus::uploading) return;
        changeItem(id, {.status = BugReportAttachmentStatus::uploading, .progress = 0.0, .clearError = true});
        startUpload(id);
        return;
    }
}

void BugReport::_uploadStagedAttachments() {
    if (!lifetime_.alive()) return;
    std::vector<std::string> staged;
    for (const auto& a : state().attachments)
        if (a.status == BugReportAttachmentStatus::staged) staged.push_back(a.id);
    for (const auto& id : staged) {
        changeItem(id, {.status = BugReportAttachmentStatus::uploading, .progress = 0.0, .clearError = true});
        startUpload(id);
    }
}

std::vector<Future<void>> BugReport::runningUploads() const {
    std::vector<Future<void>> out;
    for (const auto& [id, task] : runningUploads_) out.push_back(task);
    return out;
}

void BugReport::startUpload(const std::string& id) {
    if (!lifetime_.alive()) return;
    const BugReportAttachmentItem* item = nullptr;
    for (const auto& a : state().attachments)
        if (a.id == id) item = &a;
    if (!item) return;
    std::shared_ptr<BugReportAttachmentService> service;
    try {
        service = ref().read(bugReportAttachmentServiceProvider);
    } catch (...) {
        DeveloperLog::write(LogLevel::warning,
                            "[bugReport] Attachment upload error: " + runtimeTypeNameOf(std::current_exception()));
        failItem(id, BugReportAttachmentException::kUploadFailedText);
        return;
    }
    platform::CancelToken token;
    uploadCancelTokens_[id] = token;
    Future<void> task = uploadTask(shared_from_this(), id, service, item->file, token);
    runningUploads_[id] = task;
    std::weak_ptr<BugReport> weak = weak_from_this();
    // A retry may have replaced both meanwhile; they are recorded together,
    // so the token tells whose they are.
    task.onResult([weak, id, token](const auto*, std::exception_ptr) {
        auto self = weak.lock();
        if (!self) return;
        auto t = self->uploadCancelTokens_.find(id);
        if (t == self->uploadCancelTokens_.end() || !(t->second == token)) return;
        self->uploadCancelTokens_.erase(t);
        self->runningUploads_.erase(id);
    });
}

void BugReport::changeItem(const std::string& id, const BugReportAttachmentItem::Changes& changes) {
    if (!lifetime_.alive() || !mounted()) return;
    auto list = state().attachments;
    bool found = false;
    for (auto& a : list) {
        if (a.id != id) continue;
        a = a.copyWith(changes);
        found = true;
    }
    if (found) setState(state().copyWith({.attachments = std::move(list)}));
}

void BugReport::failItem(const std::string& id, std::string message) {
    changeItem(id, {.status = BugReportAttachmentStatus::failed, .errorMessage = std::move(message)});
}

void BugReport::switchAttachmentsOff() {
    if (!lifetime_.alive() || !mounted()) return;
    setState(state().copyWith({.attachments = std::vector<BugReportAttachmentItem>{}, .attachmentsUnavailable = true}));
}

Future<void> BugReport::uploadTask(std::shared_ptr<BugReport> self, std::string id,
                                   std::shared_ptr<BugReportAttachmentService> service, AttachmentFile file,
                                   platform::CancelToken token) {
    std::weak_ptr<BugReport> weak = self;
    self.reset();
    auto progress = [weak, id](double share) {
        if (auto s = weak.lock()) s->changeItem(id, {.progress = share});
    };
    std::optional<UploadedBugReportAttachment> uploaded;
    std::optional<std::string> failure;
    bool unavailable = false;
    try {
        auto uploading = service->uploadFile(file, token, progress);
        uploaded = co_await std::move(uploading);
    } catch (const BugReportAttachmentException& e) {
        if (e.kind() == AttachmentFailureKind::unavailable) {
            unavailable = true;
        } else {
            failure = e.message();
        }
    } catch (const platform::VexoException& e) {
        if (e.type == platform::VexoExceptionType::cancel) co_return;
        failure = BugReportAttachmentException::kUploadFailedText;
    } catch (...) {
        DeveloperLog::write(LogLevel::warning,
                            "[bugReport] Attachment upload error: " + runtimeTypeNameOf(std::current_exception()));
        failure = BugReportAttachmentException::kUploadFailedText;
    }
    auto s = weak.lock();
    if (!s) co_return;
    if (unavailable) {
        s->switchAttachmentsOff();
    } else if (failure) {
        s->failItem(id, *failure);
    } else if (uploaded) {
        s->changeItem(id, {.status = BugReportAttachmentStatus::done,
                           .progress = 1.0,
                           .objectPath = uploaded->objectPath,
                           .clearError = true});
    }
}

Future<std::optional<SupportSubmissionResult>> BugReport::submitBugReport(std::string screenSize, std::string severity,
                                                                          std::string whatHappened,
                                                                          std::string whatTrying) {
    return submit(shared_from_this(), std::move(screenSize), std::move(severity), std::move(whatHappened),
                  std::move(whatTrying));
}

Future<std::optional<SupportSubmissionResult>> BugReport::submit(std::shared_ptr<BugReport> self,
                                                                 std::string screenSize, std::string severity,
                                                                 std::string whatHappened, std::string whatTrying) {
    auto alive = self->lifetime_.token();
    self->setState(self->state().copyWith({.isLoading = true}));
    std::exception_ptr failure;
    try {
        self->_uploadStagedAttachments();
        for (Future<void>& running : self->runningUploads()) {
            Future<void> waiting = running;
            co_await std::move(waiting);
        }
        if (!alive) co_return std::nullopt;
        std::optional<UserModel> member = self->ref().read(currentUserProvider);
        if (!member) {
            auto loading = self->ref().readFuture(currentUserControllerProvider);
            member = co_await std::move(loading);
            if (!alive) co_return std::nullopt;
        }
        if (!member) {
            self->setState(self->state().copyWith({.isLoading = false, .error = std::string("User not available")}));
            co_return std::nullopt;
        }
        std::optional<std::string> bearer;
        if (auto prefs = self->ref().read(sharedPreferencesProvider)) bearer = currentBearer(*prefs);
        DiagnosticsSnapshot snapshot = self->ref().notifier(diagnosticsServiceProvider)->snapshot(screenSize);
        BugReportService service(member->id.value_or("unknown"), member->email.value_or("unknown"),
                                 bearer.value_or(""), self->ref().read(apiConfigProvider));
        Json attachments = Json::array();
        int n = 0;
        for (const auto& item : self->state().completedAttachments()) {
            attachments.push_back(Json{{"objectPath", *item.objectPath},
                                       {"filename", BugReportAttachmentService::neutralAttachmentName(item.contentType, ++n)},
                                       {"contentType", item.contentType}});
        }
        auto sending = service.submitBugReport(std::move(attachments), std::move(snapshot), severity, whatHappened,
                                               whatTrying);
        SupportSubmissionResult result = co_await std::move(sending);
        if (!alive) co_return std::nullopt;
        self->setState(self->state().copyWith(
            {.isLoading = false, .issueUrl = result.issueUrl, .issueNumber = result.issueNumber, .triage = result.triage}));
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    logUiError(failure, "bugReport.submit");
    if (alive) self->setState(self->state().copyWith({.isLoading = false, .error = userMessageFor(failure)}));
    co_return std::nullopt;
}

const platform::NotifierProvider<BugReport> bugReportProvider("bugReportProvider");

}  // namespace quorvane
