#include "app/views/auth/invite_registration/invite_step_panels.h"

#include <gtkmm/separator.h>
#include <gtkmm/window.h>

#include <utility>

#include "app/views/auth/invite_registration/invite_brand_panel.h"
#include "app/views/auth/invite_registration/invite_email_code_flow.h"
#include "app/views/auth/invite_registration/invite_registration_controller.h"
#include "app/views/auth/invite_registration/invite_registration_policy.h"
#include "app/views/auth/invite_registration/invite_role_card.h"
#include "app/views/auth/login/terms_sentence.h"
#include "app/views/auth/pledge/pii_pledge_views.h"
#include "app/views/auth/social/social_views.h"
#include "app/views/auth/invite_registration/invite_social_flow.h"
#include "app/views/profile_photo/profile_photo_editing.h"
#include "app/views/shared/widgets/password_field.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/utils/unicode_text.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

namespace {

using Step = InviteOnboardingStep;
using Field = InviteRegistrationController::Field;

const InviteModel* inviteOf(const InviteRegistrationController& c) { return c.invite() ? &*c.invite() : nullptr; }

Gtk::Label* subduedLine(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_line_wrap(true);
    label->set_max_width_chars(kInvitePanelChars);
    label->set_xalign(0);
    label->get_style_context()->add_class("text-body-small");
    label->get_style_context()->add_class("dim-label");
    return label;
}

// How to pick up a remembered provider again: after its link ran out, or
// from a draft.
std::string socialRetryText(const InviteRegistrationController& c) {
    const auto& remembered = c.rememberedSocialProvider();
    if (!remembered) return std::string();
    const bool timedOut = c.socialLink() == nullptr && c.socialTimedOut();
    return timedOut ? inviteSocialExpiredMessage(*remembered) : inviteSocialResumeHint(*remembered);
}

SocialSignInButtons* inviteSocialButtons(const std::shared_ptr<InviteRegistrationController>& controller) {
    std::weak_ptr<InviteRegistrationController> weak = controller;
    return Gtk::make_managed<SocialSignInButtons>(controller->container(), std::nullopt, [weak](SocialCredential credential) {
        if (auto c = weak.lock()) c->socialFlow()->continueWithSocial(std::move(credential)).ignore();
    });
}

}  // namespace

InviteWelcomeStep::InviteWelcomeStep(std::shared_ptr<InviteRegistrationController> controller)
    : controller_(std::move(controller)) {
    set_name(kName);
    set_spacing(16);
    const InviteModel* invite = inviteOf(*controller_);
    auto* logo = Gtk::make_managed<InviteLogoCard>(56);
    logo->set_halign(Gtk::ALIGN_CENTER);
    logo_ = logo;
    pack_start(*logo, Gtk::PACK_SHRINK);
    auto* overline = Gtk::make_managed<Gtk::Label>("Invitation");
    overline->set_xalign(0);
    overline->get_style_context()->add_class("invite-overline");
    pack_start(*overline, Gtk::PACK_SHRINK);
    auto* headline = Gtk::make_managed<Gtk::Label>(inviteWelcomeHeadline(invite));
    headline->set_line_wrap(true);
    headline->set_max_width_chars(kInvitePanelChars);
    headline->set_xalign(0);
    headline->get_style_context()->add_class("text-headline-small");
    headline->get_style_context()->add_class("invite-step-title");
    a11y::setRole(*headline, ATK_ROLE_HEADING);
    pack_start(*headline, Gtk::PACK_SHRINK);
    auto* body = Gtk::make_managed<Gtk::Label>(inviteWelcomeBody(invite));
    body->set_line_wrap(true);
    body->set_max_width_chars(kInvitePanelChars);
    body->set_xalign(0);
    body->get_style_context()->add_class("text-body-large");
    pack_start(*body, Gtk::PACK_SHRINK);
    auto* message = Gtk::make_managed<InviteInviterMessageBlock>(invite);
    message_ = message;
    pack_start(*message, Gtk::PACK_SHRINK);
    banner_ = Gtk::make_managed<InviteErrorBanner>();
    pack_start(*banner_, Gtk::PACK_SHRINK);
    start_ = Gtk::make_managed<InvitePrimaryButton>("Get started",
                                                    [c = controller_] { c->continueFrom(Step::welcome); });
    pack_start(*start_, Gtk::PACK_SHRINK);
    resumeLine_ = subduedLine("");
    resumeLine_->set_xalign(0.5);
    resumeLine_->set_justify(Gtk::JUSTIFY_CENTER);
    resumeLine_->set_no_show_all(true);
    pack_start(*resumeLine_, Gtk::PACK_SHRINK);
    social_ = inviteSocialButtons(controller_);
    pack_start(*social_, Gtk::PACK_SHRINK);
    signIn_ = Gtk::make_managed<InviteTextLink>("I already have an account",
                                                [c = controller_] { c->goToSignInToAccept(); });
    pack_start(*signIn_, Gtk::PACK_SHRINK);
    setWide(false);
    sync();
}

void InviteWelcomeStep::setWide(bool wide) {
    logo_->set_no_show_all(wide);
    logo_->set_visible(!wide);
    const bool message = !wide && inviteHasInviterMessage(inviteOf(*controller_));
    message_->set_no_show_all(!message);
    message_->set_visible(message);
}

void InviteWelcomeStep::sync() {
    banner_->setMessage(controller_->isCurrentStep(Step::welcome) ? controller_->stepError() : std::nullopt);
    const auto flow = controller_->socialFlow();
    const bool busy = flow->busy();
    start_->set_sensitive(!busy);
    signIn_->set_sensitive(!busy);
    social_->set_sensitive(!busy);
    social_->set_visible(!flow->link() && social_->buttonCount() > 0);
    if (const auto& link = flow->link()) {
        resumeLine_->set_text(std::string("Continuing with ") + label(link->provider) + ".");
        resumeLine_->set_visible(true);
        return;
    }
    // A provider remembered from an earlier visit or a link that ran out.
    resumeLine_->set_text(socialRetryText(*controller_));
    resumeLine_->set_visible(controller_->rememberedSocialProvider().has_value());
}

InviteRoleStep::InviteRoleStep(std::shared_ptr<InviteRegistrationController> controller)
    : controller_(std::move(controller)) {
    column_ = Gtk::make_managed<InviteStepColumn>("inviteOnboarding.role", "Confirm your role",
                                                  "Your inviter set this. We use it to tune your feed.");
    column_->children().pack_start(*Gtk::make_managed<InviteRoleCard>(inviteOf(*controller_)), Gtk::PACK_SHRINK);
    column_->children().pack_start(*subduedLine(inviteRoleNotRightLine(inviteOf(*controller_))), Gtk::PACK_SHRINK);
    continue_ = Gtk::make_managed<InviteContinueButton>([c = controller_] { c->continueFrom(Step::role); });
    column_->setPrimary(*continue_);
    pack_start(*column_, Gtk::PACK_EXPAND_WIDGET);
    sync();
}

void InviteRoleStep::sync() {
    column_->showError(controller_->isCurrentStep(Step::role), controller_->stepError());
    continue_->setDisabled(controller_->submitting());
}

InvitePhoneStep::InvitePhoneStep(std::shared_ptr<InviteRegistrationController> controller)
    : controller_(std::move(controller)) {
    column_ = Gtk::make_managed<InviteStepColumn>(
        "inviteOnboarding.phone", "Add a phone number",
        "Optional. Colleagues you connect with can see it on your profile, so they can reach you. You can hide it any "
        "time in Settings, under Privacy.");
    auto* label = Gtk::make_managed<Gtk::Label>("Phone (optional)");
    label->set_xalign(0);
    label->get_style_context()->add_class("text-label-large");
    column_->children().pack_start(*label, Gtk::PACK_SHRINK);
    entry_ = Gtk::make_managed<Gtk::Entry>();
    entry_->set_name("inviteOnboarding.phoneField");
    entry_->set_placeholder_text("(555) 123-4567");
    entry_->set_input_purpose(Gtk::INPUT_PURPOSE_PHONE);
    entry_->set_icon_from_icon_name("phone-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    a11y::setName(*entry_, "Phone (optional)");
    label->set_mnemonic_widget(*entry_);
    entry_->set_text(controller_->text(Field::phone));
    entry_->signal_changed().connect([this] {
        if (!writing_) controller_->setText(Field::phone, entry_->get_text());
    });
    entry_->signal_activate().connect([c = controller_] { c->continueFrom(Step::phone); });
    column_->children().pack_start(*entry_, Gtk::PACK_SHRINK);
    hint_ = subduedLine("");
    hint_->set_lines(3);
    hint_->set_no_show_all(true);
    column_->children().pack_start(*hint_, Gtk::PACK_SHRINK);
    continue_ = Gtk::make_managed<InviteContinueButton>([c = controller_] { c->continueFrom(Step::phone); });
    column_->setPrimary(*continue_);
    skip_ = Gtk::make_managed<InviteTextLink>("Skip", [c = controller_] { c->skipPhone(); }, "inviteOnboarding.phoneSkip");
    column_->footer().pack_start(*skip_, Gtk::PACK_SHRINK);
    pack_start(*column_, Gtk::PACK_EXPAND_WIDGET);
    sync();
}

void InvitePhoneStep::sync() {
    const bool busy = controller_->submitting();
    if (entry_->get_text() != controller_->text(Field::phone)) {
        writing_ = true;
        entry_->set_text(controller_->text(Field::phone));
        writing_ = false;
    }
    entry_->set_sensitive(!busy);
    const auto& masked = controller_->maskedPhoneDigits();
    hint_->set_text(masked ? inviteMaskedPhoneHint(*masked) : std::string());
    hint_->set_visible(masked.has_value());
    column_->showError(controller_->isCurrentStep(Step::phone), controller_->stepError());
    continue_->setDisabled(busy);
    skip_->set_sensitive(!busy);
}

InviteVerifyEmailStep::InviteVerifyEmailStep(std::shared_ptr<InviteRegistrationController> controller)
    : controller_(std::move(controller)), flow_(controller_->emailCodeFlow()) {
    column_ = Gtk::make_managed<InviteStepColumn>("inviteOnboarding.verifyEmail", "Verify your email", "");
    verifiedRow_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    verifiedRow_->set_name("inviteOnboarding.emailVerified");
    auto* check = Gtk::make_managed<MIcon>("check_circle", 20);
    check->get_style_context()->add_class("invite-success-icon");
    a11y::exclude(*check);
    verifiedRow_->pack_start(*check, Gtk::PACK_SHRINK);
    verifiedText_ = Gtk::make_managed<Gtk::Label>();
    verifiedText_->set_line_wrap(true);
    verifiedText_->set_max_width_chars(kInvitePanelChars);
    verifiedText_->set_xalign(0);
    verifiedRow_->pack_start(*verifiedText_, Gtk::PACK_EXPAND_WIDGET);
    verifiedRow_->set_no_show_all(true);
    check->show();
    verifiedText_->show();
    column_->children().pack_start(*verifiedRow_, Gtk::PACK_SHRINK);

    codeBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    codeLabel_ = Gtk::make_managed<Gtk::Label>();
    codeLabel_->set_xalign(0);
    codeLabel_->get_style_context()->add_class("text-label-large");
    codeBox_->pack_start(*codeLabel_, Gtk::PACK_SHRINK);
    entry_ = Gtk::make_managed<Gtk::Entry>();
    entry_->set_name("inviteOnboarding.emailCode");
    entry_->set_input_purpose(Gtk::INPUT_PURPOSE_PIN);
    entry_->set_icon_from_icon_name("dialog-password-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    codeLabel_->set_mnemonic_widget(*entry_);
    entry_->signal_changed().connect([this] { onCodeChanged(); });
    entry_->signal_activate().connect([f = flow_] { f->confirmEmailCode().ignore(); });
    codeBox_->pack_start(*entry_, Gtk::PACK_SHRINK);
    codeHint_ = subduedLine("");
    codeHint_->set_lines(3);
    codeBox_->pack_start(*codeHint_, Gtk::PACK_SHRINK);
    codeBox_->set_no_show_all(true);
    for (Gtk::Widget* child : codeBox_->get_children()) child->show();
    column_->children().pack_start(*codeBox_, Gtk::PACK_SHRINK);

    lockedText_ = subduedLine("");
    lockedText_->set_name("inviteOnboarding.emailCodeExhausted");
    lockedText_->set_no_show_all(true);
    column_->children().pack_start(*lockedText_, Gtk::PACK_SHRINK);

    primary_ = Gtk::make_managed<InvitePrimaryButton>("Send code", [] {});
    column_->setPrimary(*primary_);
    resend_ = Gtk::make_managed<InviteTextLink>("Resend code", [f = flow_, c = controller_] {
        if (!f->sending() && !f->verifying() && !c->submitting() && f->resendSecondsLeft() < 1 && !f->lockedMessage())
            f->sendEmailCode().ignore();
    }, "inviteOnboarding.emailCodeResend");
    resend_->set_no_show_all(true);
    column_->footer().pack_start(*resend_, Gtk::PACK_SHRINK);
    pack_start(*column_, Gtk::PACK_EXPAND_WIDGET);

    flow_->focusOwner = this;
    flow_->focusCode = [this] {
        if (entry_->get_mapped()) entry_->grab_focus();
    };
    flow_->dropFocus = [this] {
        if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
    };
    sync();
}

InviteVerifyEmailStep::~InviteVerifyEmailStep() {
    if (flow_->focusOwner != this) return;
    flow_->focusOwner = nullptr;
    flow_->focusCode = nullptr;
    flow_->dropFocus = nullptr;
}

void InviteVerifyEmailStep::onCodeChanged() {
    if (writing_) return;
    // Digits only, at most the code's length; a pasted code is cut to it.
    std::string digits;
    for (char ch : std::string(entry_->get_text()))
        if (ch >= '0' && ch <= '9' && static_cast<int>(digits.size()) < flow_->codeLength()) digits.push_back(ch);
    if (digits != std::string(entry_->get_text())) {
        writing_ = true;
        entry_->set_text(digits);
        entry_->set_position(-1);
        writing_ = false;
    }
    flow_->setCode(digits);
    if (controller_->stepError()) controller_->clearStepError();
    if (static_cast<int>(digits.size()) == flow_->codeLength()) flow_->confirmEmailCode().ignore();
}

void InviteVerifyEmailStep::sync() {
    const InviteModel* invite = inviteOf(*controller_);
    const std::optional<std::string> address =
        invite && invite->email && !text::trim(*invite->email).empty() ? std::optional(text::trim(*invite->email))
                                                                          : std::nullopt;
    const bool verified = flow_->emailVerified();
    const bool busy = flow_->sending() || flow_->verifying() || controller_->submitting();
    const bool awaiting = !verified && flow_->pendingVerificationId().has_value();
    const bool counting = flow_->resendSecondsLeft() > 0;
    const bool locked = flow_->lockedMessage().has_value();
    column_->setSubtitle(verified ? std::string() : inviteVerifyEmailBody(address));
    verifiedText_->set_text(address ? "Email verified: " + *address : std::string("Email verified"));
    verifiedRow_->set_visible(verified);

    codeBox_->set_visible(awaiting);
    const int length = flow_->codeLength();
    codeLabel_->set_text(std::to_string(length) + "-digit code");
    a11y::setName(*entry_, std::to_string(length) + "-digit code");
    entry_->set_max_length(length);
    codeHint_->set_text(inviteEmailCodeSentMessage(address) + ". Use the code from the newest email." +
                        " Check your inbox, and your spam folder.");
    if (std::string(entry_->get_text()) != flow_->code()) {
        writing_ = true;
        entry_->set_text(flow_->code());
        writing_ = false;
    }
    entry_->set_sensitive(!flow_->verifying() && !controller_->submitting());

    const bool showLocked = locked && !verified && flow_->lockedMessage() != controller_->stepError();
    lockedText_->set_text(showLocked ? *flow_->lockedMessage() : std::string());
    lockedText_->set_visible(showLocked);

    if (verified) {
        primary_->setLabel("Continue");
        primary_->setBusy(false);
        primary_->setAction([c = controller_] { c->continueFrom(Step::verifyEmail); });
        primary_->set_sensitive(!controller_->submitting());
    } else if (awaiting) {
        primary_->setLabel("Verify");
        primary_->setBusy(flow_->verifying());
        primary_->setAction([f = flow_] { f->confirmEmailCode().ignore(); });
        primary_->set_sensitive(!busy);
    } else {
        std::string label = !flow_->codeSent() ? std::string("Send code") : std::string("Send a new code");
        if (flow_->codeSent() && counting) label += " in " + inviteCodeCountdown(flow_->resendSecondsLeft());
        primary_->setLabel(label);
        primary_->setBusy(flow_->sending());
        primary_->setAction([f = flow_] { f->sendEmailCode().ignore(); });
        primary_->set_sensitive(!busy && !counting && !locked);
    }
    resend_->set_visible(awaiting);
    resend_->set_label(counting ? inviteResendCountdownLabel(flow_->resendSecondsLeft()) : std::string("Resend code"));
    resend_->set_sensitive(!busy && !counting && !locked);
    column_->showError(controller_->isCurrentStep(Step::verifyEmail), controller_->stepError());
}

Gtk::Widget* InviteVerifyEmailStep::firstField() {
    if (codeBox_->get_visible()) return entry_;
    return primary_;
}

InvitePhotoStep::InvitePhotoStep(std::shared_ptr<InviteRegistrationController> controller, bool required)
    : controller_(std::move(controller)), required_(required) {
    column_ = Gtk::make_managed<InviteStepColumn>("inviteOnboarding.photo", "Add a profile photo",
                                                  "So colleagues know who they are talking to.");
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    box->set_name("invite_profile_photo_picker");
    box->get_style_context()->add_class("invite-photo-picker");
    pickerSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    box->pack_start(*pickerSlot_, Gtk::PACK_SHRINK);
    auto* words = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    words->set_valign(Gtk::ALIGN_CENTER);
    auto* what = Gtk::make_managed<Gtk::Label>("Add a profile photo");
    what->set_xalign(0);
    what->get_style_context()->add_class("invite-step-title");
    words->pack_start(*what, Gtk::PACK_SHRINK);
    words->pack_start(*subduedLine(required_ ? "Required" : "Optional"), Gtk::PACK_SHRINK);
    box->pack_start(*words, Gtk::PACK_EXPAND_WIDGET);
    column_->children().pack_start(*box, Gtk::PACK_SHRINK);
    googlePhoto_ = Gtk::make_managed<Gtk::Button>();
    googlePhoto_->set_name("invite_use_google_photo");
    googlePhoto_->get_style_context()->add_class("invite-text-link");
    googlePhoto_->set_relief(Gtk::RELIEF_NONE);
    googlePhoto_->set_size_request(48, 48);
    googlePhoto_->set_halign(Gtk::ALIGN_START);
    auto* googleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* mark = Gtk::make_managed<GoogleGLogo>(18);
    mark->set_valign(Gtk::ALIGN_CENTER);
    googleRow->pack_start(*mark, Gtk::PACK_SHRINK);
    googleRow->pack_start(*Gtk::make_managed<Gtk::Label>("Use your Google photo"), Gtk::PACK_SHRINK);
    googlePhoto_->add(*googleRow);
    a11y::setName(*googlePhoto_, "Use your Google photo");
    googlePhoto_->signal_clicked().connect([this] {
        if (!controller_->submitting()) controller_->socialFlow()->useGooglePhoto(*this).ignore();
    });
    googlePhoto_->set_no_show_all(true);
    googleRow->show_all();
    column_->children().pack_start(*googlePhoto_, Gtk::PACK_SHRINK);
    continue_ = Gtk::make_managed<InviteContinueButton>([c = controller_] { c->continueFrom(Step::photo); });
    column_->setPrimary(*continue_);
    if (!required_) {
        skip_ = Gtk::make_managed<InviteTextLink>("Skip", [c = controller_] { c->skipPhoto(); },
                                                  "inviteOnboarding.photoSkip");
        column_->footer().pack_start(*skip_, Gtk::PACK_SHRINK);
    }
    pack_start(*column_, Gtk::PACK_EXPAND_WIDGET);
    sync();
}

void InvitePhotoStep::buildPicker() {
    for (Gtk::Widget* child : pickerSlot_->get_children()) pickerSlot_->remove(*child);
    const auto& staged = controller_->stagedPhoto();
    ProfileImageEditParams params;
    params.imageFile = staged;
    params.radius = 30;
    params.showDelete = staged.has_value();
    params.onDelete = [c = controller_] { c->clearProfilePhoto(); };
    params.onImagePicked = [c = controller_](std::optional<PickedFile> file) { c->onPhotoPicked(std::move(file)); };
    params.cropper = cropProfilePhoto;
    auto* view = Gtk::make_managed<ProfileImageEditView>(std::move(params));
    picker_ = view;
    pickerSlot_->pack_start(*view, Gtk::PACK_SHRINK);
    view->show_all();
    shownPhoto_ = staged ? std::optional<std::string>(staged->path + "#" + std::to_string(staged->bytes ? staged->bytes->size() : 0))
                         : std::nullopt;
    built_ = true;
}

void InvitePhotoStep::sync() {
    const auto& staged = controller_->stagedPhoto();
    const std::optional<std::string> now =
        staged ? std::optional<std::string>(staged->path + "#" + std::to_string(staged->bytes ? staged->bytes->size() : 0)) : std::nullopt;
    if (!built_ || now != shownPhoto_) buildPicker();
    const bool busy = controller_->submitting();
    picker_->set_sensitive(!busy);
    googlePhoto_->set_visible(controller_->socialFlow()->googleLinked());
    continue_->setDisabled(busy);
    if (skip_) skip_->set_sensitive(!busy);
    column_->showError(controller_->isCurrentStep(Step::photo), controller_->stepError());
}

InviteTermsAcceptance::InviteTermsAcceptance(std::function<void(bool)> setTerms,
                                             std::function<void(const std::string&)> openLink)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
    set_name("inviteOnboarding.terms");
    box_ = Gtk::make_managed<Gtk::CheckButton>();
    box_->set_name("inviteOnboarding.termsBox");
    box_->set_valign(Gtk::ALIGN_START);
    a11y::setName(*box_, "I agree to the Terms of Service and Privacy Policy");
    box_->signal_toggled().connect([this, setTerms = std::move(setTerms)] {
        if (!writing_ && setTerms) setTerms(box_->get_active());
    });
    pack_start(*box_, Gtk::PACK_SHRINK);
    TermsSentence words = buildTermsSentence(*box_, std::move(openLink));
    sentence_ = words.label;
    sentence_->get_style_context()->add_class("dim-label");
    pack_start(*words.widget, Gtk::PACK_EXPAND_WIDGET);
}

void InviteTermsAcceptance::sync(bool accepted, bool busy) {
    if (box_->get_active() != accepted) {
        writing_ = true;
        box_->set_active(accepted);
        writing_ = false;
    }
    box_->set_sensitive(!busy);
}

InvitePasswordStep::InvitePasswordStep(std::shared_ptr<InviteRegistrationController> controller,
                                       std::function<void(const std::string&)> openLink)
    : controller_(std::move(controller)) {
    column_ = Gtk::make_managed<InviteStepColumn>("inviteOnboarding.password", "Secure your account",
                                                  "You'll sign in with this email.");
    const InviteModel* invite = inviteOf(*controller_);
    InputField::Params email;
    email.label = "Email Address";
    email.key = "inviteOnboarding.email";
    email.keyboardType = KeyboardType::email;
    email.keyboardAction = TextInputAction::next;
    email.prefixIcon = "mail";
    email.autofillHints = {"username", "email"};
    email_ = Gtk::make_managed<InputField>(std::move(email));
    email_->setText(invite && invite->email ? *invite->email : std::string());
    email_->entry().set_editable(false);
    column_->children().pack_start(*email_, Gtk::PACK_SHRINK);

    std::weak_ptr<InviteRegistrationController> weak = controller_;
    card_ = Gtk::make_managed<InviteSocialIdentityCard>([weak] {
        if (auto c = weak.lock()) c->socialFlow()->usePasswordInstead();
    });
    column_->children().pack_start(*card_, Gtk::PACK_SHRINK);
    retry_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    retry_->set_name("inviteOnboarding.socialRetry");
    retry_->get_style_context()->add_class("invite-social-notice");
    retryText_ = subduedLine("");
    retry_->pack_start(*retryText_, Gtk::PACK_EXPAND_WIDGET);
    a11y::setLiveRegion(*retry_);
    retry_->set_no_show_all(true);
    retryText_->show();
    column_->children().pack_start(*retry_, Gtk::PACK_SHRINK);
    social_ = inviteSocialButtons(controller_);
    column_->children().pack_start(*social_, Gtk::PACK_SHRINK);
    divider_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    divider_->set_name("inviteOnboarding.passwordDivider");
    auto* leftRule = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL);
    leftRule->set_valign(Gtk::ALIGN_CENTER);
    auto* rightRule = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL);
    rightRule->set_valign(Gtk::ALIGN_CENTER);
    divider_->pack_start(*leftRule, Gtk::PACK_EXPAND_WIDGET);
    auto* or_ = subduedLine("or create a password");
    or_->set_line_wrap(false);
    divider_->pack_start(*or_, Gtk::PACK_SHRINK);
    divider_->pack_start(*rightRule, Gtk::PACK_EXPAND_WIDGET);
    divider_->set_no_show_all(true);
    for (Gtk::Widget* w : divider_->get_children()) w->show();
    column_->children().pack_start(*divider_, Gtk::PACK_SHRINK);

    InputField::Params pass;
    pass.label = "Create password";
    pass.key = "inviteOnboarding.passwordField";
    pass.keyboardAction = TextInputAction::done;
    pass.autofillHints = {"newPassword"};
    pass.validator = [](const std::string& t) { return inviteValidateNewPassword(t); };
    pass.onChanged = [this](const std::string& t) {
        controller_->setText(InviteRegistrationController::Field::password, t);
        sync();
    };
    pass.onSubmitted = [c = controller_](const std::string&) {
        if (!c->submitting()) c->submitRegistration().ignore();
    };
    password_ = Gtk::make_managed<PasswordField>(std::move(pass));
    password_->entry().set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
    column_->children().pack_start(*password_, Gtk::PACK_SHRINK);
    rule_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    rule_->set_name("inviteOnboarding.passwordRule");
    ruleIcon_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    rule_->pack_start(*ruleIcon_, Gtk::PACK_SHRINK);
    rule_->pack_start(*subduedLine("At least 8 characters."), Gtk::PACK_SHRINK);
    column_->children().pack_start(*rule_, Gtk::PACK_SHRINK);

    terms_ = Gtk::make_managed<InviteTermsAcceptance>([c = controller_](bool on) { c->setTermsAccepted(on); },
                                                      std::move(openLink));
    column_->children().pack_start(*terms_, Gtk::PACK_SHRINK);
    create_ = Gtk::make_managed<InvitePrimaryButton>("Create account", [c = controller_] {
        if (!c->submitting()) c->submitRegistration().ignore();
    });
    column_->setPrimary(*create_);
    pack_start(*column_, Gtk::PACK_EXPAND_WIDGET);
    controller_->validatePasswordForm = [this] { return password_->validate(); };
    controller_->dropFocus = [this] {
        if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
    };
    ruleMet_ = true;  // so the first sync draws the icon
    sync();
}

InviteSocialIdentityCard::InviteSocialIdentityCard(std::function<void()> usePassword)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12) {
    set_name(kName);
    get_style_context()->add_class("invite-social-notice");
    auto* icon = Gtk::make_managed<MIcon>("verified_user", 24);
    icon->set_valign(Gtk::ALIGN_START);
    icon->get_style_context()->add_class("invite-role-check");
    a11y::exclude(*icon);
    pack_start(*icon, Gtk::PACK_SHRINK);
    auto* words = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    text_ = Gtk::make_managed<Gtk::Label>();
    text_->set_line_wrap(true);
    text_->set_max_width_chars(kInvitePanelChars - 6);
    text_->set_xalign(0);
    words->pack_start(*text_, Gtk::PACK_SHRINK);
    usePassword_ = Gtk::make_managed<InviteTextLink>("Use a password", std::move(usePassword),
                                                     "invite.socialIdentity.usePassword");
    usePassword_->set_halign(Gtk::ALIGN_START);
    words->pack_start(*usePassword_, Gtk::PACK_SHRINK);
    pack_start(*words, Gtk::PACK_EXPAND_WIDGET);
    set_no_show_all(true);
    icon->show();
    words->show_all();
}

void InviteSocialIdentityCard::sync(const std::string& providerLabel, bool busy) {
    text_->set_text("Creating your account with " + providerLabel +
                    ". You can add a password later from \"Forgot password\".");
    usePassword_->set_sensitive(!busy);
}

InvitePasswordStep::~InvitePasswordStep() {
    controller_->validatePasswordForm = nullptr;
    controller_->dropFocus = nullptr;
}

std::string InvitePasswordStep::retryNotice() const { return retry_->get_visible() ? retryText_->get_text() : ""; }

void InvitePasswordStep::sync() {
    const bool busy = controller_->submitting();
    const auto flow = controller_->socialFlow();
    const SocialAuthNoAccount* link = controller_->socialLink();
    column_->setSubtitle(link ? "You'll sign in with the account you chose. No password needed."
                              : "You'll sign in with this email.");
    card_->set_visible(link != nullptr);
    if (link) card_->sync(label(link->provider), flow->busy());
    const std::string retry = link ? std::string() : socialRetryText(*controller_);
    if (retryText_->get_text() != retry && !retry.empty()) a11y::announce(*retry_, retry);
    retryText_->set_text(retry);
    retry_->set_visible(!retry.empty());
    social_->set_visible(!link && !retry.empty() && social_->buttonCount() > 0);
    social_->set_sensitive(!flow->busy() && !busy);
    divider_->set_visible(social_->get_visible());
    password_->set_visible(!link);
    rule_->set_visible(!link);
    const bool met = !inviteValidateNewPassword(controller_->text(InviteRegistrationController::Field::password));
    if (met != ruleMet_ || ruleIcon_->get_children().empty()) {
        ruleMet_ = met;
        for (Gtk::Widget* child : ruleIcon_->get_children()) ruleIcon_->remove(*child);
        auto* icon = Gtk::make_managed<MIcon>(met ? "check_circle" : "info", 16);
        icon->get_style_context()->add_class(met ? "invite-success-icon" : "dim-label");
        a11y::exclude(*icon);
        ruleIcon_->pack_start(*icon, Gtk::PACK_SHRINK);
        icon->show();
    }
    if (password_->text() != controller_->text(InviteRegistrationController::Field::password))
        password_->setText(controller_->text(InviteRegistrationController::Field::password));
    password_->setEnabled(!busy);
    terms_->sync(controller_->termsAccepted(), busy);
    create_->setBusy(busy);
    column_->showError(controller_->isCurrentStep(Step::password), controller_->stepError());
}

Gtk::Widget* InvitePasswordStep::firstField() {
    if (controller_->socialLink()) return &card_->usePassword();
    return &password_->entry();
}

InvitePledgeStep::InvitePledgeStep(std::shared_ptr<InviteRegistrationController> controller)
    : controller_(std::move(controller)) {
    set_name("inviteOnboarding.pledge");
    sync();
}

void InvitePledgeStep::build() {
    for (Gtk::Widget* child : get_children()) remove(*child);
    column_ = nullptr;
    banner_ = nullptr;
    continue_ = nullptr;
    content_ = nullptr;
    const bool agreed = controller_->pledgeAcceptance().has_value();
    builtAgreed_ = agreed;
    if (!agreed) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        content_ = Gtk::make_managed<PiiPledgeContent>(
            [c = controller_](PiiPledgeAcceptance acceptance) { c->onPledgeAgreed(std::move(acceptance)); });
        box->pack_start(*content_, Gtk::PACK_SHRINK);
        banner_ = Gtk::make_managed<InviteErrorBanner>();
        box->pack_start(*banner_, Gtk::PACK_SHRINK);
        pack_start(*box, Gtk::PACK_EXPAND_WIDGET);
    } else {
        column_ = Gtk::make_managed<InviteStepColumn>("inviteOnboarding.pledge", "One rule keeps this safe.",
                                                      "Never share anything that identifies a patient.");
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* check = Gtk::make_managed<MIcon>("check_circle", 20);
        check->get_style_context()->add_class("invite-success-icon");
        a11y::exclude(*check);
        row->pack_start(*check, Gtk::PACK_SHRINK);
        auto* said = Gtk::make_managed<Gtk::Label>("You agreed to keep patient info out.");
        said->set_line_wrap(true);
        said->set_max_width_chars(kInvitePanelChars);
        said->set_xalign(0);
        row->pack_start(*said, Gtk::PACK_EXPAND_WIDGET);
        column_->children().pack_start(*row, Gtk::PACK_SHRINK);
        continue_ = Gtk::make_managed<InviteContinueButton>([c = controller_] { c->continueFrom(Step::pledge); });
        column_->setPrimary(*continue_);
        pack_start(*column_, Gtk::PACK_EXPAND_WIDGET);
    }
    show_all();
}

void InvitePledgeStep::sync() {
    if (builtAgreed_ != controller_->pledgeAcceptance().has_value()) build();
    const bool current = controller_->isCurrentStep(Step::pledge);
    if (banner_) banner_->setMessage(current ? controller_->stepError() : std::nullopt);
    if (column_) column_->showError(current, controller_->stepError());
    if (continue_) continue_->setDisabled(controller_->submitting());
}

Gtk::Widget* InvitePledgeStep::firstField() {
    if (continue_) return continue_;
    return content_;
}

}  // namespace quorvane
