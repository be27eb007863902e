// The user directory apart from its widgets: search, filters and sort as a
// table, the selection across filters, both display-name rules, the
// administrator list's sections and the texts of a bulk action's outcome.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "app/views/admin/users/user_directory.h"

using namespace quorvane;

namespace {

UserModel directoryUser(const char* id, std::optional<std::string> first, std::optional<std::string> last,
                        std::optional<std::string> email, UserRole role,
                        std::optional<platform::DateTime> created = std::nullopt) {
    UserModel u;
    if (id) u.id = id;
    u.firstName = std::move(first);
    u.lastName = std::move(last);
    u.email = std::move(email);
    u.role = role;
    u.createdAt = created;
    return u;
}

UserList directoryUsers() {
    return std::make_shared<const std::vector<UserModel>>(std::vector<UserModel>{
        directoryUser("sam", "Sam", "Okafor", "sam.okafor@quorvane.test", UserRole::student,
                      platform::DateTime::utc(2026, 3, 1)),
        directoryUser("alex", "Alex", "Morgan", "alex.morgan@quorvane.test", UserRole::admin,
                      platform::DateTime::utc(2025, 1, 1)),
        directoryUser("dana", "Dana", "Reyes", "Dana@Clinic.test", UserRole::dentist),
        directoryUser("old", "Olga", "Left", "olga@quorvane.test", UserRole::disabled, platform::DateTime::utc(2024, 6, 1)),
        directoryUser("plain", std::nullopt, std::nullopt, "plain@quorvane.test", UserRole::user,
                      platform::DateTime::utc(2026, 1, 1)),
    });
}

std::vector<std::string> idsOf(const std::vector<const UserModel*>& users) {
    std::vector<std::string> out;
    for (const UserModel* u : users) out.push_back(u->id.value_or("?"));
    return out;
}

struct FilterCase {
    const char* name;
    UserDirectoryQuery query;
    std::vector<std::string> ids;
};

TEST(UserDirectoryTest, SearchFiltersAndSortAsATable) {
    using Ids = std::vector<std::string>;
    const UserDirectoryIndex index(directoryUsers());
    auto q = [](std::string search, std::optional<UserRole> role = std::nullopt, std::optional<bool> active = std::nullopt,
                std::string sortKey = "name", bool ascending = true) {
        return UserDirectoryQuery{std::move(search), role, active, std::move(sortKey), ascending};
    };
    const FilterCase cases[] = {
        {"no query, by name", q(""), Ids{"plain", "alex", "dana", "old", "sam"}},
        {"a single blank matches every joined name", q(" "), Ids{"plain", "alex", "dana", "old", "sam"}},
        {"the query in lower case against the name", q("OKAFOR"), Ids{"sam"}},
        {"and against the e-mail", q("clinic"), Ids{"dana"}},
        {"the query is not trimmed", q("okafor "), Ids{}},
        {"a role", q("", UserRole::dentist), Ids{"dana"}},
        {"active", q("", std::nullopt, true), Ids{"plain", "alex", "dana", "sam"}},
        {"inactive", q("", std::nullopt, false), Ids{"old"}},
        {"Disabled with Active leaves none", q("", UserRole::disabled, true), Ids{}},
        {"by e-mail, code units", q("", std::nullopt, std::nullopt, "email"), Ids{"dana", "alex", "old", "plain", "sam"}},
        {"by role", q("", std::nullopt, std::nullopt, "role"), Ids{"alex", "dana", "sam", "plain", "old"}},
        {"descending role puts disabled first", q("", std::nullopt, std::nullopt, "role", false),
         Ids{"old", "plain", "sam", "dana", "alex"}},
        {"by join date, undated last", q("", std::nullopt, std::nullopt, "created_at"),
         Ids{"old", "alex", "plain", "sam", "dana"}},
        {"by join date descending, undated still last", q("", std::nullopt, std::nullopt, "created_at", false),
         Ids{"sam", "plain", "alex", "old", "dana"}},
        {"an unknown key sorts by name", q("", std::nullopt, std::nullopt, "shoe_size"),
         Ids{"plain", "alex", "dana", "old", "sam"}},
    };
    for (const auto& c : cases) EXPECT_EQ(idsOf(index.shown(c.query)), c.ids) << c.name;
    EXPECT_TRUE(UserDirectoryIndex(nullptr).shown({}).empty());
}

TEST(UserDirectoryTest, SelectAllKeepsEarlierPicksThatTheFiltersNowHide) {
    const UserDirectoryIndex index(directoryUsers());
    UserSelection selection;
    selection.toggle("old");
    UserDirectoryQuery students;
    students.role = UserRole::student;
    selection.addAll(index.shown(students));
    UserDirectoryQuery admins;
    admins.role = UserRole::admin;
    selection.addAll(index.shown(admins));
    EXPECT_EQ(selection.ids(), (std::vector<std::string>{"old", "sam", "alex"})) << "in the order picked";
    selection.addAll(index.shown(students));
    EXPECT_EQ(selection.size(), 3u) << "picked once";
    selection.set("sam", false);
    EXPECT_EQ(selection.ids(), (std::vector<std::string>{"old", "alex"}));
    UserSelection none;
    const auto noId = std::make_shared<const std::vector<UserModel>>(
        std::vector<UserModel>{directoryUser(nullptr, "No", "Id", std::nullopt, UserRole::user)});
    none.addAll(UserDirectoryIndex(noId).shown({}));
    EXPECT_TRUE(none.empty()) << "accounts without an id are passed over";
    selection.clear();
    EXPECT_TRUE(selection.empty());
}

TEST(UserDirectoryTest, BothDisplayNameRules) {
    struct Case {
        UserModel user;
        const char* row;
        const char* admin;
    };
    const Case cases[] = {
        {directoryUser("a", "Sam", "Okafor", "s@x.test", UserRole::user), "Sam Okafor", "Sam Okafor"},
        {directoryUser("a", std::nullopt, "Okafor", "s@x.test", UserRole::user), "Okafor", "Okafor"},
        {directoryUser("a", std::nullopt, std::nullopt, "s@x.test", UserRole::user), "s@x.test", "s@x.test"},
        {directoryUser("a", "", "", std::nullopt, UserRole::user), "Unknown User", "Unknown User"},
        {directoryUser("a", "  ", std::nullopt, "s@x.test", UserRole::user), "", "s@x.test"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(userRowDisplayName(c.user), c.row);
        EXPECT_EQ(adminListDisplayName(c.user), c.admin);
    }
}

TEST(UserDirectoryTest, TheAdministratorListShowsTenEligibleAccounts) {
    std::vector<UserModel> users;
    users.push_back(directoryUser("boss", "A", "B", std::nullopt, UserRole::admin));
    users.push_back(directoryUser("gone", "C", "D", std::nullopt, UserRole::disabled));
    for (int i = 0; i < 11; ++i) {
        const std::string id = "u" + std::to_string(i);
        users.push_back(directoryUser(id.c_str(), "E", std::to_string(i), std::nullopt, i % 2 ? UserRole::student : UserRole::dentist));
    }
    const auto eleven = adminListSections(users);
    EXPECT_EQ(eleven.admins.size(), 1u);
    EXPECT_EQ(eleven.eligible.size(), 10u);
    EXPECT_EQ(eleven.eligible.front()->id, "u0");
    EXPECT_EQ(viewAllUsersText(eleven), "View All Users (1 more)");
    users.pop_back();
    EXPECT_EQ(viewAllUsersText(adminListSections(users)), std::nullopt) << "exactly ten";
    users.erase(users.begin());
    EXPECT_TRUE(adminListSections(users).admins.empty());
    EXPECT_EQ(adminCountText(0), "0 Admins");
    EXPECT_EQ(adminCountText(1), "1 Admins");
}

TEST(UserDirectoryTest, ABulkOutcomeCountsOrFailsNeverSilently) {
    BulkOperationResponse partial;
    partial.success = true;
    partial.summary = BulkOperationSummary{"updateRole", 5, 4, 1};
    auto o = userBulkOutcome(UserBulkAction::updateRole, UserRole::student, partial, nullptr);
    EXPECT_EQ(o.text, "Successfully updated 4 users to Student. 1 failed.");
    EXPECT_EQ(o.kind, UserBulkOutcome::Kind::warning);
    partial.summary = BulkOperationSummary{"activate", 2, 2, 0};
    o = userBulkOutcome(UserBulkAction::activate, std::nullopt, partial, nullptr);
    EXPECT_EQ(o.text, "Successfully activated 2 users. ");
    EXPECT_EQ(o.kind, UserBulkOutcome::Kind::success);
    EXPECT_TRUE(o.succeeded());
    EXPECT_EQ(userBulkOutcome(UserBulkAction::suspend, std::nullopt, partial, nullptr).text,
              "Successfully suspended 2 users. ");

    BulkOperationResponse refused;
    refused.success = false;
    refused.message = "No users were changed.";
    o = userBulkOutcome(UserBulkAction::suspend, std::nullopt, refused, nullptr);
    EXPECT_EQ(o.kind, UserBulkOutcome::Kind::failure);
    EXPECT_EQ(o.text, "No users were changed.");
    refused.message.reset();
    EXPECT_EQ(userBulkOutcome(UserBulkAction::suspend, std::nullopt, refused, nullptr).text,
              "Couldn't suspend those users. Please try again.");

    BulkOperationResponse noSummary;
    noSummary.success = true;
    EXPECT_EQ(userBulkOutcome(UserBulkAction::activate, std::nullopt, noSummary, nullptr).text,
              "Couldn't activate those users. Please try again.");
    const auto error = std::make_exception_ptr(std::runtime_error("Failed to perform bulk operation: 204"));
    o = userBulkOutcome(UserBulkAction::updateRole, UserRole::dentist, std::nullopt, error);
    EXPECT_EQ(o.kind, UserBulkOutcome::Kind::failure);
    EXPECT_EQ(o.error, error);
    EXPECT_EQ(o.text, "Couldn't update user roles. Please try again.");
    EXPECT_EQ(userBulkActionWire(UserBulkAction::updateRole), "updateRole");
}

}  // namespace
