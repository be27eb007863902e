#pragma once
// The top of the profile page: avatar, name with credential and the NPI
// mark, the handle with its copy-link button, the headline whose parts open
// the network roster, the standing pills, the Published, Followers and
// Following figures and the relationship actions. At 500 pixels and wider
// everything stands in one column beside the avatar; narrower, the lower
// rows move below at full width.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/user/user_model.h"
#include "app/views/profile/utils/profile_headline.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace Gtk {
class Label;
}
namespace platform {
class ProviderContainer;
}

namespace quorvane {

inline constexpr int kProfileHeaderWideWidth = 500;

class ProfileActionsView;

// The handle after "@" and the button that copies the public link; nothing
// for a member without a handle.
class ProfileHandleRow : public Gtk::Box {
public:
    explicit ProfileHandleRow(const UserModel& member);
    Gtk::Button* copyButton() const { return copy_; }

private:
    Gtk::Button* copy_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

// One figure of the header: the value over its label, clickable.
class ProfileStatChip : public Gtk::Button {
public:
    ProfileStatChip(std::string value, std::string label, std::function<void()> onTap,
                    std::optional<std::string> tooltip = std::nullopt);
};

class ProfileHeader : public Gtk::Box {
public:
    struct Params {
        UserModel user;
        std::vector<UserModel> followers;
        std::vector<UserModel> following;
        bool isOwnProfile = false;  // own, and not previewing
        std::optional<UserModel> currentUser;
        bool isPreview = false;
        std::optional<std::string> uid;
        // The degree text after the own name when the member record has none.
        std::string credentialsDisplay;
    };
    ProfileHeader(platform::ProviderContainer& container, Params params);
    ~ProfileHeader() override;

    bool wide() const { return wide_; }
    const std::vector<std::string>& headlineParts() const { return headlineParts_; }
    std::string nameText() const;
    std::vector<std::string> statLabels() const;
    ProfileActionsView* actions() const { return actions_; }
    Gtk::Widget* previewActions() const { return previewActions_; }
    // The layout for a header `width` pixels wide.
    static bool wideAt(int width) { return width >= kProfileHeaderWideWidth; }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void build();
    void rebuildHeadline();
    void rebuildStats();
    void arrange(bool wide);
    std::optional<std::string> headlineOrganization() const;
    // Follows the organization of the headline membership.
    void watchMembershipOrganization(const std::optional<std::string>& organizationId);

    platform::ProviderContainer& container_;
    Params params_;
    bool wide_ = true;
    bool arranged_ = false;
    std::size_t published_ = 0;
    ProfileHeaderPlace place_;
    // The name of the organization the memberships put in the headline.
    std::optional<std::string> membershipOrganization_;
    std::optional<std::string> membershipOrganizationId_;
    platform::ProviderSubscription organizationWatch_;
    std::vector<std::string> headlineParts_;
    Gtk::Box* avatarRow_ = nullptr;
    Gtk::Box* topColumn_ = nullptr;
    Gtk::Box* lower_ = nullptr;
    Gtk::Box* lowerBelow_ = nullptr;
    Gtk::Label* name_ = nullptr;
    Gtk::Box* headline_ = nullptr;
    Gtk::Box* stats_ = nullptr;
    ProfileActionsView* actions_ = nullptr;
    Gtk::Widget* previewActions_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
