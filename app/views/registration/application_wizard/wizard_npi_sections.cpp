#include "app/views/registration/application_wizard/wizard_npi_sections.h"

#include <gtkmm/entry.h>
#include <gtkmm/separator.h>

#include "app/models/user/canonical_user_field.h"
#include "app/utils/input_validators.h"
#include "app/utils/phone_input_formatter.h"
#include "app/utils/unicode_text.h"
#include "app/views/auth/invite_registration/npi_identity_lock.h"
#include "app/views/registration/application_wizard/wizard_auto_fill.h"
#include "app/views/registration/application_wizard/wizard_faculty_section.h"
#include "app/views/registration/application_wizard/wizard_form_controllers.h"
#include "app/views/registration/application_wizard/wizard_helpers.h"
#include "app/views/registration/application_wizard/wizard_steps.h"
#include "app/views/registration/providers/application_controller.h"
#include "app/views/registration/providers/application_rules.h"
#include "app/views/shared/npi/npi_links.h"
#include "app/views/shared/npi/npi_locked_name_field.h"
#include "app/views/shared/npi/npi_verification_card.h"
#include "app/views/shared/widgets/profile_fields.h"
#include "app/widgets/profile/shared/profile_form_fields.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/http/url.h"
#include "platform/async/best_effort.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

bool npiPractising(const ApplicationState& s) {
    return s.profileType == ProfileType::generalDentist || s.profileType == ProfileType::specialist;
}


Gtk::Box* npiHeading(const std::string& text, const std::string& after, const char* afterClass) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    auto* label = wizardText(text, "wizard-heading");
    label->set_hexpand(false);
    row->pack_start(*label, Gtk::PACK_SHRINK);
    auto* tail = wizardText(after, afterClass);
    tail->set_hexpand(false);
    row->pack_start(*tail, Gtk::PACK_SHRINK);
    return row;
}

Gtk::Box* npiNotice(const std::string& text) {
    auto* notice = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    notice->get_style_context()->add_class("wizard-outlined-panel");
    notice->pack_start(*Gtk::make_managed<MIcon>("info_outline", 20), Gtk::PACK_SHRINK);
    notice->pack_start(*wizardText(text), Gtk::PACK_EXPAND_WIDGET);
    return notice;
}

// A caption over a value, as the registry card shows its texts.
Gtk::Box* npiValueBox(const std::string& caption, const std::string& value, bool mono = false) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    box->get_style_context()->add_class("wizard-npi-value");
    auto* c = wizardText(caption, "wizard-caption");
    box->pack_start(*c, Gtk::PACK_SHRINK);
    auto* v = wizardText(value, mono ? "wizard-npi-mono" : "wizard-npi-text");
    v->set_selectable(true);
    box->pack_start(*v, Gtk::PACK_SHRINK);
    a11y::setName(*v, caption + ": " + value);
    return box;
}

Gtk::Button* npiCentredButton(const std::string& icon, const std::string& text, const char* styleClass) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    inner->pack_start(*Gtk::make_managed<MIcon>(icon, 18), Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    inner->pack_start(*label, Gtk::PACK_SHRINK);
    button->add(*inner);
    button->get_style_context()->add_class(styleClass);
    button->set_halign(Gtk::ALIGN_CENTER);
    button->set_size_request(-1, 48);
    a11y::setName(*button, text);
    return button;
}

// The e-mail field of the canonical `email` entry, on the page's field.
EmailField* npiEmailField(WizardStepContext& ctx, bool eduOnly, Gtk::Spinner** checking) {
    EmailField::Params p{*fieldByZephName("email")};
    p.required = true;
    p.key = "applicationWizard.email";
    p.validator = [eduOnly](const std::string& value) -> std::optional<std::string> {
        if (auto problem = InputValidators::emailValidator(value)) return problem;
        const std::string v = text::trim(value);
        if (eduOnly && !v.empty() && !ApplicationRules::isEduEmail(v))
            return std::string("Dental residents must use a .edu email address");
        return std::nullopt;
    };
    auto* field = Gtk::make_managed<EmailField>(p);
    field->entry().set_buffer(ctx.controllers->emailController);
    a11y::setName(field->entry(), "Email");
    field->entry().set_placeholder_text(EmailField::kSampleHint);
    *checking = Gtk::make_managed<Gtk::Spinner>();
    (*checking)->set_size_request(20, 20);
    a11y::setName(**checking, "Checking email");
    (*checking)->set_no_show_all(true);
    field->setTrailing(*checking);
    return field;
}

void showChecking(Gtk::Spinner& spinner, bool on) {
    if (spinner.get_visible() == on) return;
    spinner.set_visible(on);
    if (on)
        spinner.start();
    else
        spinner.stop();
}

}  // namespace

bool wizardRecordCountsAsShownData(const ApplicationState& s, const std::string& firstName,
                                   const std::string& lastName) {
    const bool record = !s.credentials.empty() || !s.licenseNumber.empty() || !s.licenseState.empty() ||
                        !s.licenses.empty();
    if (record) return true;
    if (s.profileType != ProfileType::dentalResident) return false;
    return !text::trim(firstName).empty() || !text::trim(lastName).empty();
}

bool wizardContactLeftEmpty(const WizardAutoFill* fill) {
    return !fill || !fill->filledFirstName() || !fill->filledLastName() || !fill->filledPhone();
}

WizardNpiBlock wizardNpiBlockFor(const ApplicationState& s, const std::string& firstName, const std::string& lastName,
                                 bool contactLeftEmpty) {
    const bool resident = s.profileType == ProfileType::dentalResident;
    if (!resident && !npiPractising(s)) return WizardNpiBlock::none;
    if (s.npiVerified && (wizardRecordCountsAsShownData(s, firstName, lastName) || contactLeftEmpty))
        return WizardNpiBlock::professionalInfo;
    if (!resident) return WizardNpiBlock::none;
    return s.skipNPI ? WizardNpiBlock::manualEntry : WizardNpiBlock::npiEntry;
}

// ---- Lookup help

WizardNpiLookupHelp::WizardNpiLookupHelp() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4) {
    set_halign(Gtk::ALIGN_CENTER);
    pack_start(*Gtk::make_managed<MIcon>("info_outline", 16), Gtk::PACK_SHRINK);
    auto* text = wizardText("Don't know your NPI? ", "wizard-muted");
    text->set_hexpand(false);
    text->set_line_wrap(false);
    pack_start(*text, Gtk::PACK_SHRINK);
    link_.set_label("Look it up here");
    link_.set_relief(Gtk::RELIEF_NONE);
    link_.get_style_context()->add_class("wizard-npi-link");
    link_.set_size_request(48, 48);
    a11y::setKey(link_, "applicationWizard.npiLookupLink");
    a11y::setName(link_, "Look up your NPI in the NPI registry");
    link_.signal_clicked().connect([this] { open(); });
    pack_start(link_, Gtk::PACK_SHRINK);
    show_all();
}

std::string WizardNpiLookupHelp::searchPage() {
    std::string base = npiLinkConfig().registryUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/search";
}

void WizardNpiLookupHelp::open() {
    const std::string url = searchPage();
    const auto origin = platform::uriOrigin(url);
    const std::string host = origin ? origin->host : std::string();
    auto fail = lifetime_.guard([this, host] {
        platform::SnackbarHost* snackbars = platform::SnackbarHost::of(*this);
        if (!snackbars) return;
        platform::SnackbarOptions o;
        o.message = "Couldn't open the NPI registry. Search for " + host + " in your browser.";
        o.duration = std::chrono::seconds(4);
        snackbars->showSnackbar(std::move(o));
    });
    ExternalUrlLauncher launcher = externalUrlLauncherFor(*this);
    if (!origin || !launcher.launch) {
        fail();
        return;
    }
    try {
        platform::Future<bool> launching = launcher.launch(url);
        launching.onResult([fail](const bool* opened, std::exception_ptr) mutable {
            if (!opened || !*opened) fail();
        });
    } catch (...) {
        fail();
    }
}

// ---- Registry card

WizardNpiProfessionalCard::WizardNpiProfessionalCard(WizardStepContext& ctx) : WizardStepView(Gtk::ORIENTATION_VERTICAL, 12), ctx_(ctx) {
    get_style_context()->add_class("wizard-npi-card");
    a11y::setKey(*this, "applicationWizard.npiProfessionalCard");
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* icon = Gtk::make_managed<MIcon>("verified_user", 20);
    icon->get_style_context()->add_class("wizard-accent");
    header->pack_start(*icon, Gtk::PACK_SHRINK);
    header->pack_start(*wizardText("Professional Information", "wizard-card-title"), Gtk::PACK_EXPAND_WIDGET);
    pack_start(*header, Gtk::PACK_SHRINK);
    names_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    pack_start(*names_, Gtk::PACK_SHRINK);
    record_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    pack_start(*record_, Gtk::PACK_SHRINK);
    pack_start(*wizardText("Professional information is automatically populated from NPI registry and cannot be edited here.",
                           "wizard-npi-note"),
               Gtk::PACK_SHRINK);
    auto* update = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    update->pack_start(*Gtk::make_managed<MIcon>("update", 16), Gtk::PACK_SHRINK);
    auto* need = wizardText("Need to update your NPI information? ", "wizard-muted");
    need->set_hexpand(false);
    need->set_line_wrap(false);
    update->pack_start(*need, Gtk::PACK_SHRINK);
    nppes_ = Gtk::make_managed<Gtk::Button>("Update at NPPES");
    nppes_->set_relief(Gtk::RELIEF_NONE);
    nppes_->get_style_context()->add_class("wizard-npi-link");
    a11y::setName(*nppes_, "Update at NPPES");
    nppes_->signal_clicked().connect([this] {
        std::string base = npiLinkConfig().nppesUrl;
        while (!base.empty() && base.back() == '/') base.pop_back();
        const std::string url = base + "/login";
        ExternalUrlLauncher launcher = externalUrlLauncherFor(*this);
        if (!launcher.canLaunch || !launcher.launch) return;
        // A page that cannot be opened is left alone: nothing is reported.
        try {
            platform::Future<bool> asking = launcher.canLaunch(url);
            asking.onResult([launcher, url](const bool* can, std::exception_ptr) {
                if (!can || !*can) return;
                try {
                    launcher.launch(url).ignore();
                } catch (...) {
                    platform::noteIgnoredFailure("NPPES page", std::current_exception());
                }
            });
        } catch (...) {
            platform::noteIgnoredFailure("NPPES page", std::current_exception());
        }
    });
    update->pack_start(*nppes_, Gtk::PACK_SHRINK);
    auto* tail = wizardText(". Changes may take up to 24 hours to reflect.", "wizard-muted");
    update->pack_start(*tail, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*update, Gtk::PACK_SHRINK);
    show_all();
}

void WizardNpiProfessionalCard::rebuildNames(bool lockFirst, bool lockLast, const std::string& npi) {
    wizardClearBox(*names_);
    if (lockFirst || lockLast) names_->pack_start(*Gtk::make_managed<NpiRegistryExplanationLine>(npi), Gtk::PACK_SHRINK);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->set_homogeneous(true);
    auto make = [](Glib::RefPtr<Gtk::EntryBuffer> buffer, const std::string& label, bool locked, const std::string& hint,
                   const std::string& message) {
        NpiLockedNameField::Params p;
        p.controller = std::move(buffer);
        p.label = label;
        p.locked = locked;
        p.autofillHint = hint;
        p.lockedNote = "From your NPI record";
        p.validator = [message](const std::string& text) -> std::optional<std::string> {
            if (text::trim(text).empty()) return message;
            return std::nullopt;
        };
        auto* field = Gtk::make_managed<NpiLockedNameField>(p);
        a11y::setName(field->entry(), locked ? label + ", read only, from your NPI record" : label);
        return field;
    };
    first_ = make(ctx_.controllers->firstNameController, "First Name", lockFirst, "givenName", "First name is required");
    last_ = make(ctx_.controllers->lastNameController, "Last Name", lockLast, "familyName", "Last name is required");
    a11y::setKey(first_->entry(), "applicationWizard.firstName");
    a11y::setKey(last_->entry(), "applicationWizard.lastName");
    row->pack_start(*first_, Gtk::PACK_EXPAND_WIDGET);
    row->pack_start(*last_, Gtk::PACK_EXPAND_WIDGET);
    names_->pack_start(*row, Gtk::PACK_SHRINK);
    names_->show_all();
}

void WizardNpiProfessionalCard::rebuildRecord(const ApplicationState& s) {
    wizardClearBox(*record_);
    const bool positionShown = s.position != JobPosition::other;
    if (positionShown || !s.credentials.empty()) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
        if (positionShown) row->pack_start(*npiValueBox("Position", std::string(s.position.label())), Gtk::PACK_EXPAND_WIDGET);
        if (!s.credentials.empty()) row->pack_start(*npiValueBox("Credentials", s.credentials), Gtk::PACK_EXPAND_WIDGET);
        record_->pack_start(*row, Gtk::PACK_SHRINK);
    }
    const std::string city = text::trim(WizardFormControllers::text(ctx_.controllers->cityController));
    const std::string state = text::trim(WizardFormControllers::text(ctx_.controllers->stateController));
    if (!s.licenses.empty()) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
        row->pack_start(*npiValueBox("City", city.empty() ? "Not provided" : city), Gtk::PACK_EXPAND_WIDGET);
        auto* st = npiValueBox("State", state.empty() ? "N/A" : state);
        st->set_size_request(100, -1);
        st->set_hexpand(false);
        row->pack_start(*st, Gtk::PACK_SHRINK);
        record_->pack_start(*row, Gtk::PACK_SHRINK);
        record_->pack_start(*wizardText("Professional Licenses", "wizard-caption"), Gtk::PACK_SHRINK);
        for (const ProfessionalLicense& l : s.licenses) {
            auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
            card->get_style_context()->add_class(l.isPrimary ? "wizard-licence-primary" : "wizard-licence");
            auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            if (l.isPrimary) {
                auto* star = Gtk::make_managed<MIcon>("star", 18);
                star->get_style_context()->add_class("wizard-accent");
                top->pack_start(*star, Gtk::PACK_SHRINK);
            }
            auto* number = wizardText("License #" + l.licenseNumber, "wizard-npi-mono");
            number->set_hexpand(false);
            number->set_line_wrap(false);
            number->set_selectable(true);
            top->pack_start(*number, Gtk::PACK_SHRINK);
            auto* chip = wizardText(l.licenseState, "wizard-licence-state");
            chip->set_hexpand(false);
            chip->set_line_wrap(false);
            top->pack_start(*chip, Gtk::PACK_SHRINK);
            card->pack_start(*top, Gtk::PACK_SHRINK);
            if (l.specialty && !l.specialty->empty()) card->pack_start(*wizardText(*l.specialty, "wizard-muted"), Gtk::PACK_SHRINK);
            a11y::setName(*number, std::string(l.isPrimary ? "Primary licence " : "Licence ") + l.licenseNumber + ", " +
                                       l.licenseState + (l.specialty && !l.specialty->empty() ? ", " + *l.specialty : ""));
            record_->pack_start(*card, Gtk::PACK_SHRINK);
        }
    } else if (!s.licenseNumber.empty() || !s.licenseState.empty()) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
        if (!s.licenseNumber.empty()) row->pack_start(*npiValueBox("License Number", s.licenseNumber, true), Gtk::PACK_EXPAND_WIDGET);
        if (!s.licenseState.empty()) row->pack_start(*npiValueBox("State", s.licenseState), Gtk::PACK_EXPAND_WIDGET);
        record_->pack_start(*row, Gtk::PACK_SHRINK);
    }
    record_->show_all();
}

void WizardNpiProfessionalCard::update(const ApplicationState& s) {
    // A name locks only when the registry gave it: a name the applicant
    // types into a field the record left empty stays editable.
    const WizardAutoFill* fill = ctx_.autoFill;
    const std::string first = fill && fill->filledFirstName() ? WizardFormControllers::text(ctx_.controllers->firstNameController) : "";
    const std::string last = fill && fill->filledLastName() ? WizardFormControllers::text(ctx_.controllers->lastNameController) : "";
    const NpiIdentityLock lock = NpiIdentityLock::fromNames(first, s.npiVerified, last, s.npiNumber);
    const std::string names = std::string(lock.firstName ? "f" : "-") + (lock.lastName ? "l" : "-") + lock.npi;
    if (names != namesShown_ || !first_) {
        namesShown_ = names;
        rebuildNames(lock.firstName.has_value(), lock.lastName.has_value(), lock.npi);
    }
    std::string record = std::string(s.position.label()) + "|" + s.credentials + "|" + s.licenseNumber + "|" + s.licenseState +
                         "|" + WizardFormControllers::text(ctx_.controllers->cityController) + "|" +
                         WizardFormControllers::text(ctx_.controllers->stateController);
    for (const auto& l : s.licenses)
        record += "|" + l.licenseNumber + "," + l.licenseState + "," + l.specialty.value_or("") + (l.isPrimary ? "*" : "");
    if (record != recordShown_) {
        recordShown_ = record;
        rebuildRecord(s);
    }
}

// ---- Contact fields under the card

WizardProfessionalInfoFields::WizardProfessionalInfoFields(WizardStepContext& ctx) : WizardStepView(Gtk::ORIENTATION_VERTICAL, 12), ctx_(ctx) {
    card_ = Gtk::make_managed<WizardNpiProfessionalCard>(ctx);
    parts_.push_back(card_);
    pack_start(*card_, Gtk::PACK_SHRINK);

    pack_start(*npiHeading("Email", " *", "wizard-required"), Gtk::PACK_SHRINK);
    email_ = npiEmailField(ctx, false, &checking_);
    pack_start(*email_, Gtk::PACK_SHRINK);
    errorPanel_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    pack_start(*errorPanel_, Gtk::PACK_SHRINK);

    TextFieldX::Params preferred{*fieldByZephName("preferredFirstName")};
    preferred.required = false;
    preferred.keyboardType = KeyboardType::name;
    preferred.key = "applicationWizard.preferredFirstName";
    auto* pref = Gtk::make_managed<TextFieldX>(preferred);
    pref->entry().set_buffer(ctx.controllers->preferredFirstNameController);
    a11y::setName(pref->entry(), "Preferred first name");
    pack_start(*pref, Gtk::PACK_SHRINK);
    pack_start(*wizardText("Leave blank to use your legal first name", "wizard-npi-note"), Gtk::PACK_SHRINK);

    pack_start(*npiHeading("Phone", " *", "wizard-required"), Gtk::PACK_SHRINK);
    InputField::Params phone;
    phone.label = "Phone";
    phone.hint = "(555) 555-5555";
    phone.keyboardType = KeyboardType::phone;
    phone.inputFormatters = {std::make_shared<PhoneInputFormatter>()};
    phone.validator = [](const std::string& v) { return InputValidators::phoneValidator(v); };
    phone.key = "applicationWizard.phone";
    phone_ = Gtk::make_managed<InputField>(phone);
    phone_->entry().set_buffer(ctx.controllers->phoneController);
    a11y::setName(phone_->entry(), "Phone");
    pack_start(*phone_, Gtk::PACK_SHRINK);

    secondary_ = Gtk::make_managed<WizardSecondaryEmailField>(ctx);
    secondary_->set_no_show_all(true);
    parts_.push_back(secondary_);
    pack_start(*secondary_, Gtk::PACK_SHRINK);

    faculty_ = Gtk::make_managed<WizardFacultyRoleSection>(ctx);
    faculty_->set_no_show_all(true);
    pack_start(*faculty_, Gtk::PACK_SHRINK);
    show_all();
}

void WizardProfessionalInfoFields::update(const ApplicationState& s) {
    for (WizardStepView* part : parts_) part->update(s);
    showChecking(*checking_, s.isCheckingEmail);
    wizardClearBox(*errorPanel_);
    if (s.emailError) {
        auto controller = ctx_.controller;
        WizardFormControllers* fields = ctx_.controllers;
        errorPanel_->pack_start(*ProfileFormFields::buildEmailErrorDisplay(
                                    *s.emailError,
                                    [controller, fields] {
                                        WizardFormControllers::setText(fields->emailController, "");
                                        controller->updateBasicInfo({.email = std::string()});
                                    },
                                    ctx_.showLoginModal),
                                Gtk::PACK_SHRINK);
        errorPanel_->show_all();
    }
    const bool personal = isSecondaryEmailRequired(s);
    if (secondary_->get_visible() != personal) secondary_->set_visible(personal);
    const bool faculty = s.npiVerified && npiPractising(s);
    if (faculty_->get_visible() != faculty) {
        faculty_->set_visible(faculty);
        if (faculty) faculty_->show_all();
    }
    if (faculty) faculty_->update(s);
}

// ---- Dentists and specialists

WizardRequiredNpiField::WizardRequiredNpiField(WizardStepContext& ctx) : WizardStepView(Gtk::ORIENTATION_VERTICAL, 12), ctx_(ctx) {
    a11y::setKey(*this, "applicationWizard.requiredNpi");
    pack_start(*npiHeading("NPI Number", " *", "wizard-required"), Gtk::PACK_SHRINK);
    pack_start(*npiNotice("All practicing dentists in the United States are required to have an NPI. Please enter your NPI "
                          "number to continue."),
               Gtk::PACK_SHRINK);
    npiCard_ = Gtk::make_managed<NPIVerificationCard>(ctx.controllers->npiController);
    a11y::setName(npiCard_->field(), "NPI Number");
    pack_start(*npiCard_, Gtk::PACK_SHRINK);
    pack_start(*Gtk::make_managed<WizardNpiLookupHelp>(), Gtk::PACK_SHRINK);
    infoSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    pack_start(*infoSlot_, Gtk::PACK_SHRINK);
    show_all();
}

void WizardRequiredNpiField::update(const ApplicationState& s) {
    const WizardFormControllers& f = *ctx_.controllers;
    const bool shown = wizardNpiBlockFor(s, WizardFormControllers::text(f.firstNameController),
                                         WizardFormControllers::text(f.lastNameController),
                                         wizardContactLeftEmpty(ctx_.autoFill)) == WizardNpiBlock::professionalInfo;
    if (shown && !info_) {
        info_ = Gtk::make_managed<WizardProfessionalInfoFields>(ctx_);
        infoSlot_->pack_start(*info_, Gtk::PACK_SHRINK);
        infoSlot_->show_all();
    } else if (!shown && info_) {
        wizardClearBox(*infoSlot_);
        info_ = nullptr;
    }
    if (info_) info_->update(s);
}

// ---- Residents

WizardDentalResidentNpiSection::WizardDentalResidentNpiSection(WizardStepContext& ctx) : WizardStepView(Gtk::ORIENTATION_VERTICAL, 12), ctx_(ctx) {
    a11y::setKey(*this, "applicationWizard.residentNpi");
    // The NPI entry.
    entry_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    entry_->pack_start(*npiHeading("NPI Number", " (Optional)", "wizard-optional"), Gtk::PACK_SHRINK);
    entry_->pack_start(*npiNotice("Dental residents can optionally provide their NPI to auto-fill information"), Gtk::PACK_SHRINK);
    auto* card = Gtk::make_managed<NPIVerificationCard>(ctx.controllers->npiController);
    a11y::setName(card->field(), "NPI Number");
    entry_->pack_start(*card, Gtk::PACK_SHRINK);
    entry_->pack_start(*Gtk::make_managed<WizardNpiLookupHelp>(), Gtk::PACK_SHRINK);
    noNpi_ = npiCentredButton("note_add", "I don't have my NPI", "wizard-text-button");
    a11y::setKey(*noNpi_, "applicationWizard.noNpi");
    auto controller = ctx.controller;
    noNpi_->signal_clicked().connect([controller] {
        ApplicationController::ProfessionalProfile p;
        p.skipNPI = true;
        controller->updateProfessionalProfile(p);
    });
    entry_->pack_start(*noNpi_, Gtk::PACK_SHRINK);
    pack_start(*entry_, Gtk::PACK_SHRINK);

    // Manual entry.
    manual_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    manual_->pack_start(*wizardText("Professional Information", "wizard-card-title"), Gtk::PACK_SHRINK);
    auto* panel = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    panel->get_style_context()->add_class("wizard-outlined-panel");
    panel->pack_start(*wizardText("Personal Information", "wizard-heading"), Gtk::PACK_SHRINK);
    panel->pack_start(*npiHeading("Email", " *", "wizard-required"), Gtk::PACK_SHRINK);
    manualEmail_ = npiEmailField(ctx, true, &manualChecking_);
    panel->pack_start(*manualEmail_, Gtk::PACK_SHRINK);
    auto* names = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    names->set_homogeneous(true);
    for (const char* which : {"firstName", "lastName"}) {
        TextFieldX::Params p{*fieldByZephName(which)};
        p.required = true;
        p.keyboardType = KeyboardType::name;
        p.key = std::string("applicationWizard.") + which;
        auto* field = Gtk::make_managed<TextFieldX>(p);
        const bool first = std::string(which) == "firstName";
        field->entry().set_buffer(first ? ctx.controllers->firstNameController : ctx.controllers->lastNameController);
        a11y::setName(field->entry(), first ? "First name" : "Last name");
        names->pack_start(*field, Gtk::PACK_EXPAND_WIDGET);
    }
    panel->pack_start(*names, Gtk::PACK_SHRINK);
    InputField::Params phone;
    phone.label = "Phone Number";
    phone.hint = "Phone Number";
    phone.keyboardType = KeyboardType::phone;
    phone.inputFormatters = {std::make_shared<PhoneInputFormatter>()};
    phone.key = "applicationWizard.phone";
    manualPhone_ = Gtk::make_managed<InputField>(phone);
    manualPhone_->entry().set_buffer(ctx.controllers->phoneController);
    a11y::setName(manualPhone_->entry(), "Phone Number");
    panel->pack_start(*manualPhone_, Gtk::PACK_SHRINK);
    manualSecondary_ = Gtk::make_managed<WizardSecondaryEmailField>(ctx);
    manualSecondary_->set_no_show_all(true);
    panel->pack_start(*manualSecondary_, Gtk::PACK_SHRINK);
    manual_->pack_start(*panel, Gtk::PACK_SHRINK);
    haveNpi_ = npiCentredButton("badge", "I have an NPI", "wizard-outlined-button");
    a11y::setKey(*haveNpi_, "applicationWizard.haveNpi");
    haveNpi_->signal_clicked().connect([controller] {
        ApplicationController::ProfessionalProfile p;
        p.skipNPI = false;
        controller->updateProfessionalProfile(p);
    });
    manual_->pack_start(*haveNpi_, Gtk::PACK_SHRINK);
    pack_start(*manual_, Gtk::PACK_SHRINK);

    infoSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    pack_start(*infoSlot_, Gtk::PACK_SHRINK);
    show_all();
    // The entry stays built while hidden, so its NPI card keeps watching.
    entry_->set_no_show_all(true);
    manual_->set_no_show_all(true);
    manual_->hide();
}

void WizardDentalResidentNpiSection::update(const ApplicationState& s) {
    const WizardFormControllers& f = *ctx_.controllers;
    const WizardNpiBlock block = wizardNpiBlockFor(s, WizardFormControllers::text(f.firstNameController),
                                                   WizardFormControllers::text(f.lastNameController),
                                                   wizardContactLeftEmpty(ctx_.autoFill));
    if (block != shown_) {
        shown_ = block;
        entry_->set_visible(block == WizardNpiBlock::npiEntry);
        manual_->set_visible(block == WizardNpiBlock::manualEntry);
        if (block == WizardNpiBlock::professionalInfo && !info_) {
            info_ = Gtk::make_managed<WizardProfessionalInfoFields>(ctx_);
            infoSlot_->pack_start(*info_, Gtk::PACK_SHRINK);
            infoSlot_->show_all();
        } else if (block != WizardNpiBlock::professionalInfo && info_) {
            wizardClearBox(*infoSlot_);
            info_ = nullptr;
        }
    }
    if (info_) info_->update(s);
    if (block == WizardNpiBlock::manualEntry) {
        manualSecondary_->update(s);
        const bool personal = isSecondaryEmailRequired(s);
        if (manualSecondary_->get_visible() != personal) manualSecondary_->set_visible(personal);
        showChecking(*manualChecking_, s.isCheckingEmail);
    }
}

}  // namespace quorvane
