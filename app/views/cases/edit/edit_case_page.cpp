#include "app/views/cases/edit/edit_case_page.h"

#include <gtkmm/scrolledwindow.h>

#include <algorithm>

#include "app/core/errors/snack_bar_messenger.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/views/shared/unsaved_changes/unsaved_changes_guard.h"
#include "app/views/image_uploader/image_uploader_view.h"
#include "app/views/cases/procedure/phi_attestation_form.h"
#include "app/views/cases/procedure/photo_metadata_form.h"
#include "app/views/photo/photo_drop_scope.h"
#include "app/views/photo/uploader_controller.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/shared/widgets/c_form_field.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/shared_screens.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/scroll_into_view.h"

namespace quorvane {

namespace {

constexpr int kEditCaseFormWidth = 720;

}  // namespace

std::string editCaseSuccessText(int failedPhotoUploads) {
    if (failedPhotoUploads < 1) return "Case updated successfully!";
    const std::string photos =
        failedPhotoUploads == 1 ? "1 photo couldn't upload." : std::to_string(failedPhotoUploads) + " photos couldn't upload.";
    return photos + " Open the case and add them again.";
}

// ---------------------------------------------------------------------------

CaseSwitchForm::CaseSwitchForm(Texts texts, bool enabled, bool value, std::function<void(bool)> onChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), texts_(std::move(texts)), onChanged_(std::move(onChanged)) {
    set_name(texts_.key);
    switch_.set_name(texts_.key + "-switch");
    switch_.set_valign(Gtk::ALIGN_CENTER);
    a11y::setName(switch_, texts_.label);
    auto* field = Gtk::make_managed<CFormField>(texts_.label, "", &switch_);
    pack_start(*field, Gtk::PACK_SHRINK);
    help_ = &field->subtitle();
    switch_.property_active().signal_changed().connect([this] {
        if (reflecting_) return;
        toggle();
    });
    set(enabled, value);
}

std::string CaseSwitchForm::helpText() const { return enabled_ ? texts_.enabledHelp : texts_.disabledHelp; }

void CaseSwitchForm::set(bool enabled, bool value) {
    enabled_ = enabled;
    value_ = value;
    reflecting_ = true;
    switch_.set_active(value_);
    reflecting_ = false;
    help_->set_text(helpText());
    help_->show();
    a11y::setDescription(switch_, helpText());
}

void CaseSwitchForm::toggle() {
    if (!enabled_) {
        // The switch stays as it was.
        reflecting_ = true;
        switch_.set_active(value_);
        reflecting_ = false;
        CDialog{.title = "Photo Required", .content = texts_.requiredMessage, .type = DialogType::alert}.show(*this).ignore();
        return;
    }
    value_ = !value_;
    reflecting_ = true;
    switch_.set_active(value_);
    reflecting_ = false;
    if (onChanged_) onChanged_(value_);
}

FeatureForm::FeatureForm(bool enabled, bool value, std::function<void(bool)> onChanged)
    : CaseSwitchForm({.label = "Featured:",
                      .enabledHelp = "Add this case to the featured/portfolio section of your profile",
                      .disabledHelp = "Upload a Case Photo to enable this feature",
                      .requiredMessage = "You must upload a Case Photo in order to feature this case",
                      .key = "edit-case-featured"},
                     enabled, value, std::move(onChanged)) {}

PublishForm::PublishForm(bool enabled, bool value, std::function<void(bool)> onChanged)
    : CaseSwitchForm({.label = "Also show in the Quorvane feed",
                      .enabledHelp = "Everyone in the spaces you picked can already see this case.",
                      .disabledHelp = "Upload a case photo to enable this.",
                      .requiredMessage = "You must upload a Case Photo in order to publish",
                      .key = "edit-case-published"},
                     enabled, value, std::move(onChanged)) {}

// ---------------------------------------------------------------------------

EditCasePage::EditCasePage(platform::ProviderContainer& container, CaseModel theCase)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), case_(std::move(theCase)) {
    set_name("edit-case-page");
    const auto& f = case_.fields();
    openedTitle_ = f.title;
    openedDescription_ = f.description;
    statusValue_ = f.status.value_or(CaseStatus::planned);
    published_ = f.published;
    featured_ = f.featured;
    photos_ = f.photos;
    auto alive = lifetime_.token();

    auto* form = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    form->set_border_width(16);
    auto* intro = Gtk::make_managed<Gtk::Label>("Fill out information about your case below! And then get to sharing your cases!");
    intro->set_xalign(0);
    intro->set_line_wrap(true);
    form->pack_start(*intro, Gtk::PACK_SHRINK);

    title_ = Gtk::make_managed<InputField>(InputField::Params{
        .label = "Title",
        .hint = std::string("Write a title for your case here"),
        .validator = [this](const std::string&) { return titleRefusal_; },
        .validateOnChange = true,
        .onChanged =
            [this, alive](const std::string&) {
                if (!alive || !titleRefusal_) return;
                titleRefusal_.reset();
                title_->validate();
            },
        .key = "edit-case-title"});
    title_->setText(openedTitle_);
    form->pack_start(*title_, Gtk::PACK_SHRINK);

    description_ = Gtk::make_managed<InputField>(InputField::Params{
        .label = "Description",
        .hint = std::string("Describe the clinical situation. No names, dates of birth, or chart numbers."),
        .minLines = 1,
        .maxLines = 5,
        .validator = [this](const std::string&) { return descriptionRefusal_; },
        .validateOnChange = true,
        .onChanged =
            [this, alive](const std::string&) {
                if (!alive || !descriptionRefusal_) return;
                descriptionRefusal_.reset();
                description_->validate();
            },
        .key = "edit-case-description"});
    description_->setText(openedDescription_);
    form->pack_start(*description_, Gtk::PACK_SHRINK);

    status_ = Gtk::make_managed<Gtk::ComboBoxText>();
    status_->set_name("edit-case-status");
    for (CaseStatus s : CaseStatus::selectable()) status_->append(std::string(s.name()), std::string(s.label()));
    status_->set_active_id(std::string(statusValue_.name()));
    a11y::setName(*status_, "Status:");
    status_->signal_changed().connect([this, alive] {
        if (!alive) return;
        const std::string id = status_->get_active_id();
        if (id.empty()) return;
        setStatus(CaseStatus::fromName(id));
    });
    form->pack_start(*Gtk::make_managed<CFormField>("Status:", "This will help you keep track of the progress of the case.",
                                                    status_),
                     Gtk::PACK_SHRINK);

    publish_ = Gtk::make_managed<PublishForm>(!f.photos.empty(), published_, [this, alive](bool v) {
        if (alive) published_ = v;
    });
    form->pack_start(*publish_, Gtk::PACK_SHRINK);
    feature_ = Gtk::make_managed<FeatureForm>(!photos_.empty(), featured_, [this, alive](bool v) {
        if (alive) featured_ = v;
    });
    form->pack_start(*feature_, Gtk::PACK_SHRINK);

    uploader_ = Gtk::make_managed<ImageUploaderView>(
        container_, ImageUploaderView::Params{
                        .existingPhotos = photos_,
                        .isCaseLayout = true,
                        .cdtCode = metadata_.cdtCode,
                        .onStateChanged = [this, alive](const UploaderState& s) {
                            if (alive) onStaging(s);
                        },
                        .onRemoveExistingPhoto = [this, alive](const PhotoModel& p) {
                            if (alive) removePhoto(p);
                        },
                        .onExistingPhotoChanged = [this, alive](const PhotoModel& p) {
                            if (alive && p.isPrimary) makeCover(p);
                        }});
    form->pack_start(*uploader_, Gtk::PACK_SHRINK);
    stagedBlock_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    form->pack_start(*stagedBlock_, Gtk::PACK_SHRINK);

    update_ = Gtk::make_managed<CButton>("Update", [this, alive] {
        if (alive) save();
    }, CButton::Type::filled, "edit-case-update");
    form->pack_start(*update_, Gtk::PACK_SHRINK);

    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* bar = Gtk::make_managed<PageBar>(
        "Edit Case", PageBar::Leading{.icon = [] { return std::string("arrow_back"); },
                                      .tooltip = [] { return std::string("Back"); },
                                      .visible = [this] { return routerCanGoBack(*this); },
                                      .onPressed = [this, alive] {
                                          if (!alive) return;
                                          if (platform::Router* r = platform::routerOf(*this)) r->backDispatcher().handleBack();
                                      }});
    page->pack_start(*bar, Gtk::PACK_SHRINK);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller_ = scroller;
    scroller->set_name("edit-case-scroll");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    scroller->add(*Gtk::make_managed<MPageWidth>(kEditCaseFormWidth, form));
    page->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

    stack_ = Gtk::make_managed<Gtk::Stack>();
    stack_->add(*Gtk::make_managed<PhotoDropScope>(*page), "form");
    stack_->add(*Gtk::make_managed<LoadingScreen>(std::string("Updating Case"),
                                                  std::string("Please wait while we update your case")),
                "loading");
    guard_ = Gtk::make_managed<UnsavedChangesGuard>(
        UnsavedChangesGuard::Params{.isDirty = [this, alive] { return alive && hasUnsavedChanges(); },
                                    .title = "Discard your changes?",
                                    .message = "Any photos you added or removed and anything you have typed will be lost.",
                                    .discardLabel = "Discard"},
        *stack_);
    pack_start(*guard_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    stack_->set_visible_child("form");
    refreshForm();

    const auto current = platform::read(container_, postableControllerProvider);
    if (const PostableState* s = current.valueOrNull()) lastStatus_ = s->updateStatus;
    platform::ProviderBinding::watch(*this, container_, postableControllerProvider,
                                     [this, alive](const platform::AsyncValue<PostableState>& value) {
                                         if (!alive) return;
                                         const PostableState* s = value.valueOrNull();
                                         if (!s) return;
                                         const std::optional<StateStatus> previous = lastStatus_;
                                         lastStatus_ = s->updateStatus;
                                         onController(previous, s->updateStatus, s->failedPhotoUploads,
                                                      s->attestationFailed, s->phiRefusal);
                                     });
}

EditCasePage::~EditCasePage() { lifetime_.end(); }

void EditCasePage::on_map() {
    Gtk::Box::on_map();
    if (resetDone_) return;
    resetDone_ = true;
    // Nothing staged on another page is carried in.
    auto alive = lifetime_.token();
    platform::addPostFrameCallback([this, alive] {
        if (alive) platform::notifier(container_, uploaderControllerProvider)->reset();
    });
}

bool EditCasePage::showingLoading() const { return stack_ && stack_->get_visible_child_name() == "loading"; }

bool EditCasePage::hasUnsavedChanges() const {
    if (saving_) return false;
    if (stagedAny() || !removed_.empty()) return true;
    if (title_->text() != openedTitle_) return true;
    return description_->text() != openedDescription_;
}

void EditCasePage::setStatus(CaseStatus status) {
    if (status == CaseStatus::unknown) return;
    statusValue_ = status;
}

void EditCasePage::removePhoto(const PhotoModel& photo) {
    auto it = std::find_if(photos_.begin(), photos_.end(), [&](const PhotoModel& p) { return p.id == photo.id; });
    if (it == photos_.end()) return;
    const bool wasCover = it->isPrimary;
    removed_.push_back(*it);
    photos_.erase(it);
    if (wasCover && !photos_.empty()) {
        for (auto& p : photos_) p.isPrimary = false;
        photos_.front().isPrimary = true;
    }
    uploader_->setExistingPhotos(photos_);
    refreshForm();
}

void EditCasePage::makeCover(const PhotoModel& photo) {
    bool found = false;
    for (auto& p : photos_) {
        p.isPrimary = p.id == photo.id;
        found = found || p.isPrimary;
    }
    if (!found) return;
    uploader_->setExistingPhotos(photos_);
}

void EditCasePage::setMetadata(const PhotoMetadata& metadata) {
    const std::string before = metadata_.cdtCode ? metadata_.cdtCode->code : std::string();
    const bool hadCode = metadata_.cdtCode.has_value();
    metadata_ = metadata;
    const std::string after = metadata_.cdtCode ? metadata_.cdtCode->code : std::string();
    if (before != after || hadCode != metadata_.cdtCode.has_value())
        platform::notifier(container_, uploaderControllerProvider)->clearAllStages();
}

void EditCasePage::setAttestation(const std::optional<PhiAttestation>& attestation) {
    attestation_ = attestation;
    if (attestation_) attestationReset_ = false;
    refreshForm();
}

void EditCasePage::onStaging(const UploaderState& state) {
    const std::size_t before = stagedCount_;
    stagedCount_ = state.files.size();
    if (before > 0 && stagedCount_ == 0) {
        metadata_ = PhotoMetadata{};
        attestation_.reset();
        attestationReset_ = false;
    } else if (state.membershipVersion != lastMembership_ && attestation_) {
        attestation_.reset();
        attestationReset_ = true;
    }
    lastMembership_ = state.membershipVersion;
    refreshForm();
}

void EditCasePage::refreshForm() {
    // The staging view reports its state while the form is still being made.
    if (!feature_ || !update_ || !stagedBlock_) return;
    feature_->set(!photos_.empty() || stagedAny(), featured_);
    update_->setEnabled(!(stagedAny() && !attestation_));
    if (stagedAny() != (attestationForm_ != nullptr)) rebuildStagedBlock();
    if (attestationForm_) attestationForm_->setValue(attestation_);
    if (resetNote_) resetNote_->set_visible(attestationReset_ && !attestation_);
}

void EditCasePage::rebuildStagedBlock() {
    for (Gtk::Widget* w : stagedBlock_->get_children()) platform::discardChild(*stagedBlock_, *w);
    attestationForm_ = nullptr;
    resetNote_ = nullptr;
    if (!stagedAny()) return;
    auto alive = lifetime_.token();
    auto* metadata = Gtk::make_managed<EditCasePhotoMetadataForm>(EditCasePhotoMetadataForm::Params{
        .existingCodes = case_.distinctCdtCodes(), .initial = metadata_, .onChanged = [this, alive](const PhotoMetadata& m) {
            if (alive) setMetadata(m);
        }});
    metadata->set_name("edit-case-photo-metadata-form");
    stagedBlock_->pack_start(*metadata, Gtk::PACK_SHRINK);
    attestationForm_ = Gtk::make_managed<PhiAttestationForm>(PhiAttestationForm::Params{
        .compact = false, .enabled = true, .value = attestation_,
        .onChanged = [this, alive](const std::optional<PhiAttestation>& a) {
            if (alive) setAttestation(a);
        }});
    attestationForm_->set_name("edit-case-phi-attestation");
    stagedBlock_->pack_start(*attestationForm_, Gtk::PACK_SHRINK);
    resetNote_ = Gtk::make_managed<AttestationResetNote>();
    resetNote_->set_no_show_all(true);
    stagedBlock_->pack_start(*resetNote_, Gtk::PACK_SHRINK);
    stagedBlock_->show_all();
}

void EditCasePage::save() {
    if (saving_) return;
    if (stagedAny() && !attestation_) return;
    SentryService::instance().captureUIEvent("UpdateCaseButtonPressed");
    saving_ = true;
    submitted_ = true;
    titleRefusal_.reset();
    descriptionRefusal_.reset();
    title_->validate();
    description_->validate();

    CaseEditRequest request;
    CaseFields f = case_.fields();
    const std::string titleText = title_->text();
    f.title = titleText;
    if (titleText != openedTitle_) f.titleIsDerived = false;
    f.description = description_->text();
    f.status = statusValue_;
    f.published = published_;
    f.featured = featured_;
    f.photos = photos_;
    request.theCase = CaseModel(std::move(f));
    request.attestation = attestation_;
    const UploaderState staging = platform::read(container_, uploaderControllerProvider);
    for (const StagedFile& file : staging.files) {
        if (!file) continue;
        request.files.push_back(*file);
        const PhotoDraft draft = staging.draftFor(file->path);
        if (draft.caption && !draft.caption->empty()) request.photoCaptions[file->path] = *draft.caption;
        if (draft.procedureStage && !draft.procedureStage->empty())
            request.procedureStages[file->path] = *draft.procedureStage;
    }
    if (metadata_.cdtCode) request.cdtCode = metadata_.cdtCode->code;
    request.displayVariants = staging.displayVariants;
    request.removedPhotos = removed_;
    // The photos' tooth: one tooth only; several teeth or a region name none.
    request.toothNumber = metadata_.photoToothNumber();
    platform::notifier(container_, postableControllerProvider)->editCase(std::move(request)).ignore();
}

void EditCasePage::onController(std::optional<StateStatus> previous, StateStatus next, int failedPhotoUploads,
                                bool attestationFailed, const std::optional<PhiRefusal>& refusal) {
    if (!submitted_) return;
    if (next == StateStatus::loading) {
        stack_->set_visible_child("loading");
        return;
    }
    if (next == StateStatus::success && previous != StateStatus::success) {
        submitted_ = false;
        guard_->approveLeaving();
        WidgetSnackBarContext context(*this);
        if (failedPhotoUploads < 1)
            SnackBarMessenger::showSuccess(context, editCaseSuccessText(0), std::chrono::seconds(2));
        else
            SnackBarMessenger::showWarning(context, editCaseSuccessText(failedPhotoUploads), std::chrono::seconds(6));
        leave();
        return;
    }
    if (next == StateStatus::error && previous != StateStatus::error) {
        submitted_ = false;
        saving_ = false;
        stack_->set_visible_child("form");
        if (refusal) {
            showRefusal(*refusal);
            return;
        }
        if (attestationFailed)
            CDialog{.title = "Privacy statement not saved",
                    .content = "Your changes and new photos were not saved. Check your connection and try again.",
                    .type = DialogType::alert}
                .show(*this)
                .ignore();
        else
            CDialog{.title = "Something went wrong!", .content = "Please try again later.", .type = DialogType::alert}
                .show(*this)
                .ignore();
    }
}

void EditCasePage::showRefusal(const PhiRefusal& refusal) {
    InputField* field = nullptr;
    if (refusal.isTitle()) {
        titleRefusal_ = refusal.message;
        field = title_;
    } else if (refusal.isDescription()) {
        descriptionRefusal_ = refusal.message;
        field = description_;
    }
    if (!field) {
        WidgetSnackBarContext context(*this);
        SnackBarMessenger::showError(context, refusal.message, std::chrono::seconds(6));
        return;
    }
    field->validate();
    auto alive = lifetime_.token();
    platform::addPostFrameCallback([this, alive, field] {
        if (!alive || !field->get_mapped() || !scroller_) return;
        platform::scrollIntoView(*scroller_, *field, {.fraction = 0.3}).ignore();
    });
}

void EditCasePage::leave() {
    platform::Router* router = platform::routerOf(*this);
    if (!router) return;
    if (router->canPop()) router->pop();
    else router->go("/");
}

}  // namespace quorvane
