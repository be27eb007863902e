#pragma once
// The sheet that adds an affiliation or edits one: the organization (picked
// when adding, fixed when editing), the role among those its type offers,
// title, department and the primary flag. What the member typed can be
// handed back in, so a failed write opens the sheet again as it was.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/switch.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/organization/organization_membership_model.h"
#include "app/models/organization/organization_model.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class OrganizationPicker;

// The roles offered for an organization's type; all of them, most senior
// first, while no organization is known.
std::vector<OrganizationRoleType> membershipFormRoles(std::optional<OrganizationType> type);
// The role after picking an organization of `type`: kept when offered,
// else the first role offered.
OrganizationRoleType membershipRoleAfterPicking(OrganizationRoleType current, OrganizationType type);

// What the sheet holds, as typed.
struct MembershipFormDraft {
    std::optional<std::string> organizationId;
    OrganizationRoleType role = OrganizationRoleType::member;
    std::string title;
    std::string department;
    bool isPrimary = false;

    static MembershipFormDraft of(const OrganizationMembershipModel& membership);
};

// What Add or Save hands back: texts trimmed, none (and cleared) when empty.
struct MembershipFormResult {
    std::string organizationId;
    OrganizationRoleType roleType = OrganizationRoleType::member;
    std::optional<std::string> title;
    bool clearTitle = false;
    std::optional<std::string> department;
    bool clearDepartment = false;
    bool isPrimary = false;
    // As typed, for opening the sheet again after a failed write.
    MembershipFormDraft draft;
};
std::optional<MembershipFormResult> membershipFormResult(const MembershipFormDraft& draft);

class MembershipFormSheet : public Gtk::Box {
public:
    // `editing` the membership to edit, none to add; `draft` what to start from.
    MembershipFormSheet(platform::ProviderContainer& container, std::optional<OrganizationMembershipModel> editing,
                        MembershipFormDraft draft, std::function<void(std::optional<MembershipFormResult>)> close);
    ~MembershipFormSheet() override;

    // Opens the sheet over `context`; none when cancelled or dismissed.
    // `onShown` receives what dismisses the open sheet (its host closes it
    // when the member it was opened for is gone).
    static platform::Future<std::optional<MembershipFormResult>> show(
        Gtk::Widget& context, platform::ProviderContainer& container,
        std::optional<OrganizationMembershipModel> editing, std::optional<MembershipFormDraft> draft = std::nullopt,
        std::function<void(std::function<void()>)> onShown = {});

    const MembershipFormDraft& draft() const { return draft_; }
    std::vector<OrganizationRoleType> offeredRoles() const;
    OrganizationPicker* picker() const { return picker_; }
    Gtk::ComboBoxText& roles() { return roles_; }
    Gtk::Entry& title() { return title_; }
    Gtk::Entry& department() { return department_; }
    Gtk::Switch& primary() { return primary_; }
    Gtk::Button& submit() { return submit_; }
    Gtk::Button& cancel() { return cancel_; }
    // The picker's report, as when the member picks or clears.
    void picked(std::optional<OrganizationModel> organization);

private:
    void buildPicker();
    void watchOrganization();
    void fillRoles();

    platform::ProviderContainer& container_;
    std::optional<OrganizationMembershipModel> editing_;
    MembershipFormDraft draft_;
    std::function<void(std::optional<MembershipFormResult>)> close_;
    std::optional<OrganizationType> type_;
    Gtk::Box organizationSlot_{Gtk::ORIENTATION_VERTICAL, 0};
    OrganizationPicker* picker_ = nullptr;
    Gtk::Label* fixedName_ = nullptr;
    Gtk::ComboBoxText roles_;
    std::vector<OrganizationRoleType> listed_;
    bool filling_ = false;
    Gtk::Entry title_;
    Gtk::Entry department_;
    Gtk::Switch primary_;
    Gtk::Button cancel_;
    Gtk::Button submit_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
