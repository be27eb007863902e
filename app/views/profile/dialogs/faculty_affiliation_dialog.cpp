#include "app/views/profile/dialogs/faculty_affiliation_dialog.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/user_message.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/views/organization/providers/organization_providers.h"
#include "app/views/profile/dialogs/membership_dialog_parts.h"
#include "app/views/profile/providers/faculty_memberships_provider.h"
#include "app/views/profile/view/profile_page/profile_styles.h"
#include "app/views/schedule/providers/schedule_providers.h"
#include "app/widgets/profile/shared/academic_affiliation_form_fields.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_chip.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/base/ascii.h"

namespace quorvane {

namespace {

using OrganizationValue = platform::AsyncValue<std::optional<OrganizationModel>>;
using LocationsValue = platform::AsyncValue<std::vector<OrganizationLocationModel>>;

void facultyClear(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) box.remove(*child);
}

bool blank(const std::optional<std::string>& text) { return !text || platform::asciiTrim(*text).empty(); }

}  // namespace

FacultyTitleSeed facultyTitleSeed(const std::optional<std::string>& stored) {
    FacultyTitleSeed seed;
    if (!stored) return seed;
    seed.title = InviteFacultyTitle::fromLabel(*stored);
    if (!seed.title && !blank(stored)) seed.legacyTitle = std::string(platform::asciiTrim(*stored));
    return seed;
}

std::optional<std::string> facultyAffiliationCheck(bool adding, bool hasSchool,
                                                   std::optional<InviteFacultyTitle> title,
                                                   const std::optional<std::string>& legacyTitle,
                                                   const std::optional<std::string>& department, bool isCurrent,
                                                   const std::optional<platform::DateTime>& start,
                                                   const std::optional<platform::DateTime>& end) {
    if (adding && !hasSchool) return "Please select an institution";
    if (!title && !legacyTitle) return "Please select your faculty title";
    if (blank(department)) return "Please select your department";
    if (!isCurrent && !end) return "Please select an end date";
    if (start && end && end->isBefore(*start)) return "End date cannot be before start date";
    return std::nullopt;
}

std::vector<OrganizationLocationModel> facultyClinicChoices(const std::vector<OrganizationLocationModel>& locations) {
    std::vector<OrganizationLocationModel> out;
    for (const auto& l : locations)
        if (l.isActive && l.locationType != OrganizationLocationType::main) out.push_back(l);
    return out;
}

FacultyAffiliationDialog::FacultyAffiliationDialog(platform::ProviderContainer& container, Gtk::Widget& opener,
                                                   std::optional<OrganizationMembershipModel> membership,
                                                   std::function<void(bool)> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      container_(container),
      opener_(opener),
      membership_(std::move(membership)),
      close_(std::move(close)) {
    set_name("faculty-affiliation-dialog");
    set_size_request(460, -1);
    set_border_width(16);
    ensureProfileSectionStyles();
    if (membership_) {
        const FacultyTitleSeed seed = facultyTitleSeed(membership_->title);
        title_ = seed.title;
        legacyTitle_ = seed.legacyTitle;
        department_ = membership_->department;
        primary_ = membership_->isPrimary;
        start_ = membership_->startDate;
        if (!membership_->isCurrent) end_ = membership_->endDate;
        current_ = membership_->isCurrent;
        clinics_ = membership_->clinicalLocationIds();
    }
    auto alive = lifetime_.token();
    pack_start(*membershipDialogHeader("school", editing() ? "Edit Faculty Affiliation" : "Add Faculty Affiliation",
                                       [this, alive] {
                                           if (alive) close_(false);
                                       }),
               Gtk::PACK_SHRINK);
    pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    if (editing()) institution_ = institutionView();
    fields_ = Gtk::make_managed<AcademicAffiliationFormFields>(container_, AcademicAffiliationFormFields::Params{});
    pack_start(*fields_, Gtk::PACK_SHRINK);
    refreshFields();
    if (editing()) {
        clinicsSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        clinicsSlot_->set_name("faculty-clinical-locations");
        pack_start(*clinicsSlot_, Gtk::PACK_SHRINK);
        watchClinics(*clinicsSlot_);
    }
    buttonRow_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    buttonRow_->set_halign(Gtk::ALIGN_END);
    pack_start(*buttonRow_, Gtk::PACK_SHRINK);
    refreshButtons();
    // The affiliation is the signed-in member's: the dialog goes with them.
    const std::optional<std::string> member = platform::read(container_, currentUIDProvider);
    platform::ProviderBinding::watch(*this, container_, currentUIDProvider,
                                     [this, alive, member](const std::optional<std::string>& now) {
                                         if (!alive || now == member) return;
                                         Glib::signal_idle().connect_once([this, alive] {
                                             if (alive) close_(false);
                                         });
                                     });
    // Enter saves, as the filled button would; a focused field or button keeps its own Enter.
    signal_key_press_event().connect(
        [this, alive](GdkEventKey* e) {
            if (!alive || (e->keyval != GDK_KEY_Return && e->keyval != GDK_KEY_KP_Enter)) return false;
            auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
            Gtk::Widget* focus = window ? window->get_focus() : nullptr;
            if (dynamic_cast<Gtk::Entry*>(focus) || dynamic_cast<Gtk::Button*>(focus)) return false;
            if (!saving_) save().ignore();
            return true;
        },
        false);
}

FacultyAffiliationDialog::~FacultyAffiliationDialog() { lifetime_.end(); }

platform::Future<bool> FacultyAffiliationDialog::open(Gtk::Widget& from, platform::ProviderContainer& container,
                                                      std::optional<OrganizationMembershipModel> membership) {
    platform::ProviderContainer* c = &container;
    Gtk::Widget* opener = &from;
    return showMembershipDialog(from, [c, opener, membership](std::function<void(bool)> close) {
        return Gtk::make_managed<FacultyAffiliationDialog>(*c, *opener, membership, std::move(close));
    });
}

Gtk::Widget* FacultyAffiliationDialog::institutionView() {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    box->set_name("faculty-institution");
    box->set_border_width(10);
    profileAddClass(*box, "pf-position-card");
    platform::ProviderBinding::watch(
        *box, container_, organizationDetailProvider(membership_->organizationId), [box](const OrganizationValue& v) {
            facultyClear(*box);
            if (!v.hasValue() && !v.hasError()) {
                auto* spinner = Gtk::make_managed<Gtk::Spinner>();
                spinner->start();
                box->pack_start(*spinner, Gtk::PACK_SHRINK);
                box->pack_start(*profileLabel("Loading institution..."), Gtk::PACK_SHRINK);
            } else if (!v.hasValue()) {
                auto* icon = Gtk::make_managed<MIcon>("school", 20);
                profileAddClass(*icon, "pf-muted");
                box->pack_start(*icon, Gtk::PACK_SHRINK);
                box->pack_start(*profileLabel("Institution"), Gtk::PACK_SHRINK);
            } else {
                const auto& organization = *v.valueOrNull();
                box->pack_start(*Gtk::make_managed<MIcon>("school", 20), Gtk::PACK_SHRINK);
                Gtk::Label* name = profileLabel(organization && !organization->name.empty() ? organization->name
                                                                                           : "Unknown Institution",
                                                "body-medium semibold");
                name->set_name("faculty-institution-name");
                box->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
            }
            box->show_all();
        });
    return box;
}

void FacultyAffiliationDialog::watchClinics(Gtk::Box& slot) {
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(slot, container_, organizationLocationsProvider(membership_->organizationId),
                                     [this, alive](const LocationsValue& v) {
                                         if (!alive) return;
                                         locations_ = v;
                                         renderClinics();
                                     });
}

void FacultyAffiliationDialog::renderClinics() {
    if (!clinicsSlot_ || !locations_) return;
    auto alive = lifetime_.token();
    Gtk::Box* box = clinicsSlot_;
    const LocationsValue& v = *locations_;
    facultyClear(*box);
    if (v.hasError() && !v.hasValue()) return;
    if (!v.hasValue()) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->start();
        spinner->set_halign(Gtk::ALIGN_CENTER);
        box->pack_start(*spinner, Gtk::PACK_SHRINK);
        box->show_all();
        return;
    }
    const std::vector<OrganizationLocationModel> choices = facultyClinicChoices(*v.valueOrNull());
    if (choices.empty()) return;
    box->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    box->pack_start(*profileLabel("Clinical Practice Locations", "title-small semibold"), Gtk::PACK_SHRINK);
    box->pack_start(*profileLabel("Select the locations where you actively treat patients", "body-small muted"),
                    Gtk::PACK_SHRINK);
    platform::FilterChips::Params params;
    for (const auto& l : choices) {
        const std::string place = l.shortAddress();
        params.options.push_back({.id = l.id,
                                  .label = place.empty() ? l.name : l.name + ", " + place,
                                  .iconName = "mark-location-symbolic"});
        if (std::find(clinics_.begin(), clinics_.end(), l.id) != clinics_.end()) params.selected.push_back(l.id);
    }
    params.accessibleName = "Clinical Practice Locations";
    params.showCheckmark = false;
    std::vector<std::string> offered;
    for (const auto& l : choices) offered.push_back(l.id);
    params.onChanged = [this, alive, offered](const std::vector<std::string>& chosen) {
        if (!alive) return;
        for (const auto& id : offered)
            toggleClinic(id, std::find(chosen.begin(), chosen.end(), id) != chosen.end());
    };
    auto* chips = Gtk::make_managed<MFilterChips>(std::move(params));
    chips->set_name("faculty-clinic-chips");
    for (const auto& id : offered)
        if (auto* chip = chips->chip(id)) chip->set_name("faculty_clinic_chip");
    box->pack_start(*chips, Gtk::PACK_SHRINK);
    box->show_all();
}

void FacultyAffiliationDialog::toggleClinic(const std::string& id, bool chosen) {
    auto at = std::find(clinics_.begin(), clinics_.end(), id);
    if (chosen && at == clinics_.end()) clinics_.push_back(id);
    if (!chosen && at != clinics_.end()) clinics_.erase(at);
}

void FacultyAffiliationDialog::refreshFields() {
    auto alive = lifetime_.token();
    auto guard = [this, alive](auto f) {
        return [this, alive, f](auto value) {
            if (alive) f(this, std::move(value));
        };
    };
    AcademicAffiliationFormFields::Params p;
    p.selectedSchool = editing() ? std::nullopt : school_;
    if (!editing())
        p.onSchoolChanged = [this, alive](const DentalSchoolModel& s) {
            if (alive) setSchool(s);
        };
    p.lockInstitution = editing();
    p.institutionDisplay = institution_;
    p.selectedTitle = title_;
    p.legacyTitle = legacyTitle_;
    p.onTitleChanged = guard([](FacultyAffiliationDialog* d, std::optional<InviteFacultyTitle> t) { d->setTitle(t); });
    p.department = department_;
    p.onDepartmentChanged =
        guard([](FacultyAffiliationDialog* d, std::optional<std::string> v) { d->setDepartment(std::move(v)); });
    p.isPrimary = primary_;
    p.onPrimaryChanged = guard([](FacultyAffiliationDialog* d, bool on) {
        d->primary_ = on;
        d->refreshFields();
    });
    p.startDate = start_;
    p.endDate = end_;
    p.isCurrent = current_;
    p.onStartDateChanged = guard([](FacultyAffiliationDialog* d, platform::DateTime day) { d->setStartDate(day); });
    p.onEndDateChanged = guard([](FacultyAffiliationDialog* d, platform::DateTime day) { d->setEndDate(day); });
    p.onCurrentChanged = guard([](FacultyAffiliationDialog* d, bool on) { d->setCurrent(on); });
    fields_->update(std::move(p));
}

void FacultyAffiliationDialog::setSchool(const DentalSchoolModel& school) {
    school_ = school;
    refreshFields();
}

void FacultyAffiliationDialog::setTitle(std::optional<InviteFacultyTitle> title) {
    title_ = title;
    if (title) legacyTitle_.reset();
    refreshFields();
}

void FacultyAffiliationDialog::setDepartment(std::optional<std::string> department) {
    department_ = std::move(department);
    refreshFields();
}

void FacultyAffiliationDialog::setStartDate(platform::DateTime day) {
    start_ = day;
    if (end_ && end_->isBefore(day)) end_.reset();
    refreshFields();
}

void FacultyAffiliationDialog::setEndDate(platform::DateTime day) {
    end_ = day;
    refreshFields();
}

void FacultyAffiliationDialog::setCurrent(bool current) {
    current_ = current;
    if (current) end_.reset();
    refreshFields();
}

void FacultyAffiliationDialog::refreshButtons() {
    facultyClear(*buttonRow_);
    auto alive = lifetime_.token();
    buttonRow_->pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                               .label = "Cancel",
                               .onPressed = saving_ ? std::function<void()>{} : std::function<void()>([this, alive] {
                                   if (alive) close_(false);
                               }),
                               .variant = MButtonVariant::tertiary,
                               .key = "faculty_affiliation_cancel"}),
                           Gtk::PACK_SHRINK);
    buttonRow_->pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                               .label = editing() ? "Save Changes" : "Add Affiliation",
                               .onPressed = saving_ ? std::function<void()>{} : std::function<void()>([this, alive] {
                                   if (alive && !saving_) save().ignore();
                               }),
                               .loading = saving_,
                               .key = "faculty_affiliation_save"}),
                           Gtk::PACK_SHRINK);
    buttonRow_->show_all();
}

platform::Future<void> FacultyAffiliationDialog::save() {
    auto alive = lifetime_.token();
    auto messenger = std::make_shared<NotedSnackBar>(opener_);
    if (auto refusal = facultyAffiliationCheck(!editing(), school_.has_value(), title_, legacyTitle_, department_,
                                               current_, start_, end_)) {
        SnackBarMessenger::showError(*messenger, *refusal);
        co_return;
    }
    saving_ = true;
    refreshButtons();
    const std::optional<std::string> startText = start_ ? std::optional(start_->toIso8601()) : std::nullopt;
    const std::optional<std::string> endText = !current_ && end_ ? std::optional(end_->toIso8601()) : std::nullopt;
    const std::string title = title_ ? std::string(title_->label()) : legacyTitle_.value_or("");
    const bool adding = !editing();
    platform::ProviderContainer& container = container_;
    const std::optional<std::string> member = platform::read(container, currentUIDProvider);
    std::exception_ptr failure;
    try {
        auto hold = platform::listen(container, facultyMembershipsProvider, [](const auto*, const auto&) {});
        auto store = platform::notifier(container, facultyMembershipsProvider);
        if (adding) {
            auto creating = store->createMembership(school_->id, title, department_, startText, endText, current_, primary_);
            co_await std::move(creating);
        } else {
            FacultyMembershipUpdate change{.title = title,
                                           .department = department_,
                                           .startDate = startText,
                                           .endDate = endText,
                                           .isCurrent = current_,
                                           .isPrimary = primary_,
                                           .clinicalLocationIds = clinics_};
            auto updating = store->updateMembership(membership_->id, std::move(change));
            co_await std::move(updating);
        }
        hold.close();
    } catch (...) {
        failure = std::current_exception();
    }
    // Signed out meanwhile: nothing of this is for whoever came next.
    if (platform::read(container, currentUIDProvider) != member) co_return;
    if (failure) {
        logUiError(failure, "FacultyAffiliationDialog.save");
        if (!alive) co_return;
        SnackBarMessenger::showError(*messenger, userMessageFor(failure, kFacultySaveFailed));
        saving_ = false;
        refreshButtons();
        co_return;
    }
    // The profile reads the member's memberships through their own list.
    platform::invalidate(container, userMembershipsProvider);
    if (!alive) co_return;
    saving_ = false;
    close_(true);
    SnackBarMessenger::showSuccess(*messenger, adding ? "Faculty affiliation added" : "Faculty affiliation updated");
}

}  // namespace quorvane
