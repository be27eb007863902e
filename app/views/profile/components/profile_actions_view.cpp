#include "app/views/profile/components/profile_actions_view.h"

#include <glibmm/main.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include <algorithm>

#include "app/providers/referral/referral_network_providers.h"
#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/views/referral/referral_actions.h"
#include "app/views/shared/user/user_tile.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

void profileActionEvent(const char* name) { SentryService::instance().captureUIEvent(name); }

bool listHas(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

struct ProfileOptionLook {
    const char* icon;
    const char* label;
    const char* subtitle;
    bool destructive;
};

ProfileOptionLook profileOptionLook(ProfileRelationshipOption option) {
    switch (option) {
        case ProfileRelationshipOption::removeColleague:
            return {"person_remove", "Remove colleague", nullptr, true};
        case ProfileRelationshipOption::withdrawRequest:
            return {"undo", "Withdraw request", nullptr, false};
        case ProfileRelationshipOption::requestToConnect:
            return {"person_add", "Request to connect", nullptr, false};
        case ProfileRelationshipOption::unfollow:
            return {"person_remove", "Unfollow", nullptr, true};
        case ProfileRelationshipOption::followWithoutConnecting:
            return {"visibility", "Follow without connecting", "See their posts in your feed", false};
        case ProfileRelationshipOption::removeFromReferralNetwork:
            return {"group_remove", "Remove from my referral network", nullptr, true};
        case ProfileRelationshipOption::addToReferralNetwork:
            return {"group_add", "Add to my referral network", "Only you and they can see it. No notification.", false};
    }
    return {"more_horiz", "", nullptr, false};
}

}  // namespace

std::optional<ProfilePrimaryControl> profilePrimaryControl(ConnectionStatus status, bool follows, bool followedBy,
                                                           const std::string& name) {
    using A = ProfilePrimaryControl::Action;
    if (status == ConnectionStatus::incomingPending || status == ConnectionStatus::mutualPending) return std::nullopt;
    if (status == ConnectionStatus::connected)
        return ProfilePrimaryControl{"Connected", "profile_action_connected", "check",
                                     name + " is your colleague. Opens options.", A::openOptions, true};
    if (status == ConnectionStatus::outgoingPending)
        return ProfilePrimaryControl{"Requested", "profile_action_requested", "schedule",
                                     "Request to connect sent to " + name + ". Opens options.", A::openOptions, true};
    if (follows && !followedBy)
        return ProfilePrimaryControl{"Following", "profile_action_following", "check",
                                     "Following " + name + ". Opens options to connect or unfollow.", A::openOptions,
                                     true};
    if (followedBy && !follows)
        return ProfilePrimaryControl{"Connect back", "profile_action_follow_back", "person_add",
                                     "Connect back with " + name, A::followBack, false};
    return ProfilePrimaryControl{"Connect", "profile_action_connect", "person_add",
                                 "Send " + name + " a request to connect", A::sendConnectRequest, false};
}

std::vector<ProfileRelationshipOption> profileRelationshipOptions(ConnectionStatus status, bool follows,
                                                                  bool followedBy, bool referralAvailable,
                                                                  bool refersTo) {
    using O = ProfileRelationshipOption;
    std::vector<O> out;
    if (status == ConnectionStatus::connected) out.push_back(O::removeColleague);
    if (status == ConnectionStatus::outgoingPending || status == ConnectionStatus::mutualPending)
        out.push_back(O::withdrawRequest);
    if (status == ConnectionStatus::none && follows && !followedBy) out.push_back(O::requestToConnect);
    if (status != ConnectionStatus::connected && follows) out.push_back(O::unfollow);
    if (status == ConnectionStatus::none && !follows && !followedBy) out.push_back(O::followWithoutConnecting);
    if (referralAvailable && refersTo) out.push_back(O::removeFromReferralNetwork);
    if (referralAvailable && !refersTo) out.push_back(O::addToReferralNetwork);
    return out;
}

std::string profileRelationshipOptionLabel(ProfileRelationshipOption option) { return profileOptionLook(option).label; }

// ---------------------------------------------------------------------------

ProfileActionsView::ProfileActionsView(platform::ProviderContainer& container, UserModel member,
                                       std::optional<UserModel> viewer, bool show)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      container_(container),
      member_(std::move(member)),
      givenViewer_(std::move(viewer)),
      show_(show) {
    set_name("profile-actions");
    memberId_ = member_.id.value_or("");
    name_ = member_.displayName();
    auto alive = lifetime_.token();
    // Both change together after an action; one rebuild after the loop settles.
    auto later = [this, alive] {
        if (!alive) return;
        Glib::signal_idle().connect_once([this, alive] {
            if (alive) rebuild();
        });
    };
    platform::ProviderBinding::watch(*this, container_, currentUserProvider,
                                     [this, later](const std::optional<UserModel>& user) {
                                         currentUser_ = user;
                                         later();
                                     });
    platform::ProviderBinding::watch(*this, container_, connectionStatusProvider(memberId_),
                                     [this, later](const ConnectionStatus& status) {
                                         status_ = status;
                                         later();
                                     });
    platform::ProviderBinding::watch(*this, container_, referralNetworkProvider,
                                     [this, later](const platform::AsyncValue<ReferralNetwork>& value) {
                                         std::optional<ReferralNetwork> next;
                                         if (value.hasValue()) next = *value.valueOrNull();
                                         if (next == referral_) return;
                                         referral_ = std::move(next);
                                         later();
                                     });
    rebuild();
}

ProfileActionsView::~ProfileActionsView() { lifetime_.end(); }

void ProfileActionsView::rebuild() {
    for (Gtk::Widget* child : get_children()) remove(*child);
    primary_ = message_ = more_ = nullptr;
    requestActions_ = nullptr;
    options_.clear();
    const std::optional<UserModel>& viewer = currentUser_ ? currentUser_ : givenViewer_;
    const std::string viewerId = viewer ? viewer->id.value_or("") : "";
    if (!show_ || memberId_.empty() || memberId_ == viewerId || status_ == ConnectionStatus::blocked) {
        hide();
        return;
    }
    const bool follows = viewer && listHas(viewer->followingUIDs(), memberId_);
    const bool followedBy = viewer && listHas(viewer->followerUIDs(), memberId_);
    // Neither while the network loads or when it failed.
    const bool referralOffered = referral_ && referral_->enabled;
    options_ = profileRelationshipOptions(status_, follows, followedBy, referralOffered,
                                          referralOffered && referral_->refersTo(memberId_));
    auto alive = lifetime_.token();

    if (status_ == ConnectionStatus::incomingPending || status_ == ConnectionStatus::mutualPending) {
        const std::string id = memberId_;
        auto* pair = Gtk::make_managed<ConnectRequestActions>(
            [this, alive, id] {
                if (!alive) return;
                profileActionEvent("AcceptConnectRequestButtonPressed");
                runRelationshipAction(*this, container_,
                                      [id](UserRelationshipsController& c) { return c.acceptConnectRequest(id); },
                                      "Could not accept the request. Try again.")
                    .ignore();
            },
            [this, alive, id] {
                if (!alive) return;
                profileActionEvent("DeclineConnectRequestButtonPressed");
                runRelationshipAction(*this, container_,
                                      [id](UserRelationshipsController& c) { return c.declineConnectRequest(id); },
                                      "Could not decline the request. Try again.")
                    .ignore();
            });
        requestActions_ = pair;
        pack_start(*pair, Gtk::PACK_SHRINK);
    }

    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    const auto control = profilePrimaryControl(status_, follows, followedBy, name_);
    if (control) {
        const auto action = control->action;
        primary_ = Gtk::make_managed<MButton>(MButton::Params{
            .label = control->label,
            .onPressed = [this, alive, action] {
                if (alive) runPrimary(action);
            },
            .variant = control->stateControl ? MButtonVariant::secondary : MButtonVariant::primary,
            .icon = control->icon,
            .expand = true,
            .key = control->key});
        a11y::setKey(*primary_, control->key);
        a11y::setName(*primary_, control->accessibleName);
        row->pack_start(*primary_, Gtk::PACK_EXPAND_WIDGET);
    }
    message_ = Gtk::make_managed<MButton>(MButton::Params{
        .label = "Message",
        .onPressed =
            [this, alive] {
                if (!alive) return;
                profileActionEvent("ProfileMessageButtonPressed");
                const std::optional<UserModel>& v = currentUser_ ? currentUser_ : givenViewer_;
                if (v) openDirectMessage(*this, container_, *v, memberId_);
            },
        .variant = MButtonVariant::tertiary,
        .icon = std::string("chat_bubble_outline"),
        .expand = true,
        .key = "profile_action_message"});
    a11y::setKey(*message_, "profile_action_message");
    a11y::setName(*message_, "Send a private message to " + name_);
    row->pack_start(*message_, Gtk::PACK_EXPAND_WIDGET);
    if (control && !options_.empty()) {
        more_ = Gtk::make_managed<MIconButton>(MIconButton::Params{.icon = "more_horiz",
                                                                   .tooltip = "More options",
                                                                   .onPressed = [this, alive] {
                                                                       if (alive) openOptions();
                                                                   }});
        more_->set_size_request(48, 48);
        a11y::setKey(*more_, "profile_action_more");
        a11y::setName(*more_, "More options");
        row->pack_start(*more_, Gtk::PACK_SHRINK);
    }
    pack_start(*row, Gtk::PACK_SHRINK);
    show_all();
}

void ProfileActionsView::runPrimary(ProfilePrimaryControl::Action action) {
    const std::string id = memberId_;
    switch (action) {
        case ProfilePrimaryControl::Action::openOptions:
            openOptions();
            return;
        case ProfilePrimaryControl::Action::sendConnectRequest:
            connect();
            return;
        case ProfilePrimaryControl::Action::followBack:
            profileActionEvent("FollowBackButtonPressed");
            runRelationshipAction(*this, container_, [id](UserRelationshipsController& c) { return c.followUser(id); },
                                  "Could not connect back. Try again.")
                .ignore();
            return;
    }
}

void ProfileActionsView::connect() {
    const std::string id = memberId_;
    profileActionEvent("ConnectButtonPressed");
    runRelationshipAction(*this, container_,
                          [id](UserRelationshipsController& c) { return c.sendConnectRequest(id); },
                          "Could not send the request to connect. Try again.")
        .ignore();
}

void ProfileActionsView::openOptions() {
    if (options_.empty()) return;
    auto alive = lifetime_.token();
    const auto options = options_;
    const std::string name = name_;
    auto chosen = platform::showBottomSheet<ProfileRelationshipOption>(
        *this, [options, name](std::shared_ptr<platform::DialogHandle<ProfileRelationshipOption>> handle) {
            auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            column->set_name("profile-options-sheet");
            auto* heading = Gtk::make_managed<Gtk::Label>(name);
            heading->set_xalign(0);
            heading->set_ellipsize(Pango::ELLIPSIZE_END);
            heading->set_margin_start(16);
            heading->set_margin_bottom(8);
            heading->get_style_context()->add_class("text-title-medium");
            a11y::setRole(*heading, ATK_ROLE_HEADING);
            column->pack_start(*heading, Gtk::PACK_SHRINK);
            std::weak_ptr<platform::DialogHandle<ProfileRelationshipOption>> weak = handle;
            for (ProfileRelationshipOption option : options) {
                const ProfileOptionLook look = profileOptionLook(option);
                auto* rowButton = Gtk::make_managed<Gtk::Button>();
                rowButton->set_relief(Gtk::RELIEF_NONE);
                rowButton->set_size_request(-1, 48);
                auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
                inner->pack_start(*Gtk::make_managed<MIcon>(look.icon, 22), Gtk::PACK_SHRINK);
                auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
                auto* label = Gtk::make_managed<Gtk::Label>(look.label);
                label->set_xalign(0);
                texts->pack_start(*label, Gtk::PACK_SHRINK);
                if (look.subtitle) {
                    auto* sub = Gtk::make_managed<Gtk::Label>(look.subtitle);
                    sub->set_xalign(0);
                    sub->get_style_context()->add_class("dim-label");
                    texts->pack_start(*sub, Gtk::PACK_SHRINK);
                }
                inner->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
                rowButton->add(*inner);
                if (look.destructive) rowButton->get_style_context()->add_class("destructive-action");
                a11y::setName(*rowButton, look.label);
                rowButton->signal_clicked().connect([weak, option] {
                    if (auto h = weak.lock()) h->close(option);
                });
                column->pack_start(*rowButton, Gtk::PACK_SHRINK);
            }
            column->pack_start(*Gtk::make_managed<Gtk::Box>(), Gtk::PACK_SHRINK);
            column->set_margin_bottom(8);
            return column;
        });
    chosen.then([this, alive](std::optional<ProfileRelationshipOption> option) {
              if (alive && option) runOption(*option);
          })
        .ignore();
}

void ProfileActionsView::runOption(ProfileRelationshipOption option) {
    const std::string id = memberId_;
    using O = ProfileRelationshipOption;
    switch (option) {
        case O::removeColleague:
            confirmRemoveColleague();
            return;
        case O::withdrawRequest:
            profileActionEvent("CancelConnectButtonPressed");
            runRelationshipAction(*this, container_,
                                  [id](UserRelationshipsController& c) { return c.withdrawConnectRequest(id); },
                                  "Could not withdraw the request. Try again.")
                .ignore();
            return;
        case O::requestToConnect:
            connect();
            return;
        case O::unfollow:
            profileActionEvent("UnfollowUserButtonPressed");
            runRelationshipAction(*this, container_, [id](UserRelationshipsController& c) { return c.unfollowUser(id); },
                                  "Could not unfollow. Try again.")
                .ignore();
            return;
        case O::followWithoutConnecting:
            profileActionEvent("FollowButtonPressed");
            runRelationshipAction(*this, container_, [id](UserRelationshipsController& c) { return c.followUser(id); },
                                  "Could not follow. Try again.")
                .ignore();
            return;
        case O::removeFromReferralNetwork:
            removeFromReferralNetwork(*this, container_, id).ignore();
            return;
        case O::addToReferralNetwork:
            addToReferralNetwork(*this, container_, id).ignore();
            return;
    }
}

void ProfileActionsView::confirmRemoveColleague() {
    auto alive = lifetime_.token();
    if (!get_mapped()) return;
    const std::string id = memberId_;
    auto asked = platform::showConfirmationDialog(
        *this, platform::ConfirmationOptions{
                   .title = "Remove colleague?",
                   .message = "You will stop following " + name_ +
                              " and will no longer be connected. Your messages stay where they are.",
                   .confirmLabel = "Remove",
                   .cancelLabel = "Cancel",
                   .destructive = true});
    asked.then([this, alive, id](bool yes) {
             if (!alive || !yes) return;
             profileActionEvent("UnfollowUserButtonPressed");
             runRelationshipAction(*this, container_, [id](UserRelationshipsController& c) { return c.unfollowUser(id); },
                                   "Could not remove this colleague. Try again.")
                 .ignore();
         })
        .ignore();
}

}  // namespace quorvane
