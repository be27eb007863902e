// The administrators' user pages in a real window against the local backend
// in this process, signed in as alex-morgan: the directory's states, search,
// chips and sort, Select All keeping hidden accounts, the dialogs and the
// bulk outcomes on their colours with the list read again; a row's look, its
// menu and the three outcomes of a password reset; the administrator list's
// cards, Promote and Revoke changing the role on the server, and the gate.
#include <gtest/gtest.h>
#include <gtkmm/combobox.h>

#include "app/core/errors/user_message.h"
#include "app/providers/spaces/quorvane_admin_provider.h"
#include "app/services/providers/user_management_providers.h"
#include "app/views/admin/users/user_list_provider.h"
#include "app/views/admin/views/admin_management_page.h"
#include "app/views/admin/views/user_list_management_page.h"
#include "app/views/admin/widgets/user_filter_chips.h"
#include "app/views/admin/widgets/user_list_item.h"
#include "app/views/admin/widgets/user_search_bar.h"
#include "app/widgets/quorvane/m_button.h"
#include "devserver/server/demo_seed.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/selection_controls.h"
#include "platform/ui/virtual_list.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/app/views/hosted_window.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/app/widgets/quorvane/widget_tree.h"

using namespace quorvane;

namespace {

constexpr const char* kAdminEmail = "alex.morgan@quorvane.test";

std::string seeded(const char* name) { return devserver::demoMemberId(name); }

class UserPagesTest : public ::testing::Test {
protected:
    void start(bool admin = true, std::vector<platform::ProviderOverride> extra = {}) {
        uitest::ensureGtk();
        backend.start(loop, testing_repositories::devserverOptions(), kAdminEmail);
        ASSERT_TRUE(backend.session.bearer && !backend.session.bearer->empty());
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(testing_repositories::devserverApiConfig(*backend.server)));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(backend.session.hooks()));
        o.overrides.push_back(isQuorvaneAdminProvider.overrideWithValue(admin));
        for (auto& e : extra) o.overrides.push_back(std::move(e));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        platform::RouterConfig config;
        config.initialLocation = "/admin/users";
        auto label = [](const char* text) {
            return [text](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                return Gtk::make_managed<Gtk::Label>(std::string(text) + " " + s.path());
            };
        };
        config.routes = {
            {.path = "/admin/users", .name = "users",
             .builder = [](platform::RouteContext&, const platform::RouterState&) { return userListManagementRoute(); },
             .routes = {{.path = "admins", .name = "admins",
                         .builder = [](platform::RouteContext&, const platform::RouterState&) {
                             return adminManagementRoute();
                         }},
                        {.path = "invite", .name = "invite", .builder = label("the invite form")}}},
            {.path = "/public-profile/:uid", .name = "profile", .builder = label("the profile of")},
        };
        router = platform::Router::create(std::move(config));
        router->attachContainer(container.get());
        auto hosted = viewtest::hostedWindow(*container, *platform::createNavigator(router), 1440, 900);
        window = std::move(hosted.window);
        snacks = hosted.snacks;
        viewtest::settle(loop);
    }
    template <class P>
    bool waitFor(P done) {
        for (int i = 0; i < 600 && !done(); ++i) {
            viewtest::settle(loop, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        viewtest::settle(loop);
        return done();
    }
    template <class W>
    W* shownPage() {
        for (auto* w : uitest::descendantsOf<Gtk::Widget>(*window))
            if (auto* page = dynamic_cast<W*>(w); page && page->get_mapped()) return page;
        return nullptr;
    }
    UserListManagementPage* directory() {
        UserListManagementPage* page = nullptr;
        EXPECT_TRUE(waitFor([&] {
            page = shownPage<UserListManagementPage>();
            return page && page->shownState() == "list";
        }));
        return page;
    }
    Gtk::Button* button(const std::string& key) {
        auto found = viewtest::findAll(window.get(), key);
        return found.empty() ? nullptr : dynamic_cast<Gtk::Button*>(found.front());
    }
    void press(const std::string& key) {
        ASSERT_TRUE(waitFor([&] { return button(key) != nullptr; })) << key;
        button(key)->clicked();
        viewtest::settle(loop);
    }
    std::vector<std::string> names(const std::vector<const UserModel*>& users) {
        std::vector<std::string> out;
        for (const UserModel* u : users) out.push_back(userRowDisplayName(*u));
        return out;
    }
    std::string roleOf(UserListManagementPage& page, const std::string& id) {
        for (const UserModel* u : page.shown())
            if (u->id == id) return userRolePresentation(u->role).label;
        return "";
    }
    bool snackbarColour(const char* role) {
        Gtk::Widget* bar = snacks->currentWidget();
        return bar && bar->get_style_context()->has_class(role);
    }
    platform::TestEventLoop loop;
    testing_repositories::SignedInDevserver backend;
    std::unique_ptr<platform::ProviderContainer> container;
    std::shared_ptr<platform::Router> router;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snacks = nullptr;
};

TEST_F(UserPagesTest, TheDirectoryShowsEveryAccountThenSearchesFiltersAndSorts) {
    start();
    UserListManagementPage* page = directory();
    ASSERT_NE(page, nullptr);
    const std::size_t all = page->shown().size();
    EXPECT_GT(all, 40u) << "every seeded account, internal ones included";
    bool internal = false;
    for (const UserModel* u : page->shown()) internal = internal || u->id == seeded("ops-team");
    EXPECT_TRUE(internal);

    page->searchBar().entry().set_text("okafor");
    viewtest::settle(loop);
    EXPECT_EQ(names(page->shown()), std::vector<std::string>{"Sam Okafor"});
    EXPECT_EQ(page->list()->keys().size(), 1u);
    page->searchBar().entry().set_text(" ");
    viewtest::settle(loop);
    EXPECT_EQ(page->shown().size(), all) << "a blank is in every joined name";
    page->searchBar().clearButton().clicked();
    viewtest::settle(loop);
    EXPECT_EQ(page->query().search, "");

    page->filterChips().chip("Disabled")->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(names(page->shown()), std::vector<std::string>{"Casey Nolan"});
    page->filterChips().chip("Active")->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(page->shownState(), "empty");
    EXPECT_EQ(page->emptyDetail().get_text(), "No users match the current filters");
    page->searchBar().entry().set_text("x");
    viewtest::settle(loop);
    EXPECT_EQ(page->emptyDetail().get_text(), "Try adjusting your search or filters");
    // The chips' own "Clear Filters" leaves the search.
    page->filterChips().clearChip().clicked();
    viewtest::settle(loop);
    EXPECT_FALSE(page->query().role);
    EXPECT_FALSE(page->query().active);
    EXPECT_EQ(page->query().search, "x");
    page->filterChips().chip("Disabled")->clicked();
    page->filterChips().chip("Active")->clicked();
    viewtest::settle(loop);
    press("admin-users-empty-clear");
    EXPECT_EQ(page->query().search, "");
    EXPECT_EQ(page->searchBar().entry().get_text(), "");
    EXPECT_EQ(page->shown().size(), all);

    page->handleSort("role");
    page->handleSort("toggle_order");
    const auto byRole = page->shown();
    EXPECT_EQ(byRole.front()->role, UserRole::disabled) << "descending: disabled first";
    EXPECT_EQ(byRole.back()->role, UserRole::admin);
    page->searchBar().entry().set_text("new.member");
    viewtest::settle(loop);
    EXPECT_EQ(names(page->shown()), std::vector<std::string>{"new.member@quorvane.test"}) << "no names: the address";
}

TEST_F(UserPagesTest, ARoleChangeAnsweredFourAndOneSaysSoOnTheWarningColourAndReadsTheListAgain) {
    start();
    UserListManagementPage* page = directory();
    ASSERT_NE(page, nullptr);
    page->setSelectionMode(true);
    // Select All over a filter, then another filter: the hidden ones stay.
    page->searchBar().entry().set_text("okafor");
    viewtest::settle(loop);
    page->selectAll();
    page->searchBar().entry().set_text("");
    viewtest::settle(loop);
    for (const char* who : {"lena-fischer", "jonah-park", "dana-reyes", "alex-morgan"}) page->setSelected(seeded(who), true);
    page->searchBar().entry().set_text("fischer");
    viewtest::settle(loop);
    ASSERT_EQ(page->selection().size(), 5u);
    EXPECT_EQ(page->selection().ids().front(), seeded("sam-okafor"));

    page->handleBulkAction("change_role");
    ASSERT_TRUE(waitFor([&] { return button("admin-users-role-confirm") != nullptr; }));
    EXPECT_TRUE(viewtest::showsText(window.get(), "Change role for 5 selected users:"));
    EXPECT_FALSE(button("admin-users-role-confirm")->get_sensitive()) << "no role chosen yet";
    auto* pick = dynamic_cast<Gtk::ComboBox*>(viewtest::findAll(window.get(), "admin-users-new-role").front());
    ASSERT_NE(pick, nullptr);
    pick->set_active(2);  // Student
    viewtest::settle(loop);
    ASSERT_TRUE(button("admin-users-role-confirm")->get_sensitive());
    press("admin-users-role-confirm");
    // The administrator's own account is refused: four of five.
    ASSERT_TRUE(waitFor([&] { return snacks->currentMessage() != ""; }));
    EXPECT_EQ(snacks->currentMessage(), "Successfully updated 4 users to Student. 1 failed.");
    EXPECT_TRUE(snackbarColour("warning"));
    EXPECT_FALSE(page->selectionMode());
    EXPECT_TRUE(page->selection().empty());
    ASSERT_TRUE(waitFor([&] { return roleOf(*page, seeded("lena-fischer")) == "Student"; }));
    page->searchBar().entry().set_text("");
    viewtest::settle(loop);
    EXPECT_EQ(roleOf(*page, seeded("dana-reyes")), "Student") << "read again from the server";
    EXPECT_EQ(roleOf(*page, seeded("alex-morgan")), "Administrator");
}

TEST_F(UserPagesTest, AnActivationThatChangesEveryoneIsASuccessAndARefusalIsAnErrorThatKeepsTheSelection) {
    start();
    UserListManagementPage* page = directory();
    ASSERT_NE(page, nullptr);
    page->setSelectionMode(true);
    page->setSelected(seeded("casey-nolan"), true);
    page->handleBulkAction("activate");
    ASSERT_TRUE(waitFor([&] { return button("admin-users-activate-dialog-confirm") != nullptr; }));
    EXPECT_TRUE(viewtest::showsText(
        window.get(), "Are you sure you want to activate 1 selected users? They will regain access to the platform."));
    press("admin-users-activate-dialog-confirm");
    ASSERT_TRUE(waitFor([&] { return snacks->currentMessage() != ""; }));
    EXPECT_EQ(snacks->currentMessage(), "Successfully activated 1 users. ");
    EXPECT_TRUE(snackbarColour("success"));
    EXPECT_TRUE(waitFor([&] { return roleOf(*page, seeded("casey-nolan")) == "Dentist"; })) << "the kept role is back";
    snacks->clearSnackbars();

    // Only the administrator's own account: nothing changes, the server says why.
    page->setSelectionMode(true);
    page->setSelected(seeded("alex-morgan"), true);
    page->handleBulkAction("suspend");
    ASSERT_TRUE(waitFor([&] { return button("admin-users-suspend-dialog-confirm") != nullptr; }));
    press("admin-users-suspend-dialog-confirm");
    ASSERT_TRUE(waitFor([&] { return snacks->currentMessage() != ""; }));
    EXPECT_EQ(snacks->currentMessage(), "No users were changed.");
    EXPECT_TRUE(snackbarColour("danger"));
    EXPECT_TRUE(page->selectionMode());
    EXPECT_EQ(page->selection().size(), 1u);
    snacks->clearSnackbars();

    // A failed request: the action's sentence, the selection kept.
    backend.server->faults().failNext("POST", "/sso/admin/users/bulk-actions", 500, 1);
    auto running = page->runBulk(UserBulkAction::suspend);
    ASSERT_TRUE(waitFor([&] { return running.isReady() && snacks->currentMessage() != ""; }));
    EXPECT_TRUE(snackbarColour("danger"));
    EXPECT_EQ(snacks->currentMessage(), "A fault set for this test.") << "the server's own sentence";
    EXPECT_EQ(page->selection().size(), 1u);
}

TEST_F(UserPagesTest, ExportAndNothingSelectedOnlyTellTheAdministrator) {
    start();
    UserListManagementPage* page = directory();
    ASSERT_NE(page, nullptr);
    page->setSelectionMode(true);
    page->handleBulkAction("change_role");
    viewtest::settle(loop);
    EXPECT_EQ(snacks->currentMessage(), "No users selected");
    EXPECT_EQ(button("admin-users-role-confirm"), nullptr);
    snacks->clearSnackbars();
    for (const char* who : {"sam-okafor", "lena-fischer", "jonah-park"}) page->setSelected(seeded(who), true);
    page->handleBulkAction("export");
    viewtest::settle(loop);
    EXPECT_EQ(snacks->currentMessage(), "Export functionality for 3 users coming soon");
    EXPECT_EQ(page->selection().size(), 3u);
    // A plain snackbar for four seconds.
    loop.advance(std::chrono::milliseconds(4100));
    viewtest::settle(loop);
    EXPECT_EQ(snacks->currentMessage(), "");
    page->clearSelection();
    EXPECT_FALSE(page->selectionMode());
    EXPECT_TRUE(page->selection().empty());
}

TEST_F(UserPagesTest, ATapOpensTheProfileOutsideSelectionModeAndTogglesInsideIt) {
    start();
    UserListManagementPage* page = directory();
    ASSERT_NE(page, nullptr);
    page->searchBar().entry().set_text("okafor");
    viewtest::settle(loop);
    UserListItem* row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        row = dynamic_cast<UserListItem*>(page->list()->rowContent(page->list()->keys().front()));
        return row != nullptr;
    }));
    EXPECT_TRUE(row->menuButton()->get_visible());
    EXPECT_FALSE(row->check().get_visible());
    page->setSelectionMode(true);
    EXPECT_FALSE(row->menuButton()->get_visible()) << "no menu while selecting";
    ASSERT_TRUE(row->check().get_visible());
    row->card().clicked();
    EXPECT_TRUE(page->selection().contains(seeded("sam-okafor")));
    EXPECT_TRUE(row->check().get_active());
    row->check().set_active(false);
    EXPECT_FALSE(page->selection().contains(seeded("sam-okafor")));
    page->clearSelection();
    row->card().clicked();
    EXPECT_TRUE(waitFor([&] { return viewtest::showsText(window.get(), "the profile of /public-profile/" + seeded("sam-okafor")); }));
}

TEST_F(UserPagesTest, SpaceSelectsARowAndTheMenusOpenFromTheKeyboard) {
    start();
    UserListManagementPage* page = directory();
    ASSERT_NE(page, nullptr);
    page->searchBar().entry().set_text("okafor");
    viewtest::settle(loop);
    UserListItem* row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        row = dynamic_cast<UserListItem*>(page->list()->rowContent(page->list()->keys().front()));
        return row != nullptr;
    }));
    viewtest::giveToplevelFocus(*window);
    row->menuButton()->grab_focus();
    viewtest::sendKey(*window, loop, GDK_KEY_Return);
    ASSERT_TRUE(waitFor([&] { return button("admin-user-menu-reset") != nullptr; })) << "the row's menu";
    EXPECT_FALSE(button("admin-user-menu-suspend")->get_sensitive());
    EXPECT_EQ(button("admin-user-menu-suspend")->get_tooltip_text(), "Coming soon");
    viewtest::sendKey(*window, loop, GDK_KEY_Escape);
    ASSERT_TRUE(waitFor([&] { return button("admin-user-menu-reset") == nullptr; }));
    page->setSelectionMode(true);
    row->card().grab_focus();
    viewtest::sendKey(*window, loop, GDK_KEY_space);
    EXPECT_TRUE(page->selection().contains(seeded("sam-okafor"))) << "Space selects";
    page->bulkMenuButton().grab_focus();
    viewtest::sendKey(*window, loop, GDK_KEY_Return);
    ASSERT_TRUE(waitFor([&] { return button("admin-users-bulk-export") != nullptr; })) << "the bulk menu";
    button("admin-users-bulk-export")->grab_focus();
    viewtest::sendKey(*window, loop, GDK_KEY_Return);
    EXPECT_TRUE(waitFor([&] { return snacks->currentMessage() == "Export functionality for 1 users coming soon"; }));
}

TEST_F(UserPagesTest, ARowShowsItsNameRoleStatusAndNpiAndItsMenuOffersOnlyWhatWorks) {
    start();
    struct Case {
        UserModel user;
        std::string name, email, role, status;
        bool npi;
        std::string toggleEntry;
    };
    UserModel unknown;
    unknown.id = "u1";
    unknown.role = UserRole::user;
    UserModel lastOnly;
    lastOnly.id = "u2";
    lastOnly.lastName = "Okafor";
    lastOnly.email = "s@x.test";
    lastOnly.role = UserRole::student;
    UserModel suspended;
    suspended.id = "u3";
    suspended.firstName = "Casey";
    suspended.lastName = "Nolan";
    suspended.npi = "1346608711";
    suspended.role = UserRole::disabled;
    const Case cases[] = {
        {unknown, "Unknown User", "No email", "User", "Active", false, "Suspend User"},
        {lastOnly, "Okafor", "s@x.test", "Student", "Active", false, "Suspend User"},
        {suspended, "Casey Nolan", "No email", "Disabled", "Inactive", true, "Activate User"},
    };
    for (const Case& c : cases) {
        auto* item = Gtk::make_managed<UserListItem>(UserListItem::Params{.user = c.user});
        EXPECT_EQ(item->nameLabel().get_text(), c.name);
        EXPECT_EQ(item->emailLabel().get_text(), c.email);
        EXPECT_EQ(item->roleLabel().get_text(), c.role);
        EXPECT_EQ(item->statusLabel().get_text(), c.status);
        EXPECT_EQ(item->npiBadge().get_visible(), c.npi) << c.name;
        if (c.npi) EXPECT_EQ(item->npiLabel().get_text(), "NPI: 1346608711");
        const auto menu = item->menuItems();
        ASSERT_EQ(menu.size(), 3u);
        EXPECT_EQ(menu[0].label, "View Profile");
        EXPECT_EQ(menu[1].label, c.toggleEntry);
        EXPECT_FALSE(menu[1].enabled);
        EXPECT_EQ(menu[1].tooltip, "Coming soon");
        EXPECT_TRUE(menu[1].dividerBefore);
        EXPECT_EQ(menu[2].label, "Reset Password");
        EXPECT_TRUE(menu[2].enabled);
        delete item;
    }
}

TEST_F(UserPagesTest, AResetIsAskedForThenSentOrNotAndAnAccountWithoutAnAddressIsToldSo) {
    start();
    UserListManagementPage* page = directory();
    ASSERT_NE(page, nullptr);
    page->searchBar().entry().set_text("okafor");
    viewtest::settle(loop);
    UserListItem* row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        row = dynamic_cast<UserListItem*>(page->list()->rowContent(page->list()->keys().front()));
        return row != nullptr;
    }));

    row->handleMenu("reset_password");
    ASSERT_TRUE(waitFor([&] { return button("admin-user-reset-send") != nullptr; }));
    EXPECT_TRUE(viewtest::showsText(window.get(), "Send a password reset email to sam.okafor@quorvane.test?"));
    press("admin-user-reset-cancel");
    viewtest::settle(loop);
    EXPECT_EQ(snacks->currentMessage(), "") << "no is nothing";

    row->handleMenu("reset_password");
    press("admin-user-reset-send");
    ASSERT_TRUE(waitFor([&] { return snacks->currentMessage() != ""; }));
    EXPECT_EQ(snacks->currentMessage(), "Password reset email sent to sam.okafor@quorvane.test");
    snacks->clearSnackbars();

    backend.server->faults().failNext("POST", "/sso/client/public/auth/reset", 500, 1);
    row->handleMenu("reset_password");
    press("admin-user-reset-send");
    // Taken before the request: told even though the row shows another
    // account by the time it answers.
    page->searchBar().entry().set_text("fischer");
    ASSERT_TRUE(waitFor([&] { return snacks->currentMessage() != ""; }));
    EXPECT_EQ(snacks->currentMessage(), "Could not send the password reset email. Please try again.");
    snacks->clearSnackbars();

    UserModel none;
    none.id = "nobody";
    auto* lone = Gtk::make_managed<UserListItem>(UserListItem::Params{.user = none});
    page->pack_start(*lone, Gtk::PACK_SHRINK);
    lone->show();
    lone->handleMenu("reset_password");
    viewtest::settle(loop);
    EXPECT_EQ(snacks->currentMessage(), "This user has no email address on file.");
    EXPECT_EQ(button("admin-user-reset-send"), nullptr) << "no dialog";
}

TEST_F(UserPagesTest, AFailedLoadIsAnErrorWithRetryNotAnEmptyDirectory) {
    start();
    UserListManagementPage* page = directory();
    ASSERT_NE(page, nullptr);
    backend.server->faults().failNext("GET", "/users", 403, 1);
    platform::invalidate(*container, userListProvider);
    ASSERT_TRUE(waitFor([&] { return page->shownState() == "error"; }));
    EXPECT_TRUE(viewtest::showsText(window.get(), "Error loading users"));
    EXPECT_FALSE(viewtest::showsText(window.get(), "No users found"));
    page->selectAll();
    EXPECT_TRUE(page->selection().empty()) << "nothing to select from";
    press("admin-users-retry");
    EXPECT_TRUE(waitFor([&] { return page->shownState() == "list"; }));
}

TEST_F(UserPagesTest, TheAdministratorListDerivesItsCardsAndPromoteAndRevokeChangeTheRoleOnTheServer) {
    start();
    router->go("/admin/users/admins");
    AdminManagementPage* page = nullptr;
    ASSERT_TRUE(waitFor([&] {
        page = shownPage<AdminManagementPage>();
        return page && page->shownState() == "data";
    }));
    EXPECT_EQ(page->countChip()->get_text(), "2 Admins");
    EXPECT_EQ(page->adminRows().size(), 2u);
    EXPECT_EQ(page->eligibleRows().size(), 10u);
    ASSERT_NE(page->viewAllButton(), nullptr);
    EXPECT_NE(page->viewAllButton()->params().label.find("View All Users ("), std::string::npos);

    // Promote the first eligible account: asked, then the role on the server.
    Gtk::Widget* first = page->eligibleRows().front();
    const std::string id = first->get_name().raw().substr(std::string("admin-management-row-").size());
    press("admin-management-promote-" + id);
    ASSERT_TRUE(waitFor([&] { return button("admin-management-promote-dialog-confirm") != nullptr; }));
    EXPECT_TRUE(viewtest::showsText(window.get(), "Administrators have full access to platform management features."));
    press("admin-management-promote-dialog-confirm");
    ASSERT_TRUE(waitFor([&] { return snacks->currentMessage() != ""; }));
    EXPECT_NE(snacks->currentMessage().find(" promoted to Administrator"), std::string::npos);
    EXPECT_TRUE(snackbarColour("success"));
    ASSERT_TRUE(waitFor([&] { return page->countChip() && page->countChip()->get_text() == "3 Admins"; }))
        << "the list is read again";
    snacks->clearSnackbars();

    // Revoking one's own administration is refused, and said.
    press("admin-management-revoke-" + seeded("alex-morgan"));
    ASSERT_TRUE(waitFor([&] { return button("admin-management-revoke-dialog-confirm") != nullptr; }));
    EXPECT_TRUE(viewtest::showsText(window.get(),
                                    "Are you sure you want to revoke administrator privileges from \"Alex Morgan\"?"));
    press("admin-management-revoke-dialog-confirm");
    ASSERT_TRUE(waitFor([&] { return snacks->currentMessage() != ""; }));
    EXPECT_EQ(snacks->currentMessage(), "You cannot change your own account.");
    EXPECT_TRUE(snackbarColour("danger"));
    snacks->clearSnackbars();

    press("admin-management-revoke-" + id);
    press("admin-management-revoke-dialog-confirm");
    ASSERT_TRUE(waitFor([&] { return page->countChip() && page->countChip()->get_text() == "2 Admins"; }));
    EXPECT_EQ(snacks->currentMessage().rfind("Administrator privileges revoked from ", 0), 0u);

    page->showHelp().ignore();
    ASSERT_TRUE(waitFor([&] { return button("admin-management-help-close") != nullptr; }));
    EXPECT_TRUE(viewtest::showsText(window.get(), "Security Guidelines"));
    press("admin-management-help-close");
}

UserModel account(std::string id, UserRole role, std::optional<std::string> first = std::nullopt,
                  std::optional<std::string> last = std::nullopt, std::optional<std::string> email = std::nullopt) {
    UserModel u;
    u.id = std::move(id);
    u.role = role;
    u.firstName = std::move(first);
    u.lastName = std::move(last);
    u.email = std::move(email);
    return u;
}

TEST_F(UserPagesTest, TheAdministratorListsCardsFollowTheirCountsAndTheirNames) {
    struct Case {
        const char* name;
        int eligible;
        int admins;
        std::size_t rows;
        const char* viewAll;  // none: no button
        const char* count;
    };
    const Case cases[] = {
        {"ten eligible", 10, 1, 10, nullptr, "1 Admins"},
        {"eleven eligible", 11, 2, 10, "View All Users (1 more)", "2 Admins"},
        {"no administrators", 3, 0, 3, nullptr, "0 Admins"},
    };
    for (const Case& c : cases) {
        std::vector<UserModel> users;
        for (int i = 0; i < c.admins; ++i) users.push_back(account("a" + std::to_string(i), UserRole::admin, "Ad", "Min"));
        users.push_back(account("off", UserRole::disabled, "Off", "Line"));
        for (int i = 0; i < c.eligible; ++i)
            users.push_back(account("e" + std::to_string(i), i % 2 ? UserRole::dentist : UserRole::student, "  ", " ",
                                    "e" + std::to_string(i) + "@x.test"));
        auto list = std::make_shared<const std::vector<UserModel>>(users);
        window.reset();
        start(true, {userListProvider.overrideWith([list](platform::Ref) { return platform::Future<UserList>::ready(list); })});
        router->go("/admin/users/admins");
        AdminManagementPage* page = nullptr;
        ASSERT_TRUE(waitFor([&] {
            page = shownPage<AdminManagementPage>();
            return page && page->shownState() == "data";
        })) << c.name;
        EXPECT_EQ(page->countChip()->get_text(), c.count) << c.name;
        EXPECT_EQ(page->eligibleRows().size(), c.rows) << c.name;
        EXPECT_EQ(page->adminRows().size(), static_cast<std::size_t>(c.admins)) << c.name;
        if (c.viewAll) {
            ASSERT_NE(page->viewAllButton(), nullptr) << c.name;
            EXPECT_EQ(page->viewAllButton()->params().label, c.viewAll);
        } else {
            EXPECT_EQ(page->viewAllButton(), nullptr) << c.name;
        }
        EXPECT_EQ(page->adminsNote(), c.admins == 0 ? "No administrators found" : "") << c.name;
        EXPECT_TRUE(viewtest::showsText(page, "e0@x.test")) << "names of blanks only: the address";
        EXPECT_FALSE(viewtest::showsText(page, "Off Line")) << "disabled accounts are in neither card";
    }
}

TEST_F(UserPagesTest, AMemberWhoIsNoAdministratorIsDeniedBothPages) {
    start(false);
    EXPECT_TRUE(waitFor([&] {
        return viewtest::showsText(window.get(),
                                   "Access denied. Only Quorvane Administrators can access user management.");
    }));
    EXPECT_EQ(shownPage<UserListManagementPage>(), nullptr);
    router->go("/admin/users/admins");
    EXPECT_TRUE(waitFor([&] {
        return viewtest::showsText(window.get(),
                                   "Access denied. Only Quorvane Administrators can manage admin privileges.");
    }));
    EXPECT_EQ(shownPage<AdminManagementPage>(), nullptr);
}

}  // namespace
