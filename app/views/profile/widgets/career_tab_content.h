#pragma once
// The edit-profile page's Career tab: "Practices" with the member's licences
// and certifications (and those the NPI record lists), the current
// practices and work history grouped by organization, and "Academic". It
// shows only what the providers hold; the dialogs it opens save on their
// own, and a dialog that saved makes the memberships reload.
#include <gtkmm/box.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/organization/organization_membership_group.h"
#include "app/models/user/user_model.h"
#include "app/services/npi/npi_provider_info.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/async_value.h"
#include "platform/state/provider.h"

namespace Gtk {
class Stack;
}
namespace platform {
class ProviderContainer;
}

namespace quorvane {

class CTabBar;

// "(1 practice · 2 positions)".
std::string careerGroupCountsText(std::size_t groups, std::size_t positions);
// "1 position", "3 positions".
std::string careerPositionCountText(std::size_t positions);
// The stints the group's memberships make.
std::size_t careerPositionCount(const OrganizationMembershipGroup& group);
// A member who is not a dental student, with a valid NPI answer.
bool careerOffersNpiImport(const UserModel& member, const std::optional<NPIValidationResult>& npi);
// The licences of the NPI answer's provider record; none when it lists none.
std::optional<std::vector<ProfessionalLicense>> careerNpiLicenses(const std::optional<NPIValidationResult>& npi);

// The dialogs the tab opens; each answers true when it saved something.
struct CareerTabDialogs {
    // Without an organization: a new practice, offering the NPI import
    // when `onImportFromNpi` is given. With one: another position there.
    std::function<platform::Future<bool>(Gtk::Widget& from, std::optional<std::string> organizationId,
                                         std::function<void()> onImportFromNpi)>
        addPractice;
    std::function<platform::Future<bool>(Gtk::Widget& from, OrganizationMembershipModel membership)> editPosition;
    std::function<platform::Future<bool>(Gtk::Widget& from, OrganizationMembershipModel membership)> transitionRole;
    // The "Academic" sub-tab's body.
    std::function<Gtk::Widget*(platform::ProviderContainer&)> academicSection;
};
// Each unset entry does nothing.
extern const platform::Provider<CareerTabDialogs> careerTabDialogsProvider;

class CareerTabContent : public Gtk::Box {
public:
    CareerTabContent(platform::ProviderContainer& container, UserModel member,
                     std::optional<NPIValidationResult> npiValidationResult, std::function<void()> onImportFromNpi);
    ~CareerTabContent() override;

    CTabBar* subTabs() const { return subTabs_; }
    void selectSubTab(std::size_t index);
    // The page's newer NPI answer: the licences offered and the import.
    void setNpiValidationResult(std::optional<NPIValidationResult> result);

    // The tab's actions, as its buttons and menus run them.
    platform::Future<void> showAddPracticeDialog();
    platform::Future<void> showAddPositionDialog(std::string organizationId);
    platform::Future<void> openPracticePositionDialog(OrganizationMembershipModel membership);
    platform::Future<void> openRoleTransitionDialog(OrganizationMembershipModel membership);

private:
    void renderWork();
    Gtk::Widget* buildPracticesTab();
    void placeCredentials();
    Gtk::Widget* buildGroupCard(const OrganizationMembershipGroup& group, bool current);
    platform::Future<void> afterDialog(platform::Future<bool> result);

    platform::ProviderContainer& container_;
    UserModel member_;
    std::optional<NPIValidationResult> npi_;
    std::function<void()> onImportFromNpi_;
    platform::AsyncValue<std::vector<OrganizationMembershipGroup>> groups_ =
        platform::AsyncValue<std::vector<OrganizationMembershipGroup>>::loading();
    CTabBar* subTabs_ = nullptr;
    Gtk::Stack* stack_ = nullptr;
    Gtk::Box* credentialsSlot_ = nullptr;
    Gtk::Box* addSlot_ = nullptr;
    Gtk::Box* workBody_ = nullptr;
    Gtk::Widget* academic_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
