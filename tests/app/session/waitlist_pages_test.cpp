// The waiting-list pages in a real window over the session's REST client and
// a loopback backend: the management page's query, paging, filters, empty
// and failed states and decisions in place; one application's page with its
// grids and activity log; the keyboard; and an administrator's list and
// decision still on the wire when they sign out, never shown to the next
// member.
#include "tests/app/views/network/network_window_test.h"

#include <gtkmm/checkbutton.h>

#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "app/config/theme/theme_style.h"
#include "app/repositories/waitlist/waitlist_providers.h"
#include "app/views/admin/waitlist/waitlist_application_details_page.h"
#include "app/views/admin/waitlist/waitlist_audit_log.h"
#include "app/views/admin/waitlist/waitlist_dialogs.h"
#include "app/views/admin/waitlist/waitlist_management_page.h"
#include "app/views/admin/waitlist/waitlist_widgets.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/shared/copy_to_clipboard.h"
#include "app/widgets/shared/state_views.h"
#include "platform/ui/virtual_list.h"
#include "tests/app/views/keyboard_walk.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace quorvane::two_member {
namespace {

using Json = nlohmann::ordered_json;

// The applications the backend holds for member A; member B's list is empty.
struct Backend {
    std::mutex mutex;
    std::vector<Json> applications;
    std::map<std::string, std::vector<Json>> audit;
    std::vector<std::string> listQueries;
    std::vector<std::string> decisions;  // "approve <id> <body>", "reject <id> <body>"
    int listStatus = 200;
    int countStatus = 200;
    int oneStatus = 200;
    int auditStatus = 200;
    int rejectStatus = 200;
};

Json application(const std::string& id, const std::string& status, int daysAgo) {
    Json a{{"id", id},
           {"email", id + "@clinic.test"},
           {"applicationData",
            {{"firstName", "Ada"},
             {"lastName", "Lee " + id},
             {"position", "Dentist"},
             {"practiceName", "Bright Smiles"},
             {"npiNumber", "1234567893"},
             {"yearsInPractice", 12},
             {"graduationYear", 2015},
             {"professionalRoles", {{"practiceOwner", true}, {"researcher", true}}}}},
           {"appliedAt", platform::DateTime::utc(2026, 3, 1).addDays(-daysAgo).toIso8601()},
           {"status", status}};
    return a;
}

// The clipboard copies go to, as the test reads it.
class HeldClipboard : public TextClipboard {
public:
    platform::Future<bool> setText(Gtk::Widget&, const std::string& text) override {
        held = text;
        return platform::makeReadyFuture(true);
    }
    std::string held;
};

class WaitlistPagesTest : public NetworkWindowTest {
protected:
    std::vector<platform::ProviderOverride> wiredOverrides() override {
        return {textClipboardProvider.overrideWithValue(std::shared_ptr<TextClipboard>(clipboard))};
    }
    std::shared_ptr<HeldClipboard> clipboard = std::make_shared<HeldClipboard>();
    void addRoutes() override {
        auto& s = server.server();
        s.Get("/api/admin/waitlist", [this](const httplib::Request& req, httplib::Response& res) {
            const auto member = bearerMemberOf(req);
            if (member == kMemberA) listHold.pass();
            std::lock_guard lock(backend.mutex);
            std::string q;
            for (const char* k : {"status", "limit", "offset", "sortBy", "sortOrder"})
                if (req.has_param(k)) q += std::string(q.empty() ? "" : "&") + k + "=" + req.get_param_value(k);
            backend.listQueries.push_back(q);
            if (backend.listStatus != 200) {
                res.status = backend.listStatus;
                res.set_content(R"({"error":"down"})", "application/json");
                return;
            }
            std::vector<Json> matching;
            if (member == kMemberA)
                for (const Json& a : backend.applications)
                    if (!req.has_param("status") || a["status"] == req.get_param_value("status")) matching.push_back(a);
            if (req.get_param_value("sortBy") == "email")
                std::sort(matching.begin(), matching.end(),
                          [](const Json& x, const Json& y) { return x["email"].get<std::string>() < y["email"].get<std::string>(); });
            if (req.get_param_value("sortOrder") == "asc" && req.get_param_value("sortBy") == "applied_at")
                std::reverse(matching.begin(), matching.end());
            if (req.get_param_value("sortOrder") == "desc" && req.get_param_value("sortBy") == "email")
                std::reverse(matching.begin(), matching.end());
            const std::size_t offset = std::stoul(req.get_param_value("offset"));
            const std::size_t limit = std::stoul(req.get_param_value("limit"));
            Json page = Json::array();
            for (std::size_t i = offset; i < matching.size() && i < offset + limit; ++i) page.push_back(matching[i]);
            res.set_content(Json{{"success", true}, {"data", {{"applications", page}}}}.dump(), "application/json");
        });
        s.Get("/api/waitlist/count", [this](const httplib::Request& req, httplib::Response& res) {
            const auto member = bearerMemberOf(req);
            std::lock_guard lock(backend.mutex);
            if (backend.countStatus != 200) {
                res.status = backend.countStatus;
                res.set_content("{}", "application/json");
                return;
            }
            int n = 0;
            if (member == kMemberA)
                for (const Json& a : backend.applications)
                    if (!req.has_param("status") || a["status"] == req.get_param_value("status")) ++n;
            res.set_content(Json{{"count", n}}.dump(), "application/json");
        });
        s.Get(R"(/api/admin/waitlist/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(backend.mutex);
            if (backend.oneStatus != 200) {
                res.status = backend.oneStatus;
                res.set_content(R"({"error":"no"})", "application/json");
                return;
            }
            for (const Json& a : backend.applications)
                if (a["id"] == req.matches[1].str()) {
                    res.set_content(Json{{"success", true}, {"data", a}}.dump(), "application/json");
                    return;
                }
            res.status = 404;
            res.set_content(R"({"error":"Application not found"})", "application/json");
        });
        s.Get(R"(/api/waitlist/([^/]+)/audit)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(backend.mutex);
            if (backend.auditStatus != 200) {
                res.status = backend.auditStatus;
                res.set_content("{}", "application/json");
                return;
            }
            Json list = Json::array();
            for (const Json& e : backend.audit[req.matches[1].str()]) list.push_back(e);
            res.set_content(list.dump(), "application/json");
        });
        auto decide = [this](const char* verb, const char* status) {
            return [this, verb, status](const httplib::Request& req, httplib::Response& res) {
                decisionHold.pass();
                std::lock_guard lock(backend.mutex);
                const std::string id = req.matches[1].str();
                backend.decisions.push_back(std::string(verb) + " " + id + " " + req.body);
                if (std::string(verb) == "reject" && backend.rejectStatus != 200) {
                    res.status = backend.rejectStatus;
                    res.set_content(R"({"success":false,"message":"This application was already decided."})",
                                    "application/json");
                    return;
                }
                for (Json& a : backend.applications)
                    if (a["id"] == id) {
                        a["status"] = status;
                        a["statusChangedAt"] = "2026-03-02T10:05:00Z";
                        if (std::string(verb) == "reject") a["rejectionReason"] = Json::parse(req.body)["reason"];
                        backend.audit[id].push_back({{"id", 99},
                                                     {"waitlistId", id},
                                                     {"action", verb},
                                                     {"performedBy", "admin-1"},
                                                     {"performedAt", "2026-03-02T10:05:00Z"},
                                                     {"ipAddress", "10.0.0.7"}});
                        Json data{{"application", a}, {"email", a["email"]}};
                        if (std::string(verb) == "approve") data["welcomeEmailSent"] = true;
                        res.status = 201;
                        res.set_content(Json{{"success", true},
                                             {"message", std::string(verb) == "approve" ? "Application approved."
                                                                                        : "Application rejected."},
                                             {"data", data}}
                                            .dump(),
                                        "application/json");
                        return;
                    }
                res.status = 404;
                res.set_content(R"({"success":false,"message":"Not found."})", "application/json");
            };
        };
        s.Post(R"(/api/admin/waitlist/approve/([^/]+))", decide("approve", "approved"));
        s.Post(R"(/api/admin/waitlist/reject/([^/]+))", decide("reject", "rejected"));
    }
    static void SetUpTestSuite() {
        viewtest::startGtk();
        ThemeStyle::instance().apply(Brightness::light, false);
    }
    void SetUp() override {
        NetworkWindowTest::SetUp();
        beforeAdvance = [this] {
            if (snackbars && !snackbars->currentMessage().empty()) snacks.insert(snackbars->currentMessage());
        };
    }
    void TearDown() override {
        listHold.release();
        decisionHold.release();
        page = nullptr;
        details = nullptr;
        NetworkWindowTest::TearDown();
    }
    void seed(int pending, int approved, int rejected) {
        std::lock_guard lock(backend.mutex);
        int day = 0;
        for (int i = 0; i < pending; ++i) backend.applications.push_back(application("p" + std::to_string(i), "pending", day++));
        for (int i = 0; i < approved; ++i) backend.applications.push_back(application("a" + std::to_string(i), "approved", day++));
        for (int i = 0; i < rejected; ++i) {
            Json r = application("r" + std::to_string(i), "rejected", day++);
            r["rejectionReason"] = "No licence on file.";
            backend.applications.push_back(r);
        }
    }
    void openPage(int width = 1440, int height = 900) {
        page = Gtk::make_managed<WaitlistManagementPage>(*container);
        showInWindow(*page, width, height);
    }
    void openDetails(const std::string& id, int width = 1440, int height = 900) {
        details = Gtk::make_managed<WaitlistApplicationDetailsPage>(*container, id);
        showInWindow(*details, width, height);
    }
    bool listed(std::size_t n) {
        return until([&] {
            beforeAdvance();
            return page->shownState() == "list" && page->shownApplications().size() == n &&
                   page->list()->builtCount() > 0;
        });
    }
    Gtk::Button* button(Gtk::Widget* root, const std::string& name) {
        for (Gtk::Widget* w : viewtest::findAll(root, name))
            if (auto* b = dynamic_cast<Gtk::Button*>(w); b && b->get_mapped()) return b;
        return nullptr;
    }
    template <class W>
    static W* firstOf(Gtk::Widget* root) {
        if (!root) return nullptr;
        if (auto* w = dynamic_cast<W*>(root)) return w;
        if (auto* c = dynamic_cast<Gtk::Container*>(root))
            for (Gtk::Widget* child : c->get_children())
                if (W* found = firstOf<W>(child)) return found;
        return nullptr;
    }
    bool sawSnack(const std::string& text) {
        return until([&] {
            beforeAdvance();
            return snacks.count(text) > 0;
        });
    }
    std::vector<std::string> decisions() {
        std::lock_guard lock(backend.mutex);
        return backend.decisions;
    }
    std::vector<std::string> listQueries() {
        std::lock_guard lock(backend.mutex);
        return backend.listQueries;
    }
    // The card of an application among the built rows.
    WaitlistApplicationItem* card(const std::string& id) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "waitlist-application-item"))
            if (auto* item = dynamic_cast<WaitlistApplicationItem*>(w); item && item->application().id == id) return item;
        return nullptr;
    }
    void typeInto(Gtk::TextView& view, const std::string& text) {
        view.get_buffer()->set_text(text);
        pumpGtk();
    }

    Backend backend;
    WireHold listHold;
    WireHold decisionHold;
    std::set<std::string> snacks;
    std::function<void()> beforeAdvance;
    WaitlistManagementPage* page = nullptr;
    WaitlistApplicationDetailsPage* details = nullptr;
};

TEST_F(WaitlistPagesTest, TheFirstVisitAsksForPendingNewestFirstWithTheCountsAndLoadMore) {
    seed(21, 3, 1);
    signIn(kMemberA);
    openPage();
    ASSERT_TRUE(listed(20));
    EXPECT_EQ(listQueries().front(), "status=pending&limit=20&offset=0&sortBy=applied_at&sortOrder=desc");
    ASSERT_TRUE(until([&] { return page->stats()->valueOf("Total") == "25"; }));
    EXPECT_EQ(page->stats()->valueOf("Pending"), "21");
    EXPECT_EQ(page->stats()->valueOf("Approved"), "3");
    EXPECT_EQ(page->stats()->valueOf("Rejected"), "1");
    EXPECT_TRUE(page->filters()->chip("Pending")->get_style_context()->has_class("waitlist-chip-selected"));
    EXPECT_FALSE(page->filters()->chip("All")->get_style_context()->has_class("waitlist-chip-selected"));
    EXPECT_TRUE(page->loadMoreShown());
    viewtest::screenshotIfAsked(*window, "waitlist_management_1440");

    // The next page holds one: appended, and no further "Load More".
    page->loadMore();
    ASSERT_TRUE(listed(21));
    EXPECT_EQ(listQueries().back(), "status=pending&limit=20&offset=20&sortBy=applied_at&sortOrder=desc");
    EXPECT_EQ(page->earlierApplications().size(), 20u);
    EXPECT_FALSE(page->loadMoreShown());
}

TEST_F(WaitlistPagesTest, AFullLastPageFollowedByAnEmptyOneKeepsTheListAndDropsTheButton) {
    seed(20, 0, 0);
    signIn(kMemberA);
    openPage();
    ASSERT_TRUE(listed(20));
    EXPECT_TRUE(page->loadMoreShown());
    page->loadMore();
    ASSERT_TRUE(until([&] { return page->shownState() == "list" && !page->loadMoreShown() &&
                                   listQueries().back().find("offset=20") != std::string::npos; }));
    EXPECT_EQ(page->shownApplications().size(), 20u);
}

TEST_F(WaitlistPagesTest, StatusAndSortChangesStartAgainFromTheFirstPage) {
    seed(25, 2, 1);
    signIn(kMemberA);
    openPage();
    ASSERT_TRUE(listed(20));
    page->loadMore();
    ASSERT_TRUE(listed(25));

    // Tapping the chip already selected still resets the paging.
    page->filters()->chip("Pending")->clicked();
    ASSERT_TRUE(listed(20));
    EXPECT_TRUE(page->earlierApplications().empty());
    EXPECT_EQ(page->query().offset, 0);

    page->filters()->chip("All")->clicked();
    ASSERT_TRUE(listed(20));
    EXPECT_EQ(page->query().status, std::nullopt);
    EXPECT_EQ(listQueries().back(), "limit=20&offset=0&sortBy=applied_at&sortOrder=desc");
    ASSERT_TRUE(until([&] { return page->filters()->chip("All")->get_style_context()->has_class("waitlist-chip-selected"); }));

    page->filters()->chooseSort("email_asc");
    ASSERT_TRUE(until([&] { return listQueries().back() == "limit=20&offset=0&sortBy=email&sortOrder=asc"; }));
    ASSERT_TRUE(listed(20));
    EXPECT_EQ(page->shownApplications().front().email, "a0@clinic.test");
}

struct EmptyCase {
    const char* chip;
    std::optional<std::string> status;
    const char* line;
    bool showAll;
};

class WaitlistEmptyStates : public WaitlistPagesTest, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(WaitlistEmptyStates, NameTheStatusAndOfferAllApplications) {
    const EmptyCase& c = GetParam();
    seed(0, 0, 0);
    signIn(kMemberA);
    openPage();
    page->filters()->chip(c.chip)->clicked();
    ASSERT_TRUE(until([&] { return page->shownState() == "empty" && page->query().status == c.status; }));
    EXPECT_TRUE(shown(page, "No applications found"));
    EXPECT_TRUE(shown(page, c.line)) << ::testing::PrintToString(viewtest::visibleLabels(page));
    Gtk::Button* all = button(page, "waitlist-show-all");
    EXPECT_EQ(all != nullptr, c.showAll);
    if (all) {
        all->clicked();
        ASSERT_TRUE(until([&] { return page->shownState() == "empty" && !page->query().status; }));
        EXPECT_TRUE(shown(page, "No waitlist applications."));
    }
}

INSTANTIATE_TEST_SUITE_P(Statuses, WaitlistEmptyStates,
                         ::testing::Values(EmptyCase{"All", std::nullopt, "No waitlist applications.", false},
                                           EmptyCase{"Rejected", std::string("rejected"),
                                                     "No waitlist applications with status \"REJECTED\".", true},
                                           EmptyCase{"Pending", std::string("pending"),
                                                     "No waitlist applications with status \"PENDING\".", true}));

TEST_F(WaitlistPagesTest, AnOutageIsAnErrorWithRetryAndTheCountsSayError) {
    seed(3, 0, 0);
    backend.listStatus = 503;
    backend.countStatus = 503;
    signIn(kMemberA);
    openPage();
    ASSERT_TRUE(until([&] { return page->shownState() == "error"; }));
    EXPECT_TRUE(shown(page, "Error loading applications"));
    EXPECT_FALSE(shown(page, "No applications found"));
    ASSERT_TRUE(until([&] { return page->stats()->valueOf("Pending") == "Error"; }));
    {
        std::lock_guard lock(backend.mutex);
        backend.listStatus = 200;
        backend.countStatus = 200;
    }
    ErrorStateView* error = firstOf<ErrorStateView>(page);
    ASSERT_NE(error, nullptr);
    Gtk::Button* retry = error->state()->retryButton();
    ASSERT_NE(retry, nullptr);
    retry->clicked();
    ASSERT_TRUE(listed(3));
    ASSERT_TRUE(until([&] { return page->stats()->valueOf("Pending") == "3"; }));
}

TEST_F(WaitlistPagesTest, AnApprovalAfterLoadMoreReplacesTheDecidedCardInTheEarlierPage) {
    seed(25, 0, 0);
    signIn(kMemberA);
    openPage();
    ASSERT_TRUE(listed(20));
    page->filters()->chip("All")->clicked();
    ASSERT_TRUE(listed(20));
    page->loadMore();
    ASSERT_TRUE(listed(25));
    page->list()->scrollToKey("p0");
    ASSERT_TRUE(until([&] { return card("p0") && card("p0")->approveButton(); }));
    card("p0")->approveButton()->clicked();
    auto* dialog = dynamic_cast<WaitlistApprovalDialog*>(viewtest::findAll(window.get(), "waitlist-approval-dialog").front());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(shown(window.get(), "Approve application from Ada Lee p0?"));
    dialog->approveButton().clicked();
    // The welcome e-mail went out: the dialog that says so, until "Done".
    ASSERT_TRUE(until([&] { return button(window.get(), "waitlist-approval-done") != nullptr; }));
    EXPECT_TRUE(shown(window.get(), "Successfully approved application for p0@clinic.test"));
    settleFor(std::chrono::milliseconds(200));
    EXPECT_NE(button(window.get(), "waitlist-approval-done"), nullptr);
    button(window.get(), "waitlist-approval-done")->clicked();
    EXPECT_EQ(decisions(), (std::vector<std::string>{"approve p0 "}));
    // No notes: no body. The decided card, in a page "Load More" appended,
    // is the server's record now: no Approve or Reject stays.
    ASSERT_TRUE(until([&] { return !page->earlierApplications().empty() && page->earlierApplications()[0].status == "approved"; }));
    page->list()->scrollToKey("p0");
    ASSERT_TRUE(until([&] { return card("p0") != nullptr && card("p0")->application().status == "approved"; }));
    EXPECT_EQ(card("p0")->approveButton(), nullptr);
    EXPECT_EQ(card("p0")->rejectButton(), nullptr);
}

TEST_F(WaitlistPagesTest, RejectWaitsForAReasonSendsItAsTypedWithTheEmailChoice) {
    seed(2, 0, 0);
    signIn(kMemberA);
    openPage();
    ASSERT_TRUE(listed(2));
    ASSERT_TRUE(until([&] { return card("p1") != nullptr; }));
    card("p1")->rejectButton()->clicked();
    auto* dialog = dynamic_cast<WaitlistRejectionDialog*>(viewtest::findAll(window.get(), "waitlist-rejection-dialog").front());
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->rejectButton().get_sensitive());
    typeInto(dialog->reason().view(), "   ");
    EXPECT_FALSE(dialog->rejectButton().get_sensitive());
    typeInto(dialog->reason().view(), "  No licence on file.  ");
    EXPECT_TRUE(dialog->rejectButton().get_sensitive());
    EXPECT_TRUE(dialog->sendEmail().get_active());
    dialog->sendEmail().set_active(false);
    dialog->rejectButton().clicked();
    ASSERT_TRUE(sawSnack("Application rejected."));
    ASSERT_EQ(decisions().size(), 1u);
    EXPECT_EQ(decisions()[0], R"(reject p1 {"reason":"  No licence on file.  ","sendEmail":false})");
    // The page refreshed: p1 has left the pending list.
    ASSERT_TRUE(listed(1));
    EXPECT_EQ(page->shownApplications()[0].id, "p0");
    ASSERT_TRUE(until([&] { return page->stats()->valueOf("Rejected") == "1"; }));
}

TEST_F(WaitlistPagesTest, ARefusedRejectionKeepsTheTypedReason) {
    seed(1, 0, 0);
    backend.rejectStatus = 409;
    signIn(kMemberA);
    openPage();
    ASSERT_TRUE(listed(1));
    ASSERT_TRUE(until([&] { return card("p0") != nullptr; }));
    card("p0")->rejectButton()->clicked();
    auto* dialog = dynamic_cast<WaitlistRejectionDialog*>(viewtest::findAll(window.get(), "waitlist-rejection-dialog").front());
    ASSERT_NE(dialog, nullptr);
    typeInto(dialog->reason().view(), "Duplicate of an earlier application");
    dialog->rejectButton().clicked();
    ASSERT_TRUE(sawSnack("Error rejecting application: This application was already decided."))
        << ::testing::PrintToString(snacks);
    ASSERT_TRUE(until([&] { return dialog->rejectButton().get_sensitive(); }));
    EXPECT_EQ(viewtest::findAll(window.get(), "waitlist-rejection-dialog").size(), 1u);
    EXPECT_EQ(dialog->reason().text(), "Duplicate of an earlier application");
    EXPECT_EQ(page->shownApplications()[0].status, "pending");
}

TEST_F(WaitlistPagesTest, TheDetailsShowTheAnswersTheRolesAndTheActivityLog) {
    seed(1, 0, 0);
    {
        std::lock_guard lock(backend.mutex);
        backend.applications[0]["applicationData"]["phone"] = "+1 555 0100";
        backend.audit["p0"] = {
            {{"id", 1}, {"waitlistId", "p0"}, {"action", "create"}, {"performedAt", "2026-03-01T08:00:00Z"},
             {"ipAddress", "10.0.0.1"}},
            {{"id", 2}, {"waitlistId", "p0"}, {"action", "view"}, {"performedBy", "admin-1"},
             {"performedAt", "2026-03-01T09:00:00Z"}, {"ipAddress", "10.0.0.2"}, {"notes", ""}},
            {{"id", 3}, {"waitlistId", "p0"}, {"action", "approve"}, {"performedBy", "admin-1"},
             {"performedAt", "2026-03-01T10:00:00Z"}, {"ipAddress", "10.0.0.3"}, {"notes", "Checked the NPI."}},
            {{"id", 4}, {"waitlistId", "p0"}, {"action", "resend"}, {"performedAt", "2026-03-01T11:00:00Z"}}};
    }
    signIn(kMemberA);
    openDetails("p0");
    ASSERT_TRUE(until([&] { return details->shownState() == "application"; }));
    auto* log = dynamic_cast<WaitlistAuditLog*>(viewtest::findAll(details, "waitlist-audit-log").front());
    ASSERT_TRUE(until([&] { return log->shownState() == "list"; }));
    for (const char* text : {"Application Details", "Ada Lee p0", "p0@clinic.test", "PENDING", "Applied", "Personal Information",
                             "First Name", "Ada", "Phone", "+1 555 0100", "Professional Information", "NPI Number",
                             "1234567893", "Years in Practice", "12", "Graduation Year", "2015", "Professional Roles",
                             "Practice Owner", "Researcher", "Activity Log", "Application Submitted", "Application Viewed",
                             "Application Approved", "RESEND", "Notes:", "Checked the NPI.", "IP: 10.0.0.3"})
        EXPECT_TRUE(shown(details, text)) << text;
    // No status change yet: no "Last Updated"; only the approval shows its address.
    EXPECT_FALSE(shown(details, "Last Updated"));
    EXPECT_FALSE(shown(details, "IP: 10.0.0.1"));
    EXPECT_FALSE(shown(details, "IP: 10.0.0.2"));
    EXPECT_EQ(viewtest::findAll(details, "waitlist-audit-admin").size(), 2u);
    EXPECT_EQ(viewtest::findAll(details, "waitlist-audit-notes").size(), 1u);
    EXPECT_EQ(viewtest::findAll(details, "waitlist-copy").size(), 3u);  // phone, e-mail, NPI
    viewtest::screenshotIfAsked(*window, "waitlist_details_1440");
    // A copy: the value on the clipboard, and the label said.
    Gtk::Button* copyPhone = nullptr;
    for (Gtk::Widget* w : viewtest::findAll(details, "waitlist-copy"))
        if (uitest::accessibleOf(*w).name == "Copy Phone") copyPhone = dynamic_cast<Gtk::Button*>(w);
    ASSERT_NE(copyPhone, nullptr);
    copyPhone->clicked();
    ASSERT_TRUE(sawSnack("Phone copied to clipboard"));
    EXPECT_EQ(clipboard->held, "+1 555 0100");
}

TEST_F(WaitlistPagesTest, ApprovingFromTheDetailsRefreshesTheApplicationAndItsLog) {
    seed(1, 0, 0);
    signIn(kMemberA);
    openDetails("p0");
    ASSERT_TRUE(until([&] { return details->shownState() == "application"; }));
    ASSERT_NE(button(details, "waitlist-details-approve"), nullptr);
    button(details, "waitlist-details-approve")->clicked();
    auto* dialog = dynamic_cast<WaitlistApprovalDialog*>(viewtest::findAll(window.get(), "waitlist-approval-dialog").front());
    ASSERT_NE(dialog, nullptr);
    typeInto(dialog->notes().view(), "Known to us.");
    dialog->approveButton().clicked();
    ASSERT_TRUE(until([&] { return button(window.get(), "waitlist-approval-done") != nullptr; }));
    button(window.get(), "waitlist-approval-done")->clicked();
    EXPECT_EQ(decisions(), (std::vector<std::string>{R"(approve p0 {"adminNotes":"Known to us."})"}));
    ASSERT_TRUE(until([&] { return shown(details, "APPROVED") && shown(details, "Application Approved"); }));
    EXPECT_EQ(button(details, "waitlist-details-approve"), nullptr);
    EXPECT_EQ(button(details, "waitlist-details-reject"), nullptr);
    EXPECT_TRUE(shown(details, "Last Updated"));
    EXPECT_TRUE(shown(details, "2/3/2026 at 10:05"));
}

struct DetailsFailure {
    const char* name;
    int oneStatus;
    const char* state;
    const char* text;
};

class WaitlistDetailsFailures : public WaitlistPagesTest, public ::testing::WithParamInterface<DetailsFailure> {};

TEST_P(WaitlistDetailsFailures, ShowTheirOwnState) {
    seed(1, 0, 0);
    backend.oneStatus = GetParam().oneStatus;
    signIn(kMemberA);
    openDetails(GetParam().oneStatus == 200 ? "missing" : "p0");
    ASSERT_TRUE(until([&] { return details->shownState() == GetParam().state; }));
    EXPECT_TRUE(shown(details, GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, WaitlistDetailsFailures,
    ::testing::Values(DetailsFailure{"Unknown", 200, "not-found", "Application Not Found"},
                      DetailsFailure{"Outage", 500, "error", "Error Loading Application"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaitlistPagesTest, AFailedActivityLogSaysSoInTheCard) {
    seed(1, 0, 0);
    backend.auditStatus = 500;
    signIn(kMemberA);
    openDetails("p0");
    ASSERT_TRUE(until([&] { return details->shownState() == "application"; }));
    auto* log = dynamic_cast<WaitlistAuditLog*>(viewtest::findAll(details, "waitlist-audit-log").front());
    ASSERT_TRUE(until([&] { return log->shownState() == "error"; }));
    EXPECT_FALSE(shown(details, "No activity recorded"));
}

TEST_F(WaitlistPagesTest, EveryControlIsReachedByTabAndNamedForWhatItDoes) {
    seed(2, 0, 0);
    signIn(kMemberA);
    openPage();
    ASSERT_TRUE(listed(2));
    ASSERT_TRUE(until([&] { return card("p1") != nullptr; }));
    const auto reached = viewtest::tabWalk(*window, loop, *page->refreshButton());
    std::set<std::string> names;
    for (Gtk::Widget* w : reached) {
        const std::string name = uitest::accessibleOf(*w).name;
        EXPECT_FALSE(name.empty()) << w->get_name();
        names.insert(name);
    }
    for (const char* expected : {"Refresh", "Help", "Show All applications", "Show Pending applications",
                                 "Show Approved applications", "Show Rejected applications", "Sort options",
                                 "Open application from Ada Lee p0", "Approve application from Ada Lee p0",
                                 "Reject application from Ada Lee p0", "Open application from Ada Lee p1"})
        EXPECT_TRUE(names.count(expected)) << expected << " in " << ::testing::PrintToString(names);
}

TEST_F(WaitlistPagesTest, HelpOpensItsThreeBlocksAndCloses) {
    seed(1, 0, 0);
    signIn(kMemberA);
    openPage();
    ASSERT_TRUE(listed(1));
    page->helpButton()->clicked();
    ASSERT_TRUE(until([&] { return button(window.get(), "waitlist-help-close") != nullptr; }));
    for (const char* text : {"Waitlist Management Help", "Managing Applications", "Filtering & Sorting", "Actions",
                             "\u2022 Review pending applications carefully", "\u2022 Refresh to get the latest data",
                             "\u2022 All actions are logged for audit purposes"})
        EXPECT_TRUE(shown(window.get(), text)) << text;
    button(window.get(), "waitlist-help-close")->clicked();
    EXPECT_TRUE(until([&] { return viewtest::findAll(window.get(), "waitlist-help-dialog").empty(); }));
}

TEST_F(WaitlistPagesTest, TheNarrowPageKeepsItsControlsInTheWindow) {
    seed(3, 0, 0);
    signIn(kMemberA);
    openPage(600, 800);
    ASSERT_TRUE(listed(3));
    viewtest::paintFrames(*window, loop, 2);
    EXPECT_LE(window->get_allocated_width(), 640);
    for (const char* name : {"waitlist-sort", "waitlist-refresh", "waitlist-help"}) {
        Gtk::Widget* w = viewtest::findAll(window.get(), name).front();
        int x = 0, y = 0;
        ASSERT_TRUE(w->translate_coordinates(*window, 0, 0, x, y));
        EXPECT_LE(x + w->get_allocated_width(), window->get_allocated_width()) << name;
    }
    viewtest::screenshotIfAsked(*window, "waitlist_management_600");
    window.reset();
    openDetails("p0", 600, 900);
    ASSERT_TRUE(until([&] { return details->shownState() == "application"; }));
    viewtest::paintFrames(*window, loop, 2);
    EXPECT_LE(window->get_allocated_width(), 640);
    viewtest::screenshotIfAsked(*window, "waitlist_details_600");
}

TEST_F(WaitlistPagesTest, AnAdministratorsListAndDecisionStillOnTheWireNeverReachTheNextMember) {
    seed(3, 0, 0);
    signIn(kMemberA);
    openPage();
    ASSERT_TRUE(listed(3));
    ASSERT_TRUE(until([&] { return card("p0") != nullptr; }));
    // A approves p0 and refreshes; both stay on the wire.
    decisionHold.hold();
    card("p0")->approveButton()->clicked();
    auto* dialog = dynamic_cast<WaitlistApprovalDialog*>(viewtest::findAll(window.get(), "waitlist-approval-dialog").front());
    ASSERT_NE(dialog, nullptr);
    dialog->approveButton().clicked();
    ASSERT_TRUE(settleOpen([&] { return decisionHold.arrived() == 1; }));
    listHold.hold();
    page->refreshButton()->clicked();
    ASSERT_TRUE(settleOpen([&] { return listHold.arrived() >= 1; }));

    // A signs out (the app drops A's pages) and B signs in.
    window.reset();
    page = nullptr;
    switchToB();
    listHold.release();
    decisionHold.release();
    settleFor(std::chrono::milliseconds(300));
    snacks.clear();
    openPage();
    ASSERT_TRUE(until([&] { return page->shownState() == "empty"; }));
    settleFor(std::chrono::milliseconds(300));
    pumpGtk();
    EXPECT_TRUE(page->shownApplications().empty());
    EXPECT_TRUE(viewtest::findAll(window.get(), "waitlist-approval-success").empty());
    EXPECT_FALSE(shown(window.get(), "Application approved."));
    EXPECT_TRUE(snacks.empty()) << ::testing::PrintToString(snacks);
    ASSERT_TRUE(until([&] { return page->stats()->valueOf("Pending") == "0"; }));
    EXPECT_FALSE(platform::read(*container, waitlistActionProvider).valueOrNull() &&
                 platform::read(*container, waitlistActionProvider).valueOrNull()->has_value());
}

}  // namespace
}  // namespace quorvane::two_member
