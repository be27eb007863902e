#pragma once
// The members tab's management parts above the member list: the pending
// join requests with approve and decline, and the space's administrators
// with "ADD MEMBERS" for those who may assign admins.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <string>
#include <vector>

#include "app/models/space/space_join_request_model.h"
#include "app/models/space/space_member_model.h"
#include "app/models/space/space_model.h"
#include "app/views/spaces/widgets/space_invite_entries.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/async_value.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// One pending request: approve or decline, one decision at a time.
class JoinRequestTile : public Gtk::Box {
public:
    JoinRequestTile(platform::ProviderContainer& container, std::string spaceId, SpaceJoinRequestModel request);
    ~JoinRequestTile() override;

    // Ignored while the row is busy.
    platform::Future<void> resolve(bool approve);
    bool busy() const { return busy_; }

private:
    void showTrailing();

    platform::ProviderContainer& container_;
    std::string spaceId_;
    SpaceJoinRequestModel request_;
    bool busy_ = false;
    Gtk::Box trailing_{Gtk::ORIENTATION_HORIZONTAL, 2};
    platform::WidgetLifetime lifetime_;
};

// Adding existing users to a space: the picking sheet headed "Add Members
// to " and the space's name, its active members picked from the start, then
// one addition after another for every newly picked person. Completes when
// it is done; `logContext` names it in the error log.
// Nothing is said once `alive` (the caller's) has ended.
platform::Future<void> addExistingMembersFlow(Gtk::Widget& from, platform::WidgetLifetime::Token alive,
                                              platform::ProviderContainer& container, std::string spaceId,
                                              std::string spaceName, std::vector<SpaceMemberModel> members,
                                              std::string logContext);

// Takes no room while the requests load, fail or are none.
class JoinRequestsSection : public Gtk::Box {
public:
    JoinRequestsSection(platform::ProviderContainer& container, std::string spaceId);

private:
    platform::ProviderContainer& container_;
    std::string spaceId_;
};

// The administrators: read-only, or with "ADD MEMBERS" once the right to
// assign admins is confirmed.
class AdminManagementSection : public Gtk::Box {
public:
    AdminManagementSection(platform::ProviderContainer& container, std::string spaceId,
                           std::vector<SpaceMemberModel> members);
    ~AdminManagementSection() override;

    // The add-members flow (`addExistingMembersFlow`) for this space.
    platform::Future<void> showAddMembersSheet();

    // "2024-03-01", the date as it was read.
    static std::string sinceText(const platform::DateTime& joinedAt);

private:
    Gtk::Widget* administratorsTile(bool withNames);

    platform::ProviderContainer& container_;
    std::string spaceId_;
    std::vector<SpaceMemberModel> members_;
    platform::WidgetLifetime lifetime_;
};

// The administration page's members tab: the "Member Management" header
// with adding existing users, the invitation dialogs and the ownership
// transfer, the requests, the list with role lines and, for the space's
// managers, its invitations.
class AdminSpaceMembersTab : public Gtk::Box {
public:
    AdminSpaceMembersTab(platform::ProviderContainer& container, SpaceModel space);
    ~AdminSpaceMembersTab() override;

    // Asks for the new owner among the admins, then hands the role on.
    platform::Future<void> transferOwnership();
    // "ADD EXISTING USER": the add-members flow for this space.
    platform::Future<void> addExistingUsers();

    // The owner, a platform administrator by the record, or one by the
    // check once it has answered yes.
    static bool canTransferOwnership(const SpaceModel& space, const platform::AsyncValue<bool>& isAdmin);
    // The owner whose row reads "SETUP ADMIN": an organization's root space
    // the viewer owns as a platform administrator.
    static std::optional<std::string> setupAdminOwnerId(const SpaceModel& space,
                                                        const platform::AsyncValue<bool>& isAdmin);
    // What "Invite by Email" (`bulk` false) and "Bulk invite" are opened with.
    SpaceInviteTarget inviteTarget(bool bulk) const;

private:
    void addHeader();
    void showMemberList(std::optional<std::string> setupAdminOwnerId);
    void addInvitations();

    platform::ProviderContainer& container_;
    SpaceModel space_;
    Gtk::Box* listHolder_ = nullptr;
    std::optional<std::optional<std::string>> shownSetupAdmin_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
