#pragma once
// What the administrators' user directory and administrator list show of
// the whole member list, apart from any widget: search, role and status
// filters and the sort; the selection that bulk actions apply to; the
// display names; the administrator list's two sections; and what a bulk
// action's outcome tells the administrator.
#include <cstddef>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/models/admin/user_management_models.h"
#include "app/models/user/user_model.h"
#include "app/views/admin/users/user_list_provider.h"

namespace quorvane {

struct UserDirectoryQuery {
    // As typed: not trimmed, matched in lower case.
    std::string search;
    std::optional<UserRole> role;
    // True: only active accounts (any role but disabled); false: only disabled ones.
    std::optional<bool> active;
    // "name", "email", "role" or "created_at"; anything else sorts as "name".
    std::string sortKey = "name";
    bool ascending = true;
};

// One load of the member list with each account's search texts lower-cased
// and its name key joined once, so a keystroke only compares.
class UserDirectoryIndex {
public:
    explicit UserDirectoryIndex(UserList users);

    // The accounts the query keeps, sorted; equal keys keep the list's
    // order, and accounts without a creation time come last by join date.
    std::vector<const UserModel*> shown(const UserDirectoryQuery& query) const;
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        const UserModel* user;
        std::string name;  // first name, a blank, last name
        std::string email;
        std::string lowerName;
        std::string lowerEmail;
    };
    UserList users_;
    std::vector<Entry> entries_;
};

// The accounts picked for a bulk action, in the order they were picked.
class UserSelection {
public:
    bool contains(const std::string& id) const { return ids_.count(id) > 0; }
    void set(const std::string& id, bool selected);
    void toggle(const std::string& id) { set(id, !contains(id)); }
    // Adds every shown account with an id; earlier picks stay, shown or not.
    void addAll(const std::vector<const UserModel*>& shown);
    void clear();
    const std::vector<std::string>& ids() const { return order_; }
    std::size_t size() const { return order_.size(); }
    bool empty() const { return order_.empty(); }

private:
    std::vector<std::string> order_;
    std::set<std::string> ids_;
};

// The directory row's name: the joined name, trimmed, whenever the first or
// the last name is not empty; else the e-mail address; else "Unknown User".
std::string userRowDisplayName(const UserModel& user);
// The administrator list's name: the joined name, trimmed, unless that is
// empty; else the e-mail address; else "Unknown User".
std::string adminListDisplayName(const UserModel& user);
// "Administrator", "Dentist", "Student", "User", "Disabled".
std::string userRoleLabel(UserRole role);

struct AdminListSections {
    std::vector<const UserModel*> admins;
    // The first ten eligible accounts (neither administrator nor disabled).
    std::vector<const UserModel*> eligible;
    // Eligible accounts beyond those ten.
    std::size_t moreEligible = 0;
};
AdminListSections adminListSections(const std::vector<UserModel>& users);
// "3 Admins" ("1 Admins" too).
std::string adminCountText(std::size_t count);
// "View All Users (1 more)"; none when no account is left out.
std::optional<std::string> viewAllUsersText(const AdminListSections& sections);

enum class UserBulkAction { updateRole, activate, suspend };
// "updateRole", "activate", "suspend".
std::string userBulkActionWire(UserBulkAction action);

// What the page shows once a bulk action has finished.
struct UserBulkOutcome {
    enum class Kind { success, warning, failure };
    Kind kind = Kind::failure;
    // The snackbar's text; for a failure the text to show when the error
    // (if any) has no message of its own for the member.
    std::string text;
    // The request's failure, for the member-facing wording; none when the
    // server answered.
    std::exception_ptr error;
    // A success clears the selection and reloads the list.
    bool succeeded() const { return kind != Kind::failure; }
};
// From the notifier's state after the call: a response with success true
// and a summary counts the accounts; success false is a failure with the
// server's message (or the action's fallback); a failed request, or a
// success without a summary, is a failure with the fallback.
UserBulkOutcome userBulkOutcome(UserBulkAction action, std::optional<UserRole> role,
                                const std::optional<BulkOperationResponse>& response, std::exception_ptr error);
// "Couldn't update user roles. Please try again." and its kin.
std::string userBulkFallback(UserBulkAction action);

}  // namespace quorvane
