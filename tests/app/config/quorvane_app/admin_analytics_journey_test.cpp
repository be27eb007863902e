// The administration console's analytics as an administrator meets them,
// the application built and wired as main() does, against the local backend
// program with another process reading the window over the accessibility
// bus: alex-morgan opens the admin tab from the rail, follows "User
// Analytics" from the People tab and "Space Analytics" from the Spaces tab,
// and reads figures equal to the program's own lists; a plain member is
// turned away from both pages and the program refuses the directory to that
// member's token.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <gtkmm/scrolledwindow.h>

#include "app/config/router/app_router.h"
#include "app/views/admin/analytics/analytics_pages.h"
#include "app/views/admin/dashboard/admin_dashboard_page.h"
#include "app/views/admin/dashboard/admin_dashboard_widgets.h"
#include "app/views/main/nav/c_nav_item.h"
#include "tests/app/views/a11y/atspi_probe_run.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

constexpr const char* kAnalyticsAdminEmail = "alex.morgan@quorvane.test";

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

class AdminAnalyticsJourneyTest : public ProgramJourneyTest {
protected:
    void start(const char* email, int width, int height) {
        wireAsTheStartUp();
        openTheApp(width, height);
        ASSERT_NO_FATAL_FAILURE(
            signInFromTheLoginPage(email, "quorvane-demo", [&](const auto& done) { return waitFor(done); }));
        bearer = devserver_session::signIn(port, kAnalyticsAdminEmail);
        ASSERT_FALSE(bearer.empty());
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    template <class W>
    W* shown(const char* name) {
        return dynamic_cast<W*>(onScreen(name));
    }
    AdminManagementTile* tile(const std::string& title) {
        for (AdminManagementTile* t : everyShown<AdminManagementTile>(window.get()))
            if (t->title() == title) return t;
        return nullptr;
    }
    void shot(const std::string& name) {
        int rounds = 0;
        waitFor([&] { return ++rounds > 25; });
        viewtest::screenshotIfAsked(*window, name);
    }
    // The page's sections further down, for the pictures.
    void shotDown(const std::string& name) {
        if (auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(onScreen("admin-analytics-dashboard"))) {
            auto adjustment = scroll->get_vadjustment();
            adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
        }
        shot(name);
        if (auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(onScreen("admin-analytics-dashboard")))
            scroll->get_vadjustment()->set_value(0);
    }
    std::vector<std::string> cardLines(const AnalyticsPage& page) {
        std::vector<std::string> out;
        for (const AnalyticsMetricCard* c : page.grid()->cards())
            out.push_back(c->params().title + " " + c->params().value);
        return out;
    }
    // Every member as the program lists them to an administrator.
    std::vector<nlohmann::json> programMembers() {
        std::vector<nlohmann::json> all;
        for (int offset = 0;; offset += 500) {
            const auto page = devserver_session::call(
                port, bearer, "GET",
                "/users?limit=500&offset=" + std::to_string(offset) + "&include=profile&includeInternalAccounts=true");
            const nlohmann::json& rows = page.is_object() && page.contains("data") ? page["data"] : page;
            if (!rows.is_array() || rows.empty()) break;
            for (const auto& r : rows) all.push_back(r);
            if (rows.size() < 500) break;
        }
        return all;
    }
    std::string bearer;
};

TEST_F(AdminAnalyticsJourneyTest, TheAdministratorOpensBothAnalyticsPagesFromTheConsoleAndReadsTheProgramsFigures) {
    ASSERT_NO_FATAL_FAILURE(start(kAnalyticsAdminEmail, 1440, 900));
    const auto members = programMembers();
    ASSERT_FALSE(members.empty());
    std::size_t dentists = 0, admins = 0, active = 0;
    for (const auto& m : members) {
        const std::string role = m.value("role", "");
        dentists += role == "dentist";
        admins += role == "admin";
        active += role == "admin" || role == "dentist" || role == "student" || role == "user";
    }
    const auto directory = devserver_session::call(port, bearer, "GET", "/admin/spaces");
    ASSERT_TRUE(directory.is_object()) << directory.dump();
    const auto& spaces = directory["data"];
    std::int64_t totalMembers = 0, privateOnes = 0, notArchived = 0;
    for (const auto& s : spaces) {
        totalMembers += s.value("member_count", 0);
        privateOnes += s.value("is_private", false) ? 1 : 0;
        notArchived += s.contains("archived_at") && !s["archived_at"].is_null() ? 0 : 1;
    }

    ASSERT_TRUE(waitFor([&] { return shown<CNavItem>("desktop-rail-admin") != nullptr; }));
    shown<CNavItem>("desktop-rail-admin")->activate();
    AdminDashboardContent* content = nullptr;
    ASSERT_TRUE(waitFor([&] {
        content = shown<AdminDashboardContent>("admin-dashboard-content");
        return content != nullptr;
    }));
    content->selectTab("People");
    ASSERT_TRUE(waitFor([&] { return tile("User Analytics") != nullptr; }));
    tile("User Analytics")->clicked();
    UserAnalyticsPage* users = nullptr;
    ASSERT_TRUE(waitFor([&] {
        users = shown<UserAnalyticsPage>("user-analytics-page");
        return users && users->shownState() == "data";
    }));
    const auto userCards = cardLines(*users);
    ASSERT_EQ(userCards.size(), 6u);
    EXPECT_EQ(userCards[0], "Total Users " + std::to_string(members.size()));
    EXPECT_EQ(userCards[2], "Dentists " + std::to_string(dentists));
    EXPECT_EQ(userCards[5], "Admins " + std::to_string(admins));
    auto nodes = overTheBus();
    for (const std::string& name : {"Total Users: " + std::to_string(members.size()),
                                    "Active Users: " + std::to_string(active), std::string("Refresh Data"),
                                    std::string("More options")})
        EXPECT_TRUE(named(nodes, name)) << name << "\n" << listOf(nodes);
    EXPECT_TRUE(named(nodes, "User Analytics")) << listOf(nodes);
    shot("admin_analytics_users_1440");
    shotDown("admin_analytics_users_1440_end");
    window->resize(900, 900);
    shot("admin_analytics_users_900");
    shotDown("admin_analytics_users_900_end");
    EXPECT_EQ(users->grid()->columns(), 2) << "900 wide: two columns";
    window->resize(1440, 900);

    router().pop();
    ASSERT_TRUE(waitFor([&] { return shown<AdminDashboardContent>("admin-dashboard-content") != nullptr; }));
    content = shown<AdminDashboardContent>("admin-dashboard-content");
    content->selectTab("Spaces");
    ASSERT_TRUE(waitFor([&] { return tile("Space Analytics") != nullptr; }));
    tile("Space Analytics")->clicked();
    SpaceAnalyticsPage* spacesPage = nullptr;
    ASSERT_TRUE(waitFor([&] {
        spacesPage = shown<SpaceAnalyticsPage>("space-analytics-page");
        return spacesPage && spacesPage->shownState() == "data";
    }));
    const auto spaceCards = cardLines(*spacesPage);
    ASSERT_EQ(spaceCards.size(), 6u);
    EXPECT_EQ(spaceCards[0], "Total Spaces " + std::to_string(spaces.size()));
    EXPECT_EQ(spaceCards[2], "Private Spaces " + std::to_string(privateOnes));
    EXPECT_EQ(spaceCards[3], "Total Members " + std::to_string(totalMembers));
    EXPECT_EQ(spaceCards[5], "Active Spaces " + std::to_string(notArchived));
    EXPECT_EQ(spacesPage->topRows().size(), std::min<std::size_t>(5, spaces.size()));
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Total Spaces: " + std::to_string(spaces.size()))) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Space Analytics")) << listOf(nodes);
    shot("admin_analytics_spaces_1440");
    shotDown("admin_analytics_spaces_1440_end");
    window->resize(900, 900);
    shot("admin_analytics_spaces_900");
    shotDown("admin_analytics_spaces_900_end");
    window->resize(1440, 900);

    // The first ranked space opens on the administrators' space page.
    Gtk::Button* open = nullptr;
    for (Gtk::Button* b : everyShown<Gtk::Button>(spacesPage->topRows().front()))
        if (b->get_name().raw().rfind("admin-analytics-open-", 0) == 0) open = b;
    ASSERT_NE(open, nullptr);
    open->clicked();
    ASSERT_TRUE(waitFor([&] { return onScreen("admin-space-detail-page") != nullptr; }));
}

TEST_F(AdminAnalyticsJourneyTest, APlainMemberIsTurnedAwayFromBothPages) {
    ASSERT_NO_FATAL_FAILURE(start(kDemoEmail, 1440, 900));
    const struct {
        const char* location;
        const char* denial;
    } pages[] = {
        {"/admin/users/analytics", "Access denied. Only Quorvane Administrators can access user analytics."},
        {"/admin/spaces/analytics", "Access denied. Only Quorvane Administrators can access space analytics."},
    };
    for (const auto& p : pages) {
        router().push(p.location).ignore();
        ASSERT_TRUE(waitFor([&] { return onScreen("permission-denied") != nullptr; })) << p.location;
        EXPECT_EQ(onScreen("user-analytics-page"), nullptr);
        EXPECT_EQ(onScreen("space-analytics-page"), nullptr);
        const auto nodes = overTheBus();
        EXPECT_TRUE(named(nodes, p.denial)) << listOf(nodes);
        router().pop();
        ASSERT_TRUE(waitFor([&] { return onScreen("permission-denied") == nullptr; }));
    }
    const std::string member = devserver_session::signIn(port, kDemoEmail);
    EXPECT_EQ(devserver_session::call(port, member, "GET", "/admin/spaces"), nlohmann::json(403));
}

}  // namespace
