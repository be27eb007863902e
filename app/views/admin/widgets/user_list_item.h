#pragma once
// One account's row in the administrators' user directory: photo, name,
// role chip, e-mail, active state and NPI at a glance, a check box while the
// directory selects, and the account's menu (its profile and a password-reset
// e-mail; suspending and activating from here are not offered yet). The row
// keeps no state of the account's own: the directory binds it again as the
// list scrolls or the selection changes.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/user/user_model.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/ui/popover_menu.h"

namespace quorvane {

class MIconButton;

// The role chip's label, icon and the theme's class giving its colour.
struct UserRolePresentation {
    std::string label;
    std::string icon;
    std::string styleClass;
};
UserRolePresentation userRolePresentation(UserRole role);

class UserListItem : public Gtk::Box {
public:
    struct Params {
        UserModel user;
        bool selected = false;
        bool selectionMode = false;
        // Given the check box's new value.
        std::function<void(bool)> onSelectionChanged;
        std::function<void()> onTap;
    };
    explicit UserListItem(Params params);
    ~UserListItem() override;

    // Shows another account, or the same one in a new state; the callbacks stay.
    void bind(const UserModel& user, bool selected, bool selectionMode);

    const UserModel& user() const { return params_.user; }
    // "View Profile", a divider, "Suspend User" or "Activate User" (disabled,
    // "Coming soon") and "Reset Password".
    std::vector<platform::MenuItem> menuItems() const;
    // A menu value: "view" opens the profile, "reset_password" asks and sends.
    void handleMenu(const std::string& value);
    platform::Future<void> resetPassword();

    Gtk::Button& card() { return card_; }
    Gtk::CheckButton& check() { return check_; }
    MIconButton* menuButton() const { return menu_; }
    Gtk::Label& nameLabel() { return name_; }
    Gtk::Label& emailLabel() { return email_; }
    Gtk::Label& roleLabel() { return roleText_; }
    Gtk::Label& statusLabel() { return statusText_; }
    Gtk::Box& npiBadge() { return npi_; }
    Gtk::Label& npiLabel() { return npiText_; }
    Gtk::Widget* avatar() const { return avatar_; }

private:
    void showAvatar();
    void openMenu();

    Params params_;
    bool binding_ = false;
    std::optional<std::string> avatarKey_;
    bool avatarShown_ = false;
    Gtk::CheckButton check_;
    Gtk::Button card_;
    Gtk::Box face_{Gtk::ORIENTATION_HORIZONTAL, 16};
    Gtk::Box avatarHolder_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Widget* avatar_ = nullptr;
    Gtk::Label name_;
    Gtk::Box role_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Box roleIconHolder_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Label roleText_;
    Gtk::Label email_;
    Gtk::Box statusDot_;
    Gtk::Label statusText_;
    Gtk::Box npi_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Label npiText_;
    MIconButton* menu_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
