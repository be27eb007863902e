// The Create Case page's device draft: autosave, the offer, resume, the
// leave dialog's discard, the save on close, and imported drafts.
#include <nlohmann/json.hpp>

#include <filesystem>

#include "app/core/errors/snack_bar_messenger.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/cases/case_draft_store.h"
#include "app/services/import/imported_title.h"
#include "app/views/cases/create/create_case_drafts.h"
#include "app/views/cases/create/create_case_page.h"
#include "app/views/cases/import/imported_draft_banner.h"
#include "app/views/cases/import/instagram_import_page.h"
#include "app/widgets/quorvane/m_button.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "app/views/cases/procedure/case_procedure_field.h"
#include "app/views/cases/upload/case_upload_cards.h"
#include "app/views/photo/uploader_controller.h"
#include "app/views/shared/unsaved_changes/unsaved_changes_guard.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/discard_child.h"

namespace quorvane {

namespace {

bool createCaseDraftBlank(const std::string& s) { return s.find_first_not_of(" \t\n\r\f\v") == std::string::npos; }

// The page may go while a save runs: the save holds the store itself.
platform::Future<bool> saveCaseDraftHolding(std::shared_ptr<CaseDraftStore> store, std::string userId, CaseDraft draft) {
    auto pending = store->save(std::move(userId), std::move(draft));
    const bool stored = co_await std::move(pending);
    co_return stored;
}

platform::Future<void> clearCaseDraftHolding(std::shared_ptr<CaseDraftStore> store, std::string userId) {
    auto pending = store->clear(std::move(userId));
    co_await std::move(pending);
}

}  // namespace

std::string CreateCasePage::draftUserId() const {
    // Read at each use: a page opened before the member's id loaded still
    // saves under it once it has.
    const platform::AsyncValue<std::string> uid = platform::read(container_, currentUIDAsyncProvider);
    std::string current;
    if (const std::string* id = uid.valueOrNull()) current = *id;
    else current = platform::read(container_, currentUIDProvider).value_or("");
    if (current.empty()) return {};
    if (draftUser_.empty()) draftUser_ = current;
    // Another member now: nothing of this form is theirs.
    return current == draftUser_ ? current : std::string();
}

void CreateCasePage::markDraftDirty() {
    if (underWay_ || created_) return;
    changed_ = true;
    saveTimer_.cancel();
    auto alive = lifetime_.token();
    saveTimer_ = platform::EventLoop::current().postDelayed(kSaveDelay, [this, alive] {
        if (alive) saveDraft();
    });
}

void CreateCasePage::saveDraft() { pendingSave_ = saveDraftNow(); }

CaseDraft CreateCasePage::currentDraft() const {
    CaseDraft d;
    d.savedAt = platform::Clock::system().now();
    d.description = storyText_;
    d.category = procedureValue_.category;
    if (procedureValue_.metadata.cdtCode)
        d.cdtCode = std::make_shared<const nlohmann::ordered_json>(procedureValue_.metadata.cdtCode->toJson());
    if (procedureValue_.metadata.toothSite)
        d.site = std::make_shared<const nlohmann::ordered_json>(siteDraftObject(*procedureValue_.metadata.toothSite));
    d.spaceIds = selected_;
    d.spacesTouched = spacesTouched_;
    d.published = showInFeed_;
    d.featured = featured_;
    if (lastStaged_) {
        for (const StagedFile& f : lastStaged_->files) {
            if (!f) continue;
            const PhotoDraft pd = lastStaged_->draftFor(f->path);
            d.photos.push_back({.path = f->path,
                                .name = f->name(),
                                .mimeType = f->mimeType,
                                .stage = pd.procedureStage,
                                .caption = pd.caption});
        }
        d.primaryIndex = lastStaged_->primaryFileIndex;
    }
    // A typed title is kept, so the leave dialog's "saved as a draft" holds.
    if (titleEdited_ && !createCaseDraftBlank(titleText_)) d.title = titleText_;
    return d;
}

platform::Future<void> CreateCasePage::saveDraftNow() {
    saveTimer_.cancel();
    if (!autosaveReady_ || underWay_ || discarded_ || offered_ || !get_mapped()) co_return;
    changed_ = false;
    const CaseDraft draft = currentDraft();
    const std::string userId = draftUserId();
    std::shared_ptr<CaseDraftStore> store = store_;
    if (!store || userId.empty()) {
        // No member yet: the work waits for the next save.
        changed_ = true;
        co_return;
    }
    auto alive = lifetime_.token();
    if (!draft.isEmpty()) {
        auto pending = saveCaseDraftHolding(store, userId, draft);
        const bool stored = co_await std::move(pending);
        if (!alive) co_return;
        draftStored_ = stored;
    } else if (draftStored_) {
        auto pending = clearCaseDraftHolding(store, userId);
        co_await std::move(pending);
        if (!alive) co_return;
        draftStored_ = false;
    }
    reflectLeaveTexts();
}

void CreateCasePage::reflectLeaveTexts() {
    const CaseLeaveTexts texts = caseLeaveTexts(draftStored_);
    guard_->setQuestion(texts.title, texts.message, texts.keepLabel);
}

platform::Future<void> CreateCasePage::offerSavedDraft() {
    std::shared_ptr<CaseDraftStore> store = store_;
    const std::string userId = draftUserId();
    auto alive = lifetime_.token();
    std::optional<CaseDraft> found;
    if (store && !userId.empty()) {
        auto pending = store->load(userId);
        found = co_await std::move(pending);
        if (!alive) co_return;
    }
    if (found && !found->isEmpty() && !hasUnsavedChanges()) {
        offered_ = found;
        // The stored draft is this member's; leaving keeps it.
        draftStored_ = true;
        reflectLeaveTexts();
        rebuildBanners();
    }
    autosaveReady_ = true;
    if (changed_) markDraftDirty();
    refresh();
}

void CreateCasePage::rebuildBanners() {
    for (Gtk::Widget* w : resumeSlot_->get_children()) platform::discardChild(*resumeSlot_, *w);
    auto alive = lifetime_.token();
    if (offered_) {
        auto* banner = Gtk::make_managed<CaseResumeBanner>(
            *offered_,
            [this, alive] {
                if (alive) resumeDraft();
            },
            [this, alive] {
                if (alive) startOver();
            });
        resumeSlot_->pack_start(*banner, Gtk::PACK_SHRINK);
        banner->show_all();
    }
    rebuildImportBanner();
}

void CreateCasePage::rebuildImportBanner() {
    for (Gtk::Widget* w : importSlot_->get_children()) platform::discardChild(*importSlot_, *w);
    auto alive = lifetime_.token();
    if (!imported_) {
        if (!platform::read(container_, instagramImportEnabledProvider)) return;
        MButton::Params p;
        p.label = "Have cases on Instagram? Import them";
        p.onPressed = [this, alive] {
            if (alive) openInstagramImport().ignore();
        };
        p.variant = MButtonVariant::tertiary;
        p.icon = std::string("photo_library");
        p.key = "create-case-instagram-import";
        auto* entry = Gtk::make_managed<MButton>(std::move(p));
        entry->set_halign(Gtk::ALIGN_START);
        importSlot_->pack_start(*entry, Gtk::PACK_SHRINK);
        entry->show_all();
        return;
    }
    auto* banner = Gtk::make_managed<ImportedDraftBanner>(imported_->source, storyText_, [this, alive] {
        // Redrawn through the description's change.
        if (alive) story_->setText("");
    });
    importSlot_->pack_start(*banner, Gtk::PACK_SHRINK);
    banner->show_all();
}

platform::Future<void> CreateCasePage::openInstagramImport() {
    platform::Router* router = platform::routerOf(*this);
    if (!router) co_return;
    auto alive = lifetime_.token();
    platform::ProviderContainer* container = &container_;
    platform::PageRoute page;
    page.name = "instagram-import";
    page.builder = [container, router](platform::RouteContext&) -> Gtk::Widget* {
        return Gtk::make_managed<InstagramImportPage>(
            *container, platform::read(*container, instagramImportOperationsProvider),
            [router](std::optional<std::string> id) { router->pop(id ? std::any(*id) : std::any()); });
    };
    auto pushed = router->pushPage(std::move(page));
    std::any result = co_await std::move(pushed);
    if (!alive || imported_) co_return;
    const auto* id = std::any_cast<std::string>(&result);
    std::shared_ptr<CaseImportDrafts> drafts = platform::read(container_, caseImportDraftsProvider);
    if (!id || !drafts) co_return;
    for (const CaseImportDraft& d : drafts->drafts())
        if (d.id == *id) {
            loadImportDraft(d);
            co_return;
        }
}

void CreateCasePage::resumeDraft() {
    if (!offered_) return;
    CaseDraft draft = std::move(*offered_);
    offered_.reset();
    rebuildBanners();
    resumeOffered(std::move(draft)).ignore();
}

platform::Future<void> CreateCasePage::resumeOffered(CaseDraft draft) {
    std::vector<PickedFile> kept;
    int missingCount = 0;
    for (const CaseDraftPhoto& p : draft.photos) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(p.path, ec);
        if (ec || size == 0) {
            ++missingCount;
            continue;
        }
        kept.push_back(PickedFile::onDisk(p.path, p.mimeType, size));
    }
    // A draft's code and site read back, or none when malformed.
    PhotoMetadata metadata;
    if (draft.cdtCode) metadata.cdtCode = codeFromDraftObject(*draft.cdtCode);
    if (draft.site) metadata.toothSite = siteFromDraftObject(*draft.site);
    endSpaceTree();

    story_->setText(draft.description);
    procedureValue_ = CaseProcedure{.category = draft.category, .metadata = metadata};
    procedure_->setValue(procedureValue_);
    if (!draft.spaceIds.empty() || draft.spacesTouched) {
        selected_ = draft.spaceIds;
        spacesTouched_ = true;
        ++selectionSeed_;
        rebuildSpaceField();
    }
    showInFeed_ = draft.published;
    featured_ = draft.featured;
    feedTouched_ = true;
    attestation_.reset();
    if (draft.title) {
        title_->setText(*draft.title);
        titleEdited_ = true;
    }
    rebuildPhotoStrip();
    auto alive = lifetime_.token();
    if (!kept.empty()) {
        auto uploader = platform::notifier(container_, uploaderControllerProvider);
        auto pending = uploader->uploadMedia(true, kept);
        co_await std::move(pending);
        if (!alive) co_return;
        for (const CaseDraftPhoto& p : draft.photos) {
            const bool isKept =
                std::any_of(kept.begin(), kept.end(), [&](const PickedFile& f) { return f.path == p.path; });
            if (!isKept) continue;
            if (p.stage) uploader->setStage(p.path, *p.stage);
            if (p.caption) uploader->setCaption(p.path, *p.caption);
        }
        const int last = static_cast<int>(kept.size()) - 1;
        uploader->setPrimaryFileIndex(std::clamp(draft.primaryIndex, 0, last));
    }
    if (missingCount > 0) {
        WidgetSnackBarContext context(*this);
        SnackBarMessenger::showWarning(context, missingDraftPhotosMessage(missingCount), std::chrono::seconds(6));
    }
    markDraftDirty();
    refresh();
}

void CreateCasePage::startOver() {
    offered_.reset();
    rebuildBanners();
    discardOffered().ignore();
}

platform::Future<void> CreateCasePage::discardOffered() {
    std::shared_ptr<CaseDraftStore> store = store_;
    const std::string userId = draftUserId();
    auto alive = lifetime_.token();
    if (store && !userId.empty()) {
        auto pending = clearCaseDraftHolding(store, userId);
        co_await std::move(pending);
    }
    if (!alive) co_return;
    draftStored_ = false;
    reflectLeaveTexts();
}

bool CreateCasePage::hasUnsavedChanges() const {
    if (underWay_) return false;
    if (stagedCount() > 0 || storyHasText_ || titleEdited_) return true;
    return procedureValue_.isChosen();
}

platform::Future<void> CreateCasePage::discardDraft() {
    discarded_ = true;
    changed_ = false;
    saveTimer_.cancel();
    periodic_.cancel();
    // A late save must not bring the draft back.
    if (pendingSave_) {
        platform::Future<void> pending = *pendingSave_;
        try {
            co_await std::move(pending);
        } catch (...) {
        }
    }
    // An offered draft stays: the member did not act on it.
    if (offered_) co_return;
    std::shared_ptr<CaseDraftStore> store = store_;
    const std::string userId = draftUserId();
    if (store && !userId.empty()) {
        auto cleared = clearCaseDraftHolding(store, userId);
        co_await std::move(cleared);
    }
}

void CreateCasePage::saveOnClose() {
    if (!changed_ || !autosaveReady_ || underWay_ || discarded_ || offered_) return;
    const CaseDraft draft = currentDraft();
    const std::string userId = draftUserId();
    if (!store_ || userId.empty() || draft.isEmpty()) return;
    changed_ = false;
    saveCaseDraftHolding(store_, userId, draft).ignore();
}

void CreateCasePage::loadImportDraft(const CaseImportDraft& draft) {
    auto uploader = platform::notifier(container_, uploaderControllerProvider);
    uploader->reset();
    const bool fromCaption =
        platform::read(container_, instagramV2EnabledProvider) && draft.source == CaseImportSource::instagramExport;
    const std::string title = fromCaption ? importedTitleFromCaption(draft.caption) : std::string();
    imported_ = draft;
    attestation_.reset();
    if (!draft.caption.empty()) story_->setText(draft.caption);
    titleEdited_ = false;
    titleError_.reset();
    importedTitleConfirmed_ = false;
    importedTitle_ = title.empty() ? std::nullopt : std::optional<std::string>(title);
    settingTitle_ = true;
    title_->setText(title);
    settingTitle_ = false;
    rebuildBanners();
    uploader->uploadMedia(true, draft.files).ignore();
    refresh();
}

}  // namespace quorvane
