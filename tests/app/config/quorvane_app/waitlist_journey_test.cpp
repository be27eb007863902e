// The waiting list as an administrator meets it: the application built and
// wired as main() does, in a real window. Against the local backend in this
// process, the console's "Waiting list" button leads an administrator to
// the page, and a plain member following a link is turned away from both
// pages. Against the local backend program, with another process reading
// the window over the accessibility bus: alex-morgan sees the counts,
// filters, loads more, rejects one with a reason and the e-mail box
// cleared, opens another and approves it; the counts and the activity log
// follow, Tab reaches every control and each is named by what it does. The
// program answers a plain member's token, and none, with a refusal on every
// administrator route.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <gtkmm/checkbutton.h>

#include <set>

#include "app/config/router/app_router.h"
#include "app/config/router/records/admin.h"
#include "app/views/admin/waitlist/waitlist_application_details_page.h"
#include "app/views/admin/waitlist/waitlist_audit_log.h"
#include "app/views/admin/waitlist/waitlist_dialogs.h"
#include "app/views/admin/waitlist/waitlist_management_page.h"
#include "app/views/admin/waitlist/waitlist_widgets.h"
#include "app/views/deferred/deferred_page.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "devserver/areas/waitlist/waitlist_api.h"
#include "platform/ui/virtual_list.h"
#include "tests/app/views/a11y/atspi_probe_run.h"
#include "tests/app/views/keyboard_walk.h"
#include "tests/app/views/visible_labels.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

using BusNode = a11y_probe::TreeNode;
constexpr const char* kAdminEmail = "alex.morgan@quorvane.test";

bool showsText(Gtk::Widget* root, const std::string& text) {
    const auto all = viewtest::visibleLabels(root);
    return std::find(all.begin(), all.end(), text) != all.end();
}

Gtk::Widget* mappedIn(Gtk::Widget* root, const std::string& name) {
    for (Gtk::Widget* w : viewtest::findAll(root, name))
        if (w->get_mapped()) return w;
    return nullptr;
}

// -- the wiring, against the backend in this process ---------------------------

class WaitlistWiringTest : public AppJourneyTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
        // The pages' code units, as they load.
        openTheApp(1280, 900, {codeUnitsProvider.overrideWith([this](platform::Ref) {
                       return std::make_shared<CodeUnits>([this](const std::string& unit) {
                           loaded.push_back(unit);
                           return platform::makeReadyFuture();
                       });
                   })});
    }
    std::vector<std::string> loaded;
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    WaitlistManagementPage* page() { return dynamic_cast<WaitlistManagementPage*>(mappedIn(window.get(), "waitlist-management-page")); }
};

TEST_F(WaitlistWiringTest, AnAdministratorReachesTheWaitingListFromTheConsole) {
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage(kAdminEmail));
    router().push("/admin").ignore();
    ASSERT_TRUE(runAdvancing([&] { return mappedIn(window.get(), "admin-quick-review-applications") != nullptr; }));
    dynamic_cast<Gtk::Button*>(mappedIn(window.get(), "admin-quick-review-applications"))->clicked();
    ASSERT_TRUE(runAdvancing([&] { return page() && page()->shownState() == "list"; }));
    EXPECT_EQ(router().location(), "/admin/waitlist");
    EXPECT_EQ(page()->query().status, std::optional<std::string>("pending"));
    ASSERT_TRUE(runAdvancing([&] { return page()->stats()->valueOf("Pending") == "16"; }));
    EXPECT_EQ(page()->shownApplications().size(), 16u);

    // One application, on its own route.
    const std::string id = devserver::WaitlistApi::seededApplicationId(22);
    WaitlistApplicationDetailsPageRoute route;
    route.applicationId = id;
    router().push(route.location()).ignore();
    WaitlistApplicationDetailsPage* details = nullptr;
    ASSERT_TRUE(runAdvancing([&] {
        details = dynamic_cast<WaitlistApplicationDetailsPage*>(mappedIn(window.get(), "waitlist-application-details-page"));
        return details && details->shownState() == "application";
    }));
    EXPECT_TRUE(showsText(details, "We could not verify the licence number you gave."));
    // Each page's code loaded on its first use.
    EXPECT_EQ(std::count(loaded.begin(), loaded.end(), "waitlist_management"), 1);
    EXPECT_EQ(std::count(loaded.begin(), loaded.end(), "waitlist_application_details"), 1);
}

struct DeniedCase {
    const char* name;
    bool details;
    const char* text;
};

class WaitlistDenied : public WaitlistWiringTest, public ::testing::WithParamInterface<DeniedCase> {};

TEST_P(WaitlistDenied, APlainMemberFollowingALinkIsTurnedAway) {
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage(kDemoEmail));
    std::string location = WaitlistManagementPageRoute{}.location();
    if (GetParam().details) {
        WaitlistApplicationDetailsPageRoute route;
        route.applicationId = devserver::WaitlistApi::seededApplicationId(0);
        location = route.location();
    }
    router().push(location).ignore();
    ASSERT_TRUE(runAdvancing([&] { return showsText(mappedIn(window.get(), "permission-denied"), GetParam().text); }));
    EXPECT_EQ(mappedIn(window.get(), "waitlist-management-page"), nullptr);
    EXPECT_EQ(mappedIn(window.get(), "waitlist-application-details-page"), nullptr);
    EXPECT_EQ(requestsTo("GET /api/admin/waitlist"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, WaitlistDenied,
    ::testing::Values(DeniedCase{"Management", false, "Access denied. Only Quorvane Administrators can access waitlist management."},
                      DeniedCase{"Details", true, "Access denied. Only Quorvane Administrators can view application details."}),
    [](const auto& info) { return std::string(info.param.name); });

// -- the journey, against the program ------------------------------------------

class WaitlistProgramJourneyTest : public ProgramJourneyTest {
protected:
    void start(int width, int height) {
        wireAsTheStartUp();
        openTheApp(width, height);
        ASSERT_NO_FATAL_FAILURE(
            signInFromTheLoginPage(kAdminEmail, "quorvane-demo", [&](const auto& done) { return waitFor(done); }));
        bearer = devserver_session::signIn(port, kAdminEmail);
        ASSERT_FALSE(bearer.empty());
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    WaitlistManagementPage* page() { return dynamic_cast<WaitlistManagementPage*>(mappedIn(window.get(), "waitlist-management-page")); }
    WaitlistApplicationDetailsPage* details() {
        return dynamic_cast<WaitlistApplicationDetailsPage*>(mappedIn(window.get(), "waitlist-application-details-page"));
    }
    bool listed(std::size_t n) {
        return waitFor([&] {
            return page() && page()->shownState() == "list" && page()->shownApplications().size() == n &&
                   page()->list()->builtCount() > 0;
        });
    }
    WaitlistApplicationItem* card(const std::string& id) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "waitlist-application-item"))
            if (auto* item = dynamic_cast<WaitlistApplicationItem*>(w); item && item->application().id == id) return item;
        return nullptr;
    }
    template <class D>
    D* dialog(const char* name) {
        auto all = viewtest::findAll(window.get(), name);
        return all.empty() ? nullptr : dynamic_cast<D*>(all.front());
    }
    Gtk::Button* button(const char* name) { return dynamic_cast<Gtk::Button*>(mappedIn(window.get(), name)); }
    nlohmann::json onTheServer(const std::string& id) {
        return devserver_session::call(port, bearer, "GET", "/api/admin/waitlist/" + id);
    }
    void shot(const std::string& name) {
        int rounds = 0;
        waitFor([&] { return ++rounds > 25; });
        viewtest::screenshotIfAsked(*window, name);
    }

    std::string bearer;
};

TEST_F(WaitlistProgramJourneyTest, AnAdministratorFiltersDecidesAndReadsTheActivityLog) {
    ASSERT_NO_FATAL_FAILURE(start(1440, 900));
    router().push("/admin").ignore();
    ASSERT_TRUE(waitFor([&] { return button("admin-quick-review-applications") != nullptr; }));
    button("admin-quick-review-applications")->clicked();
    ASSERT_TRUE(listed(16));
    ASSERT_TRUE(waitFor([&] { return page()->stats()->valueOf("Total") == "30"; }));
    EXPECT_EQ(page()->stats()->valueOf("Pending"), "16");
    EXPECT_EQ(page()->stats()->valueOf("Approved"), "6");
    EXPECT_EQ(page()->stats()->valueOf("Rejected"), "4");
    EXPECT_FALSE(page()->loadMoreShown());
    const std::string first = devserver::WaitlistApi::seededApplicationId(0);
    ASSERT_TRUE(waitFor([&] { return card(first) != nullptr; }));
    const std::string firstName = card(first)->application().displayName();

    // Over the bus, every control says what it does.
    auto nodes = overTheBus();
    for (const std::string& name :
         {std::string("Refresh"), std::string("Help"), std::string("Sort options"), std::string("Show All applications"),
          std::string("Show Pending applications"), std::string("Show Rejected applications"),
          "Open application from " + firstName, "Approve application from " + firstName,
          "Reject application from " + firstName})
        EXPECT_TRUE(named(nodes, name)) << name << "\n" << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Pending: 16")) << listOf(nodes);
    shot("waitlist_journey_page_1440");

    // Filters: the rejected ones, then all of them, twenty and "Load More".
    page()->filters()->chip("Rejected")->clicked();
    ASSERT_TRUE(listed(4));
    for (const auto& a : page()->shownApplications()) EXPECT_EQ(a.status, "rejected");
    page()->filters()->chip("All")->clicked();
    ASSERT_TRUE(listed(20));
    EXPECT_TRUE(page()->loadMoreShown());
    // The footer, scrolled to.
    page()->list()->scrollToKey(page()->list()->keys().back());
    ASSERT_TRUE(waitFor([&] { return button("waitlist-load-more") != nullptr; }));
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Load More", "push button")) << listOf(nodes);
    page()->loadMore();
    ASSERT_TRUE(listed(30));
    EXPECT_FALSE(page()->loadMoreShown());
    page()->filters()->chip("Pending")->clicked();
    ASSERT_TRUE(listed(16));

    // Tab reaches the page's controls, each named.
    const auto reached = viewtest::tabWalk(*window, loop, *page()->refreshButton());
    std::set<std::string> tabbed;
    for (Gtk::Widget* w : reached) {
        const std::string n = accessibleName(*w);
        EXPECT_FALSE(n.empty()) << w->get_name();
        tabbed.insert(n);
    }
    for (const std::string& name : {std::string("Help"), std::string("Sort options"), std::string("Show Rejected applications"),
                                    "Approve application from " + firstName, "Reject application from " + firstName})
        EXPECT_TRUE(tabbed.count(name)) << name << " in " << ::testing::PrintToString(tabbed);

    // A rejection with a reason and no e-mail.
    ASSERT_TRUE(waitFor([&] { return card(first) != nullptr; }));
    card(first)->rejectButton()->clicked();
    WaitlistRejectionDialog* reject = nullptr;
    ASSERT_TRUE(waitFor([&] { return (reject = dialog<WaitlistRejectionDialog>("waitlist-rejection-dialog")) != nullptr; }));
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Rejection Reason *")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Send rejection email", "check box")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Reject", "push button")) << listOf(nodes);
    reject->reason().setText("We could not verify the NPI number.");
    reject->sendEmail().set_active(false);
    shot("waitlist_journey_reject_dialog");
    reject->rejectButton().clicked();
    ASSERT_TRUE(waitFor([&] { return onTheServer(first).is_object() && onTheServer(first)["data"]["status"] == "rejected"; }));
    EXPECT_EQ(onTheServer(first)["data"]["rejectionReason"], "We could not verify the NPI number.");
    ASSERT_TRUE(listed(15));
    ASSERT_TRUE(waitFor([&] { return page()->stats()->valueOf("Rejected") == "5"; }));
    EXPECT_EQ(page()->stats()->valueOf("Pending"), "15");

    // Another, opened in full and approved there.
    const std::string second = devserver::WaitlistApi::seededApplicationId(1);
    ASSERT_TRUE(waitFor([&] { return card(second) != nullptr; }));
    dynamic_cast<MTappable*>(card(second)->openTarget())->activate();
    ASSERT_TRUE(waitFor([&] { return details() && details()->shownState() == "application"; }));
    EXPECT_EQ(router().location(), "/admin/waitlist/application/" + second);
    auto* log = dynamic_cast<WaitlistAuditLog*>(mappedIn(window.get(), "waitlist-audit-log"));
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(waitFor([&] { return log->shownState() == "list"; }));
    EXPECT_TRUE(showsText(details(), "Application Submitted"));
    shot("waitlist_journey_details_1440");
    button("waitlist-details-approve")->clicked();
    WaitlistApprovalDialog* approve = nullptr;
    ASSERT_TRUE(waitFor([&] { return (approve = dialog<WaitlistApprovalDialog>("waitlist-approval-dialog")) != nullptr; }));
    approve->notes().setText("Known practice.");
    approve->approveButton().clicked();
    ASSERT_TRUE(waitFor([&] { return button("waitlist-approval-done") != nullptr; }));
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Application Approved!")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Done", "push button")) << listOf(nodes);
    shot("waitlist_journey_approved_dialog");
    button("waitlist-approval-done")->clicked();
    ASSERT_TRUE(waitFor([&] { return details() && showsText(details(), "APPROVED"); }));
    EXPECT_EQ(button("waitlist-details-approve"), nullptr);
    log = dynamic_cast<WaitlistAuditLog*>(mappedIn(window.get(), "waitlist-audit-log"));
    ASSERT_TRUE(waitFor([&] { return log && log->shownState() == "list" && showsText(details(), "Application Approved"); }));
    EXPECT_TRUE(showsText(details(), "Known practice."));
    EXPECT_EQ(onTheServer(second)["data"]["status"], "approved");

    // Back on the list: the counts followed.
    router().pop();
    ASSERT_TRUE(waitFor([&] { return page() && page()->stats()->valueOf("Approved") == "7"; }));
    EXPECT_EQ(page()->stats()->valueOf("Pending"), "14");
}

TEST_F(WaitlistProgramJourneyTest, TheNarrowPageAndItsApplication) {
    ASSERT_NO_FATAL_FAILURE(start(600, 900));
    router().push(WaitlistManagementPageRoute{}.location()).ignore();
    ASSERT_TRUE(listed(16));
    shot("waitlist_journey_page_600");
    WaitlistApplicationDetailsPageRoute route;
    route.applicationId = devserver::WaitlistApi::seededApplicationId(22);
    router().push(route.location()).ignore();
    ASSERT_TRUE(waitFor([&] { return details() && details()->shownState() == "application"; }));
    auto* log = dynamic_cast<WaitlistAuditLog*>(mappedIn(window.get(), "waitlist-audit-log"));
    ASSERT_TRUE(waitFor([&] { return log && log->shownState() == "list"; }));
    EXPECT_TRUE(showsText(details(), "Rejection Details"));
    shot("waitlist_journey_details_600");
}

TEST_F(WaitlistProgramJourneyTest, TheProgramRefusesAPlainMemberAndNoTokenOnEveryAdministratorRoute) {
    const std::string member = devserver_session::signIn(port);
    ASSERT_FALSE(member.empty());
    const std::string id = devserver::WaitlistApi::seededApplicationId(0);
    const std::pair<const char*, std::string> routes[] = {
        {"GET", "/api/admin/waitlist"},          {"GET", "/api/admin/waitlist/" + id},
        {"GET", "/api/waitlist/" + id + "/audit"}, {"GET", "/api/waitlist/count"},
        {"POST", "/api/admin/waitlist/approve/" + id}, {"POST", "/api/admin/waitlist/reject/" + id}};
    httplib::Client bare("127.0.0.1", port);
    for (const auto& [method, path] : routes) {
        EXPECT_EQ(devserver_session::call(port, member, method, path, {{"reason", "x"}}), nlohmann::json(403)) << path;
        auto none = std::string(method) == "GET" ? bare.Get(path) : bare.Post(path, R"({"reason":"x"})", "application/json");
        ASSERT_TRUE(none) << path;
        EXPECT_EQ(none->status, 401) << path;
    }
    // Nothing was decided.
    const std::string admin = devserver_session::signIn(port, kAdminEmail);
    EXPECT_EQ(devserver_session::call(port, admin, "GET", "/api/admin/waitlist/" + id)["data"]["status"], "pending");
}

}  // namespace
