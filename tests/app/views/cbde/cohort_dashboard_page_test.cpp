// The cohort dashboard: its texts and sums as pure functions, then the page
// in a real window against a loopback backend that counts its requests:
// loading, the grid from 720 px and cards below it, filters that ask again
// or only filter the loaded rows, the old grid kept while a new answer
// loads, the empty states and the failure with Retry.
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <mutex>
#include <thread>

#include "app/api/vexo_instance.h"
#include "app/views/cbde/dean/cohort_dashboard_page.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/shared/state_views.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/selection_controls.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/repositories/postable/postable_fixture.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/app/widgets/quorvane/widget_tree.h"
#include "tests/app/views/themed_screenshot.h"
#include "tests/platform/http/loopback_server.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using platform::DateTime;

DeanTarget target(const std::string& id, const std::string& name) {
    DeanTarget t;
    t.id = id;
    t.name = name;
    return t;
}

DeanCell cell(const std::string& id, int signedOff, std::optional<int> minimum = std::nullopt) {
    DeanCell c;
    c.targetId = id;
    c.signedOffCount = signedOff;
    c.minimumRequired = minimum;
    return c;
}

TEST(CohortRowSumTest, OnlyTheCellsOfTheColumnsShownCount) {
    DeanStudentRow row;
    row.cells["a"] = cell("a", 3);
    row.cells["b"] = cell("b", 4);
    row.cells["hidden"] = cell("hidden", 9);
    EXPECT_EQ(cohortRowSum(row, {target("a", "A"), target("b", "B"), target("c", "C")}), 7);
    EXPECT_EQ(cohortRowSum(row, {}), 0);
}

TEST(CohortLastActiveTest, WholeDaysTruncated) {
    const DateTime now = DateTime::local(2026, 12, 30, 12);
    const auto ago = [&](std::chrono::microseconds d) { return std::optional<DateTime>(now.subtract(d)); };
    using std::chrono::hours;
    EXPECT_EQ(cohortLastActive(std::nullopt, now), "No activity yet");
    EXPECT_EQ(cohortLastActive(ago(-hours(1)), now), "Active today") << "an hour ahead";
    EXPECT_EQ(cohortLastActive(ago(hours(23)), now), "Active today");
    EXPECT_EQ(cohortLastActive(ago(hours(24)), now), "Active 1d ago");
    EXPECT_EQ(cohortLastActive(ago(hours(24 * 59 + 23)), now), "Active 59d ago");
    const std::string sixty = cohortLastActive(ago(hours(24 * 60)), now);
    EXPECT_EQ(sixty.rfind("Active ", 0), 0u);
    EXPECT_NE(sixty.find("2026"), std::string::npos) << sixty;
    EXPECT_EQ(sixty.find("d ago"), std::string::npos) << sixty;
}

TEST(CohortCellTooltipTest, LinesByTheCellsCounts) {
    DeanTarget t = target("a", "Crowns");
    EXPECT_EQ(cohortCellTooltip(t, nullptr), "Crowns");
    DeanCell c = cell("a", 3, 10);
    c.examSignedOffCount = 1;
    c.expectedNow = 5;
    c.needsWorkCount = 2;
    c.status = DeanCellStatus::behind;
    EXPECT_EQ(cohortCellTooltip(t, &c),
              "Crowns\n3 signed off of 10 required\n1 competency exam\n5 expected by now\n2 needs work");
    c.examSignedOffCount = 2;
    c.status = DeanCellStatus::met;
    c.needsWorkCount = 0;
    EXPECT_EQ(cohortCellTooltip(t, &c), "Crowns\n3 signed off of 10 required\n2 competency exams")
        << "a met cell has no expected-by-now line";
    DeanCell plain = cell("a", 3);
    EXPECT_EQ(cohortCellTooltip(t, &plain), "Crowns\n3 signed off");
    EXPECT_EQ(plain.label(), "3");
    EXPECT_EQ(c.label(), "3/10");
}

TEST(CohortScopeLabelTest, CourseAndClassOrTheWholeScope) {
    CohortProgress p;
    DeanCourse op;
    op.id = "k-op";
    op.name = "Operative I";
    p.courses = {op};
    EXPECT_EQ(cohortScopeLabel(p, std::nullopt, std::nullopt), "All students");
    EXPECT_EQ(cohortScopeLabel(p, std::string("k-op"), 2027), "Operative I \u00b7 Class of 2027");
    EXPECT_EQ(cohortScopeLabel(p, std::string("gone"), std::nullopt), "Course");
    EXPECT_EQ(cohortScopeLabel(p, std::nullopt, 2028), "Class of 2028");
    p.facultyScoped = true;
    EXPECT_EQ(cohortScopeLabel(p, std::nullopt, std::nullopt), "Students in my courses");
}

TEST(CohortAtRiskDetailTest, OnlyWhileSomeoneIsAtRisk) {
    CohortSummary s;
    s.behindPace = 2;
    s.inactive = 1;
    EXPECT_EQ(cohortAtRiskDetail(s, 14), std::nullopt);
    s.atRisk = 3;
    EXPECT_EQ(cohortAtRiskDetail(s, 14), "2 behind pace \u00b7 1 inactive 14+ days");
    s.behindPace = 0;
    EXPECT_EQ(cohortAtRiskDetail(s, 14), "1 inactive 14+ days");
    s.inactive = 0;
    EXPECT_EQ(cohortAtRiskDetail(s, 14), std::nullopt);
}

TEST(CohortFrameworkNoteTest, FeatureThenMinimumsThenPivot) {
    CohortProgress p;
    EXPECT_EQ(cohortFrameworkNote(p).rfind("Showing signed-off counts.", 0), 0u);
    p.features.competencyFramework = true;
    EXPECT_EQ(cohortFrameworkNote(p).rfind("Signed-off cases per procedure category.", 0), 0u);
    p.pivot = DeanPivot::epa;
    EXPECT_EQ(cohortFrameworkNote(p).rfind("Signed-off submissions per EPA domain.", 0), 0u);
    p.summary.minimumsConfigured = 2;
    EXPECT_EQ(cohortFrameworkNote(p),
              "Signed off / required. Pace is measured over July of third year to May of the graduation year; amber "
              "cells are behind pace.");
    p.paceSource = "course";
    EXPECT_EQ(cohortFrameworkNote(p),
              "Signed off / required. Pace is measured over the course dates; amber cells are behind pace.");
}

TEST(CohortHeadTest, SecondLineAndTooltip) {
    DeanTarget t = target("a", "Patient care");
    t.description = "About care";
    EXPECT_EQ(cohortHeadSecondLine(t), std::nullopt);
    EXPECT_EQ(cohortHeadTooltip(t), "About care");
    t.code = "CODA 2-10";
    EXPECT_EQ(cohortHeadSecondLine(t), "2-10");
    EXPECT_EQ(cohortHeadTooltip(t), t.fullLabel());
    t.group = "Domain 2: Care";
    EXPECT_EQ(cohortHeadSecondLine(t), "Domain 2");
}

TEST(CohortFilteredRowsTest, AtRiskThenTrimmedCaseBlindQuery) {
    CohortProgress p;
    DeanStudentRow a, b, c;
    a.displayName = "Aisha Bello";
    b.displayName = "Ben Carter";
    b.atRiskReasons = {"inactive"};
    c.displayName = "Chloe Dumont";
    p.students = {a, b, c};
    auto names = [](const std::vector<const DeanStudentRow*>& rows) {
        std::vector<std::string> out;
        for (auto* r : rows) out.push_back(r->displayName);
        return out;
    };
    EXPECT_EQ(names(cohortFilteredRows(p, false, "")).size(), 3u);
    EXPECT_EQ(names(cohortFilteredRows(p, false, "  BE ")), (std::vector<std::string>{"Aisha Bello", "Ben Carter"}));
    EXPECT_EQ(names(cohortFilteredRows(p, true, "be")), (std::vector<std::string>{"Ben Carter"}));
    EXPECT_TRUE(cohortFilteredRows(p, false, "zed").empty());
}

std::string accessibleName(Gtk::Widget& w) {
    const char* n = atk_object_get_name(gtk_widget_get_accessible(w.gobj()));
    return n ? n : "";
}

class FixedClock : public platform::Clock {
public:
    DateTime now() const override { return at; }
    DateTime at = DateTime::local(2026, 12, 30, 12);
};

const char* kCohort = R"({"data":{
    "school": {"id": "umich", "name": "University of Michigan"},
    "features": {"competency_framework": true},
    "pivot": "category",
    "targets": [{"id": "t-crown", "name": "Crowns"}, {"id": "t-endo", "name": "Endodontics"}],
    "epa_domains": [],
    "courses": [{"id": "k-op", "name": "Operative I"}, {"id": "k-old", "name": "Old", "archived": true}],
    "graduation_years": [2027, 2028],
    "scope": {"faculty_scoped": false},
    "inactive_days": 14,
    "summary": {"students": 2, "at_risk": 1, "inactive": 1, "signed_off": 7},
    "students": [
      {"student_id": "s-aisha", "display_name": "Aisha Bello", "graduation_year": 2027,
       "cells": [{"target_id": "t-crown", "signed_off_count": 3, "status": "met"},
                 {"target_id": "t-gone", "signed_off_count": 9}]},
      {"student_id": "s-ben", "display_name": "Ben Carter", "at_risk_reasons": ["inactive"],
       "cells": [{"target_id": "t-endo", "signed_off_count": 4, "minimum_required": 10, "status": "behind"}]}
    ]}})";

class CohortDashboardPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::ensureGtk();
        server.server().Get(R"(/spaces/([^/]+)/cohort_progress)", [this](const httplib::Request& req,
                                                                         httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            ++reads;
            queries.push_back(req.get_param_value("pivot") + "|" + req.get_param_value("course_id") + "|" +
                              req.get_param_value("graduation_year"));
            res.status = status;
            res.set_content(body, "application/json");
        });
        server.start();
        api = postable_test::clientOf(session, server.url());
        platform::ProviderContainer::Options o;
        o.overrides.push_back(cbdeDeanApiProvider.overrideWithValue(std::make_shared<CbdeDeanApi>(api)));
        o.overrides.push_back(cohortDashboardClockProvider.overrideWithValue(&clock));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }

    void show(int width) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 800);
        platform::ProviderScope::attach(*window, *container);
        page = Gtk::make_managed<CohortDashboardPage>(*container, "umich", "School");
        window->add(*page);
        window->show_all();
        settle();
    }

    void settle() {
        for (int i = 0; i < 200; ++i) {
            loop.runUntilIdle();
            uitest::pumpGtk();
            loop.advance(std::chrono::milliseconds(50));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        loop.runUntilIdle();
        uitest::pumpGtk();
    }

    template <class T = Gtk::Widget>
    std::vector<T*> all(const std::string& name) {
        std::vector<T*> out;
        for (auto* w : uitest::descendantsOf<Gtk::Widget>(*window))
            if (w->get_name() == name && w->get_mapped())
                if (auto* t = dynamic_cast<T*>(w)) out.push_back(t);
        return out;
    }
    bool shows(const std::string& text) {
        for (auto* l : uitest::descendantsOf<Gtk::Label>(*window))
            if (l->get_mapped() && l->get_text() == text) return true;
        return false;
    }
    int readCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return reads;
    }

    void TearDown() override {
        window.reset();
        container.reset();
        loop.runUntilIdle();
    }

    FixedClock clock;
    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    CohortDashboardPage* page = nullptr;
    std::mutex mutex;
    int reads = 0;
    std::vector<std::string> queries;
    int status = 200;
    std::string body = kCohort;
};

TEST_F(CohortDashboardPageTest, WideWindowDrawsTheGridWithSummaryAndNamedRows) {
    show(1200);
    ASSERT_TRUE(page->showsGrid());
    EXPECT_TRUE(shows("University of Michigan"));
    EXPECT_TRUE(shows("Signed-off cases per procedure category. No minimums set, so students are flagged only for "
                      "inactivity."));
    EXPECT_TRUE(shows("1 inactive 14+ days"));
    EXPECT_TRUE(page->exportButton().get_sensitive());
    auto cells = all<Gtk::Button>("cohort-name-cell");
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(accessibleName(*cells[0]), "Aisha Bello, 3 signed off") << "the cell of a column not shown is left out";
    EXPECT_EQ(accessibleName(*cells[1]), "Ben Carter, 4 signed off, At risk: No recent activity");
    auto rows = all("cohort-data-row");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(accessibleName(*rows[1]), "Ben Carter: Crowns 0, Endodontics 4/10") << "the drawn cells read out";
    EXPECT_FALSE(page->pivotControl()->segment("epa")->get_sensitive());
    EXPECT_EQ(page->pivotControl()->segment("epa")->get_tooltip_text(), "No EPA domains configured for this school");
    EXPECT_EQ(readCount(), 1);
}

TEST_F(CohortDashboardPageTest, NarrowWindowShowsCardsWithTheSameSums) {
    show(600);
    EXPECT_FALSE(page->showsGrid());
    auto cards = all<Gtk::Button>("cohort-student-card");
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_TRUE(shows("3 signed off"));
    EXPECT_TRUE(shows("4 signed off"));
}

TEST_F(CohortDashboardPageTest, ChipAndSearchFilterWithoutARequestAndCourseAsksAgainKeepingTheGrid) {
    show(1200);
    ASSERT_EQ(readCount(), 1);
    page->search().set_text("  BEN ");
    settle();
    EXPECT_EQ(all("cohort-name-cell").size(), 1u);
    page->search().set_text("nobody");
    settle();
    EXPECT_TRUE(shows("No students match these filters."));
    page->search().set_text("");
    page->atRiskChip()->chip("at-risk")->clicked();
    settle();
    EXPECT_EQ(all("cohort-name-cell").size(), 1u);
    EXPECT_EQ(readCount(), 1);

    {
        std::lock_guard<std::mutex> lock(mutex);
        server.server().Get(R"(/slow)", [](const httplib::Request&, httplib::Response&) {});
    }
    page->courseBox().set_active(1);
    // Before the answer arrives the previous grid is still there, under the bar.
    loop.runUntilIdle();
    uitest::pumpGtk();
    EXPECT_EQ(all("cohort-name-cell").size(), 1u);
    settle();
    EXPECT_EQ(readCount(), 2);
    EXPECT_EQ(queries.back(), "category|k-op|");
    EXPECT_EQ(page->key().courseId, std::optional<std::string>("k-op"));
    EXPECT_FALSE(page->loadingBar().get_visible());
}

TEST_F(CohortDashboardPageTest, FailureShowsTheErrorAndRetryAsksAgain) {
    status = 500;
    show(1200);
    EXPECT_TRUE(shows("Couldn't load the cohort."));
    EXPECT_FALSE(page->exportButton().get_sensitive());
    const int before = readCount();
    status = 200;
    auto errors = all<ErrorStateView>("cohort-error");
    ASSERT_EQ(errors.size(), 1u);
    ASSERT_NE(errors[0]->state()->retryButton(), nullptr);
    errors[0]->state()->retryButton()->clicked();
    settle();
    EXPECT_GT(readCount(), before);
    EXPECT_TRUE(shows("University of Michigan"));
}

TEST_F(CohortDashboardPageTest, EmptyCohortOffersInvitesOnlyOutsideFacultyScope) {
    body = R"({"data":{"school": {"id": "umich"}, "targets": [{"id": "t", "name": "T"}], "scope": {},
               "students": []}})";
    show(1200);
    EXPECT_TRUE(shows("No students in this cohort yet."));
    EXPECT_TRUE(shows("School")) << "the page's name without the backend's";
    EXPECT_EQ(all("cohort-invite").size(), 1u);
}

TEST_F(CohortDashboardPageTest, FacultyScopedCohortHasNoInviteAndItsOwnCourseLabel) {
    body = R"({"data":{"school": {"id": "umich"}, "targets": [{"id": "t", "name": "T"}],
               "scope": {"faculty_scoped": true}, "students": []}})";
    show(1200);
    EXPECT_TRUE(shows("No students in this cohort yet."));
    EXPECT_TRUE(all("cohort-invite").empty());
    EXPECT_EQ(page->courseBox().get_active_text(), "All my courses");
}

TEST_F(CohortDashboardPageTest, NoTargetsShowsTheCategoriesEmptyState) {
    body = R"({"data":{"school": {"id": "umich"}, "targets": [], "scope": {}, "students": []}})";
    show(1200);
    EXPECT_TRUE(shows("No procedure categories available."));
}

TEST_F(CohortDashboardPageTest, AContentAreaOf719ShowsCardsAnd720TheGrid) {
    show(1000);
    const int frame = 1000 - page->body()->get_allocated_width();
    for (int wanted : {719, 720}) {
        show(wanted + frame);
        ASSERT_EQ(page->body()->get_allocated_width(), wanted);
        const bool grid = wanted >= kCohortGridMinWidth;
        EXPECT_EQ(page->showsGrid(), grid) << wanted;
        EXPECT_EQ(all("cohort-name-cell").size(), grid ? 2u : 0u) << wanted;
        EXPECT_EQ(all("cohort-student-card").size(), grid ? 0u : 2u) << wanted;
    }
}

TEST_F(CohortDashboardPageTest, TabWalksTheFiltersThenEveryRowButNeverACell) {
    show(1200);
    std::vector<Gtk::Widget*> walk;
    for (int i = 0; i < 60; ++i) {
        window->child_focus(Gtk::DIR_TAB_FORWARD);
        Gtk::Widget* f = window->get_focus();
        if (f == nullptr || (!walk.empty() && f == walk.front())) break;
        walk.push_back(f);
    }
    auto firstIn = [&](Gtk::Widget& area) {
        for (std::size_t i = 0; i < walk.size(); ++i)
            if (walk[i] == &area || walk[i]->is_ancestor(area)) return static_cast<int>(i);
        return -1;
    };
    const int pivot = firstIn(*page->pivotControl());
    const int course = firstIn(page->courseBox());
    const int chip = firstIn(*page->atRiskChip());
    const int search = firstIn(page->search());
    auto cells = all<Gtk::Button>("cohort-name-cell");
    ASSERT_EQ(cells.size(), 2u);
    const int aisha = firstIn(*cells[0]);
    const int ben = firstIn(*cells[1]);
    EXPECT_GE(pivot, 0);
    EXPECT_GT(course, pivot);
    EXPECT_GT(chip, course);
    EXPECT_GT(search, chip);
    EXPECT_GT(aisha, search);
    EXPECT_GT(ben, aisha);
    for (auto* row : all("cohort-data-row")) EXPECT_LT(firstIn(*row), 0) << "the drawn cells take no focus";
}


// Pictures for a person to look at when QUORVANE_SCREENSHOT_DIR is set: the
// grid, the cards in a 700 px host, light and dark.
TEST_F(CohortDashboardPageTest, TheGridAndTheCardsAsPictures) {
    show(1440);
    window->resize(1440, 900);
    settle();
    viewtest::shotLightAndDark(*window, loop, "cohort-grid-1440x900");
    EXPECT_TRUE(page->showsGrid());
    window.reset();
    settle();
    show(700);
    settle();
    viewtest::shotLightAndDark(*window, loop, "cohort-cards-700");
    EXPECT_FALSE(page->showsGrid());
}

}  // namespace
}  // namespace quorvane
