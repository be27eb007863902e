#pragma once
// Who holds the platform-administrator role, and the members who may be
// given it: both lists derived from the whole member list on every change.
// "Promote" and "Revoke" ask first, then change that one account's role on
// the server and reload the list.
#include <gtkmm/box.h>
#include <gtkmm/stack.h>

#include <string>
#include <vector>

#include "app/models/user/user_model.h"
#include "app/views/admin/users/user_list_provider.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Label;
}
namespace platform {
class ProviderContainer;
}

namespace quorvane {

class ErrorStateView;
class MButton;

class AdminManagementPage : public Gtk::Box {
public:
    explicit AdminManagementPage(platform::ProviderContainer& container);
    ~AdminManagementPage() override;

    // Ask, then change the role ("admin", or "user" for a revoke).
    platform::Future<void> promote(UserModel user);
    platform::Future<void> revoke(UserModel user);
    // The change itself, once confirmed.
    platform::Future<void> changeAdministrator(UserModel user, bool makeAdmin);
    platform::Future<void> showHelp();

    // "loading", "error" or "data".
    std::string shownState() const;
    const std::vector<Gtk::Widget*>& adminRows() const { return adminRows_; }
    const std::vector<Gtk::Widget*>& eligibleRows() const { return eligibleRows_; }
    Gtk::Label* countChip() const { return count_; }
    MButton* viewAllButton() const { return viewAll_; }
    // The info box's text where a card has no rows; empty otherwise.
    std::string adminsNote() const { return adminsNote_; }
    std::string eligibleNote() const { return eligibleNote_; }

private:
    void showList(const UserList& users);
    Gtk::Widget* userRow(const UserModel& user, bool isAdmin);

    platform::ProviderContainer& container_;
    Gtk::Stack stack_;
    Gtk::Box* cards_ = nullptr;
    ErrorStateView* error_ = nullptr;
    std::vector<Gtk::Widget*> adminRows_;
    std::vector<Gtk::Widget*> eligibleRows_;
    Gtk::Label* count_ = nullptr;
    MButton* viewAll_ = nullptr;
    std::string adminsNote_;
    std::string eligibleNote_;
    platform::WidgetLifetime lifetime_;
};

// The page behind the platform administrators' gate, as "/admin/users/admins" shows it.
Gtk::Widget* adminManagementRoute();

}  // namespace quorvane
