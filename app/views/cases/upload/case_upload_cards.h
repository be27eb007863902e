#pragma once
// The cards that put a case's background upload in front of the member: the
// progress card of the queue's batch (retry, caption fixing, removal), the
// recovery card that offers again the recorded photos an earlier run never
// sent, and the banner that offers an unfinished Create Case draft.
#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/repositories/cases/case_draft.h"
#include "app/views/cases/upload/case_upload_batch.h"
#include "platform/async/event_loop.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class CaseUploadNotices;

class CaseUploadQueue;

class CaseUploadProgressCard : public Gtk::Box {
public:
    static constexpr auto kLinger = std::chrono::seconds(4);
    CaseUploadProgressCard(platform::ProviderContainer& container, std::string caseId);
    ~CaseUploadProgressCard() override;

    // Opens the caption dialog of the photo at `position`.
    void editCaption(int position);
    // Asks, then removes every failed photo.
    void confirmRemoval();

private:
    void show(const std::optional<CaseUploadBatch>& batch);
    Gtk::Widget* tile(const CasePhotoUpload& item, int position, int total);

    std::string caseId_;
    std::shared_ptr<CaseUploadQueue> queue_;
    std::optional<CaseUploadBatch> batch_;
    std::string status_;
    bool lingerStarted_ = false;
    platform::TimerHandle linger_;
    platform::WidgetLifetime lifetime_;
};

class CaseUploadRecoveryCard : public Gtk::Box {
public:
    CaseUploadRecoveryCard(platform::ProviderContainer& container, std::string caseId,
                           std::set<std::int64_t> uploadedDisplayOrders, bool detailsLoaded);
    ~CaseUploadRecoveryCard() override;
    // The page's inputs changed.
    void setInputs(std::set<std::int64_t> uploadedDisplayOrders, bool detailsLoaded);

    void resend();
    void forget();

private:
    void rebuild();

    platform::ProviderContainer& container_;
    std::string caseId_;
    std::set<std::int64_t> uploaded_;
    bool detailsLoaded_ = false;
    std::string memberId_;
    std::optional<CaseUploadRecord> record_;
    bool busy_ = false;
    bool hasBatch_ = false;
    std::optional<std::string> message_;
    platform::WidgetLifetime lifetime_;
};

class CaseResumeBanner : public Gtk::Box {
public:
    CaseResumeBanner(const CaseDraft& draft, std::function<void()> onResume, std::function<void()> onStartOver);
    static std::string summary(const CaseDraft& draft);
};

// The queue's failure notice on the app's root snackbar host, which the
// production wiring puts in caseUploadNoticesProvider; "Open" hands the
// case's location to `open` (the wiring's goes to it on the signed-in
// router; without one the notice has no way there and "Open" only closes it).
std::shared_ptr<CaseUploadNotices> rootSnackbarCaseUploadNotices(
    std::function<void(const std::string& location)> open);

}  // namespace quorvane
