#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/image.h>

#include "app/utils/unicode_text.h"
#include "app/views/auth/login/profile_type.h"
#include "app/views/registration/application_wizard/wizard_helpers.h"
#include "app/views/registration/application_wizard/wizard_steps.h"
#include "app/views/registration/providers/application_controller.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/best_effort.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {


// The value part of a line: between the first ": " and the next, trimmed.
std::string lineValue(const std::string& line) {
    const auto at = line.find(": ");
    if (at == std::string::npos) return {};
    const auto from = at + 2;
    const auto next = line.find(": ", from);
    return text::trim(line.substr(from, next == std::string::npos ? std::string::npos : next - from));
}

std::string fullName(const ApplicationState& s) {
    std::string name = text::trim(s.firstName + " " + s.lastName);
    if (!text::trim(s.credentials).empty()) name += ", " + text::trim(s.credentials);
    return name;
}

constexpr const char* kInterestTints[] = {"wizard-tint-blue", "wizard-tint-green", "wizard-tint-purple",
                                          "wizard-tint-orange", "wizard-tint-teal"};

}  // namespace

// ---- Section

std::vector<std::string> WizardReviewSection::shownLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        if (line.find(": ") == std::string::npos) continue;
        const std::string v = lineValue(line);
        if (v.empty() || v == "N/A" || v == "Not specified") continue;
        out.push_back(line);
    }
    return out;
}

WizardReviewSection::WizardReviewSection(const std::string& title, const std::vector<std::string>& lines,
                                         std::optional<std::string> note)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
    const std::vector<std::string> kept = shownLines(lines);
    empty_ = kept.empty();
    if (empty_) return;
    get_style_context()->add_class("wizard-review-section");
    a11y::setKey(*this, "applicationWizard.review." + title);
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* icon = Gtk::make_managed<MIcon>(wizardSectionIcon(title), 20);
    icon->get_style_context()->add_class("wizard-accent");
    header->pack_start(*icon, Gtk::PACK_SHRINK);
    header->pack_start(*wizardText(title, "wizard-section-title"), Gtk::PACK_EXPAND_WIDGET);
    pack_start(*header, Gtk::PACK_SHRINK);
    for (const std::string& line : kept) {
        const auto at = line.find(": ");
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* label = wizardText(line.substr(0, at), "wizard-muted");
        auto* value = wizardText(line.substr(at + 2), "wizard-review-value");
        for (Gtk::Label* l : {label, value}) {
            l->set_halign(Gtk::ALIGN_START);
            l->set_line_wrap(true);
            l->set_max_width_chars(28);
            l->set_hexpand(false);
        }
        // Two to three.
        row->set_homogeneous(false);
        label->set_size_request(140, -1);
        row->pack_start(*label, Gtk::PACK_SHRINK);
        row->pack_start(*value, Gtk::PACK_EXPAND_WIDGET);
        pack_start(*row, Gtk::PACK_SHRINK);
    }
    if (note) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        box->get_style_context()->add_class("wizard-review-note");
        box->pack_start(*Gtk::make_managed<MIcon>("info_outline", 16), Gtk::PACK_SHRINK);
        box->pack_start(*wizardText(*note), Gtk::PACK_EXPAND_WIDGET);
        pack_start(*box, Gtk::PACK_SHRINK);
    }
    show_all();
}

WizardDentalStudentLocationSection::WizardDentalStudentLocationSection(const std::string& locationText,
                                                                       const std::string& schoolName)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    if (locationText == "Location not available") return;
    pack_start(*Gtk::make_managed<WizardReviewSection>(
                   "Location", std::vector<std::string>{"Current Location: " + locationText},
                   "Location is based on your selected dental school: " + schoolName),
               Gtk::PACK_SHRINK);
    show_all();
}

WizardSubmitErrorBanner::WizardSubmitErrorBanner(const std::string& error, bool alreadyRegistered,
                                                 std::function<void()> onSignIn)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
    get_style_context()->add_class("wizard-error-panel");
    a11y::setKey(*this, "application.submitError");
    pack_start(*Gtk::make_managed<MIcon>("error_outline", 20), Gtk::PACK_SHRINK);
    pack_start(*wizardText(error), Gtk::PACK_EXPAND_WIDGET);
    if (alreadyRegistered) {
        auto* signIn = Gtk::make_managed<Gtk::Button>("Sign in");
        signIn->set_relief(Gtk::RELIEF_NONE);
        signIn->set_size_request(48, 48);
        a11y::setKey(*signIn, "application.submitError.signIn");
        signIn->signal_clicked().connect([onSignIn] {
            if (onSignIn) onSignIn();
        });
        pack_start(*signIn, Gtk::PACK_SHRINK);
    }
    a11y::setLiveRegion(*this);
    show_all();
}

// ---- Preview

std::string WizardProfilePreviewCard::signature(const ApplicationState& s) {
    std::string sig = s.profileImageFile.value_or("") + "|" + s.firstName + "|" + s.lastName + "|" +
                      s.preferredFirstName + "|" + s.credentials + "|" + std::string(s.position.name()) + "|" +
                      (s.profileType ? profileTypeName(*s.profileType) : "") + "|" +
                      (s.residencyProgram ? std::string(s.residencyProgram->name()) : "") + "|" +
                      std::to_string(s.additionalResidencyPrograms.size()) + "|" +
                      (s.dentalSchool ? s.dentalSchool->name : "") + "|" +
                      (s.graduationYear ? std::to_string(*s.graduationYear) : "");
    for (DentalInterest i : s.selectedInterests) sig += "," + std::string(i.name());
    return sig;
}

WizardProfilePreviewCard::WizardProfilePreviewCard(const ApplicationState& s) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
    get_style_context()->add_class("wizard-preview-card");
    a11y::setKey(*this, "applicationWizard.preview");
    set_hexpand(true);
    auto* photo = Gtk::make_managed<Gtk::Box>();
    photo->set_size_request(100, 100);
    photo->set_halign(Gtk::ALIGN_CENTER);
    photo->get_style_context()->add_class("wizard-preview-photo");
    bool drawn = false;
    if (s.profileImageFile) {
        try {
            auto pixbuf = Gdk::Pixbuf::create_from_file(*s.profileImageFile, 100, 100, false);
            auto* image = Gtk::make_managed<Gtk::Image>(pixbuf);
            photo->pack_start(*image);
            drawn = true;
        } catch (const Glib::Error&) {
            // A photo that cannot be read shows the person icon instead.
            platform::noteIgnoredFailure("wizard preview photo", std::current_exception());
        }
    }
    if (!drawn) {
        auto* person = Gtk::make_managed<MIcon>("person", 48);
        person->set_halign(Gtk::ALIGN_CENTER);
        person->set_valign(Gtk::ALIGN_CENTER);
        photo->pack_start(*person);
    }
    pack_start(*photo, Gtk::PACK_SHRINK);
    auto centred = [](Gtk::Label* l) {
        l->set_xalign(0.5F);
        l->set_justify(Gtk::JUSTIFY_CENTER);
        return l;
    };
    const std::string full = fullName(s);
    if (text::trim(s.preferredFirstName).empty()) {
        if (!full.empty()) pack_start(*centred(wizardText(full, "wizard-preview-name")), Gtk::PACK_SHRINK);
    } else {
        pack_start(*centred(wizardText(text::trim(s.preferredFirstName), "wizard-preview-name")), Gtk::PACK_SHRINK);
        pack_start(*centred(wizardText(full, "wizard-muted")), Gtk::PACK_SHRINK);
    }
    auto badge = [this](const std::string& text, const std::string& icon) {
        auto* pill = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        pill->get_style_context()->add_class("wizard-badge");
        pill->set_halign(Gtk::ALIGN_CENTER);
        if (!icon.empty()) pill->pack_start(*Gtk::make_managed<MIcon>(icon, 14), Gtk::PACK_SHRINK);
        auto* l = Gtk::make_managed<Gtk::Label>(text);
        pill->pack_start(*l, Gtk::PACK_SHRINK);
        pack_start(*pill, Gtk::PACK_SHRINK);
    };
    const bool resident = s.profileType == ProfileType::dentalResident;
    badge(resident ? std::string("Dental Resident") : std::string(s.position.label()), "");
    if (resident && s.residencyProgram) {
        std::string text(s.residencyProgram->label());
        if (!s.additionalResidencyPrograms.empty())
            text += " + " + std::to_string(s.additionalResidencyPrograms.size()) + " more";
        badge(text, "school");
    }
    if (s.dentalSchool) {
        pack_start(*centred(wizardText(s.dentalSchool->name, "wizard-heading")), Gtk::PACK_SHRINK);
        if (s.graduationYear)
            pack_start(*centred(wizardText("Class of " + std::to_string(*s.graduationYear), "wizard-muted")),
                       Gtk::PACK_SHRINK);
    }
    if (!s.selectedInterests.empty()) {
        pack_start(*centred(wizardText("Interests", "wizard-caption")), Gtk::PACK_SHRINK);
        auto* chips = Gtk::make_managed<Gtk::FlowBox>();
        chips->set_selection_mode(Gtk::SELECTION_NONE);
        chips->set_halign(Gtk::ALIGN_CENTER);
        chips->set_column_spacing(6);
        chips->set_row_spacing(6);
        chips->set_max_children_per_line(6);
        chips->set_can_focus(false);
        std::size_t i = 0;
        for (DentalInterest interest : s.selectedInterests) {
            auto* chip = Gtk::make_managed<Gtk::Label>(std::string(interest.label()));
            chip->get_style_context()->add_class("wizard-interest-chip");
            chip->get_style_context()->add_class(kInterestTints[i++ % 5]);
            chips->add(*chip);
        }
        for (Gtk::Widget* child : chips->get_children()) child->set_can_focus(false);
        pack_start(*chips, Gtk::PACK_SHRINK);
    }
    show_all();
}

// ---- Review step

std::vector<std::pair<std::string, std::vector<std::string>>> WizardReviewStep::sections(const ApplicationState& s,
                                                                                         const WizardStepSlots& slots) {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    out.push_back({"Personal Information", {"Email: " + s.email, "Phone: " + s.phone}});
    std::vector<std::string> education;
    if (s.dentalSchool) education.push_back("Dental School: " + s.dentalSchool->name);
    if (s.graduationYear) education.push_back("Graduation Year: " + std::to_string(*s.graduationYear));
    if (s.residencyProgram) {
        const std::string label(s.residencyProgram->label());
        education.push_back((s.additionalResidencyPrograms.empty() ? "Residency Program: " : "Primary Residency: ") + label);
        if (s.residencyGraduationYear) education.push_back("  Graduation Year: " + std::to_string(*s.residencyGraduationYear));
    }
    int n = 0;
    for (ResidencyProgram p : s.additionalResidencyPrograms) {
        education.push_back("Additional Program #" + std::to_string(++n) + ": " + std::string(p.label()));
        if (auto it = s.additionalResidencyGraduationYears.find(p); it != s.additionalResidencyGraduationYears.end())
            education.push_back("  Graduation Year: " + std::to_string(it->second));
    }
    out.push_back({"Education", education});
    if (s.isFaculty && slots.facultyLines) out.push_back({"Faculty Information", slots.facultyLines(s)});
    const bool practising = s.profileType != ProfileType::dentalStudent && s.profileType != ProfileType::dentalResident;
    if (practising && (!s.practiceName.empty() || !s.practiceLocation.empty() || !s.yearsInPractice.empty() ||
                       !s.practiceLocations.empty())) {
        std::vector<std::string> practice;
        if (!s.practiceName.empty()) practice.push_back("Practice: " + s.practiceName);
        if (!s.practiceLocation.empty()) practice.push_back("Location: " + s.practiceLocation);
        if (!s.yearsInPractice.empty()) practice.push_back("Years in Practice: " + s.yearsInPractice);
        out.push_back({"Practice Information", practice});
    }
    return out;
}

WizardReviewStep::WizardReviewStep(WizardStepContext& ctx) : WizardStepView(Gtk::ORIENTATION_VERTICAL, 16), ctx_(ctx) {
    set_border_width(16);
    pack_start(*wizardText("Review your application", "wizard-prompt"), Gtk::PACK_SHRINK);
    preview_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    sections_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    primaryLocation_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    banner_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    pack_start(*preview_, Gtk::PACK_SHRINK);
    pack_start(*sections_, Gtk::PACK_SHRINK);
    pack_start(*primaryLocation_, Gtk::PACK_SHRINK);
    if (ctx.showTerms) {
        terms_ = Gtk::make_managed<WizardTermsCheckbox>(ctx);
        pack_start(*terms_, Gtk::PACK_SHRINK);
    }
    pack_start(*banner_, Gtk::PACK_SHRINK);
    show_all();
}

void WizardReviewStep::update(const ApplicationState& state) {
    const std::string preview = WizardProfilePreviewCard::signature(state);
    if (preview != previewShown_) {
        previewShown_ = preview;
        wizardClearBox(*preview_);
        preview_->pack_start(*Gtk::make_managed<WizardProfilePreviewCard>(state), Gtk::PACK_SHRINK);
    }
    const WizardStepSlots slots = platform::read(*ctx_.container, wizardStepSlotsProvider);
    auto listed = sections(state, slots);
    std::string signature;
    for (const auto& [title, lines] : listed) {
        signature += title + "\n";
        for (const auto& l : lines) signature += l + "\n";
    }
    const bool studentLocation = state.profileType == ProfileType::dentalStudent && state.dentalSchool;
    if (studentLocation) signature += "@" + state.dentalSchool->locationString() + "|" + state.dentalSchool->name;
    if (signature != sectionsShown_) {
        sectionsShown_ = signature;
        wizardClearBox(*sections_);
        for (const auto& [title, lines] : listed) {
            auto* section = Gtk::make_managed<WizardReviewSection>(title, lines);
            sections_->pack_start(*section, Gtk::PACK_SHRINK);
            if (title == "Education" && studentLocation)
                sections_->pack_start(*Gtk::make_managed<WizardDentalStudentLocationSection>(
                                          state.dentalSchool->locationString(), state.dentalSchool->name),
                                      Gtk::PACK_SHRINK);
        }
        sections_->show_all();
    }
    const bool locations = hasAnyLocationsForPrimarySelection(state) && slots.primaryLocationSelector;
    if (locations && !primaryLocationView_) {
        primaryLocationView_ = slots.primaryLocationSelector(ctx_);
        if (primaryLocationView_) primaryLocation_->pack_start(*primaryLocationView_, Gtk::PACK_SHRINK);
    }
    if (primaryLocationView_) {
        primaryLocation_->set_visible(locations);
        primaryLocationView_->update(state);
    }
    if (terms_) terms_->update(state);
    if (!bannerShown_ || *bannerShown_ != state.submitError) {
        bannerShown_ = state.submitError;
        wizardClearBox(*banner_);
        if (state.submitError)
            banner_->pack_start(*Gtk::make_managed<WizardSubmitErrorBanner>(
                                    *state.submitError, state.submitErrorIsAlreadyRegistered(), ctx_.showLoginModal),
                                Gtk::PACK_SHRINK);
        banner_->show_all();
    }
}

}  // namespace quorvane
