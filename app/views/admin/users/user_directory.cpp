#include "app/views/admin/users/user_directory.h"

#include <algorithm>
#include <cctype>

#include "platform/base/ascii.h"

namespace quorvane {

namespace {

std::string userDirectoryLower(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string userDirectoryJoinedName(const UserModel& user) {
    return user.firstName.value_or("") + " " + user.lastName.value_or("");
}

std::string userDirectoryTrimmed(const std::string& text) { return platform::asciiTrim(text); }

}  // namespace

UserDirectoryIndex::UserDirectoryIndex(UserList users) : users_(std::move(users)) {
    if (!users_) return;
    entries_.reserve(users_->size());
    for (const UserModel& user : *users_) {
        std::string name = userDirectoryJoinedName(user);
        std::string lowerName = userDirectoryLower(name);
        std::string email = user.email.value_or("");
        std::string lowerEmail = userDirectoryLower(email);
        entries_.push_back({&user, std::move(name), std::move(email), std::move(lowerName), std::move(lowerEmail)});
    }
}

std::vector<const UserModel*> UserDirectoryIndex::shown(const UserDirectoryQuery& query) const {
    const std::string search = userDirectoryLower(query.search);
    std::vector<const Entry*> kept;
    kept.reserve(entries_.size());
    for (const Entry& e : entries_) {
        if (!search.empty() && e.lowerName.find(search) == std::string::npos &&
            e.lowerEmail.find(search) == std::string::npos)
            continue;
        if (query.role && e.user->role != *query.role) continue;
        if (query.active && (e.user->role != UserRole::disabled) != *query.active) continue;
        kept.push_back(&e);
    }
    enum class Key { name, email, role, createdAt };
    const Key key = query.sortKey == "email"        ? Key::email
                    : query.sortKey == "role"       ? Key::role
                    : query.sortKey == "created_at" ? Key::createdAt
                                                    : Key::name;
    auto compare = [key](const Entry* a, const Entry* b) -> int {
        switch (key) {
            case Key::email: return a->email.compare(b->email);
            case Key::role: return a->user->role.index() - b->user->role.index();
            case Key::createdAt: {
                const auto& x = *a->user->createdAt;
                const auto& y = *b->user->createdAt;
                return x < y ? -1 : (y < x ? 1 : 0);
            }
            case Key::name: break;
        }
        return a->name.compare(b->name);
    };
    const bool ascending = query.ascending;
    // Equal keys keep the list's order: the entries lie in it, so their
    // addresses break ties.
    std::sort(kept.begin(), kept.end(), [&](const Entry* a, const Entry* b) {
        // Accounts without a join date stay last either way.
        if (key == Key::createdAt && a->user->createdAt.has_value() != b->user->createdAt.has_value())
            return a->user->createdAt.has_value();
        const int c = key == Key::createdAt && !a->user->createdAt ? 0 : compare(a, b);
        if (c != 0) return ascending ? c < 0 : c > 0;
        return a < b;
    });
    std::vector<const UserModel*> out;
    out.reserve(kept.size());
    for (const Entry* e : kept) out.push_back(e->user);
    return out;
}

void UserSelection::set(const std::string& id, bool selected) {
    if (selected) {
        if (ids_.insert(id).second) order_.push_back(id);
        return;
    }
    if (ids_.erase(id) == 0) return;
    order_.erase(std::find(order_.begin(), order_.end(), id));
}

void UserSelection::addAll(const std::vector<const UserModel*>& shown) {
    for (const UserModel* user : shown)
        if (user->id) set(*user->id, true);
}

void UserSelection::clear() {
    order_.clear();
    ids_.clear();
}

std::string userRowDisplayName(const UserModel& user) {
    if (!user.firstName.value_or("").empty() || !user.lastName.value_or("").empty())
        return userDirectoryTrimmed(userDirectoryJoinedName(user));
    if (user.email) return *user.email;
    return "Unknown User";
}

std::string adminListDisplayName(const UserModel& user) {
    std::string name = userDirectoryTrimmed(userDirectoryJoinedName(user));
    if (!name.empty()) return name;
    if (user.email) return *user.email;
    return "Unknown User";
}

std::string userRoleLabel(UserRole role) {
    switch (role) {
        case UserRole::admin: return "Administrator";
        case UserRole::dentist: return "Dentist";
        case UserRole::student: return "Student";
        case UserRole::user: return "User";
        case UserRole::disabled: break;
    }
    return "Disabled";
}

AdminListSections adminListSections(const std::vector<UserModel>& users) {
    constexpr std::size_t kShownEligible = 10;
    AdminListSections out;
    for (const UserModel& user : users) {
        if (user.role == UserRole::admin) {
            out.admins.push_back(&user);
        } else if (user.role != UserRole::disabled) {
            if (out.eligible.size() < kShownEligible) out.eligible.push_back(&user);
            else ++out.moreEligible;
        }
    }
    return out;
}

std::string adminCountText(std::size_t count) { return std::to_string(count) + " Admins"; }

std::optional<std::string> viewAllUsersText(const AdminListSections& sections) {
    if (sections.moreEligible == 0) return std::nullopt;
    return "View All Users (" + std::to_string(sections.moreEligible) + " more)";
}

std::string userBulkActionWire(UserBulkAction action) {
    switch (action) {
        case UserBulkAction::updateRole: return "updateRole";
        case UserBulkAction::activate: return "activate";
        case UserBulkAction::suspend: break;
    }
    return "suspend";
}

std::string userBulkFallback(UserBulkAction action) {
    switch (action) {
        case UserBulkAction::updateRole: return "Couldn't update user roles. Please try again.";
        case UserBulkAction::activate: return "Couldn't activate those users. Please try again.";
        case UserBulkAction::suspend: break;
    }
    return "Couldn't suspend those users. Please try again.";
}

UserBulkOutcome userBulkOutcome(UserBulkAction action, std::optional<UserRole> role,
                                const std::optional<BulkOperationResponse>& response, std::exception_ptr error) {
    UserBulkOutcome out;
    out.text = userBulkFallback(action);
    if (error || !response) {
        out.error = error;
        return out;
    }
    if (!response->success) {
        // A refusal is said, never passed over in silence.
        if (response->message && !response->message->empty()) out.text = *response->message;
        return out;
    }
    if (!response->summary) return out;
    const BulkOperationSummary& s = *response->summary;
    const std::string done = std::to_string(s.successCount);
    switch (action) {
        case UserBulkAction::updateRole:
            out.text = "Successfully updated " + done + " users to " + userRoleLabel(role.value_or(UserRole::user)) + ". ";
            break;
        case UserBulkAction::activate: out.text = "Successfully activated " + done + " users. "; break;
        case UserBulkAction::suspend: out.text = "Successfully suspended " + done + " users. "; break;
    }
    out.kind = UserBulkOutcome::Kind::success;
    if (s.errorCount > 0) {
        out.text += std::to_string(s.errorCount) + " failed.";
        out.kind = UserBulkOutcome::Kind::warning;
    }
    return out;
}

}  // namespace quorvane
