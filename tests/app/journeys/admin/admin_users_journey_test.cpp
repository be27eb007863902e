// The administrators' user pages as an administrator meets them, the
// application built and wired as main() does, against the local backend
// program with another process reading the window over the accessibility
// bus: alex-morgan opens the admin tab from the rail, follows "User
// Directory" from the People tab, searches "okafor", selects Sam Okafor and
// makes him a dentist, and reads the reloaded row; then "Admin Management"
// with its two cards. A plain member at "/admin/users" is turned away.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <gtkmm/combobox.h>

#include "app/config/router/app_router.h"
#include "app/views/admin/dashboard/admin_dashboard_page.h"
#include "app/views/admin/dashboard/admin_dashboard_widgets.h"
#include "app/views/admin/views/admin_management_page.h"
#include "app/views/admin/views/user_list_management_page.h"
#include "app/views/admin/widgets/user_list_item.h"
#include "app/views/admin/widgets/user_search_bar.h"
#include "app/views/main/nav/c_nav_item.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/virtual_list.h"
#include "tests/app/views/a11y/atspi_probe_run.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

constexpr const char* kUsersAdminEmail = "alex.morgan@quorvane.test";

template <class W>
std::vector<W*> everyShown(Gtk::Widget* root) {
    std::vector<W*> out;
    if (root == nullptr || !root->get_visible()) return out;
    if (auto* w = dynamic_cast<W*>(root); w && root->get_mapped()) out.push_back(w);
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            for (W* found : everyShown<W>(child)) out.push_back(found);
    return out;
}

class AdminUsersJourneyTest : public ProgramJourneyTest {
protected:
    void start(const char* email, int width, int height) {
        wireAsTheStartUp();
        openTheApp(width, height);
        ASSERT_NO_FATAL_FAILURE(
            signInFromTheLoginPage(email, "quorvane-demo", [&](const auto& done) { return waitFor(done); }));
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    template <class W>
    W* shown(const char* name) {
        return dynamic_cast<W*>(onScreen(name));
    }
    template <class W>
    W* first() {
        auto all = everyShown<W>(window.get());
        return all.empty() ? nullptr : all.front();
    }
    AdminManagementTile* tile(const std::string& title) {
        for (AdminManagementTile* t : everyShown<AdminManagementTile>(window.get()))
            if (t->title() == title) return t;
        return nullptr;
    }
    Gtk::Button* button(const std::string& name) {
        for (Gtk::Button* b : everyShown<Gtk::Button>(window.get()))
            if (b->get_name() == name) return b;
        return nullptr;
    }
    std::string snackbarText() {
        for (platform::SnackbarHost* host : everyShown<platform::SnackbarHost>(window.get()))
            if (!host->currentMessage().empty()) return host->currentMessage();
        return "";
    }
    void shot(const std::string& name) {
        int rounds = 0;
        waitFor([&] { return ++rounds > 25; });
        viewtest::screenshotIfAsked(*window, name);
    }
    void openConsoleTile(const char* title) {
        ASSERT_TRUE(waitFor([&] {
            return shown<CNavItem>("desktop-rail-admin") != nullptr ||
                   shown<AdminDashboardContent>("admin-dashboard-content") != nullptr;
        }));
        if (auto* rail = shown<CNavItem>("desktop-rail-admin")) rail->activate();
        AdminDashboardContent* content = nullptr;
        ASSERT_TRUE(waitFor([&] {
            content = shown<AdminDashboardContent>("admin-dashboard-content");
            return content != nullptr;
        }));
        content->selectTab("People");
        ASSERT_TRUE(waitFor([&] { return tile(title) != nullptr; })) << title;
        tile(title)->clicked();
    }
};

TEST_F(AdminUsersJourneyTest, TheAdministratorFindsSamOkaforAndMakesHimADentist) {
    ASSERT_NO_FATAL_FAILURE(start(kUsersAdminEmail, 1440, 900));
    ASSERT_NO_FATAL_FAILURE(openConsoleTile("User Directory"));
    UserListManagementPage* page = nullptr;
    ASSERT_TRUE(waitFor([&] {
        page = first<UserListManagementPage>();
        return page && page->shownState() == "list";
    }));
    auto nodes = overTheBus();
    for (const char* name : {"User Management", "Search users", "Selection Mode", "Sort", "Admins", "Dentists",
                             "Students", "Disabled", "Active", "Inactive", "Invite User", "Users"})
        EXPECT_TRUE(named(nodes, name)) << name << "\n" << listOf(nodes);
    shot("admin_users_directory_1440");
    window->resize(900, 900);
    shot("admin_users_directory_900");
    window->resize(1440, 900);

    page->searchBar().entry().set_text("okafor");
    UserListItem* row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        if (page->list()->keys().size() != 1) return false;
        row = dynamic_cast<UserListItem*>(page->list()->rowContent(page->list()->keys().front()));
        return row != nullptr;
    }));
    EXPECT_EQ(row->nameLabel().get_text(), "Sam Okafor");
    EXPECT_EQ(row->roleLabel().get_text(), "Student");
    button("admin-users-selection-mode")->clicked();
    ASSERT_TRUE(waitFor([&] { return page->selectionMode() && row->check().get_mapped(); }));
    row->card().clicked();
    ASSERT_TRUE(waitFor([&] { return page->selection().size() == 1; }));
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Select Sam Okafor")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Sam Okafor, Student, sam.okafor@quorvane.test, Active, selected")) << listOf(nodes);
    shot("admin_users_selection_1440");

    page->handleBulkAction("change_role");
    Gtk::ComboBox* pick = nullptr;
    ASSERT_TRUE(waitFor([&] {
        auto all = everyShown<Gtk::ComboBox>(window.get());
        pick = all.empty() ? nullptr : all.front();
        return pick != nullptr;
    }));
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "New Role")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Change Roles")) << listOf(nodes);
    pick->set_active(1);  // Dentist
    shot("admin_users_role_dialog_1440");
    ASSERT_TRUE(waitFor([&] { return button("admin-users-role-confirm") && button("admin-users-role-confirm")->get_sensitive(); }));
    button("admin-users-role-confirm")->clicked();
    ASSERT_TRUE(waitFor([&] { return !snackbarText().empty(); }));
    EXPECT_EQ(snackbarText(), "Successfully updated 1 users to Dentist. ");
    ASSERT_TRUE(waitFor([&] {
        auto* r = page->list()->keys().empty() ? nullptr
                                               : dynamic_cast<UserListItem*>(page->list()->rowContent(page->list()->keys().front()));
        return r && r->roleLabel().get_text() == "Dentist";
    })) << "the list is read again";
    EXPECT_FALSE(page->selectionMode());
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Sam Okafor, Dentist, sam.okafor@quorvane.test, Active")) << listOf(nodes);
    const std::string bearer = devserver_session::signIn(port, kUsersAdminEmail);
    EXPECT_EQ(devserver_session::call(port, bearer, "GET", "/users/" + *row->user().id).value("role", ""), "dentist");
    shot("admin_users_changed_1440");

    // The administrator list, from the console.
    router().pop();
    ASSERT_NO_FATAL_FAILURE(openConsoleTile("Admin Management"));
    AdminManagementPage* admins = nullptr;
    ASSERT_TRUE(waitFor([&] {
        admins = first<AdminManagementPage>();
        return admins && admins->shownState() == "data";
    }));
    EXPECT_EQ(admins->countChip()->get_text(), "2 Admins");
    EXPECT_EQ(admins->eligibleRows().size(), 10u);
    nodes = overTheBus();
    for (const char* name : {"Admin Management", "Help", "Current Administrators", "Promote to Administrator",
                             "Revoke Alex Morgan"})
        EXPECT_TRUE(named(nodes, name)) << name << "\n" << listOf(nodes);
    shot("admin_users_admins_1440");
    window->resize(900, 900);
    shot("admin_users_admins_900");
}

TEST_F(AdminUsersJourneyTest, APlainMemberIsTurnedAwayFromTheDirectory) {
    ASSERT_NO_FATAL_FAILURE(start(kDemoEmail, 1440, 900));
    router().push("/admin/users").ignore();
    ASSERT_TRUE(waitFor([&] { return onScreen("permission-denied") != nullptr; }));
    EXPECT_EQ(first<UserListManagementPage>(), nullptr);
    const auto nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Access denied. Only Quorvane Administrators can access user management.")) << listOf(nodes);
    const std::string member = devserver_session::signIn(port, kDemoEmail);
    EXPECT_EQ(devserver_session::call(port, member, "GET", "/users?includeInternalAccounts=true"), nlohmann::json(403));
}

}  // namespace
