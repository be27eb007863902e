// The school's two dashboard cards in the application built as main()
// builds it, against the local backend in this process. Helen Brooks opens
// the University of Michigan school, reads the glance card's counts and next
// steps through the accessibility tree, follows a step to its page and opens
// "Competency dashboard" from the members tab, counts by EPA domain, keeps
// the students at risk, finds one by name and saves a CSV export through the
// desktop's chooser; Sam Okafor, a student there, sees neither card and
// cannot load the dashboard.
#include <atk/atk.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>

#include <fstream>
#include <sstream>

#include "app/config/router/app_router.h"
#include "app/config/router/records/spaces.h"
#include "app/db/db_helper.h"
#include "app/services/export/export_file_saver.h"
#include "app/views/cbde/dean/coda_export_sheet.h"
#include "app/views/cbde/dean/cohort_dashboard_page.h"
#include "app/views/cbde/dean/competency_framework_page.h"
#include "app/views/cbde/dean/dean_providers.h"
#include "app/views/cbde/dean/school_glance_card.h"
#include "app/views/spaces/portfolio/student_portfolio.h"
#include "devserver/server/demo_seed.h"
#include "platform/state/providers.h"
#include "platform/ui/selection_controls.h"
#include "platform/ui/share_service.h"
#include "tests/app/journeys/saving_share_desktop.h"
#include "tests/app/config/quorvane_app/app_journey.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {


class SchoolDashboardsJourneyTest : public AppJourneyTest {
protected:
    void signIn(const std::string& email, int width, int height) {
        wireAsTheStartUp();
        LocalDatabaseSettings settings;
        settings.directory = dir;
        desktop->savePath = dir + "/cohort-export.csv";
        openTheApp(width, height,
                   {localDatabaseProvider.overrideWithValue(std::make_shared<LocalDatabase>(settings)),
                    exportShareServiceProvider.overrideWithValue(std::make_shared<platform::ShareService>(desktop))});
        ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage(email, kDemoPassword));
    }
    std::string school() const { return devserver::demoId("space", "umich-dentistry"); }
    void openSchool() {
        SpaceDetailPageRoute route;
        route.spaceId = school();
        AppRouter::authenticatedRouterConfig(*container)->push(route.location()).ignore();
        ASSERT_TRUE(runAdvancing([&] { return mapped(onScreen("space-tab-members")); }));
    }
    std::string location() { return AppRouter::authenticatedRouterConfig(*container)->location(); }
    static bool mapped(Gtk::Widget* w) { return w != nullptr && w->get_mapped(); }
    void press(Gtk::Widget& widget) {
        viewtest::pressAccessibly(widget, loop);
    }
    // Every accessible node's name and role under the window; with
    // `showingOnly`, only those on screen.
    static void walk(AtkObject* node, std::vector<std::pair<std::string, AtkRole>>& out, bool showingOnly,
                     int depth = 0) {
        if (!node || depth > 80) return;
        AtkStateSet* states = atk_object_ref_state_set(node);
        const bool showing = states && atk_state_set_contains_state(states, ATK_STATE_SHOWING);
        if (states) g_object_unref(states);
        if (showingOnly && !showing) return;
        if (const char* n = atk_object_get_name(node)) out.emplace_back(n, atk_object_get_role(node));
        const int count = atk_object_get_n_accessible_children(node);
        for (int i = 0; i < count; ++i) {
            AtkObject* child = atk_object_ref_accessible_child(node, i);
            walk(child, out, showingOnly, depth + 1);
            if (child) g_object_unref(child);
        }
    }
    std::vector<std::pair<std::string, AtkRole>> tree() {
        std::vector<std::pair<std::string, AtkRole>> all;
        walk(gtk_widget_get_accessible(GTK_WIDGET(window->gobj())), all, true);
        return all;
    }
    bool treeHas(const std::string& name, std::optional<AtkRole> role = std::nullopt) {
        for (const auto& [n, r] : tree())
            if (n == name && (!role || r == *role)) return true;
        return false;
    }
    void shoot(const std::string& name) {
        viewtest::paintFrames(*window, loop, 2);
        viewtest::screenshotIfAsked(*window, name);
    }
    static Gtk::Button* buttonLabelled(Gtk::Widget* root, const std::string& label) {
        if (auto* b = dynamic_cast<Gtk::Button*>(root); b && b->get_label() == label && b->get_mapped()) return b;
        if (auto* c = dynamic_cast<Gtk::Container*>(root))
            for (Gtk::Widget* child : c->get_children())
                if (Gtk::Button* found = buttonLabelled(child, label)) return found;
        return nullptr;
    }
    Gtk::Button* shownButton(const std::string& label) {
        for (Gtk::Window* w : Gtk::Window::list_toplevels())
            if (Gtk::Button* b = buttonLabelled(w, label)) return b;
        return nullptr;
    }
    std::vector<std::string> nameCells() {
        std::vector<std::string> out;
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "cohort-name-cell"))
            if (w->get_mapped()) out.push_back(atk_object_get_name(gtk_widget_get_accessible(w->gobj())));
        return out;
    }
    void openTheDashboard() {
        ASSERT_NO_FATAL_FAILURE(openSchool());
        press(*onScreen("space-tab-members"));
        ASSERT_TRUE(runAdvancing([&] { return mapped(onScreen("dean-view-entry-button")); }));
        press(*onScreen("dean-view-entry-button"));
        ASSERT_TRUE(runAdvancing([&] { return location() == "/cbde/schools/" + school() + "/cohort"; })) << location();
    }
    // On the export sheet showing: the first CSV, exported and saved through
    // the desktop's chooser; `text` is what the file holds.
    void exportTheFirstCsv(const std::string& shot, std::string& text) {
        Gtk::RadioButton* csv = nullptr;
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "coda-format")) {
            const std::string name = atk_object_get_name(gtk_widget_get_accessible(w->gobj()));
            if (!csv && name.find("CSV") != std::string::npos) csv = dynamic_cast<Gtk::RadioButton*>(w);
        }
        ASSERT_NE(csv, nullptr);
        press(*csv);
        EXPECT_TRUE(csv->get_active());
        shoot(shot);
        press(*onScreen("coda-export"));
        ASSERT_TRUE(runAdvancing([&] { return shownButton("Save a copy") != nullptr; }));
        shownButton("Save a copy")->clicked();
        ASSERT_TRUE(runAdvancing([&] { return treeHas("Export ready"); }));
        std::ifstream in(desktop->savePath, std::ios::binary);
        std::stringstream read;
        read << in.rdbuf();
        text = read.str();
    }
    std::shared_ptr<journeys::SavingShareDesktop> desktop = std::make_shared<journeys::SavingShareDesktop>();
};

TEST_F(SchoolDashboardsJourneyTest, HelenReadsHerSchoolAtAGlanceFollowsAStepAndOpensTheDashboard) {
    ASSERT_NO_FATAL_FAILURE(signIn("helen.brooks@quorvane.test", 1440, 900));
    ASSERT_NO_FATAL_FAILURE(openSchool());
    ASSERT_TRUE(runAdvancing([&] { return mapped(onScreen("school-glance-card")); }));
    auto* card = dynamic_cast<SchoolGlanceCard*>(onScreen("school-glance-card"));
    ASSERT_NE(card, nullptr);

    // What the card shows is what the backend counted, read as a screen
    // reader reads it.
    const auto overview = platform::read(*container, schoolOverviewProvider(school()));
    ASSERT_NE(overview.valueOrNull(), nullptr);
    const SchoolOverview& o = *overview.valueOrNull();
    EXPECT_GT(o.students, 0);
    EXPECT_TRUE(treeHas("Your school at a glance", ATK_ROLE_HEADING));
    EXPECT_TRUE(treeHas(schoolGlancePlural(o.faculty, "faculty", "faculty")));
    EXPECT_TRUE(treeHas(schoolGlancePlural(o.students, "student", "students")));
    EXPECT_TRUE(treeHas(schoolGlancePlural(o.pendingInvites, "pending invite", "pending invites")));
    for (const SchoolOverviewCourse& c : o.courses) {
        bool listed = false;
        for (const auto& [n, r] : tree())
            if (n.rfind(c.name + ", ", 0) == 0 && r == ATK_ROLE_PUSH_BUTTON) listed = true;
        EXPECT_TRUE(listed) << c.name;
    }
    ASSERT_FALSE(card->openSteps().empty()) << "the seeded school still has setup to do";
    std::size_t done = 6 - card->openSteps().size();
    EXPECT_TRUE(treeHas(std::to_string(done) + " of 6 done"));
    // The card scrolls within its bounded height: the steps follow the
    // courses, so bring them into view as a reader scrolling down would.
    for (Gtk::Widget* w = card->get_parent(); w; w = w->get_parent())
        if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(w)) {
            auto adj = scroller->get_vadjustment();
            adj->set_value(adj->get_upper() - adj->get_page_size());
            break;
        }
    viewtest::paintFrames(*window, loop, 2);
    const SchoolNextStep* withAction = nullptr;
    for (const SchoolNextStep& s : card->openSteps()) {
        EXPECT_TRUE(treeHas(s.title)) << s.title;
        if (s.actionLabel && !withAction && s.step != SchoolStep::graded) withAction = &s;
    }
    shoot("school_glance_1440");

    // A step's button leads to where the step is done.
    ASSERT_NE(withAction, nullptr);
    const std::string buttonName = std::string("school-step-") + std::to_string(static_cast<int>(withAction->step)) + "-action";
    const std::string accessibleName = *withAction->actionLabel + ": " + withAction->title;
    EXPECT_TRUE(treeHas(accessibleName, ATK_ROLE_PUSH_BUTTON));
    auto* step = onScreen(buttonName);
    ASSERT_NE(step, nullptr);
    press(*step);
    ASSERT_TRUE(runAdvancing([&] { return location().rfind("/admin/spaces/", 0) == 0; })) << location();
    EXPECT_NE(location().find("tab="), std::string::npos) << location();
    AppRouter::authenticatedRouterConfig(*container)->pop();
    ASSERT_TRUE(runAdvancing([&] { return mapped(onScreen("space-tab-members")); }));

    // The members tab holds the dashboard's entry.
    press(*onScreen("space-tab-members"));
    ASSERT_TRUE(runAdvancing([&] { return mapped(onScreen("dean-view-entry-button")); }));
    EXPECT_TRUE(runAdvancing([&] {
        return treeHas("Competency dashboard, Cohort progress, student records and CODA exports", ATK_ROLE_PUSH_BUTTON);
    }));
    shoot("school_dean_entry_1440");
    press(*onScreen("dean-view-entry-button"));
    ASSERT_TRUE(runAdvancing([&] { return location() == "/cbde/schools/" + school() + "/cohort"; })) << location();
}

TEST_F(SchoolDashboardsJourneyTest, HelenFiltersTheCohortByEpaDomainAndExportsACsv) {
    ASSERT_NO_FATAL_FAILURE(signIn("helen.brooks@quorvane.test", 1440, 900));
    ASSERT_NO_FATAL_FAILURE(openTheDashboard());
    ASSERT_TRUE(runAdvancing([&] { return nameCells().size() == 4; })) << nameCells().size();
    auto* page = dynamic_cast<CohortDashboardPage*>(onScreen("cohort-dashboard-page"));
    ASSERT_NE(page, nullptr);
    const std::string cohort = "GET /spaces/" + school() + "/cohort_progress";
    const std::size_t asked = requestsTo(cohort);
    shoot("cohort_dashboard_1440");

    // Counting by EPA domain asks again; the filter and the search do not.
    press(*page->pivotControl()->segment("epa"));
    ASSERT_TRUE(runAdvancing([&] { return requestsTo(cohort) == asked + 1 && nameCells().size() == 4; }));
    press(*page->atRiskChip()->chip("at-risk"));
    // The rows are built when the list is laid out.
    runAdvancing([&] { return !nameCells().empty() && nameCells().size() < 4; });
    const std::size_t atRisk = nameCells().size();
    EXPECT_GE(atRisk, 1u);
    EXPECT_LT(atRisk, 4u);
    page->search().grab_focus();
    page->search().set_text("chloe");
    ASSERT_TRUE(runAdvancing([&] { return nameCells().size() == 1; }));
    EXPECT_EQ(nameCells()[0].rfind("Chloe Dumont, ", 0), 0u) << nameCells()[0];
    EXPECT_EQ(requestsTo(cohort), asked + 1);
    shoot("cohort_dashboard_epa_filtered_1440");

    // The export sheet over the page: the first CSV, saved through the
    // desktop's chooser.
    press(page->exportButton());
    ASSERT_TRUE(runAdvancing([&] { return mapped(onScreen("coda-export-sheet")); }));
    std::string text;
    ASSERT_NO_FATAL_FAILURE(exportTheFirstCsv("cohort_export_sheet_1440", text));
    EXPECT_EQ(requestsTo("GET /spaces/" + school() + "/coda_export"), 1u);
    ASSERT_EQ(desktop->suggested.size(), 1u);
    EXPECT_NE(desktop->suggested[0].find(".csv"), std::string::npos) << desktop->suggested[0];
    EXPECT_NE(text.find("Chloe Dumont"), std::string::npos) << text;
    EXPECT_FALSE(mapped(onScreen("coda-export-sheet")));
}

TEST_F(SchoolDashboardsJourneyTest, HelenSetsAMinimumFindsItOnTheDashboardAndTagsASubmission) {
    ASSERT_NO_FATAL_FAILURE(signIn("helen.brooks@quorvane.test", 1440, 900));
    ASSERT_NO_FATAL_FAILURE(openTheDashboard());
    ASSERT_TRUE(runAdvancing([&] { return nameCells().size() == 4; })) << nameCells().size();
    auto* dashboard = dynamic_cast<CohortDashboardPage*>(onScreen("cohort-dashboard-page"));
    ASSERT_NE(dashboard, nullptr);
    const std::string cohort = "GET /spaces/" + school() + "/cohort_progress";
    const std::size_t asked = requestsTo(cohort);

    // The framework from the dashboard's tune button: 6 with 2 exams for the
    // first category, school-wide.
    press(dashboard->frameworkButton());
    ASSERT_TRUE(runAdvancing([&] { return mapped(onScreen("framework-required")); }));
    auto* required = dynamic_cast<Gtk::Entry*>(onScreen("framework-required"));
    auto* exams = dynamic_cast<Gtk::Entry*>(onScreen("framework-exams"));
    ASSERT_TRUE(required && exams);
    const std::string category =
        std::string(atk_object_get_name(gtk_widget_get_accessible(GTK_WIDGET(required->gobj())))).substr(10);
    required->set_text("6");
    exams->set_text("2");
    shoot("framework_minimums_1440");
    press(*onScreen("framework-save"));
    ASSERT_TRUE(runAdvancing([&] { return requestsTo("PUT /spaces/" + school() + "/competency_framework/minimums") == 1; }));
    ASSERT_TRUE(runAdvancing([&] { return treeHas("Minimums saved"); }));

    // Back on the dashboard, read again, the category's cells are out of 6.
    AppRouter::authenticatedRouterConfig(*container)->pop();
    ASSERT_TRUE(runAdvancing([&] { return requestsTo(cohort) > asked && nameCells().size() == 4; }));
    ASSERT_TRUE(runAdvancing([&] {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "cohort-data-row"))
            if (std::string(atk_object_get_name(gtk_widget_get_accessible(w->gobj()))).find(category) !=
                    std::string::npos &&
                std::string(atk_object_get_name(gtk_widget_get_accessible(w->gobj()))).find("/6") != std::string::npos)
                return true;
        return false;
    })) << category;

    // A student's record from her row, and an EPA domain tagged on a
    // submission, whose chip shows after the record is read again.
    Gtk::Widget* aisha = nullptr;
    for (Gtk::Widget* w : viewtest::findAll(window.get(), "cohort-name-cell"))
        if (std::string(atk_object_get_name(gtk_widget_get_accessible(w->gobj()))).rfind("Aisha Bello", 0) == 0) aisha = w;
    ASSERT_NE(aisha, nullptr);
    press(*aisha);
    ASSERT_TRUE(runAdvancing([&] { return mapped(onScreen("record-edit-epa")); }));
    EXPECT_TRUE(runAdvancing([&] { return treeHas("Sign-off ledger"); }));
    shoot("student_record_1440");
    const std::string record = "GET /spaces/" + school() + "/coda_export";
    const std::size_t recordReads = requestsTo(record);
    const std::size_t chips = viewtest::findAll(window.get(), "record-epa-chip").size();
    press(*onScreen("record-edit-epa"));
    ASSERT_TRUE(runAdvancing([&] { return mapped(onScreen("epa-tag-box")); }));
    Gtk::CheckButton* box = nullptr;
    for (Gtk::Widget* w : viewtest::findAll(window.get(), "epa-tag-box"))
        if (auto* b = dynamic_cast<Gtk::CheckButton*>(w); b && !box && !b->get_active()) box = b;
    ASSERT_NE(box, nullptr);
    press(*box);
    EXPECT_TRUE(box->get_active());
    shoot("epa_tag_sheet_1440");
    press(*onScreen("epa-tag-save"));
    ASSERT_TRUE(runAdvancing([&] { return !mapped(onScreen("epa-tag-sheet")); }));
    ASSERT_TRUE(runAdvancing([&] {
        return requestsTo(record) > recordReads && viewtest::findAll(window.get(), "record-epa-chip").size() > chips;
    }));
}

// From a student's record: its export sheet for that student alone, saved
// through the desktop's chooser, and "Case portfolio" to her portfolio in
// the school.
TEST_F(SchoolDashboardsJourneyTest, HelenExportsARecordAndFollowsItToTheStudentsPortfolio) {
    ASSERT_NO_FATAL_FAILURE(signIn("helen.brooks@quorvane.test", 1440, 900));
    ASSERT_NO_FATAL_FAILURE(openTheDashboard());
    ASSERT_TRUE(runAdvancing([&] { return nameCells().size() == 4; })) << nameCells().size();
    Gtk::Widget* aisha = nullptr;
    for (Gtk::Widget* w : viewtest::findAll(window.get(), "cohort-name-cell"))
        if (std::string(atk_object_get_name(gtk_widget_get_accessible(w->gobj()))).rfind("Aisha Bello", 0) == 0) aisha = w;
    ASSERT_NE(aisha, nullptr);
    press(*aisha);
    const std::string student = devserver::demoMemberId("aisha-bello");
    ASSERT_TRUE(runAdvancing([&] {
        return mapped(onScreen("record-export")) && onScreen("record-export")->is_sensitive() &&
               treeHas("Sign-off ledger");
    }));
    EXPECT_EQ(location(), "/cbde/schools/" + school() + "/cohort/students/" + student);

    // The export sheet asks for her alone.
    press(*onScreen("record-export"));
    ASSERT_TRUE(runAdvancing([&] { return mapped(onScreen("coda-export-sheet")); }));
    auto* sheet = dynamic_cast<CodaExportSheetView*>(onScreen("coda-export-sheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->request().studentId, std::optional<std::string>(student));
    EXPECT_EQ(sheet->request().schoolId, school());
    auto* scope = dynamic_cast<Gtk::Label*>(onScreen("coda-scope"));
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->get_text(), "Student record: Aisha Bello");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(exportTheFirstCsv("student_record_export_sheet_1440", text));
    EXPECT_NE(text.find("Aisha Bello"), std::string::npos) << text;
    EXPECT_EQ(text.find("Chloe Dumont"), std::string::npos) << "only the record's student: " << text;
    EXPECT_FALSE(mapped(onScreen("coda-export-sheet")));

    // "Case portfolio": her portfolio in the school, read for her.
    const std::string portfolio = "GET /api/spaces/" + school() + "/members/" + student + "/portfolio";
    press(*onScreen("record-portfolio"));
    ASSERT_TRUE(runAdvancing([&] { return location() == "/space/" + school() + "/students/" + student; })) << location();
    ASSERT_TRUE(runAdvancing([&] {
        return mapped(dynamic_cast<StudentPortfolioPage*>(onScreen("student-portfolio-page")));
    }));
    EXPECT_GE(requestsTo(portfolio, 1), 1u);
    shoot("student_portfolio_from_record_1440");
}

TEST_F(SchoolDashboardsJourneyTest, SamSentToARecordSeesItCouldNotLoad) {
    ASSERT_NO_FATAL_FAILURE(signIn("sam.okafor@quorvane.test", 1440, 900));
    AppRouter::authenticatedRouterConfig(*container)
        ->push("/cbde/schools/" + school() + "/cohort/students/" + devserver::demoMemberId("aisha-bello"))
        .ignore();
    ASSERT_TRUE(runAdvancing([&] { return treeHas("Couldn't load this student's record."); }));
}

TEST_F(SchoolDashboardsJourneyTest, TheDashboardReadsAtANarrowWindow) {
    ASSERT_NO_FATAL_FAILURE(signIn("helen.brooks@quorvane.test", 900, 600));
    ASSERT_NO_FATAL_FAILURE(openTheDashboard());
    ASSERT_TRUE(runAdvancing([&] {
        return nameCells().size() == 4 || viewtest::findAll(window.get(), "cohort-student-card").size() == 4;
    }));
    auto* page = onScreen("cohort-dashboard-page");
    ASSERT_NE(page, nullptr);
    EXPECT_LE(page->get_allocated_width(), 900);
    shoot("cohort_dashboard_900");
}

TEST_F(SchoolDashboardsJourneyTest, SamSentToTheDashboardSeesItCouldNotLoad) {
    ASSERT_NO_FATAL_FAILURE(signIn("sam.okafor@quorvane.test", 1440, 900));
    AppRouter::authenticatedRouterConfig(*container)->push("/cbde/schools/" + school() + "/cohort").ignore();
    ASSERT_TRUE(runAdvancing([&] { return treeHas("Couldn't load the cohort."); }));
    EXPECT_TRUE(nameCells().empty());
    EXPECT_GE(requestsTo("GET /spaces/" + school() + "/cohort_progress"), 1u);
}

TEST_F(SchoolDashboardsJourneyTest, TheGlanceCardReadsAtANarrowWindow) {
    ASSERT_NO_FATAL_FAILURE(signIn("helen.brooks@quorvane.test", 900, 600));
    ASSERT_NO_FATAL_FAILURE(openSchool());
    ASSERT_TRUE(runAdvancing([&] { return mapped(onScreen("school-glance-card")); }));
    auto* card = onScreen("school-glance-card");
    EXPECT_LE(card->get_allocated_width(), 900);
    shoot("school_glance_900");
}

TEST_F(SchoolDashboardsJourneyTest, SamSeesNeitherCard) {
    ASSERT_NO_FATAL_FAILURE(signIn("sam.okafor@quorvane.test", 1440, 900));
    ASSERT_NO_FATAL_FAILURE(openSchool());
    runAdvancing([] { return false; });
    EXPECT_FALSE(mapped(onScreen("school-glance-card")));
    EXPECT_EQ(requestsTo("GET /spaces/" + school() + "/school_overview"), 0u) << "he manages nothing there";
    press(*onScreen("space-tab-members"));
    runAdvancing([] { return false; });
    EXPECT_FALSE(mapped(onScreen("dean-view-entry-button")));
    EXPECT_FALSE(treeHas("Competency dashboard, Cohort progress, student records and CODA exports"));
}

}  // namespace
