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
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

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

    // The add-members flow: the picking sheet, then one addition after
    // another for every newly picked person. Completes when it is done.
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

// The administration page's members tab: the requests, the ownership
// transfer for those who may assign admins, the list with role lines and,
// for the space's managers, its invitations.
class AdminSpaceMembersTab : public Gtk::Box {
public:
    AdminSpaceMembersTab(platform::ProviderContainer& container, SpaceModel space);
    ~AdminSpaceMembersTab() override;

    // Asks for the new owner among the admins, then hands the role on.
    platform::Future<void> transferOwnership();

private:
    void addInvitations();

    platform::ProviderContainer& container_;
    SpaceModel space_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
