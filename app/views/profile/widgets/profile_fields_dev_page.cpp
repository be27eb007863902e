#include "app/views/profile/widgets/profile_fields_dev_page.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/label.h>

#include "app/api/endpoints.h"
#include "app/providers/user/current_user_controller.h"
#include "app/repositories/handle/handle_repository.h"
#include "app/views/profile/widgets/delete_account_confirm_dialog.h"
#include "app/views/profile/widgets/profile_image_upload_field.h"
#include "app/views/profile/widgets/specialty_picker.h"
#include "app/widgets/dental_school/dental_school_selector_compact.h"
#include "app/widgets/interests/dental_interests_selector.h"
#include "app/widgets/profile/shared/graduation_year_pickers.h"
#include "app/widgets/profile/shared/handle_settings_field.h"
#include "app/widgets/profile/shared/profile_form_fields.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/residency/residency_program_selectors.h"
#include "platform/async/event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

Gtk::Label* profileDevHeading(const char* text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->get_style_context()->add_class("text-title-large");
    a11y::setRole(*label, ATK_ROLE_HEADING);
    return label;
}

std::string profileDevInterests(const std::vector<DentalInterest>& list) {
    std::string out;
    for (DentalInterest i : list) out += (out.empty() ? "" : ", ") + std::string(i.label());
    return out.empty() ? std::string("none") : out;
}

}  // namespace

ProfileFieldsDevPage::ProfileFieldsDevPage(platform::ProviderContainer& container) : container_(container) {
    set_name("profile-fields-dev-page");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    column->set_border_width(16);
    column->set_size_request(560, -1);
    column->set_halign(Gtk::ALIGN_CENTER);

    column->pack_start(*profileDevHeading("Dental school"), Gtk::PACK_SHRINK);
    column->pack_start(*ProfileFormFields::buildDentalSchoolSelector(
                           container_, true, true,
                           [this](const DentalSchoolModel& s) { setEcho("school", s.name + " (" + s.locationString() + ")"); },
                           std::nullopt),
                       Gtk::PACK_SHRINK);
    addEcho(*column, "school");

    column->pack_start(*profileDevHeading("Graduation years"), Gtk::PACK_SHRINK);
    column->pack_start(*ProfileFormFields::buildGraduationYearPicker(
                           [this](int y) { setEcho("year", std::to_string(y)); }, std::nullopt),
                       Gtk::PACK_SHRINK);
    addEcho(*column, "year");
    column->pack_start(*Gtk::make_managed<GraduationYearPickerCompact>(
                           std::nullopt, [this](int y) { setEcho("completion", std::to_string(y)); },
                           "Program completion year", true),
                       Gtk::PACK_SHRINK);
    addEcho(*column, "completion");

    column->pack_start(*profileDevHeading("Residency"), Gtk::PACK_SHRINK);
    residency_ = Gtk::make_managed<ResidencyProgramSelectorCompact>(
        std::nullopt, [this](ResidencyProgram r) { onResidency(r); }, "Residency Program",
        std::string("Select your residency program"));
    column->pack_start(*residency_, Gtk::PACK_SHRINK);
    addEcho(*column, "residency");
    column->pack_start(*ProfileFormFields::buildResidencyProgramSelector(
                           std::vector<ResidencyProgram>{ResidencyProgram::orthodontics, ResidencyProgram::other},
                           [this](ResidencyProgram r) { setEcho("narrowed", std::string(r.label())); }, std::nullopt),
                       Gtk::PACK_SHRINK);
    addEcho(*column, "narrowed");

    column->pack_start(*profileDevHeading("Position and specialty"), Gtk::PACK_SHRINK);
    column->pack_start(*ProfileFormFields::buildPositionSelector(
                           [this](JobPosition p) { setEcho("position", std::string(p.label())); }, std::nullopt),
                       Gtk::PACK_SHRINK);
    addEcho(*column, "position");
    specialtySlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->pack_start(*specialtySlot_, Gtk::PACK_SHRINK);
    addEcho(*column, "specialty");
    placeSpecialtyPicker();

    column->pack_start(*profileDevHeading("Interests & Specialties"), Gtk::PACK_SHRINK);
    interestsSelector_ = Gtk::make_managed<DentalInterestsSelector>(
        interests_,
        [this](std::vector<DentalInterest> next) {
            interests_ = std::move(next);
            interestsSelector_->setSelection(interests_);
            setEcho("interests", profileDevInterests(interests_));
        },
        "", "Select areas of dentistry that interest you");
    column->pack_start(*interestsSelector_, Gtk::PACK_SHRINK);
    addEcho(*column, "interests");

    column->pack_start(*profileDevHeading("Personal information"), Gtk::PACK_SHRINK);
    auto* photo = buildProfileImageUpload(
        [this](std::optional<PickedFile> file) { setEcho("photo", file ? "Photo picked" : "No photo"); }, std::nullopt);
    photo->set_halign(Gtk::ALIGN_START);
    column->pack_start(*photo, Gtk::PACK_SHRINK);
    addEcho(*column, "photo");
    ProfileFormFields::PersonalInfo info;
    info.email = Gtk::EntryBuffer::create();
    info.firstName = Gtk::EntryBuffer::create();
    info.lastName = Gtk::EntryBuffer::create();
    info.phone = Gtk::EntryBuffer::create();
    info.emailError = "This email is already registered";
    column->pack_start(*ProfileFormFields::buildPersonalInfoFieldsWithEmail(std::move(info)), Gtk::PACK_SHRINK);

    column->pack_start(*profileDevHeading("Handle"), Gtk::PACK_SHRINK);
    handleSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->pack_start(*handleSlot_, Gtk::PACK_SHRINK);
    addEcho(*column, "handle");

    column->pack_start(*profileDevHeading("Delete account"), Gtk::PACK_SHRINK);
    auto* deleteButton = Gtk::make_managed<Gtk::Button>("Delete account…");
    a11y::setKey(*deleteButton, "dev_delete_account");
    deleteButton->set_halign(Gtk::ALIGN_START);
    deleteButton->signal_clicked().connect([this] {
        auto alive = lifetime_.token();
        showDeleteAccountConfirmDialog(*this)
            .then([this, alive](std::optional<bool> answer) {
                if (!alive) return;
                setEcho("delete", !answer ? "dismissed" : (*answer ? "confirmed" : "cancelled"));
            })
            .ignore();
    });
    column->pack_start(*deleteButton, Gtk::PACK_SHRINK);
    addEcho(*column, "delete");

    add(*column);
    show_all();

    // The handle field follows the signed-in member.
    platform::ProviderBinding::watch(*this, container_, currentUserControllerProvider, [this](const auto& member) {
        const UserModel* m = member.hasValue() && *member.value() ? &**member.value() : nullptr;
        HandleSettingsField::Inputs inputs;
        if (m) {
            inputs.userId = m->id.value_or("");
            inputs.currentHandle = m->handle;
            inputs.handleKnown = m->handleKnown;
            inputs.firstName = m->firstName;
            inputs.lastName = m->lastName;
        }
        auto alive = lifetime_.token();
        inputs.onSaved = [this, alive](std::string stored) -> platform::Future<void> {
            if (alive) setEcho("handle", "Profile link: " + Endpoints::publicProfileLink(stored));
            auto refreshing = platform::notifier(container_, currentUserControllerProvider)->refreshCurrentUser();
            return refreshing;
        };
        if (!handle_) {
            handle_ = Gtk::make_managed<HandleSettingsField>(
                [this] { return platform::read(container_, handleRepositoryProvider); }, std::move(inputs));
            handleSlot_->pack_start(*handle_, Gtk::PACK_SHRINK);
        } else {
            handle_->setInputs(std::move(inputs));
        }
    });
}

ProfileFieldsDevPage::~ProfileFieldsDevPage() { lifetime_.end(); }

Gtk::Label* ProfileFieldsDevPage::addEcho(Gtk::Box& column, const std::string& name) {
    auto* label = Gtk::make_managed<Gtk::Label>("No choice yet");
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->get_style_context()->add_class("profile-picker-muted");
    a11y::setKey(*label, "dev-profile-" + name + "-echo");
    column.pack_start(*label, Gtk::PACK_SHRINK);
    echoes_[name] = label;
    return label;
}

void ProfileFieldsDevPage::setEcho(const std::string& name, const std::string& text) {
    auto it = echoes_.find(name);
    if (it != echoes_.end()) it->second->set_text(text);
}

std::string ProfileFieldsDevPage::echo(const std::string& name) const {
    auto it = echoes_.find(name);
    return it == echoes_.end() ? std::string() : it->second->get_text().raw();
}

// The owner keeps the choice and passes it back in.
void ProfileFieldsDevPage::onResidency(ResidencyProgram program) {
    setEcho("residency", std::string(program.label()));
    SearchableResidencyProgramSelector::Params p;
    p.selectedProgram = program;
    p.onChanged = [this](ResidencyProgram r) { onResidency(r); };
    p.label = "Residency Program";
    p.hintText = "Select your residency program";
    residency_->setParams(std::move(p));
}

void ProfileFieldsDevPage::placeSpecialtyPicker() {
    for (Gtk::Widget* child : specialtySlot_->get_children()) specialtySlot_->remove(*child);
    SpecialtyPicker::Params p;
    DentalTaxonomy ortho;
    ortho.primary = true;
    ortho.specialty = JobPosition(JobPosition::orthodontist);
    DentalTaxonomy general;
    general.specialty = JobPosition(JobPosition::generalDentist);
    p.npiTaxonomies = {general, ortho};
    p.value = specialty_;
    p.npiDefault = SpecialtyPicker::npiPrimarySpecialty(p.npiTaxonomies);
    p.positionDefault = JobPosition(JobPosition::generalDentist);
    auto alive = lifetime_.token();
    p.onChanged = [this, alive](std::optional<JobPosition> chosen) {
        if (!alive) return;
        specialty_ = chosen;
        setEcho("specialty", chosen ? std::string(chosen->label()) : "automatic");
        // The page keeps the choice and builds the picker again with it.
        platform::EventLoop::current().post([this, alive] {
            if (alive) placeSpecialtyPicker();
        });
    };
    auto* picker = Gtk::make_managed<SpecialtyPicker>(std::move(p));
    specialtySlot_->pack_start(*picker, Gtk::PACK_SHRINK);
}

}  // namespace quorvane
