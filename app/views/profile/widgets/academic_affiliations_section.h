#pragma once
// The signed-in member's current faculty positions on the Career tab's
// "Academic" sub-tab: the invitation for a member flagged as faculty with
// none on record, a card per position with its institution, clinical
// locations and schedule, and the ways to add, edit, schedule, end or
// delete one. It holds nothing of its own: it shows the faculty store.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/organization/organization_membership_model.h"
#include "app/models/schedule/organization_location.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/async_value.h"
#include "platform/state/provider_types.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

inline constexpr const char* kFacultyRemoveFailed = "Couldn't remove the affiliation. Please try again.";

// The membership's clinics among the organization's locations: active ones
// it names, in the organization's order.
std::vector<OrganizationLocationModel> academicClinicRows(const std::vector<OrganizationLocationModel>& locations,
                                                          const std::vector<std::string>& clinicIds);

class AcademicAffiliationsSection : public Gtk::Box {
public:
    explicit AcademicAffiliationsSection(platform::ProviderContainer& container);
    ~AcademicAffiliationsSection() override;

    // The section's actions, as its buttons, menus and sheet run them.
    platform::Future<void> openAddDialog();
    platform::Future<void> openEditDialog(OrganizationMembershipModel membership);
    platform::Future<void> openWorkSchedule(OrganizationMembershipModel membership);
    platform::Future<void> openRemovalSheet(OrganizationMembershipModel membership);
    platform::Future<void> remove(OrganizationMembershipModel membership, bool hardDelete);

private:
    void render();
    Gtk::Widget* card(const OrganizationMembershipModel& membership);

    platform::ProviderContainer& container_;
    platform::AsyncValue<std::vector<OrganizationMembershipModel>> store_ =
        platform::AsyncValue<std::vector<OrganizationMembershipModel>>::loading();
    bool banner_ = false;
    Gtk::Box* body_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
