#pragma once
// Adds a faculty position at a dental school, or changes one: then the
// institution is fixed and the position's clinical practice locations can
// be chosen. It checks the entries before it writes through the faculty
// memberships store, and closes with true once that saved.
#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/dental_schools/dental_school_model.h"
#include "app/models/enums/invite_faculty_title.h"
#include "app/models/organization/organization_membership_model.h"
#include "app/models/schedule/organization_location.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/async_value.h"
#include "platform/time/date_time.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class AcademicAffiliationFormFields;
class MButton;

inline constexpr const char* kFacultySaveFailed = "Couldn't save the affiliation. Please try again.";

// The title list's entry for a stored title, and the stored text kept when
// no listed title matches it.
struct FacultyTitleSeed {
    std::optional<InviteFacultyTitle> title;
    std::optional<std::string> legacyTitle;
};
FacultyTitleSeed facultyTitleSeed(const std::optional<std::string>& stored);

// The first refusal of the entries, in order; none when they may be saved.
std::optional<std::string> facultyAffiliationCheck(bool adding, bool hasSchool,
                                                   std::optional<InviteFacultyTitle> title,
                                                   const std::optional<std::string>& legacyTitle,
                                                   const std::optional<std::string>& department, bool isCurrent,
                                                   const std::optional<platform::DateTime>& start,
                                                   const std::optional<platform::DateTime>& end);

// The locations a faculty member may choose as clinics: active, not the main
// one, in the organization's order.
std::vector<OrganizationLocationModel> facultyClinicChoices(const std::vector<OrganizationLocationModel>& locations);

class FacultyAffiliationDialog : public Gtk::Box {
public:
    // `close` ends the dialog with its answer.
    FacultyAffiliationDialog(platform::ProviderContainer& container, Gtk::Widget& opener,
                             std::optional<OrganizationMembershipModel> membership, std::function<void(bool)> close);
    ~FacultyAffiliationDialog() override;

    // In the window's overlay; true once it saved.
    static platform::Future<bool> open(Gtk::Widget& from, platform::ProviderContainer& container,
                                       std::optional<OrganizationMembershipModel> membership);

    bool editing() const { return membership_.has_value(); }
    bool saving() const { return saving_; }
    AcademicAffiliationFormFields& fields() { return *fields_; }
    const std::vector<std::string>& chosenClinics() const { return clinics_; }
    void setSchool(const DentalSchoolModel& school);
    void setTitle(std::optional<InviteFacultyTitle> title);
    void setDepartment(std::optional<std::string> department);
    void setStartDate(platform::DateTime day);
    void setEndDate(platform::DateTime day);
    void setCurrent(bool current);
    void toggleClinic(const std::string& id, bool chosen);
    platform::Future<void> save();

private:
    void refreshFields();
    void refreshButtons();
    Gtk::Widget* institutionView();
    void watchClinics(Gtk::Box& slot);
    void renderClinics();

    platform::ProviderContainer& container_;
    Gtk::Widget& opener_;
    std::optional<OrganizationMembershipModel> membership_;
    std::function<void(bool)> close_;
    std::optional<DentalSchoolModel> school_;
    std::optional<InviteFacultyTitle> title_;
    std::optional<std::string> legacyTitle_;
    std::optional<std::string> department_;
    bool primary_ = false;
    bool saving_ = false;
    std::optional<platform::DateTime> start_, end_;
    bool current_ = true;
    // The membership's order, then the ones chosen here.
    std::vector<std::string> clinics_;
    std::optional<platform::AsyncValue<std::vector<OrganizationLocationModel>>> locations_;

    Gtk::Widget* institution_ = nullptr;
    AcademicAffiliationFormFields* fields_ = nullptr;
    Gtk::Box* buttonRow_ = nullptr;
    Gtk::Box* clinicsSlot_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
