#include <gtkmm/image.h>

#include "app/models/user/canonical_user_field.h"
#include "app/utils/input_validators.h"
#include "app/utils/unicode_text.h"
#include "app/views/auth/login/profile_type.h"
#include "app/views/auth/login/terms_sentence.h"
#include "app/views/profile/widgets/profile_image_upload_field.h"
#include "app/views/registration/application_wizard/wizard_auto_fill.h"
#include "app/views/registration/application_wizard/wizard_form_controllers.h"
#include "app/views/registration/application_wizard/wizard_helpers.h"
#include "app/views/registration/application_wizard/wizard_steps.h"
#include "app/views/registration/providers/application_controller.h"
#include "app/views/shared/widgets/profile_fields.h"
#include "app/widgets/dental_school/dental_school_selector_compact.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_chip.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

namespace {

std::string lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

Gtk::Box* requiredHeading(const std::string& text, Gtk::Label** mark = nullptr) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    row->pack_start(*wizardText(text, "wizard-heading"), Gtk::PACK_SHRINK);
    auto* star = wizardText(" *", "wizard-required");
    row->pack_start(*star, Gtk::PACK_SHRINK);
    if (mark) *mark = star;
    return row;
}


}  // namespace

// ---- Type chooser

WizardProfileTypeChooser::WizardProfileTypeChooser(WizardStepContext& ctx) : WizardStepView(Gtk::ORIENTATION_VERTICAL, 6), ctx_(ctx) {
    a11y::setKey(*this, "applicationWizard.profileTypeChooser");
    pack_start(*requiredHeading("Which best describes you?", &required_), Gtk::PACK_SHRINK);
    pack_start(*wizardText("This decides which details we ask for next.", "wizard-muted"), Gtk::PACK_SHRINK);
    std::vector<platform::ChoiceOption> options;
    for (ProfileType t : kProfileTypes) options.push_back({profileTypeName(t), profileTypeLabel(t)});
    auto* chips = Gtk::make_managed<MChoiceChips>(MChoiceChips::Params{
        options, std::nullopt, false, "Which best describes you?", true,
        [this](const std::optional<std::string>& id) {
            if (!id) return;
            if (auto type = profileTypeFromName(*id)) select(*type);
        }});
    for (ProfileType t : kProfileTypes)
        if (auto* chip = chips->chip(profileTypeName(t))) a11y::setKey(*chip, "applicationWizard.profileType." + profileTypeName(t));
    chips_ = chips;
    chips->set_margin_top(6);
    pack_start(*chips, Gtk::PACK_SHRINK);
    show_all();
}

void WizardProfileTypeChooser::update(const ApplicationState& state) {
    if (required_->get_visible() != !state.profileType) required_->set_visible(!state.profileType);
    auto* chips = static_cast<MChoiceChips*>(chips_);
    std::optional<std::string> id;
    if (state.profileType) id = profileTypeName(*state.profileType);
    if (chips->selected() != id) chips->setSelected(id);
}

void WizardProfileTypeChooser::select(ProfileType type) {
    const ApplicationState before = ctx_.controller->state();
    if (before.profileType == type) {
        // A chosen chip cannot be unchosen.
        update(before);
        return;
    }
    ctx_.controller->updateBasicInfo({.profileType = type});
    if (before.profileType) {
        WizardFormControllers::setText(ctx_.controllers->npiController, "");
        ApplicationController::ProfessionalProfile p;
        p.isFaculty = false;
        if (type == ProfileType::generalDentist || type == ProfileType::specialist) p.position = JobPosition::other;
        ctx_.controller->updateProfessionalProfile(p);
    }
    if (!text::trim(ctx_.controller->state().email).empty()) ctx_.controller->checkEmailAvailability().ignore();
}

// ---- Photo

WizardProfilePhotoPicker::WizardProfilePhotoPicker(WizardStepContext& ctx) : WizardStepView(Gtk::ORIENTATION_VERTICAL, 6), ctx_(ctx) {
    set_halign(Gtk::ALIGN_CENTER);
    slot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    slot_->set_halign(Gtk::ALIGN_CENTER);
    pack_start(*slot_, Gtk::PACK_SHRINK);
    auto* caption = wizardText("Profile photo (optional)", "wizard-muted");
    caption->set_line_wrap(false);
    caption->set_xalign(0.5F);
    pack_start(*caption, Gtk::PACK_SHRINK);
    show_all();
}

void WizardProfilePhotoPicker::rebuild(const std::optional<std::string>& file) {
    wizardClearBox(*slot_);
    std::optional<PickedFile> picked;
    if (file) picked = PickedFile::onDisk(*file);
    auto controller = ctx_.controller;
    auto* upload = buildProfileImageUpload(
        [controller](std::optional<PickedFile> chosen) {
            if (chosen) controller->updateBasicInfo({.profileImageFile = chosen->path});
        },
        picked);
    a11y::setKey(*upload, "applicationWizard.photo");
    a11y::setName(*upload, "Choose a profile photo");
    slot_->pack_start(*upload, Gtk::PACK_SHRINK);
    slot_->show_all();
}

void WizardProfilePhotoPicker::update(const ApplicationState& state) {
    if (shown_ && *shown_ == state.profileImageFile) return;
    shown_ = state.profileImageFile;
    rebuild(state.profileImageFile);
}

// ---- Personal e-mail

WizardSecondaryEmailField::WizardSecondaryEmailField(WizardStepContext& ctx) : WizardStepView(Gtk::ORIENTATION_VERTICAL, 6), ctx_(ctx) {
    const CanonicalUserField* canonical = fieldByZephName("secondaryEmail");
    EmailField::Params p{*canonical};
    p.required = false;
    p.key = "applicationWizard.secondaryEmail";
    p.onChanged = [this](const std::string& text) {
        if (ctx_.onSecondaryEmailChanged) ctx_.onSecondaryEmailChanged(text);
    };
    p.validator = [this](const std::string& value) -> std::optional<std::string> {
        const std::string v = text::trim(value);
        if (v.empty() || !isSecondaryEmailRequired(last_)) return std::nullopt;
        if (auto problem = InputValidators::emailValidator(v)) return problem;
        if (lowered(v) == lowered(text::trim(last_.email))) return std::string("Personal email must be different from your .edu email");
        return std::nullopt;
    };
    field_ = Gtk::make_managed<EmailField>(p);
    field_->entry().set_buffer(ctx_.controllers->secondaryEmailController);
    a11y::setName(field_->entry(), std::string(canonical->label));
    if (!canonical->hint) field_->entry().set_placeholder_text(EmailField::kSampleHint);
    checking_ = Gtk::make_managed<Gtk::Spinner>();
    checking_->set_size_request(20, 20);
    a11y::setName(*checking_, "Checking email");
    checking_->set_no_show_all(true);
    field_->setTrailing(checking_);
    pack_start(*field_, Gtk::PACK_SHRINK);
    errorPanel_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    errorPanel_->get_style_context()->add_class("wizard-error-panel");
    errorPanel_->pack_start(*Gtk::make_managed<MIcon>("error_outline", 18), Gtk::PACK_SHRINK);
    errorText_ = wizardText("");
    errorPanel_->pack_start(*errorText_, Gtk::PACK_EXPAND_WIDGET);
    a11y::setLiveRegion(*errorPanel_);
    pack_start(*errorPanel_, Gtk::PACK_SHRINK);
    pack_start(*wizardText("We'll use this to contact you if your .edu email expires", "wizard-muted"), Gtk::PACK_SHRINK);
    show_all();
    errorPanel_->hide();
}

void WizardSecondaryEmailField::update(const ApplicationState& state) {
    const bool changed = last_.isCheckingSecondaryEmail != state.isCheckingSecondaryEmail ||
                         last_.secondaryEmailError != state.secondaryEmailError || !shownOnce_;
    last_ = state;
    if (!changed) return;
    shownOnce_ = true;
    checking_->set_visible(state.isCheckingSecondaryEmail);
    if (state.isCheckingSecondaryEmail)
        checking_->start();
    else
        checking_->stop();
    errorText_->set_text(state.secondaryEmailError.value_or(""));
    errorPanel_->set_visible(state.secondaryEmailError.has_value());
}

// ---- Student fields

WizardDentalStudentFields::WizardDentalStudentFields(WizardStepContext& ctx) : WizardStepView(Gtk::ORIENTATION_VERTICAL, 16), ctx_(ctx) {
    auto* photo = Gtk::make_managed<WizardProfilePhotoPicker>(ctx);
    parts_.push_back(photo);
    pack_start(*photo, Gtk::PACK_SHRINK);

    ProfileFormFields::PersonalInfo info;
    info.email = ctx.controllers->emailController;
    info.firstName = ctx.controllers->firstNameController;
    info.lastName = ctx.controllers->lastNameController;
    info.phone = ctx.controllers->phoneController;
    info.emailValidator = [](const std::string& value) -> std::optional<std::string> {
        if (auto problem = InputValidators::emailValidator(value)) return problem;
        const std::string v = text::trim(value);
        // The domain compared in small letters, as the step's rules compare it.
        if (!v.empty() && !ApplicationRules::isEduEmail(v)) return std::string("Dental students must use a .edu email address");
        return std::nullopt;
    };
    auto* personal = ProfileFormFields::buildPersonalInfoFieldsWithEmail(info, personal_);
    a11y::setKey(*personal_.email, "applicationWizard.email");
    a11y::setKey(*personal_.firstName, "applicationWizard.firstName");
    a11y::setKey(*personal_.lastName, "applicationWizard.lastName");
    a11y::setKey(*personal_.phone, "applicationWizard.phone");
    pack_start(*personal, Gtk::PACK_SHRINK);

    secondary_ = Gtk::make_managed<WizardSecondaryEmailField>(ctx);
    secondary_->set_no_show_all(true);
    parts_.push_back(secondary_);
    pack_start(*secondary_, Gtk::PACK_SHRINK);

    auto* card = wizardCard("Dental Education", "school");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* school = Gtk::make_managed<WizardDentalSchoolSelector>(ctx);
    parts_.push_back(school);
    row->pack_start(*school, Gtk::PACK_EXPAND_WIDGET);
    auto* yearBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    yearBox->set_size_request(132, -1);
    auto* yearCaption = wizardText("Expected Graduation", "wizard-caption");
    yearCaption->set_line_wrap(false);
    yearBox->pack_start(*yearCaption, Gtk::PACK_SHRINK);
    auto controller = ctx.controller;
    graduation_ = Gtk::make_managed<WizardYearDropDown>("Expected Graduation", [controller](int year) {
        ApplicationController::ProfessionalProfile p;
        p.graduationYear = year;
        controller->updateProfessionalProfile(p);
    });
    a11y::setKey(*graduation_, "applicationWizard.graduationYear");
    yearBox->pack_start(*graduation_, Gtk::PACK_SHRINK);
    row->pack_start(*yearBox, Gtk::PACK_SHRINK);
    card->pack_start(*row, Gtk::PACK_SHRINK);
    pack_start(*card, Gtk::PACK_SHRINK);
    show_all();
}

void WizardDentalStudentFields::update(const ApplicationState& state) {
    for (WizardStepView* part : parts_) part->update(state);
    const bool personalShown = isSecondaryEmailRequired(state);
    if (secondary_->get_visible() != personalShown) secondary_->set_visible(personalShown);
    if (shownEmailError_ != state.emailError || shownChecking_ != state.isCheckingEmail) {
        shownEmailError_ = state.emailError;
        shownChecking_ = state.isCheckingEmail;
        auto controller = ctx_.controller;
        WizardFormControllers* fields = ctx_.controllers;
        ProfileFormFields::updatePersonalInfoStatus(
            personal_, state.isCheckingEmail, state.emailError,
            [controller, fields] {
                WizardFormControllers::setText(fields->emailController, "");
                controller->updateBasicInfo({.email = std::string()});
            },
            ctx_.showLoginModal);
    }
    graduation_->show(generateDentalSchoolYearRange(ProfileType::dentalStudent, ctx_.currentYear), state.graduationYear);
}

// ---- Fields by type

WizardProfessionalFields::WizardProfessionalFields(WizardStepContext& ctx) : WizardStepView(Gtk::ORIENTATION_VERTICAL, 20), ctx_(ctx) {
    if (!ctx.routeProfileType) {
        chooser_ = Gtk::make_managed<WizardProfileTypeChooser>(ctx);
        pack_start(*chooser_, Gtk::PACK_SHRINK);
    }
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    pack_start(*body_, Gtk::PACK_SHRINK);
    show_all();
}

void WizardProfessionalFields::update(const ApplicationState& state) {
    if (chooser_) chooser_->update(state);
    if (!bodyType_ || *bodyType_ != state.profileType) {
        // A new type shows other fields; the text stays in the page's fields.
        bodyType_ = state.profileType;
        wizardClearBox(*body_);
        parts_.clear();
        auto add = [this](WizardStepView* view) {
            if (!view) return;
            parts_.push_back(view);
            body_->pack_start(*view, Gtk::PACK_SHRINK);
        };
        const WizardStepSlots slots = platform::read(*ctx_.container, wizardStepSlotsProvider);
        if (state.profileType == ProfileType::dentalStudent) {
            add(Gtk::make_managed<WizardDentalStudentFields>(ctx_));
        } else if (state.profileType == ProfileType::dentalResident) {
            add(Gtk::make_managed<WizardProfilePhotoPicker>(ctx_));
            if (slots.residentNpiSection) add(slots.residentNpiSection(ctx_));
        } else if (state.profileType) {
            add(Gtk::make_managed<WizardProfilePhotoPicker>(ctx_));
            if (slots.requiredNpiField) add(slots.requiredNpiField(ctx_));
        }
        body_->show_all();
    }
    for (WizardStepView* part : parts_) part->update(state);
}

WizardProfessionalStep::WizardProfessionalStep(WizardStepContext& ctx) : WizardStepView(Gtk::ORIENTATION_VERTICAL, 16) {
    set_border_width(16);
    pack_start(*wizardText("Let's start with your professional profile", "wizard-prompt"), Gtk::PACK_SHRINK);
    fields_ = Gtk::make_managed<WizardProfessionalFields>(ctx);
    pack_start(*fields_, Gtk::PACK_SHRINK);
    show_all();
}

void WizardProfessionalStep::update(const ApplicationState& state) { fields_->update(state); }

// ---- Terms

WizardTermsCheckbox::WizardTermsCheckbox(WizardStepContext& ctx) : WizardStepView(Gtk::ORIENTATION_HORIZONTAL, 8), ctx_(ctx) {
    a11y::setKey(box_, "applicationWizard.termsCheckbox");
    a11y::setName(box_, "I agree to the Terms of Service and Privacy Policy");
    box_.set_valign(Gtk::ALIGN_START);
    box_.signal_toggled().connect([this] {
        if (syncing_) return;
        ctx_.controller->updateBasicInfo({.termsAccepted = box_.get_active()});
    });
    pack_start(box_, Gtk::PACK_SHRINK);
    TermsSentence sentence = buildTermsSentence(box_, [this](const std::string& uri) {
        if (ctx_.openLink) ctx_.openLink(uri);
    });
    sentence_ = sentence.label;
    sentence_->get_style_context()->add_class("wizard-terms-sentence");
    pack_start(*sentence.widget, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

void WizardTermsCheckbox::update(const ApplicationState& state) {
    if (box_.get_active() == state.termsAccepted) return;
    syncing_ = true;
    box_.set_active(state.termsAccepted);
    syncing_ = false;
}

WizardProfileTypePrompt::WizardProfileTypePrompt() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12) {
    get_style_context()->add_class("wizard-outlined-panel");
    pack_start(*Gtk::make_managed<MIcon>("info_outline", 20), Gtk::PACK_SHRINK);
    pack_start(*wizardText("Choose your professional status on the first step and your education questions will appear here."),
               Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

}  // namespace quorvane
