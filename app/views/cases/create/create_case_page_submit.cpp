// The Create Case page's submit: the title check, the case record, the hand
// over to the post controller, and what the controller's state says after.
#include <algorithm>
#include <set>

#include "app/config/root/root_providers.h"
#include "app/config/router/records/cases.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/cases/case_draft_store.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/import/instagram_import_service.h"
#include "app/utils/uuid_text.h"
#include "app/views/cases/create/create_case_destinations.h"
#include "app/views/cases/create/create_case_page.h"
#include "app/views/cases/procedure/case_title.h"
#include "app/views/cases/upload/case_create_session.h"
#include "app/views/cases/upload/case_upload_queue.h"
#include "app/views/photo/uploader_controller.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/shared/unsaved_changes/unsaved_changes_guard.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/scroll_into_view.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

std::string createCaseTrimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\n\r\f\v") - first + 1);
}

constexpr const char* kImportedTitleCheck = "Check this title for names or chart numbers, then press Create again.";

// Closes the notice that the case's photos are uploading once the case's
// upload has settled, so it never contradicts the case page's upload strip.
// Lives as long as the notice.
void closeWhenPhotosSettle(platform::ProviderContainer& container, const std::string& caseId,
                           const std::shared_ptr<platform::SnackbarController>& notice) {
    auto watch = std::make_shared<platform::ProviderSubscription>();
    auto queued = std::make_shared<bool>(false);
    std::weak_ptr<platform::SnackbarController> weakNotice = notice;
    *watch = platform::listen(container, caseUploadQueueProvider,
                              [weakNotice, caseId, queued](const CaseUploadBatches*, const CaseUploadBatches& batches) {
                                  const CaseUploadBatch* batch = batches.find(caseId);
                                  if (batch) *queued = true;
                                  // Settled, or dismissed after it was queued.
                                  const bool settled = batch ? batch->settled() : *queued;
                                  if (!settled) return;
                                  if (auto n = weakNotice.lock()) n->close();
                              });
    notice->closed().whenComplete([watch] { watch->close(); }).ignore();
}

}  // namespace

platform::Future<void> CreateCasePage::createCase() {
    if (submitting_) co_return;
    if (!missing().empty()) co_return;
    if (stagedCount() > 0 && !attestation_) co_return;
    submitting_ = true;
    refresh();
    auto alive = lifetime_.token();

    const std::string typed = createCaseTrimmed(title_->text());
    const bool holdsImported = importedTitle_ && title_->text() == *importedTitle_;
    if (holdsImported && !importedTitleConfirmed_) {
        importedTitleConfirmed_ = true;
        titleError_ = kImportedTitleCheck;
        title_->validate();
        submitting_ = false;
        refresh();
        co_return;
    }
    const bool useTyped = (titleEdited_ || holdsImported) && !typed.empty();
    const std::string title = useTyped ? typed : createCaseTrimmed(composedTitle());
    if (title.empty() || !get_mapped()) {
        submitting_ = false;
        refresh();
        co_return;
    }
    SentryService::instance().captureUIEvent("CreateCaseButtonPressed");

    std::string userId;
    try {
        auto pending = platform::readFuture(container_, currentUIDAsyncProvider);
        userId = co_await std::move(pending);
    } catch (...) {
        userId.clear();
    }
    if (!alive) co_return;
    if (userId.empty()) {
        WidgetSnackBarContext context(*this);
        SnackBarMessenger::showError(context, "User ID not available", std::chrono::seconds(4));
        submitting_ = false;
        refresh();
        co_return;
    }

    underWay_ = true;
    saveTimer_.cancel();
    storyError_.reset();
    titleError_.reset();
    title_->validate();
    story_->validate();
    if (session_) session_->submitted();
    if (!selected_.empty()) {
        CaseLastSpacesStore(platform::read(container_, sharedPreferencesProvider)).write(userId, selected_).ignore();
    }

    const UploaderState staged = lastStaged_.value_or(UploaderState{});
    CaseCreateRequest request;
    request.attestation = attestation_;
    request.photoCaptions = perPhotoCaptions();
    request.procedureStages = procedureStages();
    request.displayVariants = staged.displayVariants;
    for (const StagedFile& f : staged.files)
        if (f) request.files.push_back(*f);
    request.primaryFileIndex = staged.primaryFileIndex;
    std::vector<std::optional<std::string>> stages;
    for (const auto& [path, stage] : request.procedureStages) stages.emplace_back(stage);
    const std::string status = computeStatusFromPhotoStages(stages);
    if (procedureValue_.metadata.cdtCode) request.cdtCode = procedureValue_.metadata.cdtCode->code;
    request.toothNumber = procedureValue_.metadata.photoToothNumber();

    const bool photos = !request.files.empty();
    const std::set<std::string> distinct(selected_.begin(), selected_.end());
    auto controller = platform::notifier(container_, postableControllerProvider);
    caseId_ = newUuidText();
    hadPhotos_ = photos;
    awaitingResult_ = true;
    if (enableMultiSpace_ && selected_.size() > 1) {
        multiSpace_ = true;
        spaceCount_ = static_cast<int>(distinct.size());
        request.theCase = CaseModel::forMultiSpaceCreation({.createdAt = openedAt_,
                                                            .description = storyText_,
                                                            .featured = featured_,
                                                            .id = caseId_,
                                                            .ownerId = userId,
                                                            .primaryCdtCode = request.cdtCode,
                                                            .published = showInFeed_,
                                                            .spaceIds = selected_,
                                                            .statusRaw = status,
                                                            .title = title,
                                                            .titleIsDerived = !useTyped});
        // The same case again, under a new id, for the spaces given.
        platform::ProviderContainer* container = &container_;
        const CaseCreateRequest again = request;
        retry_ = [container, again, userId](std::vector<std::string> ids) {
            // Only for the member who made the case: after a sign-out the
            // snackbar's Retry posts nothing.
            if (platform::read(*container, currentUIDProvider) != std::optional<std::string>(userId))
                return platform::Future<MultiSpacePostResult>::failed(
                    std::make_exception_ptr(std::runtime_error("another member is signed in")));
            CaseCreateRequest copy = again;
            CaseFields f = copy.theCase.fields();
            f.id = newUuidText();
            f.spaceIds = ids;
            copy.theCase = CaseModel(std::move(f));
            return platform::notifier(*container, postableControllerProvider)
                ->createCaseMultiSpace(std::move(copy), std::move(ids));
        };
        controller->createCaseMultiSpace(std::move(request), selected_).ignore();
    } else {
        multiSpace_ = false;
        CaseFields f;
        f.id = caseId_;
        f.ownerId = userId;
        f.title = title;
        f.description = storyText_;
        f.createdAt = openedAt_;
        if (!selected_.empty()) f.spaceId = selected_.front();
        f.published = showInFeed_;
        f.featured = featured_;
        f.statusRaw = status;
        f.primaryImageIndex = 0;
        f.primaryCdtCode = request.cdtCode;
        f.titleIsDerived = !useTyped;
        f.statusOverride = false;
        request.theCase = CaseModel(std::move(f));
        controller->createCase(std::move(request)).ignore();
    }
    refresh();
}

void CreateCasePage::onController(const PostableState& state) {
    const std::optional<StateStatus> previous = lastUpdateStatus_;
    lastUpdateStatus_ = state.updateStatus;
    if (awaitingResult_ && state.updateStatus == StateStatus::success && previous != StateStatus::success) {
        onCreated(state);
        return;
    }
    if (underWay_ && state.updateStatus == StateStatus::error && previous != StateStatus::error) onFailed(state);
}

void CreateCasePage::onCreated(const PostableState& state) {
    awaitingResult_ = false;
    submitting_ = false;
    created_ = true;
    if (session_) session_->finish(true);
    saveTimer_.cancel();
    changed_ = false;
    const std::string userId = draftUserId();
    if (store_ && !userId.empty()) {
        std::shared_ptr<CaseDraftStore> store = store_;
        [](std::shared_ptr<CaseDraftStore> s, std::string id) -> platform::Future<void> {
            auto pending = s->clear(std::move(id));
            co_await std::move(pending);
        }(store, userId).ignore();
    }

    std::optional<int> draftsLeft;
    std::optional<std::string> nextImported;
    if (imported_) {
        // The post became a case: a later download shows it as imported.
        if (imported_->source == CaseImportSource::instagramExport && !imported_->fingerprint.empty() &&
            platform::read(container_, instagramV2EnabledProvider)) {
            if (auto ledger = platform::read(container_, instagramImportLedgerProvider))
                ledger->record(draftUserId(), imported_->fingerprint).ignore();
        }
        std::shared_ptr<CaseImportDrafts> drafts = platform::read(container_, caseImportDraftsProvider);
        if (drafts) {
            drafts->remove(imported_->id);
            int left = 0;
            for (const CaseImportDraft& d : drafts->drafts()) {
                if (d.source != imported_->source) continue;
                if (!nextImported) nextImported = d.id;
                ++left;
            }
            if (nextImported) draftsLeft = left;
        }
        imported_.reset();
    }

    const std::optional<std::string> newId = multiSpace_ ? state.createdCaseId : std::optional<std::string>(caseId_);
    std::vector<std::string> failedIds = multiSpace_ ? state.failedSpaceIds : std::vector<std::string>{};
    std::vector<std::string> failedNames;
    for (const std::string& id : failedIds) failedNames.push_back(spaceName(id));
    const CreateCaseNotice notice = createCaseNotice({.failedSpaceNames = failedNames,
                                                      .failedPhotoUploads = state.failedPhotoUploads,
                                                      .hadPhotos = hadPhotos_,
                                                      .spaceCount = spaceCount_,
                                                      .importedDraftsLeft = draftsLeft,
                                                      .canRetry = static_cast<bool>(retry_)});
    // The notice outlives the page: it goes on the root host, and its
    // actions hold nothing of the page.
    if (platform::SnackbarHost* host = platform::SnackbarHost::root()) {
        platform::SnackbarOptions options{.message = notice.message, .duration = notice.duration};
        if (notice.actionLabel == "Retry") {
            RetrySpaces retry = retry_;
            options.actionLabel = "Retry";
            options.onAction = [host, retry, failedIds, failedNames] {
                if (platform::SnackbarHost::root() != host) return;
                retryFailedSpaces(*host, retry, failedIds, failedNames).ignore();
            };
        } else if (notice.actionLabel == "Open next" && nextImported) {
            platform::ProviderContainer* container = &container_;
            platform::Router* router = platform::routerOf(*this);
            std::weak_ptr<platform::Router> weakRouter =
                router ? router->weak_from_this() : std::weak_ptr<platform::Router>();
            const std::string next = *nextImported;
            options.actionLabel = "Open next";
            options.onAction = [container, weakRouter, next] {
                if (auto drafts = platform::read(*container, caseImportDraftsProvider)) drafts->markPending(next);
                if (auto r = weakRouter.lock()) r->push(CreateCasePageRoute{}.location()).ignore();
            };
        }
        auto shown = host->showSnackbar(std::move(options));
        if (notice.whileUploading && newId && !newId->empty()) closeWhenPhotosSettle(container_, *newId, shown);
    }
    replaceWithCase(newId);
}

void CreateCasePage::replaceWithCase(const std::optional<std::string>& caseId) {
    guard_->approveLeaving();
    platform::Router* router = platform::routerOf(*this);
    if (!router) return;
    if (caseId && !caseId->empty()) {
        CaseDetailPageRoute route;
        route.caseId = *caseId;
        router->pushReplacement(route.location()).ignore();
        return;
    }
    if (router->canPop()) router->pop();
    else router->go("/");
}

void CreateCasePage::onFailed(const PostableState& state) {
    awaitingResult_ = false;
    submitting_ = false;
    underWay_ = false;
    refresh();
    // Autosave resumes: the form is stored again.
    markDraftDirty();
    if (state.phiRefusal) {
        showPhiRefusal(*state.phiRefusal);
        return;
    }
    auto alive = lifetime_.token();
    if (state.attestationFailed) {
        CDialog{.title = "Privacy statement not saved",
                .content = "Nothing was published. Check your connection and try again.",
                .type = DialogType::alert}
            .show(*this)
            .ignore();
        return;
    }
    [](CreateCasePage* page, platform::WidgetLifetime::Token alive) -> platform::Future<void> {
        auto asked = CDialog{.title = "Couldn't create the case",
                             .content = "Your draft is saved. Try again.",
                             .type = DialogType::confirmation,
                             .confirmLabel = std::string("Retry"),
                             .confirmKey = std::string("create-case-retry"),
                             .closesWithContext = true}
                         .show(*page);
        const bool retry = co_await std::move(asked);
        if (alive && retry) page->createCase().ignore();
    }(this, alive).ignore();
}

void CreateCasePage::showPhiRefusal(const PhiRefusal& refusal) {
    InputField* field = nullptr;
    if (refusal.isTitle()) {
        titleError_ = refusal.message;
        field = title_;
    } else if (refusal.isDescription()) {
        storyError_ = refusal.message;
        field = story_;
    }
    if (!field) {
        WidgetSnackBarContext context(*this);
        SnackBarMessenger::showError(context, refusal.message, std::chrono::seconds(6));
        return;
    }
    field->validate();
    auto alive = lifetime_.token();
    platform::addPostFrameCallback([this, alive, field] {
        if (!alive || !scroller_) return;
        if (!field->get_mapped()) {
            // Not built yet: to the end of the list, then to the field.
            auto adj = scroller_->get_vadjustment();
            adj->set_value(adj->get_upper() - adj->get_page_size());
            platform::addPostFrameCallback([this, alive, field] {
                if (alive && field->get_mapped()) platform::scrollIntoView(*scroller_, *field, {.fraction = 0.3}).ignore();
            });
            return;
        }
        platform::scrollIntoView(*scroller_, *field, {.fraction = 0.3}).ignore();
    });
}

}  // namespace quorvane
