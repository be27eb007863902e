#include <gtkmm/button.h>

#include "app/utils/unicode_text.h"
#include "app/views/registration/application_wizard/wizard_auto_fill.h"
#include "app/views/registration/application_wizard/wizard_helpers.h"
#include "app/views/registration/application_wizard/wizard_steps.h"
#include "app/views/registration/providers/application_controller.h"
#include "app/widgets/dental_school/dental_school_selector_compact.h"
#include "app/widgets/interests/dental_interests_selector.h"
#include "app/widgets/profile/shared/graduation_year_pickers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/residency/residency_program_selectors.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/frame_callbacks.h"

namespace quorvane {

namespace {

std::string lowerText(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::optional<std::string> detectedSchoolName(platform::ProviderContainer& container, const ApplicationState& state) {
    if (state.profileType != ProfileType::dentalStudent || !state.detectedDentalSchoolDomain) return std::nullopt;
    return wizardSchoolNameForDomain(container, *state.detectedDentalSchoolDomain);
}

Gtk::Box* captionedBox(const std::string& caption, Gtk::Widget& inside, int width) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    if (width > 0) box->set_size_request(width, -1);
    auto* label = wizardText(caption, "wizard-caption");
    label->set_line_wrap(false);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    box->pack_start(*label, Gtk::PACK_SHRINK);
    box->pack_start(inside, Gtk::PACK_SHRINK);
    return box;
}

std::string programsSignature(const std::optional<std::vector<ResidencyProgram>>& programs,
                              std::optional<ResidencyProgram> selected, bool required) {
    std::string s = required ? "r|" : "o|";
    s += selected ? std::string(selected->name()) : "-";
    if (!programs) return s + "|all";
    for (ResidencyProgram p : *programs) s += "," + std::string(p.name());
    return s;
}

}  // namespace

// ---- School selector

WizardDentalSchoolSelector::WizardDentalSchoolSelector(WizardStepContext& ctx) : WizardStepView(Gtk::ORIENTATION_VERTICAL, 6), ctx_(ctx) {
    pickerSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    pack_start(*pickerSlot_, Gtk::PACK_SHRINK);
    lockNotice_ = wizardLockNotice("Dental school automatically detected", &lockDomain_);
    pack_start(*lockNotice_, Gtk::PACK_SHRINK);
    show_all();
}

void WizardDentalSchoolSelector::update(const ApplicationState& state) {
    std::optional<DentalSchoolModel> shown = state.dentalSchool;
    const std::optional<std::string> detected = detectedSchoolName(*ctx_.container, state);
    locked_ = detected.has_value();
    if (detected) {
        const std::string& domain = *state.detectedDentalSchoolDomain;
        const bool matches = state.dentalSchool && lowerText(state.dentalSchool->name) == lowerText(*detected);
        if (!matches) {
            // One fetch per detected domain: a record stored under another
            // name than the table's then stays what is shown.
            const bool fetched = ctx_.fetchedSchoolDomains->count(domain) > 0;
            if (!fetched) {
                ctx_.fetchedSchoolDomains->insert(domain);
                shown = wizardDetectedSchool("auto-select-", domain, *detected);
                if (ctx_.autoFill) ctx_.autoFill->fetchAndUpdateDentalSchoolData(state.email, *detected).ignore();
            } else if (!state.dentalSchool) {
                shown = wizardDetectedSchool("auto-select-", domain, *detected);
            }
        }
        if (!state.dentalSchool && !placeholderPending_) {
            // Stored once drawn, never while building.
            placeholderPending_ = true;
            auto controller = ctx_.controller;
            DentalSchoolModel placeholder = wizardDetectedSchool("auto-select-", domain, *detected);
            platform::addPostFrameCallback(lifetime_.guard([controller, placeholder, this] {
                placeholderPending_ = false;
                if (controller->state().dentalSchool) return;
                ApplicationController::ProfessionalProfile p;
                p.dentalSchool = placeholder;
                controller->updateProfessionalProfile(p);
            }));
        }
        const std::string from = "From email domain: " + domain;
        if (lockDomain_->get_text() != from) lockDomain_->set_text(from);
    }
    if (lockNotice_->get_visible() != locked_) lockNotice_->set_visible(locked_);
    const std::string showsId = shown ? shown->id + "|" + shown->name : std::string();
    if (picker_ && pickerLocked_ == locked_ && pickerShows_ == showsId) return;
    pickerLocked_ = locked_;
    pickerShows_ = showsId;
    auto controller = ctx_.controller;
    WizardStepContext* ctx = &ctx_;
    const bool isLocked = locked_;
    auto onChosen = [controller, ctx, isLocked](const DentalSchoolModel& school) {
        if (isLocked) return;
        ApplicationController::ProfessionalProfile p;
        p.dentalSchool = school;
        controller->updateProfessionalProfile(p);
        if (controller->state().profileType == ProfileType::dentalStudent && ctx->autoFill)
            ctx->autoFill->setLocationFromDentalSchool(school);
    };
    // Told in place while it shows no choice of its own (or that same
    // school), so its search field is not built again.
    const bool inPlace = picker_ && (!picker_->chosen() || (shown && picker_->chosen()->id == shown->id));
    if (inPlace) {
        DentalSchoolSelectorCompact::Params params;
        params.onSchoolSelected = onChosen;
        params.label = "Dental School";
        params.hintText = "Select your dental school";
        params.initialSchool = shown;
        params.enabled = !isLocked;
        params.isRequired = true;
        picker_->setParams(std::move(params));
        return;
    }
    wizardClearBox(*pickerSlot_);
    picker_ = ProfileFormFields::buildDentalSchoolSelector(*ctx_.container, !isLocked, true, onChosen, shown);
    a11y::setKey(*picker_, "applicationWizard.dentalSchool");
    pickerSlot_->pack_start(*picker_, Gtk::PACK_SHRINK);
    pickerSlot_->show_all();
}

// ---- Further programmes

WizardAdditionalResidencyPrograms::WizardAdditionalResidencyPrograms(WizardStepContext& ctx)
    : WizardStepView(Gtk::ORIENTATION_VERTICAL, 8), ctx_(ctx) {
    rows_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    pack_start(*rows_, Gtk::PACK_SHRINK);
    add_ = Gtk::make_managed<MButton>(MButton::Params{"Add additional program", [this] { openAddDialog(); },
                                                      MButtonVariant::tertiary, MButtonSize::regular, "add",
                                                      false, false, "applicationWizard.addResidencyProgram"});
    add_->set_halign(Gtk::ALIGN_START);
    add_->set_no_show_all(true);
    pack_start(*add_, Gtk::PACK_SHRINK);
    show_all();
}

void WizardAdditionalResidencyPrograms::update(const ApplicationState& state) {
    add_->set_visible(!ctx_.controller->getAvailableResidencyPrograms().empty());
    std::string signature;
    for (ResidencyProgram p : state.additionalResidencyPrograms) {
        signature += std::string(p.name()) + "=";
        auto it = state.additionalResidencyGraduationYears.find(p);
        if (it != state.additionalResidencyGraduationYears.end()) signature += std::to_string(it->second);
        signature += ";";
    }
    if (signature == shown_ && rowYears_.size() == state.additionalResidencyPrograms.size()) return;
    shown_ = signature;
    wizardClearBox(*rows_);
    rowYears_.clear();
    auto controller = ctx_.controller;
    // The same years as the add dialog, so a completion still to come shows.
    const std::vector<int> years = graduationYearRange(ctx_.currentYear);
    for (ResidencyProgram program : state.additionalResidencyPrograms) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        card->get_style_context()->add_class("wizard-program-card");
        card->pack_start(*wizardText(std::string(program.label())), Gtk::PACK_EXPAND_WIDGET);
        auto* remove = Gtk::make_managed<MIconButton>(MIconButton::Params{
            "close", "Remove this program", [controller, program] { controller->removeAdditionalResidencyProgram(program); }});
        a11y::setName(*remove, "Remove " + std::string(program.label()));
        card->pack_start(*remove, Gtk::PACK_SHRINK);
        row->pack_start(*card, Gtk::PACK_EXPAND_WIDGET);
        auto* year = Gtk::make_managed<WizardYearDropDown>(
            "Completion Year, " + std::string(program.label()),
            [controller, program](int y) { controller->updateAdditionalResidencyGraduationYear(program, y); });
        std::optional<int> stored;
        if (auto it = state.additionalResidencyGraduationYears.find(program); it != state.additionalResidencyGraduationYears.end())
            stored = it->second;
        year->show(years, stored);
        rowYears_.push_back(year);
        row->pack_start(*captionedBox("Completion Year", *year, 132), Gtk::PACK_SHRINK);
        rows_->pack_start(*row, Gtk::PACK_SHRINK);
    }
    rows_->show_all();
}

void WizardAdditionalResidencyPrograms::openAddDialog() {
    const std::vector<ResidencyProgram> available = ctx_.controller->getAvailableResidencyPrograms();
    auto controller = ctx_.controller;
    const int nextYear = ctx_.currentYear + 1;
    platform::DialogBuilder<bool> build = [available, controller, nextYear](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
        struct Choice {
            std::optional<ResidencyProgram> program;
            std::optional<int> year;
        };
        auto choice = std::make_shared<Choice>();
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
        body->set_name("applicationWizard.addProgramDialog");
        auto* yearSlot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        buttons->set_halign(Gtk::ALIGN_END);
        auto* cancel = Gtk::make_managed<Gtk::Button>("Cancel");
        auto* addButton = Gtk::make_managed<Gtk::Button>("Add Program");
        a11y::setKey(*addButton, "applicationWizard.addProgramConfirm");
        addButton->set_sensitive(false);
        auto refresh = [choice, addButton] { addButton->set_sensitive(choice->program && choice->year); };
        auto showYear = [choice, yearSlot, refresh] {
            wizardClearBox(*yearSlot);
            auto* picker = ProfileFormFields::buildGraduationYearPicker(
                [choice, refresh](int y) {
                    choice->year = y;
                    refresh();
                },
                choice->year);
            picker->set_name("applicationWizard.addProgramYear");
            yearSlot->pack_start(*picker, Gtk::PACK_SHRINK);
            yearSlot->show_all();
        };
        auto* selector = ProfileFormFields::buildResidencyProgramSelector(
            available,
            [choice, nextYear, showYear, refresh](ResidencyProgram p) {
                choice->program = p;
                choice->year = nextYear;
                showYear();
                refresh();
            },
            std::nullopt, false);
        body->pack_start(*selector, Gtk::PACK_SHRINK);
        body->pack_start(*yearSlot, Gtk::PACK_SHRINK);
        cancel->signal_clicked().connect([weak = std::weak_ptr(handle)] {
            if (auto h = weak.lock()) h->close(false);
        });
        addButton->signal_clicked().connect([weak = std::weak_ptr(handle), choice, controller] {
            if (!choice->program || !choice->year) return;
            controller->addAdditionalResidencyProgram(*choice->program, *choice->year);
            if (auto h = weak.lock()) h->close(true);
        });
        buttons->pack_start(*cancel, Gtk::PACK_SHRINK);
        buttons->pack_start(*addButton, Gtk::PACK_SHRINK);
        body->pack_start(*buttons, Gtk::PACK_SHRINK);
        body->show_all();
        return body;
    };
    platform::showDialog<bool>(*this, std::move(build), {"Add Additional Residency Program", ""}).ignore();
}

// ---- Education fields

WizardEducationFields::WizardEducationFields(WizardStepContext& ctx) : WizardStepView(Gtk::ORIENTATION_VERTICAL, 16), ctx_(ctx) {}

void WizardEducationFields::rebuild(const ApplicationState& state) {
    for (Gtk::Widget* child : get_children()) platform::discardChild(*this, *child);
    parts_.clear();
    graduation_ = nullptr;
    completion_ = nullptr;
    residencySlot_ = nullptr;
    residencyShown_.clear();
    if (!state.profileType) {
        pack_start(*Gtk::make_managed<WizardProfileTypePrompt>(), Gtk::PACK_SHRINK);
        show_all();
        return;
    }
    auto controller = ctx_.controller;
    const bool student = state.profileType == ProfileType::dentalStudent;
    auto* education = wizardCard("Dental Education", "school");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* school = Gtk::make_managed<WizardDentalSchoolSelector>(ctx_);
    parts_.push_back(school);
    row->pack_start(*school, Gtk::PACK_EXPAND_WIDGET);
    const std::string caption = student ? "Expected Graduation" : "Graduation Year";
    graduation_ = Gtk::make_managed<WizardYearDropDown>(caption, [controller](int year) {
        ApplicationController::ProfessionalProfile p;
        p.graduationYear = year;
        const auto& now = controller->state();
        if (now.residencyGraduationYear && year >= *now.residencyGraduationYear) p.residencyGraduationYear = cleared<int>();
        controller->updateProfessionalProfile(p);
    });
    a11y::setKey(*graduation_, "applicationWizard.graduationYear");
    row->pack_start(*captionedBox(caption, *graduation_, 132), Gtk::PACK_SHRINK);
    education->pack_start(*row, Gtk::PACK_SHRINK);
    pack_start(*education, Gtk::PACK_SHRINK);
    if (!student) {
        auto* residency = wizardCard("Residency Training", "local_hospital");
        auto* rrow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        residencySlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        rrow->pack_start(*residencySlot_, Gtk::PACK_EXPAND_WIDGET);
        const std::string completionCaption =
            state.profileType == ProfileType::dentalResident ? "Expected Completion" : "Completion Year";
        completion_ = Gtk::make_managed<WizardYearDropDown>(completionCaption, [controller](int year) {
            ApplicationController::ProfessionalProfile p;
            p.residencyGraduationYear = std::optional<int>(year);
            controller->updateProfessionalProfile(p);
        });
        a11y::setKey(*completion_, "applicationWizard.residencyGraduationYear");
        completionNotice_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        completionNotice_->get_style_context()->add_class("wizard-error-panel");
        completionNotice_->pack_start(*Gtk::make_managed<MIcon>("info_outline", 16), Gtk::PACK_SHRINK);
        completionNotice_->pack_start(*wizardText("Please select a dental school graduation year first"),
                                      Gtk::PACK_EXPAND_WIDGET);
        a11y::setKey(*completionNotice_, "applicationWizard.completionNotice");
        auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        inner->pack_start(*completion_, Gtk::PACK_SHRINK);
        inner->pack_start(*completionNotice_, Gtk::PACK_SHRINK);
        completionBox_ = captionedBox(completionCaption, *inner, 150);
        completionBox_->set_no_show_all(true);
        completionBox_->show_all_children();
        rrow->pack_start(*completionBox_, Gtk::PACK_SHRINK);
        residency->pack_start(*rrow, Gtk::PACK_SHRINK);
        auto* further = Gtk::make_managed<WizardAdditionalResidencyPrograms>(ctx_);
        parts_.push_back(further);
        residency->pack_start(*further, Gtk::PACK_SHRINK);
        pack_start(*residency, Gtk::PACK_SHRINK);
    }
    show_all();
}

void WizardEducationFields::update(const ApplicationState& state) {
    if (!builtFor_ || *builtFor_ != state.profileType) {
        builtFor_ = state.profileType;
        rebuild(state);
    }
    if (!state.profileType) return;
    for (WizardStepView* part : parts_) part->update(state);
    graduation_->show(generateDentalSchoolYearRange(state.profileType, ctx_.currentYear), state.graduationYear);
    if (!residencySlot_) return;
    const bool required = state.profileType == ProfileType::dentalResident || state.profileType == ProfileType::specialist;
    const std::string signature = programsSignature(state.filteredResidencyPrograms, state.residencyProgram, required);
    if (signature != residencyShown_) {
        residencyShown_ = signature;
        wizardClearBox(*residencySlot_);
        auto controller = ctx_.controller;
        auto* selector = ProfileFormFields::buildResidencyProgramSelector(
            state.filteredResidencyPrograms,
            [controller](ResidencyProgram p) { controller->updateBasicInfo({.residencyProgram = p}); },
            state.residencyProgram, required);
        a11y::setKey(*selector, "applicationWizard.residencyProgram");
        residencySlot_->pack_start(*selector, Gtk::PACK_SHRINK);
        residencySlot_->show_all();
    }
    completionBox_->set_visible(state.residencyProgram.has_value());
    const std::vector<int> years = generateResidencyYearRange(state.profileType, state.graduationYear, ctx_.currentYear);
    completion_->set_visible(!years.empty());
    completionNotice_->set_visible(years.empty());
    completion_->show(years, state.residencyGraduationYear);
}

WizardEducationStep::WizardEducationStep(WizardStepContext& ctx) : WizardStepView(Gtk::ORIENTATION_VERTICAL, 16) {
    set_border_width(16);
    pack_start(*wizardText("Tell us about your education", "wizard-prompt"), Gtk::PACK_SHRINK);
    fields_ = Gtk::make_managed<WizardEducationFields>(ctx);
    pack_start(*fields_, Gtk::PACK_SHRINK);
    show_all();
}

void WizardEducationStep::update(const ApplicationState& state) { fields_->update(state); }

// ---- Interests

WizardInterestsStep::WizardInterestsStep(WizardStepContext& ctx) : WizardStepView(Gtk::ORIENTATION_VERTICAL, 12) {
    set_border_width(16);
    pack_start(*wizardText("What areas of dentistry interest you?", "wizard-prompt"), Gtk::PACK_SHRINK);
    pack_start(*wizardText("This helps us connect you with relevant content and colleagues.", "wizard-muted"),
               Gtk::PACK_SHRINK);
    auto controller = ctx.controller;
    selector_ = Gtk::make_managed<DentalInterestsSelector>(
        std::vector<DentalInterest>{},
        [controller](std::vector<DentalInterest> chosen) {
            ApplicationController::ProfessionalProfile p;
            p.selectedInterests = std::move(chosen);
            controller->updateProfessionalProfile(p);
        },
        "Interests & Specialties", "Select areas of dentistry that interest you (optional)");
    pack_start(*selector_, Gtk::PACK_SHRINK);
    show_all();
}

void WizardInterestsStep::update(const ApplicationState& state) { selector_->setSelection(state.selectedInterests); }

}  // namespace quorvane
