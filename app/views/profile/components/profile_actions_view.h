#pragma once
// The relationship controls under another member's profile header: one
// primary control that says how the viewer stands with the member, the
// Message button, the More options sheet and, while the member's request
// to connect waits, Accept and Decline. Rebuilt from the current user and
// the connection status; it holds no state of its own.
#include <gtkmm/box.h>

#include <optional>
#include <string>
#include <vector>

#include "app/models/enums/connection_status.h"
#include "app/models/referral_network/referral_network.h"
#include "app/models/user/user_model.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

struct ProfilePrimaryControl {
    enum class Action { openOptions, sendConnectRequest, followBack };
    std::string label;
    std::string key;
    std::string icon;
    std::string accessibleName;
    Action action = Action::openOptions;
    bool stateControl = false;  // tonal; an action control is filled
    bool operator==(const ProfilePrimaryControl&) const = default;
};

// None while the accept and decline pair stands in its place.
std::optional<ProfilePrimaryControl> profilePrimaryControl(ConnectionStatus status, bool follows, bool followedBy,
                                                           const std::string& name);

enum class ProfileRelationshipOption {
    removeColleague,
    withdrawRequest,
    requestToConnect,
    unfollow,
    followWithoutConnecting,
    removeFromReferralNetwork,
    addToReferralNetwork,
};
// The sheet's rows, in order.
std::vector<ProfileRelationshipOption> profileRelationshipOptions(ConnectionStatus status, bool follows,
                                                                  bool followedBy, bool referralAvailable,
                                                                  bool refersTo);
std::string profileRelationshipOptionLabel(ProfileRelationshipOption option);

class ProfileActionsView : public Gtk::Box {
public:
    ProfileActionsView(platform::ProviderContainer& container, UserModel member, std::optional<UserModel> viewer,
                       bool show = true);
    ~ProfileActionsView() override;

    // The primary control, Message, More options; null when not shown.
    Gtk::Button* primaryButton() const { return primary_; }
    Gtk::Button* messageButton() const { return message_; }
    Gtk::Button* moreButton() const { return more_; }
    Gtk::Widget* requestActions() const { return requestActions_; }
    const std::vector<ProfileRelationshipOption>& options() const { return options_; }

    // The sheet of further actions, as the state controls open it.
    void openOptions();
    void runOption(ProfileRelationshipOption option);

private:
    void rebuild();
    void connect();
    void runPrimary(ProfilePrimaryControl::Action action);
    void confirmRemoveColleague();

    platform::ProviderContainer& container_;
    UserModel member_;
    std::optional<UserModel> givenViewer_;
    std::optional<UserModel> currentUser_;
    ConnectionStatus status_ = ConnectionStatus::none;
    std::optional<ReferralNetwork> referral_;
    bool show_ = true;
    std::string memberId_;
    std::string name_;
    std::vector<ProfileRelationshipOption> options_;
    Gtk::Button* primary_ = nullptr;
    Gtk::Button* message_ = nullptr;
    Gtk::Button* more_ = nullptr;
    Gtk::Widget* requestActions_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
