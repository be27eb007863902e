#include "app/views/admin/widgets/manual_member_invite_dialog.h"

#include <utility>

#include "app/core/errors/snack_bar_messenger.h"
#include "app/providers/spaces/space_permission_providers.h"
#include "app/repositories/invite/invite_repository.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/utils/input_validators.h"
#include "app/utils/phone_e164.h"
#include "app/utils/unicode_text.h"
#include "app/utils/validators/npi_validator.h"
#include "app/views/admin/widgets/invite_identity_parts.h"
#include "app/views/invites/providers/invite_list_providers.h"
#include "app/views/invites/text_invite/text_invite.h"
#include "app/views/shared/npi/npi_lookup_debouncer.h"
#include "app/views/shared/npi/npi_registry_link.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/async/best_effort.h"
#include "platform/state/providers.h"
#include "platform/ui/counted_text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/scroll_into_view.h"

namespace quorvane {
namespace {

constexpr const char* kKey = "manualMemberInvite";
constexpr const char* kFailed = "Failed to send invite. Please try again.";

std::string key(const std::string& name) { return std::string(kKey) + "." + name; }

std::optional<std::string> memberOf(platform::ProviderContainer& container) {
    std::shared_ptr<platform::Preferences> store = sessionStoreOf(&container);
    return store ? currentUid(*store) : std::nullopt;
}

// The phone field takes what a phone number is written with, no more.
bool phoneCharacter(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == ' ' || c == '(' || c == ')' || c == '.';
}

}  // namespace

ManualMemberInviteSheet::ManualMemberInviteSheet(platform::ProviderContainer& container, ManualInviteInputs inputs,
                                                 std::function<void()> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      state_(std::move(inputs)),
      close_fn_(std::move(close)) {
    set_name("manualMemberInvite.sheet");
    get_style_context()->add_class("manual-invite-sheet");
    buildForm();
    pack_start(faces_, Gtk::PACK_EXPAND_WIDGET);
    // Admin access only while the inviter may make admins of this space.
    auto alive = lifetime_.token();
    adminsWatch_ = platform::listen(
        container_, canAssignAdminsProvider(state_.inputs().spaceId),
        [this, alive](const auto*, const platform::AsyncValue<bool>& next) {
            if (!alive) return;
            state_.setCanAssignAdmins(next.hasValue() && *next.valueOrNull());
            refresh();
        },
        true);
    show_all();
    // Until a role is chosen only the role step shows, also after the
    // sheet's host shows everything in it.
    details_->set_no_show_all(true);
    detailsShown_ = true;
    refresh();
}

ManualMemberInviteSheet::~ManualMemberInviteSheet() {
    lifetime_.end();
    if (adminsWatch_) adminsWatch_->close();
    if (debouncer_) debouncer_->dispose();
}

NpiLookupDebouncer& ManualMemberInviteSheet::debouncer() {
    if (!debouncer_) debouncer_ = std::make_unique<NpiLookupDebouncer>([this](const std::string&) { lookupNpi(); });
    return *debouncer_;
}

void ManualMemberInviteSheet::buildForm() {
    scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_->set_propagate_natural_height(true);
    scroller_->set_max_content_height(720);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_border_width(20);

    auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    const std::string name = text::trim(state_.inputs().spaceName);
    titleRow->pack_start(*inviteLabel("Invite to " + (name.empty() ? std::string("this space") : name),
                                      "admin-invite-card-title"),
                         Gtk::PACK_EXPAND_WIDGET);
    close_ = Gtk::make_managed<Gtk::Button>();
    close_->set_image_from_icon_name("window-close-symbolic");
    close_->set_tooltip_text("Close");
    close_->get_style_context()->add_class("flat");
    a11y::setKey(*close_, key("close"));
    a11y::setName(*close_, "Close");
    close_->signal_clicked().connect([this] {
        if (!sending_ && close_fn_) close_fn_();
    });
    titleRow->pack_end(*close_, Gtk::PACK_SHRINK);
    column->pack_start(*titleRow, Gtk::PACK_SHRINK);
    column->pack_start(*inviteLabel("They'll get an email with a link to set up their account and join. Choose a role "
                                    "and enter their email (and an NPI for a licensed dentist); everything else is "
                                    "optional.",
                                    "invite-muted"),
                       Gtk::PACK_SHRINK);

    column->pack_start(*inviteLabel("Role in this space", "invite-field-label"), Gtk::PACK_SHRINK);
    auto* chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    a11y::setKey(*chips, key("memberType"));
    for (MemberTypeCopy type : state_.roleChoices()) {
        auto* chip = invitePickerChip(key("roleChip." + std::string(type.code())), state_.roleChipLabel(type),
                                      [this, type] { chooseMemberType(type); }, false);
        roleChips_.emplace_back(type, chip);
        chips->pack_start(*chip, Gtk::PACK_SHRINK);
    }
    column->pack_start(*chips, Gtk::PACK_SHRINK);
    column->pack_start(*inviteLabel("Pick the role first. The rest of the form follows from it.", "invite-muted"),
                       Gtk::PACK_SHRINK);

    details_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    licensure_ = Gtk::make_managed<InviteLicensureCard>(key("licensedDentist"), [this](bool on) {
        state_.setLicensedSwitch(on);
        refresh();
    });
    details_->pack_start(*licensure_, Gtk::PACK_SHRINK);

    npiSection_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    npi_ = Gtk::make_managed<InviteNpiField>(kKey, [this] { lookupNpi(); });
    npi_->entry().signal_changed().connect([this] {
        if (writing_) return;
        state_.fields.npi = npi_->entry().get_text();
        debouncer().onChanged(state_.fields.npi);
        state_.npiEdited();
        refresh();
    });
    npiSection_->pack_start(*npi_, Gtk::PACK_SHRINK);
    manual_ = Gtk::make_managed<Gtk::Button>("Enter name manually");
    manual_->set_image_from_icon_name("document-edit-symbolic");
    manual_->set_always_show_image(true);
    manual_->get_style_context()->add_class("flat");
    manual_->set_halign(Gtk::ALIGN_START);
    a11y::setKey(*manual_, key("enterNameManually"));
    manual_->signal_clicked().connect([this] {
        state_.revealNameFields();
        refresh();
    });
    npiSection_->pack_start(*manual_, Gtk::PACK_SHRINK);
    auto* link = Gtk::make_managed<NpiRegistryLink>();
    link->set_halign(Gtk::ALIGN_START);
    npiSection_->pack_start(*link, Gtk::PACK_SHRINK);
    details_->pack_start(*npiSection_, Gtk::PACK_SHRINK);

    nameArea_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    auto* names = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    names->set_homogeneous(true);
    first_ = Gtk::make_managed<InviteTextField>(
        InviteTextField::Params{.key = key("firstName"), .label = "First name (optional)", .capitalizeWords = true});
    last_ = Gtk::make_managed<InviteTextField>(
        InviteTextField::Params{.key = key("lastName"), .label = "Last name (optional)", .capitalizeWords = true});
    names->pack_start(*first_, Gtk::PACK_EXPAND_WIDGET);
    names->pack_start(*last_, Gtk::PACK_EXPAND_WIDGET);
    nameArea_->pack_start(*names, Gtk::PACK_SHRINK);
    preview_ = Gtk::make_managed<InvitePreviewBox>(key("prefillPreview"), "What this invite sets up for them:");
    nameArea_->pack_start(*preview_, Gtk::PACK_SHRINK);
    email_ = Gtk::make_managed<InviteTextField>(InviteTextField::Params{.key = key("email"),
                                                                        .label = "Email *",
                                                                        .placeholder = "name@example.com",
                                                                        .purpose = Gtk::INPUT_PURPOSE_EMAIL});
    nameArea_->pack_start(*email_, Gtk::PACK_SHRINK);
    phone_ = Gtk::make_managed<InviteTextField>(InviteTextField::Params{.key = key("phone"),
                                                                        .label = "Mobile phone (optional)",
                                                                        .placeholder = "(555) 555-0123",
                                                                        .maxLength = 24,
                                                                        .purpose = Gtk::INPUT_PURPOSE_PHONE});
    phone_->setHelp(std::string("Lets you text them the invite link from your phone."));
    phone_->entry().signal_insert_text().connect(
        [this](const Glib::ustring& text, int* position) {
            if (phoneFiltering_) return;
            std::string kept;
            for (char c : text.raw())
                if (phoneCharacter(c)) kept += c;
            if (kept == text.raw()) return;
            phone_->entry().signal_insert_text().emission_stop();
            if (kept.empty()) return;
            phoneFiltering_ = true;
            phone_->entry().insert_text(kept, static_cast<int>(kept.size()), *position);
            phoneFiltering_ = false;
        },
        false);
    nameArea_->pack_start(*phone_, Gtk::PACK_SHRINK);
    faculty_ = Gtk::make_managed<InviteFacultyBlock>(
        kKey,
        [this](std::optional<InviteFacultyTitle> title) {
            state_.chooseFacultyTitle(title);
            refresh();
        },
        [this] {
            if (!writing_) refresh();
        });
    nameArea_->pack_start(*faculty_, Gtk::PACK_SHRINK);
    jobTitle_ = Gtk::make_managed<InviteTextField>(
        InviteTextField::Params{.key = key("jobTitle"),
                                .label = "Job title (optional)",
                                .placeholder = "Dean, Program Director, Office Manager",
                                .maxLength = 100,
                                .capitalizeWords = true});
    nameArea_->pack_start(*jobTitle_, Gtk::PACK_SHRINK);
    for (InviteTextField* f : {first_, last_, email_, phone_, jobTitle_})
        f->entry().signal_changed().connect([this] {
            if (!writing_) refresh();
        });

    nameArea_->pack_start(*inviteLabel("Access", "invite-field-label"), Gtk::PACK_SHRINK);
    auto* access = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    access->get_style_context()->add_class("linked");
    auto segment = [this, access](const std::string& value, const std::string& icon) {
        auto* b = Gtk::make_managed<Gtk::Button>(state_.accessLabel(value));
        b->set_image_from_icon_name(icon);
        b->set_always_show_image(true);
        b->get_style_context()->add_class("admin-invite-segment");
        a11y::setKey(*b, key("access." + value));
        a11y::setName(*b, state_.accessLabel(value));
        b->signal_clicked().connect([this, value] {
            state_.setAccessByHand(value);
            refresh();
        });
        access->pack_start(*b, Gtk::PACK_SHRINK);
        return b;
    };
    memberSegment_ = segment("member", "avatar-default-symbolic");
    adminSegment_ = segment("admin", "preferences-system-symbolic");
    nameArea_->pack_start(*access, Gtk::PACK_SHRINK);
    facultyCaption_ = inviteLabel("", "invite-muted");
    a11y::setKey(*facultyCaption_, key("facultyAccessCaption"));
    nameArea_->pack_start(*facultyCaption_, Gtk::PACK_SHRINK);

    nameArea_->pack_start(*inviteLabel("Personal note (optional)", "invite-field-label"), Gtk::PACK_SHRINK);
    note_ = Gtk::make_managed<platform::CountedTextView>(
        platform::CountedTextParams{.maxLength = 1000,
                                    .accessibleName = "Personal note (optional)",
                                    .onChanged =
                                        [this](const std::string&) {
                                            if (!noteError_) return;
                                            noteError_.reset();
                                            refresh();
                                        }},
        3, 4);
    a11y::setKey(note_->view(), key("note"));
    note_->view().set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    nameArea_->pack_start(*note_, Gtk::PACK_SHRINK);
    noteErrorLine_ = inviteLabel("", "invite-field-error");
    a11y::setLiveRegion(*noteErrorLine_);
    nameArea_->pack_start(*noteErrorLine_, Gtk::PACK_SHRINK);
    details_->pack_start(*nameArea_, Gtk::PACK_SHRINK);
    column->pack_start(*details_, Gtk::PACK_SHRINK);

    send_ = Gtk::make_managed<Gtk::Button>();
    send_->get_style_context()->add_class("suggested-action");
    a11y::setKey(*send_, key("send"));
    auto* inside = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    inside->set_halign(Gtk::ALIGN_CENTER);
    sendSpinner_ = Gtk::make_managed<Gtk::Spinner>();
    sendLabel_ = Gtk::make_managed<Gtk::Label>("Send invite");
    inside->pack_start(*sendSpinner_, Gtk::PACK_SHRINK);
    inside->pack_start(*sendLabel_, Gtk::PACK_SHRINK);
    send_->add(*inside);
    send_->signal_clicked().connect([this] { submit().ignore(); });
    column->pack_start(*send_, Gtk::PACK_SHRINK);
    blocker_ = inviteLabel("", "invite-muted");
    blocker_->set_justify(Gtk::JUSTIFY_CENTER);
    blocker_->set_xalign(0.5);
    a11y::setKey(*blocker_, key("sendBlocker"));
    column->pack_start(*blocker_, Gtk::PACK_SHRINK);

    scroller_->add(*column);
    faces_.add(*scroller_, "form");
}

Gtk::Button* ManualMemberInviteSheet::roleChip(MemberTypeCopy type) const {
    for (const auto& [t, chip] : roleChips_)
        if (t == type) return chip;
    return nullptr;
}

void ManualMemberInviteSheet::chooseMemberType(MemberTypeCopy type) {
    const bool changed = !state_.memberType() || *state_.memberType() != type;
    state_.chooseMemberType(type);
    if (!changed) return;
    writeFields();
    refresh();
    a11y::announce(*this, "More fields are now available");
}

// The state's texts into the fields after it emptied some of them.
void ManualMemberInviteSheet::writeFields() {
    writing_ = true;
    first_->entry().set_text(state_.fields.firstName);
    last_->entry().set_text(state_.fields.lastName);
    jobTitle_->entry().set_text(state_.fields.jobTitle);
    faculty_->department().entry().set_text(state_.fields.department);
    writing_ = false;
}

void ManualMemberInviteSheet::lookupNpi() {
    if (!success_ && !sending_ && !state_.checking() && text::digitsOf(state_.fields.npi).size() == 10)
        runLookup().ignore();
}

platform::Future<void> ManualMemberInviteSheet::runLookup() {
    const std::string digits = text::digitsOf(state_.fields.npi);
    const int sequence = debouncer().nextSequence();
    auto alive = lifetime_.token();
    state_.lookupStarted();
    refresh();
    std::optional<NpiLookupResult> answer;
    std::string failure;
    try {
        std::shared_ptr<NpiRepository> repository = platform::read(container_, npiRepositoryProvider);
        auto looking = repository->lookupNpi(digits);
        answer = co_await std::move(looking);
    } catch (const NpiLookupException& e) {
        failure = e.message.value_or("");
    } catch (...) {
        platform::noteIgnoredFailure("manual invite npi lookup", std::current_exception());
    }
    if (!alive) co_return;
    if (!debouncer_ || debouncer_->sequence() != sequence) {
        state_.lookupDropped();
        refresh();
        co_return;
    }
    state_.fields.firstName = first_->entry().get_text();
    state_.fields.lastName = last_->entry().get_text();
    state_.lookupEnded(answer, failure);
    writing_ = true;
    first_->entry().set_text(state_.fields.firstName);
    last_->entry().set_text(state_.fields.lastName);
    writing_ = false;
    refresh();
}

void ManualMemberInviteSheet::setDetails(bool shown) {
    if (shown == detailsShown_) return;
    detailsShown_ = shown;
    details_->set_visible(shown);
}

void ManualMemberInviteSheet::refresh() {
    if (success_) return;
    // The fields' texts are the state's.
    state_.fields.firstName = first_->entry().get_text();
    state_.fields.lastName = last_->entry().get_text();
    state_.fields.email = email_->entry().get_text();
    state_.fields.phone = phone_->entry().get_text();
    state_.fields.jobTitle = jobTitle_->entry().get_text();
    state_.fields.department = faculty_->department().entry().get_text();
    state_.fields.note = note_->text();

    for (const auto& [type, chip] : roleChips_) {
        setInvitePickerChipSelected(*chip, state_.memberType() && *state_.memberType() == type);
        chip->set_sensitive(!sending_);
    }
    setDetails(state_.memberType().has_value());
    licensure_->update(state_.licensedDentist(), state_.npiRequired());
    npiSection_->set_visible(state_.licensedDentist());
    npi_->update("NPI *", state_.npiHelperText(), state_.checking(),
                 !sending_ && !state_.checking() && text::digitsOf(state_.fields.npi).size() == 10);
    manual_->set_visible(!state_.showNameFields());
    nameArea_->set_visible(state_.showNameFields());
    email_->setHelp(state_.emailDomainWarning(), "invite-warning-text");
    faculty_->set_visible(state_.facultyType());
    faculty_->update(state_.facultyTitle());
    faculty_->titleField().hide();
    jobTitle_->set_visible(state_.showJobTitleField());
    jobTitle_->setLabel(state_.facultyType() ? "Title" : "Job title (optional)");
    adminSegment_->set_visible(state_.adminOffered());
    adminSegment_->set_label(state_.accessLabel("admin"));
    setInvitePickerChipSelected(*memberSegment_, state_.access() == "member");
    setInvitePickerChipSelected(*adminSegment_, state_.access() == "admin");
    const std::optional<std::string> caption = state_.facultyAccessCaption();
    facultyCaption_->set_visible(caption.has_value());
    facultyCaption_->set_text(caption.value_or(""));
    auto style = facultyCaption_->get_style_context();
    if (state_.inputs().isCourseSpace && state_.access() == "member")
        style->add_class("invite-field-error");
    else
        style->remove_class("invite-field-error");
    noteErrorLine_->set_visible(noteError_.has_value());
    noteErrorLine_->set_text(noteError_.value_or(""));
    if (state_.showPrefillPreview()) {
        preview_->Gtk::Box::show();
        preview_->show({InvitePreviewGroup{"", state_.previewRows()}}, std::nullopt, state_.nppesLine());
    } else {
        preview_->hide();
    }
    details_->set_sensitive(!sending_);
    close_->set_sensitive(!sending_);
    sendLabel_->set_text(sending_ ? "Sending…" : "Send invite");
    sendSpinner_->set_visible(sending_);
    if (sending_)
        sendSpinner_->start();
    else
        sendSpinner_->stop();
    send_->set_sensitive(!sending_ && state_.canSubmit());
    const std::optional<std::string> blocker = state_.sendBlocker();
    blocker_->set_visible(!sending_ && blocker.has_value());
    blocker_->set_text(blocker.value_or(""));
}

void ManualMemberInviteSheet::scrollToFirstInvalidField() {
    const std::optional<std::string> npiError =
        state_.licensedDentist() ? [&]() -> std::optional<std::string> {
            const std::string v = text::trim(state_.fields.npi);
            if (!v.empty()) return NPIValidator::validateNPIEntry(v);
            return state_.npiRequired() ? "Dentists must have an NPI on file" : "A licensed dentist must have an NPI on file";
        }()
                                 : std::nullopt;
    const std::optional<std::string> emailError = InputValidators::emailValidator(text::trim(state_.fields.email));
    const std::optional<std::string> phoneError = PhoneE164::validateOptional(state_.fields.phone);
    npi_->setError(npiError);
    email_->setError(emailError);
    phone_->setError(phoneError);
    Gtk::Widget* target = npiError ? static_cast<Gtk::Widget*>(npi_)
                          : emailError ? static_cast<Gtk::Widget*>(email_)
                          : phoneError ? static_cast<Gtk::Widget*>(phone_)
                                       : nullptr;
    if (!target) return;
    // The error lines just shown move the fields: their places are read
    // once the next frame has laid them out.
    auto alive = lifetime_.token();
    platform::addPostFrameCallback([this, alive, target] {
        if (!alive || success_ || !target->get_mapped()) return;
        platform::ScrollIntoViewOptions options;
        options.fraction = 0.1;
        options.tween.duration = std::chrono::milliseconds(200);
        options.tween.curve = platform::Curve::easeOutCubic;
        platform::scrollIntoView(*scroller_, *target, options).ignore();
    });
}

platform::Future<void> ManualMemberInviteSheet::submit() {
    if (sending_ || success_ || !state_.memberType()) co_return;
    refresh();
    scrollToFirstInvalidField();
    if (npi_->error().get_visible() || email_->error().get_visible() || phone_->error().get_visible()) co_return;
    auto alive = lifetime_.token();
    sending_ = true;
    noteError_.reset();
    refresh();
    const std::string address = text::trim(state_.fields.email);
    const std::string note = text::trim(state_.fields.note);
    const std::optional<std::string> member = memberOf(container_);
    std::optional<CreateSpaceInviteResult> result;
    std::string errorText;
    try {
        std::shared_ptr<CreateSpaceInviteAction> action = platform::notifier(container_, createSpaceInviteActionProvider);
        auto creating = action->create(address, state_.message(), state_.metadata(), state_.npiPrefill(),
                                       state_.access(), state_.inputs().spaceId);
        result = co_await std::move(creating);
    } catch (const InviteRequestException& e) {
        if (alive && memberOf(container_) == member && e.refusal && (e.refusal->isMessage() || e.refusal->field == "inviterMessage") && !note.empty()) {
            sending_ = false;
            noteError_ = e.refusal->message;
            refresh();
            co_return;
        }
        errorText = text::trim(e.message.value_or(""));
    } catch (...) {
        platform::noteIgnoredFailure("manual invite", std::current_exception());
    }
    if (!alive) co_return;
    sending_ = false;
    if (memberOf(container_) != member) {
        // Another member signed in meanwhile: the sheet goes, telling nothing.
        if (close_fn_) close_fn_();
        co_return;
    }
    if (!result) {
        refresh();
        WidgetSnackBarContext context(*this);
        SnackBarMessenger::showError(context, errorText.empty() ? std::string(kFailed) : errorText);
        co_return;
    }
    TextInviteTarget target;
    target.inviteId = result->invite.id.value_or("");
    target.phone = PhoneE164::normalize(state_.fields.phone);
    const std::string first = text::trim(state_.fields.firstName);
    if (!first.empty()) target.firstName = first;
    target.email = result->invite.email && !result->invite.email->empty() ? *result->invite.email : address;
    target.spaceName = state_.inputs().spaceName;
    success_ = manualInviteSuccess(*target.email, result->emailSent, result->alreadyExisted);
    showSuccess(target);
    a11y::announce(*this, success_->announcement);
}

void ManualMemberInviteSheet::showSuccess(const TextInviteTarget& target) {
    successBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    successBox_->set_border_width(20);
    a11y::setKey(*successBox_, key("success"));
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* icon = Gtk::make_managed<MIcon>(success_->emailed ? "check_circle" : "warning", 24);
    icon->get_style_context()->add_class(success_->emailed ? "admin-invite-header-icon" : "invite-warning-text");
    a11y::exclude(*icon);
    head->pack_start(*icon, Gtk::PACK_SHRINK);
    head->pack_start(*inviteLabel("Invite created", "admin-invite-card-title"), Gtk::PACK_SHRINK);
    successBox_->pack_start(*head, Gtk::PACK_SHRINK);
    successBox_->pack_start(*inviteLabel(success_->message, success_->emailed ? "invite-muted" : "invite-warning-text"),
                            Gtk::PACK_SHRINK);
    successBox_->pack_start(*inviteLabel("Want to give them a heads-up?", "invite-field-label"), Gtk::PACK_SHRINK);
    successBox_->pack_start(*Gtk::make_managed<TextInvitePanel>(container_, target), Gtk::PACK_SHRINK);
    auto* done = Gtk::make_managed<Gtk::Button>("Done");
    done->get_style_context()->add_class("flat");
    a11y::setKey(*done, key("done"));
    done->signal_clicked().connect([this] {
        if (close_fn_) close_fn_();
    });
    successBox_->pack_start(*done, Gtk::PACK_SHRINK);
    successBox_->show_all();
    faces_.add(*successBox_, "success");
    faces_.set_visible_child("success");
}

platform::Future<void> ManualMemberInviteDialog::show(Gtk::Widget& context, platform::ProviderContainer& container,
                                                      ManualInviteInputs inputs) {
    auto shown = platform::showBottomSheet<bool>(
        context,
        [&container, inputs](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            return Gtk::make_managed<ManualMemberInviteSheet>(container, inputs, [handle] { handle->close(true); });
        },
        platform::DialogOptions{});
    co_await std::move(shown);
}

}  // namespace quorvane
