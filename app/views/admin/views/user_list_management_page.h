#pragma once
// The platform administrators' directory of every account, internal ones
// included: search by name or e-mail, role and status filters, sort, a
// member's profile, and a selection mode whose bulk actions change the role
// of, activate or suspend every selected account in one request.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/views/admin/users/user_directory.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
class VirtualList;
}  // namespace platform

namespace quorvane {

class MButton;
class MIconButton;
class UserFilterChips;
namespace admin_users {
class UserSearchBar;
}
using admin_users::UserSearchBar;

class UserListManagementPage : public Gtk::Box {
public:
    explicit UserListManagementPage(platform::ProviderContainer& container);
    ~UserListManagementPage() override;

    // The accounts the search and filters show, sorted; none before the first load.
    std::vector<const UserModel*> shown() const;
    // A sort menu value: a key, or "toggle_order".
    void handleSort(const std::string& value);
    void handleUserTap(const UserModel& user);
    void setSelected(const std::string& id, bool selected);
    void setSelectionMode(bool on);
    void selectAll();
    void clearSelection();
    // The empty state's: the search query too.
    void clearFilters();
    // A bulk menu value: "change_role", "suspend", "activate" or "export".
    void handleBulkAction(const std::string& value);
    // Runs the action over every selected account and tells its outcome.
    platform::Future<void> runBulk(UserBulkAction action, std::optional<UserRole> role = std::nullopt);

    const UserDirectoryQuery& query() const { return query_; }
    const UserSelection& selection() const { return selection_; }
    bool selectionMode() const { return selectionMode_; }
    UserSearchBar& searchBar() { return *search_; }
    UserFilterChips& filterChips() { return *chips_; }
    platform::VirtualList* list() const { return list_; }
    Gtk::Label& emptyDetail() { return *emptyDetail_; }
    Gtk::Label& errorText() { return *errorText_; }
    MIconButton& sortButton() { return *sort_; }
    MIconButton& bulkMenuButton() { return *bulkMenu_; }
    // "loading", "error", "empty" or "list".
    std::string shownState() const;

private:
    void buildBar();
    void buildStates();
    void showValue();
    void refilter();
    void rebindRows();
    void bindRow(Gtk::Widget& row, const std::string& id);
    const UserModel* userById(const std::string& id) const;
    platform::Future<void> askRole();
    platform::Future<void> askActivate();
    platform::Future<void> askSuspend();
    void snack(const std::string& text);

    platform::ProviderContainer& container_;
    UserDirectoryQuery query_;
    UserSelection selection_;
    bool selectionMode_ = false;
    UserList users_;
    std::optional<UserDirectoryIndex> index_;
    std::exception_ptr failure_;
    std::vector<std::string> shownIds_;

    Gtk::Box* normalActions_ = nullptr;
    Gtk::Box* selectionActions_ = nullptr;
    MIconButton* sort_ = nullptr;
    MIconButton* bulkMenu_ = nullptr;
    UserSearchBar* search_ = nullptr;
    UserFilterChips* chips_ = nullptr;
    Gtk::Stack stack_;
    Gtk::Label* errorText_ = nullptr;
    Gtk::Label* emptyDetail_ = nullptr;
    platform::VirtualList* list_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

// The page behind the platform administrators' gate, as "/admin/users"
// shows it: nothing is asked of the server before the check passes.
Gtk::Widget* userListManagementRoute();

// "Change User Roles": the role chosen, or none when cancelled.
platform::Future<std::optional<UserRole>> showChangeRoleDialog(Gtk::Widget& context, std::size_t count);

}  // namespace quorvane
