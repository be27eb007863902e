// The administration console as an administrator meets it, the application
// built and wired as main() does, against the local backend program with
// another process reading the window over the accessibility bus:
// alex-morgan opens the admin tab from the rail and reads the platform's
// figures, the pending alert and the badges, and the Spaces tab counts the
// whole directory; Tab walks the Requests tab, a pending request is
// approved in its sheet and "Open" leads to the new space; the "Email
// Templates" tile counts the templates and
// leads to their list, where one is edited and the list shows it; a plain
// member opening "/admin" or the templates is turned away and the program
// refuses that member's token on the console's routes.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <set>

#include "app/config/router/app_router.h"
#include "app/views/admin/dashboard/admin_console_figures.h"
#include "app/views/admin/dashboard/admin_dashboard_page.h"
#include "app/views/admin/dashboard/admin_dashboard_widgets.h"
#include "app/views/admin/dashboard/admin_overview_tab.h"
#include "app/views/admin/email_templates/email_template_editor_page.h"
#include "app/views/admin/email_templates/email_templates_page.h"
#include "app/views/admin/space_requests/admin_space_requests_list_body.h"
#include "app/views/main/nav/c_nav_item.h"
#include "app/views/shared/widgets/input_field.h"
#include "devserver/areas/email_templates/email_templates_api.h"
#include "devserver/server/demo_seed.h"
#include "tests/app/views/a11y/atspi_probe_run.h"
#include "tests/app/views/hosted_window.h"
#include "tests/app/views/keyboard_walk.h"
#include "tests/app/views/themed_screenshot.h"
#include "tests/app/widgets/quorvane/widget_tree.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

constexpr const char* kAdminEmail = "alex.morgan@quorvane.test";

class AdminConsoleJourneyTest : public ProgramJourneyTest {
protected:
    void start(const char* email, int width, int height) {
        wireAsTheStartUp();
        openTheApp(width, height);
        ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage(email, "quorvane-demo", [&](const auto& done) { return waitFor(done); }));
        bearer = devserver_session::signIn(port, kAdminEmail);
        ASSERT_FALSE(bearer.empty());
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    template <class W>
    W* shown(const char* name) {
        return dynamic_cast<W*>(onScreen(name));
    }
    void shot(const std::string& name) {
        int rounds = 0;
        waitFor([&] { return ++rounds > 25; });
        viewtest::screenshotIfAsked(*window, name);
    }
    std::string bearer;
};

TEST_F(AdminConsoleJourneyTest, TheAdministratorOpensTheConsoleFromTheRailAndReadsTheFigures) {
    ASSERT_NO_FATAL_FAILURE(start(kAdminEmail, 1440, 900));
    const auto stats = devserver_session::call(port, bearer, "GET", "/analytics/platform_stats");
    const auto spaces = devserver_session::call(port, bearer, "GET", "/admin/spaces");
    const auto pending = devserver_session::call(port, bearer, "GET", "/api/waitlist/count");
    ASSERT_TRUE(stats.is_object() && spaces.is_object()) << stats.dump() << spaces.dump();

    ASSERT_TRUE(waitFor([&] { return shown<CNavItem>("desktop-rail-admin") != nullptr; }));
    shown<CNavItem>("desktop-rail-admin")->activate();
    AdminOverviewTab* overview = nullptr;
    ASSERT_TRUE(waitFor([&] {
        overview = shown<AdminOverviewTab>("admin-overview-tab");
        return overview && overview->gridState() == "data" && overview->card(3) &&
               overview->card(3)->params().subtitle != "Loading..." && overview->alert();
    }));
    EXPECT_EQ(overview->card(0)->params().value, consoleCompactNumber(stats["totalUsers"].get<std::int64_t>()));
    EXPECT_EQ(overview->card(1)->params().value, consoleCompactNumber(stats["totalSpaces"].get<std::int64_t>()));
    EXPECT_EQ(overview->card(2)->params().value, consoleCompactNumber(stats["totalCases"].get<std::int64_t>()));
    EXPECT_EQ(overview->card(3)->params().subtitle, "Total messages sent");

    auto nodes = overTheBus();
    for (const std::string& name : {std::string("Referral queue"), std::string("Refresh Statistics"),
                                    std::string("Review Applications"), std::string("Invite User"),
                                    "Total Users: " + overview->card(0)->params().value})
        EXPECT_TRUE(named(nodes, name)) << name << "\n" << listOf(nodes);
    EXPECT_TRUE(named(nodes, "16 pending applications. Tap to review.")) << pending.dump() << "\n" << listOf(nodes);
    shot("admin_console_overview_1440");

    auto* content = shown<AdminDashboardContent>("admin-dashboard-content");
    ASSERT_NE(content, nullptr);
    content->selectTab("People");
    AdminPeopleTab* people = nullptr;
    ASSERT_TRUE(waitFor([&] {
        people = shown<AdminPeopleTab>("admin-people-tab");
        return people && dynamic_cast<AdminCountBadge*>(people->tile("Application Queue")->trailing()) &&
               dynamic_cast<AdminCountBadge*>(people->tile("User Directory")->trailing());
    }));
    EXPECT_EQ(dynamic_cast<AdminCountBadge*>(people->tile("Application Queue")->trailing())->shownText(), "16");
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Application Queue. Review and approve registration requests", "push button"))
        << listOf(nodes);
    shot("admin_console_people_1440");

    content->selectTab("Spaces");
    AdminSpacesTab* spacesTab = nullptr;
    ASSERT_TRUE(waitFor([&] {
        spacesTab = shown<AdminSpacesTab>("admin-spaces-tab");
        return spacesTab && spacesTab->statisticsState() == "data";
    }));
    const auto& all = spaces["data"];
    std::size_t privateOnes = 0;
    for (const auto& s : all)
        if (s.value("is_private", false)) ++privateOnes;
    EXPECT_EQ(spacesTab->statistic("Total"), std::to_string(all.size()));
    EXPECT_EQ(spacesTab->statistic("Private"), std::to_string(privateOnes));
    EXPECT_EQ(spacesTab->statistic("Public"), std::to_string(all.size() - privateOnes));
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Total: " + std::to_string(all.size()))) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Create Space", "push button")) << listOf(nodes);
    shot("admin_console_spaces_1440");

    window->resize(900, 900);
    content->selectTab("Overview");
    shot("admin_console_overview_900");
    content->selectTab("People");
    shot("admin_console_people_900");
}

TEST_F(AdminConsoleJourneyTest, APlainMemberOpeningTheConsoleIsTurnedAway) {
    ASSERT_NO_FATAL_FAILURE(start(kDemoEmail, 1440, 900));
    router().push("/admin").ignore();
    ASSERT_TRUE(waitFor([&] { return onScreen("permission-denied") != nullptr; }));
    EXPECT_EQ(onScreen("admin-dashboard-content"), nullptr);
    const auto nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Access denied. Only Quorvane Administrators can access this section.")) << listOf(nodes);
    const std::string member = devserver_session::signIn(port, kDemoEmail);
    for (const char* path : {"/analytics/platform_stats", "/admin/spaces", "/api/waitlist/count",
                             "/admin/space_requests?status=&limit=50&offset=0"}) {
        const auto answer = devserver_session::call(port, member, "GET", path);
        EXPECT_EQ(answer, nlohmann::json(403)) << path;
    }
    const std::string approve = "/admin/space_requests/" + devserver::demoId("space-request", "lakeside-dso") + "/approve";
    EXPECT_EQ(devserver_session::call(port, member, "POST", approve), nlohmann::json(403));
    const auto pending = devserver_session::call(port, bearer, "GET", "/admin/space_requests?status=pending&limit=50&offset=0");
    EXPECT_EQ(pending["data"]["requests"].size(), 1u) << "the member's approval changed nothing";
}

TEST_F(AdminConsoleJourneyTest, TheAdministratorApprovesARequestAndOpensTheNewSpace) {
    ASSERT_NO_FATAL_FAILURE(start(kAdminEmail, 1440, 900));
    const std::string requestId = devserver::demoId("space-request", "lakeside-dso");
    ASSERT_TRUE(waitFor([&] { return shown<CNavItem>("desktop-rail-admin") != nullptr; }));
    shown<CNavItem>("desktop-rail-admin")->activate();
    AdminDashboardContent* content = nullptr;
    ASSERT_TRUE(waitFor([&] { return (content = shown<AdminDashboardContent>("admin-dashboard-content")) != nullptr; }));
    content->selectTab("Requests");
    using Body = AdminSpaceRequestsListBody;
    Body::RequestCard* card = nullptr;
    ASSERT_TRUE(waitFor([&] { return (card = shown<Body::RequestCard>(("space-request-card-" + requestId).c_str())); }));
    auto nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Lakeside Dental Partners, pending", "push button")) << listOf(nodes);
    shot("admin_console_requests_1440");

    // Tab walks the chips and the cards, each a named control on the bus.
    auto* body = shown<Body>("admin-space-requests");
    ASSERT_NE(body, nullptr);
    const auto focusable = viewtest::focusableUnder(*body);
    ASSERT_FALSE(focusable.empty());
    const auto reached = viewtest::tabWalk(*window, loop, *focusable.front());
    std::set<std::string> tabbed;
    for (Gtk::Widget* w : reached) {
        if (!w->is_ancestor(*body) && w != body) continue;
        const std::string n = viewtest::accessibleName(*w);
        EXPECT_FALSE(n.empty()) << w->get_name();
        tabbed.insert(n);
    }
    for (const std::string& name : {std::string("All"), std::string("Pending"), std::string("Contacted"),
                                    std::string("Approved"), std::string("Closed"),
                                    std::string("Lakeside Dental Partners, pending")}) {
        EXPECT_TRUE(tabbed.count(name)) << name << " in " << ::testing::PrintToString(tabbed);
        EXPECT_TRUE(named(nodes, name)) << name << "\n" << listOf(nodes);
    }

    window->resize(900, 900);
    shot("admin_console_requests_900");
    card->clicked();
    Body::RequestDetailSheet* sheet = nullptr;
    ASSERT_TRUE(waitFor([&] { return (sheet = shown<Body::RequestDetailSheet>("space-request-sheet")) != nullptr; }));
    shot("admin_console_request_sheet_900");
    window->resize(1440, 900);
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Approve and create space", "push button")) << listOf(nodes);
    shot("admin_console_request_sheet_1440");
    auto* approve = dynamic_cast<Gtk::Button*>(onScreen("space-request-approve"));
    ASSERT_NE(approve, nullptr);
    approve->clicked();
    ASSERT_TRUE(waitFor([&] { return onScreen("space-request-sheet") == nullptr && onScreen("space-request-created"); }));
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Open", "push button")) << listOf(nodes);
    EXPECT_TRUE(viewtest::showsText(window.get(), "Space created for Lakeside Dental Partners.")) << listOf(nodes);
    const auto approved = devserver_session::call(port, bearer, "GET", "/admin/space_requests?status=approved&limit=50&offset=0");
    bool listedApproved = false;
    for (const auto& r : approved["data"]["requests"])
        if (r["id"] == requestId) listedApproved = true;
    EXPECT_TRUE(listedApproved) << approved.dump();

    Gtk::Button* open = nullptr;
    for (auto* b : uitest::descendantsOf<Gtk::Button>(*onScreen("space-request-created")))
        if (b->get_label() == "Open" || viewtest::showsText(b, "Open")) open = b;
    ASSERT_NE(open, nullptr);
    open->clicked();
    std::string spaceId;
    const auto spaces = devserver_session::call(port, bearer, "GET", "/admin/spaces");
    for (const auto& sp : spaces["data"])
        if (sp.value("space_name", "") == "Lakeside Dental Partners") spaceId = sp.value("id", "");
    ASSERT_FALSE(spaceId.empty()) << spaces.dump();
    ASSERT_TRUE(waitFor([&] { return router().location() == "/space/" + spaceId; })) << router().location();
    EXPECT_TRUE(waitFor([&] { return viewtest::showsText(window.get(), "Lakeside Dental Partners"); }));
    shot("admin_console_new_space_1440");
}

TEST_F(AdminConsoleJourneyTest, TheAdministratorEditsATemplateFromThePeopleTabAndTheListShowsIt) {
    ASSERT_NO_FATAL_FAILURE(start(kAdminEmail, 1440, 900));
    const auto templates = devserver_session::call(port, bearer, "GET", "/api/admin/emails/templates");
    ASSERT_TRUE(templates.is_object()) << templates.dump();
    const std::size_t count = templates["data"]["templates"].size();

    ASSERT_TRUE(waitFor([&] { return shown<CNavItem>("desktop-rail-admin") != nullptr; }));
    shown<CNavItem>("desktop-rail-admin")->activate();
    AdminDashboardContent* content = nullptr;
    ASSERT_TRUE(waitFor([&] { return (content = shown<AdminDashboardContent>("admin-dashboard-content")) != nullptr; }));
    content->selectTab("People");
    AdminPeopleTab* people = nullptr;
    ASSERT_TRUE(waitFor([&] {
        people = shown<AdminPeopleTab>("admin-people-tab");
        return people && dynamic_cast<AdminCountBadge*>(people->tile("Email Templates")->trailing());
    }));
    EXPECT_EQ(dynamic_cast<AdminCountBadge*>(people->tile("Email Templates")->trailing())->shownText(),
              std::to_string(count) + " templates");
    auto nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Email Templates. Configure invitation and notification emails", "push button"))
        << listOf(nodes);

    people->tile("Email Templates")->clicked();
    EmailTemplatesPage* list = nullptr;
    ASSERT_TRUE(waitFor([&] {
        list = shown<EmailTemplatesPage>("email-templates-page");
        return list && list->shownState() == "list";
    }));
    ASSERT_EQ(list->items().size(), count);
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Invitation. {{inviter_name}} invited you to Quorvane", "push button")) << listOf(nodes);
    shot("admin_email_templates_1440");
    for (EmailTemplateItem* item : list->items())
        if (item->emailTemplate().name == "Invitation") item->clicked();
    EmailTemplateEditorPage* editor = nullptr;
    ASSERT_TRUE(waitFor([&] {
        editor = shown<EmailTemplateEditorPage>("email-template-editor-page");
        return editor && editor->shownState() == "editor";
    }));
    EXPECT_EQ(editor->templateId(), devserver::EmailTemplatesApi::seededTemplateId("invitation"));
    window->resize(900, 900);
    shot("admin_email_template_editor_900");
    window->resize(1440, 900);
    editor->nameField()->setText("Colleague Invitation");
    editor->subjectField()->setText("Join {{inviter_name}} on Quorvane");
    ASSERT_TRUE(waitFor([&] { return editor->saveButton()->get_visible(); }));
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Save", "push button")) << listOf(nodes);
    shot("admin_email_template_editor_1440");
    editor->saveButton()->clicked();
    ASSERT_TRUE(waitFor([&] {
        list = shown<EmailTemplatesPage>("email-templates-page");
        return list && list->shownState() == "list" && !shown<EmailTemplateEditorPage>("email-template-editor-page") &&
               list->items().size() == count && list->items()[3]->lines()[0] == "Colleague Invitation";
    }));
    EXPECT_EQ(list->items()[3]->lines()[1], "Join {{inviter_name}} on Quorvane");
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Colleague Invitation. Join {{inviter_name}} on Quorvane", "push button")) << listOf(nodes);
    const auto stored = devserver_session::call(
        port, bearer, "GET", "/api/admin/emails/templates/" + devserver::EmailTemplatesApi::seededTemplateId("invitation"));
    EXPECT_EQ(stored["data"]["name"], "Colleague Invitation");
    window->resize(900, 900);
    shot("admin_email_templates_900");
}

TEST_F(AdminConsoleJourneyTest, APlainMemberOpeningTheTemplatesIsTurnedAwayAndRefusedByTheProgram) {
    ASSERT_NO_FATAL_FAILURE(start(kDemoEmail, 1440, 900));
    router().push("/admin/emails/templates").ignore();
    ASSERT_TRUE(waitFor([&] { return onScreen("permission-denied") != nullptr; }));
    EXPECT_EQ(onScreen("email-templates-page"), nullptr);
    const auto nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Access denied. Only Quorvane Administrators can access email templates.")) << listOf(nodes);
    const std::string member = devserver_session::signIn(port, kDemoEmail);
    const std::string one = "/api/admin/emails/templates/" + devserver::EmailTemplatesApi::seededTemplateId("welcome");
    EXPECT_EQ(devserver_session::call(port, member, "GET", "/api/admin/emails/templates"), nlohmann::json(403));
    EXPECT_EQ(devserver_session::call(port, member, "GET", one), nlohmann::json(403));
    EXPECT_EQ(devserver_session::call(port, member, "PUT", one, nlohmann::json{{"name", "N"}, {"subject", "S"}, {"body", "B"}}),
              nlohmann::json(403));
    EXPECT_EQ(devserver_session::call(port, bearer, "GET", one)["data"]["name"], "Welcome") << "nothing changed";
}

}  // namespace
