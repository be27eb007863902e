#pragma once
// What people screens share: the tile of one member that opens their
// public profile, the Accept and Decline pair of a connect request, the
// runner of a follow or connect action that shows a given text when it
// fails, and the opener of the one-to-one chat with a member.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>

#include <functional>
#include <optional>
#include <string>

#include "app/models/organization/organization_model.h"
#include "app/models/user/user_model.h"
#include "app/views/shared/user/user_view_seams.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class UserRelationshipsController;

// "Owner" for owner, capitalised role names otherwise.
std::string organizationRoleLabel(OrganizationRoleType role);
// The short name of the school with that id (its name when it has none).
std::optional<std::string> schoolLabel(const std::vector<DentalSchoolModel>& schools, const std::string& id);

class UserTile : public Gtk::EventBox {
public:
    UserTile(UserModel member, int height, Gtk::Widget* trailing = nullptr);
    ~UserTile() override;

    // Asks for the member and opens their public profile.
    void activate();
    std::string nameText() const;
    std::optional<std::string> subtitleText() const;
    std::optional<std::string> membershipText() const;

private:
    void refreshLines();

    UserModel member_;
    Gtk::Label* name_ = nullptr;
    Gtk::Label* subtitle_ = nullptr;
    Gtk::Label* membership_ = nullptr;
    std::optional<std::vector<DentalSchoolModel>> schools_;
    std::optional<OrganizationModel> organization_;
    bool watching_ = false;
    platform::WidgetLifetime lifetime_;
};

class ConnectRequestActions : public Gtk::Box {
public:
    ConnectRequestActions(std::function<void()> onAccept, std::function<void()> onDecline);
    Gtk::Button& acceptButton() { return *accept_; }
    Gtk::Button& declineButton() { return *decline_; }

private:
    Gtk::Button* accept_ = nullptr;
    Gtk::Button* decline_ = nullptr;
};

using RelationshipAction = std::function<platform::Future<void>(UserRelationshipsController&)>;

// Never fails; a failed action shows `failureText` in the nearest snackbar
// host found when it started.
platform::Future<void> runRelationshipAction(Gtk::Widget& context, platform::ProviderContainer& container,
                                             RelationshipAction action, std::string failureText);

// The one-to-one room with both members when the room list has it, else
// the new-chat page for the other member.
void openDirectMessage(Gtk::Widget& context, platform::ProviderContainer& container, const UserModel& currentUser,
                       const std::string& otherUserId);

}  // namespace quorvane
