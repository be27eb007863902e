#include "app/views/cases/create/create_case_page.h"

#include <gtkmm/entry.h>
#include <gtkmm/frame.h>

#include "app/config/root/root_providers.h"
#include "app/providers/settings/privacy_choices.h"
#include "app/providers/spaces/space_by_id.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/cases/case_draft_store.h"
#include "app/repositories/cases/case_draft_store_provider.h"
#include "app/views/cases/create/case_photo_strip.h"
#include "app/views/cases/create/create_case_destinations.h"
#include "app/views/cases/procedure/case_procedure_field.h"
#include "app/views/cases/procedure/case_title.h"
#include "app/views/cases/procedure/phi_attestation_form.h"
#include "app/views/cases/upload/case_create_session.h"
#include "app/views/cases/upload/case_upload_cards.h"
#include "app/views/galleries/photo_detail_sheet.h"
#include "app/views/photo/photo_drop_scope.h"
#include "app/views/photo/uploader_controller.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/shared/unsaved_changes/unsaved_changes_guard.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/spaces/utils/space_tree_providers.h"
#include "app/views/spaces/widgets/space_share_field.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

constexpr int kCreateCaseColumnWidth = 800;

bool createCaseBlank(const std::string& s) { return s.find_first_not_of(" \t\n\r\f\v") == std::string::npos; }

std::optional<std::string> createCaseCodeText(const CaseProcedure& p) {
    if (!p.metadata.cdtCode) return std::nullopt;
    return p.metadata.cdtCode->code;
}

}  // namespace

CreateCasePage::CreateCasePage(platform::ProviderContainer& container, std::optional<std::string> spaceId,
                               bool enableMultiSpace)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), enableMultiSpace_(enableMultiSpace) {
    set_name("create-case-page");
    if (spaceId && !spaceId->empty()) routeSpaceId_ = spaceId;
    // Opening, in order: the time, the visit's telemetry, the draft store,
    // the periodic save, the spaces.
    openedAt_ = platform::Clock::system().now();
    session_ = CaseCreateSession::start(routeSpaceId_ ? CaseCreateEntry::space : CaseCreateEntry::general,
                                        platform::read(container_, caseCreateSessionSinkProvider),
                                        platform::read(container_, appPointerEventsProvider));
    store_ = platform::read(container_, caseDraftStoreProvider);
    auto alive = lifetime_.token();
    periodic_ = platform::EventLoop::current().postPeriodic(kPeriodicSave, [this, alive] {
        if (alive && changed_) saveDraft();
    });
    if (routeSpaceId_) selected_ = {*routeSpaceId_};
    buildForm();
    // The Instagram import's entry, until a draft is loaded.
    rebuildImportBanner();
    watchSpaceTree();
    platform::ProviderBinding::watch(*this, container_, privacyChoicesProvider,
                                     [this, alive](const platform::AsyncValue<PrivacyChoices>&) {
                                         if (alive) applyDefaultAudience();
                                     });
    const platform::AsyncValue<PostableState> posts = platform::read(container_, postableControllerProvider);
    if (const PostableState* s = posts.valueOrNull()) lastUpdateStatus_ = s->updateStatus;
    platform::ProviderBinding::watch(*this, container_, postableControllerProvider,
                                     [this, alive](const platform::AsyncValue<PostableState>& value) {
                                         if (!alive) return;
                                         if (const PostableState* s = value.valueOrNull()) onController(*s);
                                     });
    platform::ProviderBinding::watch(*this, container_, uploaderControllerProvider,
                                     [this, alive](const UploaderState& s) {
                                         if (alive && openedOnce_) onStaging(s);
                                     });
    // A dialog or sheet over the page: the page's route is no longer the top one.
    stopLayers_ = platform::OverlayHost::watchLayers(
        {.opened =
             [this, alive](const auto&) {
                 if (!alive) return;
                 if (openLayers_++ == 0 && get_mapped() && !created_) session_->sheetOpened();
             },
         .closed =
             [this, alive](const auto&) {
                 if (alive && openLayers_ > 0) --openLayers_;
             }});
    refresh();
}

CreateCasePage::~CreateCasePage() {
    lifetime_.end();
    if (stopLayers_) stopLayers_();
    treeSub_.close();
    saveTimer_.cancel();
    periodic_.cancel();
    if (session_) session_->finish(created_);
}

void CreateCasePage::on_unmap() {
    saveOnClose();
    Gtk::Box::on_unmap();
}

void CreateCasePage::buildForm() {
    auto alive = lifetime_.token();
    form_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    form_->set_name("create-case-form");
    form_->set_border_width(16);

    resumeSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    importSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    stripSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    form_->pack_start(*resumeSlot_, Gtk::PACK_SHRINK);
    form_->pack_start(*importSlot_, Gtk::PACK_SHRINK);
    form_->pack_start(*stripSlot_, Gtk::PACK_SHRINK);
    form_->pack_start(*Gtk::make_managed<ImagingHint>(container_), Gtk::PACK_SHRINK);

    attestationForm_ = Gtk::make_managed<PhiAttestationForm>(PhiAttestationForm::Params{
        .compact = false, .enabled = false, .value = attestation_, .onChanged = [this, alive](const auto& a) {
            if (alive) setAttestation(a);
        }});
    attestationForm_->set_name("create-case-phi-attestation");
    form_->pack_start(*attestationForm_, Gtk::PACK_SHRINK);
    resetNote_ = Gtk::make_managed<AttestationResetNote>();
    resetNote_->set_no_show_all(true);
    form_->pack_start(*resetNote_, Gtk::PACK_SHRINK);

    procedure_ = Gtk::make_managed<CaseProcedureField>(procedureValue_, [this, alive](const CaseProcedure& p) {
        if (alive) setProcedure(p);
    });
    procedure_->set_name("create-case-procedure");
    form_->pack_start(*procedure_, Gtk::PACK_SHRINK);

    title_ = Gtk::make_managed<InputField>(InputField::Params{
        .label = "Title",
        .hint = std::string("What's the case about? e.g. Calcified MB2, #3"),
        .validator = [this](const std::string&) { return titleError_; },
        .validateOnChange = true,
        .onChanged = [this, alive](const std::string&) {
            if (alive) onTitleChanged();
        },
        .maxLength = static_cast<std::size_t>(kTitleMax),
        .helperText = std::string("No names, dates or chart numbers."),
        .buildCounter = [](std::size_t length, std::size_t max) {
            if (length < static_cast<std::size_t>(kTitleCounterFrom)) return std::string();
            return std::to_string(length) + "/" + std::to_string(max);
        },
        .key = "create-case-title"});
    title_->input().signal_focus_out_event().connect(
        [this, alive](GdkEventFocus*) {
            if (alive) onTitleFocusOut();
            return false;
        },
        false);
    form_->pack_start(*title_, Gtk::PACK_SHRINK);

    story_ = Gtk::make_managed<InputField>(InputField::Params{
        .label = "Story (optional)",
        .hint = std::string("What happened, what you'd do differently\u2026"),
        .minLines = 1,
        .maxLines = 5,
        .validator = [this](const std::string&) { return storyError_; },
        .validateOnChange = true,
        .onChanged = [this, alive](const std::string&) {
            if (alive) onStoryChanged();
        },
        .maxLength = static_cast<std::size_t>(kStoryMax),
        .key = "create-case-story"});
    story_->input().signal_focus_out_event().connect(
        [this, alive](GdkEventFocus*) {
            if (alive && session_) session_->endTyping();
            return false;
        },
        false);
    form_->pack_start(*story_, Gtk::PACK_SHRINK);

    spaceSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    form_->pack_start(*spaceSlot_, Gtk::PACK_SHRINK);
    visibility_ = Gtk::make_managed<CaseVisibilityField>(
        CaseVisibilityField::Values{},
        [this, alive](bool on) {
            if (alive) setShowInFeed(on);
        },
        [this, alive](bool on) {
            if (alive) setFeatured(on);
        });
    form_->pack_start(*visibility_, Gtk::PACK_SHRINK);

    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* bar = Gtk::make_managed<PageBar>(
        "Create Case", PageBar::Leading{.icon = [] { return std::string("arrow_back"); },
                                        .tooltip = [] { return std::string("Back"); },
                                        .visible = [this] { return routerCanGoBack(*this); },
                                        .onPressed = [this, alive] {
                                            if (!alive) return;
                                            if (platform::Router* r = platform::routerOf(*this))
                                                r->backDispatcher().handleBack();
                                        }});
    page->pack_start(*bar, Gtk::PACK_SHRINK);
    scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller_->set_name("create-case-scroll");
    scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // The scroll bar stays visible.
    scroller_->set_overlay_scrolling(false);
    scroller_->set_vexpand(true);
    scroller_->add(*Gtk::make_managed<MPageWidth>(kCreateCaseColumnWidth, form_));
    page->pack_start(*scroller_, Gtk::PACK_EXPAND_WIDGET);

    // The submit bar, fixed under the list.
    auto* submitBar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    submitBar->set_name("create-case-submit-bar");
    submitBar->get_style_context()->add_class("create-case-submit-bar");
    submitBar->set_border_width(12);
    missingText_ = Gtk::make_managed<CreateCaseMissingText>();
    submitBar->pack_start(*missingText_, Gtk::PACK_SHRINK);
    submit_ = Gtk::make_managed<CButton>("Create Case", [this, alive] {
        if (alive) createCase().ignore();
    }, CButton::Type::filled, "create-case-submit");
    submitBar->pack_start(*submit_, Gtk::PACK_SHRINK);
    auto* raised = Gtk::make_managed<Gtk::Frame>();
    raised->set_shadow_type(Gtk::SHADOW_OUT);
    raised->add(*Gtk::make_managed<MPageWidth>(kCreateCaseColumnWidth, submitBar));
    page->pack_start(*raised, Gtk::PACK_SHRINK);

    auto* scope = Gtk::make_managed<PhotoDropScope>(*page);
    const CaseLeaveTexts texts = caseLeaveTexts(false);
    guard_ = Gtk::make_managed<UnsavedChangesGuard>(
        UnsavedChangesGuard::Params{.isDirty = [this, alive] { return alive && hasUnsavedChanges(); },
                                    .title = texts.title,
                                    .message = texts.message,
                                    .discardLabel = "Discard",
                                    .keepLabel = texts.keepLabel,
                                    .onDiscard = [this, alive]() -> platform::Future<void> {
                                        if (!alive) return platform::makeReadyFuture();
                                        return discardDraft();
                                    }},
        *scope);
    pack_start(*guard_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    rebuildPhotoStrip();
    rebuildSpaceField();
}

void CreateCasePage::on_map() {
    Gtk::Box::on_map();
    if (openedOnce_) return;
    openedOnce_ = true;
    auto alive = lifetime_.token();
    platform::addPostFrameCallback([this, alive] {
        if (alive) opened();
    });
}

void CreateCasePage::opened() {
    // Nothing staged on another page is carried in.
    platform::notifier(container_, uploaderControllerProvider)->reset();
    onStaging(platform::read(container_, uploaderControllerProvider));
    std::shared_ptr<CaseImportDrafts> drafts = platform::read(container_, caseImportDraftsProvider);
    std::optional<CaseImportDraft> pending = drafts ? drafts->takePending() : std::nullopt;
    if (pending) {
        autosaveReady_ = true;
        loadImportDraft(*pending);
        return;
    }
    offerSavedDraft().ignore();
}

// -- the form --------------------------------------------------------------

std::string CreateCasePage::composedTitle() const {
    const CaseTitleInputs inputs{.category = procedureValue_.category, .site = procedureValue_.metadata.toothSite};
    std::shared_ptr<const TitleSuggester> suggester = platform::read(container_, caseTitleSuggesterProvider);
    return composeCaseTitle(procedureValue_.metadata.cdtCode, inputs, *suggester);
}

int CreateCasePage::stagedCount() const { return lastStaged_ ? static_cast<int>(lastStaged_->files.size()) : 0; }

std::map<std::string, std::string> CreateCasePage::procedureStages() const {
    std::map<std::string, std::string> out;
    if (!lastStaged_) return out;
    for (const StagedFile& f : lastStaged_->files) {
        if (!f) continue;
        const PhotoDraft d = lastStaged_->draftFor(f->path);
        if (d.procedureStage) out[f->path] = *d.procedureStage;
    }
    return out;
}

std::map<std::string, std::string> CreateCasePage::perPhotoCaptions() const {
    std::map<std::string, std::string> out;
    if (!lastStaged_) return out;
    for (const StagedFile& f : lastStaged_->files) {
        if (!f) continue;
        const PhotoDraft d = lastStaged_->draftFor(f->path);
        if (d.caption && !d.caption->empty()) out[f->path] = *d.caption;
    }
    return out;
}

std::vector<CreateCaseRequirement> CreateCasePage::missing() const {
    const bool photos = stagedCount() > 0;
    const bool destination = !selected_.empty() || (showInFeed_ && photos);
    return missingCreateCaseRequirements(attestation_.has_value(), storyHasText_, destination, photos,
                                         procedureValue_.isChosen(), procedureValue_.metadata.missingRequiredTooth());
}

void CreateCasePage::refresh() {
    if (!submit_) return;
    const bool photos = stagedCount() > 0;
    attestationForm_->setEnabled(photos);
    attestationForm_->set_sensitive(photos);
    attestationForm_->setValue(attestation_);
    resetNote_->set_visible(attestationReset_ && !attestation_ && photos);
    const auto missingNow = missing();
    missingText_->setMissing(missingNow);
    submit_->setEnabled(missingNow.empty() && !submitting_);
    submit_->setLoading(submitting_);
    const int count = static_cast<int>(selected_.size());
    visibility_->setValues({.summary = caseAudienceSummary(featured_ && photos, showInFeed_ && photos,
                                                           singleSpaceName(), count),
                            .showInFeed = showInFeed_,
                            .featured = featured_,
                            .spaceCount = count,
                            .hasPhotos = photos});
    title_->setHelperText(importedTitle_ && title_->text() == *importedTitle_
                              ? "From the caption. Check it for names, dates or chart numbers."
                              : "No names, dates or chart numbers.");
    followSuggestion();
}

void CreateCasePage::followSuggestion() {
    const std::string suggestion = composedTitle();
    const std::string current = title_->text();
    const bool holdsImported = importedTitle_ && current == *importedTitle_;
    if (titleEdited_ || current == suggestion || holdsImported || followQueued_) return;
    followQueued_ = true;
    auto alive = lifetime_.token();
    platform::addPostFrameCallback([this, alive] {
        if (!alive) return;
        followQueued_ = false;
        const std::string now = composedTitle();
        const std::string text = title_->text();
        if (titleEdited_ || text == now || (importedTitle_ && text == *importedTitle_)) return;
        settingTitle_ = true;
        title_->setText(now);
        settingTitle_ = false;
        if (!title_->multiline()) title_->entry().set_position(-1);
        refresh();
    });
}

void CreateCasePage::onTitleChanged() {
    titleText_ = title_->text();
    if (settingTitle_) return;
    if (session_) session_->typed();
    markDraftDirty();
    titleEdited_ = true;
    if (titleError_) {
        titleError_.reset();
        title_->validate();
    }
    refresh();
}

void CreateCasePage::onTitleFocusOut() {
    if (session_) session_->endTyping();
    if (titleEdited_ && createCaseBlank(title_->text())) {
        titleEdited_ = false;
        refresh();
    }
}

void CreateCasePage::onStoryChanged() {
    if (session_) session_->typed();
    markDraftDirty();
    storyText_ = story_->text();
    storyHasText_ = !createCaseBlank(storyText_);
    // The imported draft's banner follows the description: its hints and
    // whether there is text to clear.
    if (imported_) rebuildImportBanner();
    if (storyError_) {
        storyError_.reset();
        story_->validate();
    }
    refresh();
}

void CreateCasePage::setProcedure(const CaseProcedure& procedure) {
    const std::optional<std::string> before = createCaseCodeText(procedureValue_);
    procedureValue_ = procedure;
    markDraftDirty();
    // Stages belong to a code.
    if (createCaseCodeText(procedureValue_) != before)
        platform::notifier(container_, uploaderControllerProvider)->clearAllStages();
    if (procedure_->value() != procedureValue_) procedure_->setValue(procedureValue_);
    rebuildPhotoStrip();
    refresh();
}

void CreateCasePage::setAttestation(const std::optional<PhiAttestation>& attestation) {
    attestation_ = attestation;
    if (attestation_) attestationReset_ = false;
    refresh();
}

void CreateCasePage::onStaging(const UploaderState& state) {
    const std::optional<UploaderState> previous = lastStaged_;
    lastStaged_ = state;
    if (session_) session_->setPhotos(static_cast<int>(state.files.size()));
    if (!previous || !(*previous == state)) markDraftDirty();
    const bool membershipMoved = previous && previous->membershipVersion != state.membershipVersion;
    if (membershipMoved && !state.files.empty() && attestation_) {
        // The statement was about other photos.
        attestation_.reset();
        attestationReset_ = true;
    }
    if (state.files.empty() && (attestation_ || showInFeed_ || featured_)) {
        attestation_.reset();
        attestationReset_ = false;
        showInFeed_ = false;
        featured_ = false;
    }
    const bool wasEmpty = !previous || previous->files.empty();
    if (wasEmpty && !state.files.empty()) {
        auto alive = lifetime_.token();
        platform::addPostFrameCallback([this, alive] {
            if (alive) applyDefaultAudience();
        });
    }
    refresh();
}

void CreateCasePage::rebuildPhotoStrip() {
    const std::optional<std::string> code = createCaseCodeText(procedureValue_);
    if (stripBuilt_ && code == stripCode_) return;
    stripBuilt_ = true;
    stripCode_ = code;
    for (Gtk::Widget* w : stripSlot_->get_children()) platform::discardChild(*stripSlot_, *w);
    auto* strip = Gtk::make_managed<CasePhotoStrip>(container_, procedureValue_.metadata.cdtCode);
    stripSlot_->pack_start(*strip, Gtk::PACK_SHRINK);
    strip->show_all();
}

void CreateCasePage::rebuildSpaceField() {
    for (Gtk::Widget* w : spaceSlot_->get_children()) platform::discardChild(*spaceSlot_, *w);
    auto alive = lifetime_.token();
    auto* keyed = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    keyed->set_name("space-seed-" + std::to_string(selectionSeed_));
    spaceField_ = Gtk::make_managed<SpaceShareField>(SpaceShareField::Params{
        .onChanged = [this, alive](std::vector<std::string> ids) {
            if (alive) setSpaces(std::move(ids));
        },
        .initialSelection = std::set<std::string>(selected_.begin(), selected_.end()),
        .multiSelect = enableMultiSpace_,
        .canSelect = [](const SpaceModel& s) { return s.currentUserRole.has_value(); }});
    spaceField_->set_name("create-case-space-share");
    keyed->pack_start(*spaceField_, Gtk::PACK_SHRINK);
    spaceSlot_->pack_start(*keyed, Gtk::PACK_SHRINK);
    keyed->show_all();
}

// -- destinations ----------------------------------------------------------

void CreateCasePage::watchSpaceTree() {
    auto alive = lifetime_.token();
    // The tree stays watched for the space names; the default is tried with
    // the first tree that has a value.
    treeWatched_ = !routeSpaceId_.has_value();
    treeSub_ = platform::listen(
        container_, mySpaceTreeProvider,
        [this, alive](const auto*, const platform::AsyncValue<std::vector<SpaceTreeGroup>>& value) {
            if (!alive) return;
            const std::vector<SpaceTreeGroup>* tree = value.valueOrNull();
            if (!tree) return;
            tree_ = *tree;
            if (treeWatched_) {
                treeWatched_ = false;
                applySpaceDefault(*tree);
            }
            refresh();
        },
        true);
}

void CreateCasePage::endSpaceTree() { treeWatched_ = false; }

void CreateCasePage::applySpaceDefault(const std::vector<SpaceTreeGroup>& tree) {
    if (spacesTouched_ || !selected_.empty()) return;
    std::vector<std::string> postableIds;
    for (const SpaceModel& s : postableSpaces(tree)) postableIds.push_back(s.id);
    const CaseLastSpacesStore remembered(platform::read(container_, sharedPreferencesProvider));
    std::vector<std::string> chosen =
        resolveCaseSpaceDefault(remembered.read(draftUserId()), std::nullopt, postableIds);
    if (chosen.empty()) return;
    if (!enableMultiSpace_) chosen.resize(1);
    selected_ = std::move(chosen);
    ++selectionSeed_;
    rebuildSpaceField();
}

void CreateCasePage::setSpaces(std::vector<std::string> ids) {
    selected_ = std::move(ids);
    spacesTouched_ = true;
    // Set from elsewhere than the chooser: the chooser shows it too.
    if (spaceField_ && spaceField_->selection() != selected_) {
        ++selectionSeed_;
        rebuildSpaceField();
    }
    markDraftDirty();
    refresh();
}

void CreateCasePage::setShowInFeed(bool on) {
    showInFeed_ = on;
    feedTouched_ = true;
    markDraftDirty();
    refresh();
}

void CreateCasePage::setFeatured(bool on) {
    featured_ = on;
    markDraftDirty();
    refresh();
}

void CreateCasePage::applyDefaultAudience() {
    if (feedTouched_ || stagedCount() == 0) return;
    const platform::AsyncValue<PrivacyChoices> privacy = platform::read(container_, privacyChoicesProvider);
    const PrivacyChoices* choices = privacy.valueOrNull();
    showInFeed_ = choices && choices->defaultCaseAudience == CaseAudience::feed;
    refresh();
}

std::string CreateCasePage::spaceName(const std::string& id) const {
    for (const SpaceModel& s : postableSpaces(tree_))
        if (s.id == id) return s.name;
    if (std::optional<SpaceModel> s = platform::read(container_, spaceByIdProvider(id))) return s->name;
    return "a space";
}

std::optional<std::string> CreateCasePage::singleSpaceName() const {
    if (selected_.size() != 1) return std::nullopt;
    const std::string& id = selected_.front();
    for (const SpaceModel& s : postableSpaces(tree_))
        if (s.id == id) return s.name;
    if (std::optional<SpaceModel> s = platform::read(container_, spaceByIdProvider(id))) return s->name;
    return std::nullopt;
}

}  // namespace quorvane
