// The competency framework page: what each list tab sends or refuses to
// send, the EPA tree's order and captions, the proposed Milestone week, the
// exams' groups, then the page in a window against a loopback backend that
// keeps every body it is sent.
#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <mutex>
#include <thread>

#include "app/api/vexo_instance.h"
#include "app/views/cbde/dean/cohort_dashboard_page.h"
#include "app/views/cbde/dean/competency_framework_page.h"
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

using platform::CivilDate;
using Json = nlohmann::json;

CompetencyFramework frameworkOf(const char* json) {
    return CompetencyFramework::fromJson(nlohmann::ordered_json::parse(json));
}

const char* kFramework = R"({
    "school": {"id": "umich", "name": "University of Michigan"},
    "features": {"competency_framework": true, "assessment_kind": true},
    "can_edit": true,
    "categories": [{"id": "crown", "name": "Crown preparation", "code": "2-23"}, {"id": "endo", "name": "Endodontics"}],
    "epa_domains": [
      {"id": "e1", "name": "Deliver patient care", "number": "1"},
      {"id": "e11", "name": "Keep the field aseptic", "number": "1.1", "parent_id": "e1", "coda_codes": ["2-23", "2-24"]},
      {"id": "e12", "name": "Prepare the tooth", "number": "1.2", "parent_id": "e1"},
      {"id": "e121", "name": "Finish the margins", "number": "1.2.1", "parent_id": "e12"},
      {"id": "e9", "name": "Orphan", "parent_id": "gone"},
      {"id": "e3", "name": "Run the front desk", "number": "3", "archived": true}
    ],
    "milestone_periods": [{"id": "m1", "name": "Milestone 1", "starts_on": "2025-03-03", "ends_on": "2025-03-07"}],
    "courses": [{"id": "k-op", "name": "Operative II"}, {"id": "k-old", "name": "Old course", "archived": true}],
    "minimums": [
      {"dimension": "category", "target_id": "crown", "required_count": 2, "required_exam_count": 1},
      {"dimension": "epa", "target_id": "e3", "required_count": 4},
      {"dimension": "epa", "target_id": "e11", "required_count": 1},
      {"dimension": "epa", "target_id": "e11", "course_space_id": "k-op", "required_count": 9}
    ],
    "assignments": [
      {"id": "a1", "course_space_id": "k-op", "name": "Crown lab", "assessment_kind": "competency_exam"},
      {"id": "a2", "course_space_id": "k-gone", "name": "Clinic log"},
      {"id": "a3", "course_space_id": "k-op", "name": "Composite lab"}
    ]})";

TEST(FrameworkMinimumsTest, TheRowsInOrderOrTheFirstRowsProblem) {
    const CompetencyFramework f = frameworkOf(kFramework);
    const auto targets = frameworkMinimumTargets(f, DeanPivot::category);
    struct Case {
        std::string required, exams;
        std::optional<std::string> error;
        std::size_t sent;
    };
    const Case cases[] = {
        {"5", "6", "Crown preparation: exams cannot exceed the required count.", 0},
        {"5", "5", std::nullopt, 1},
        {"", "2", "Crown preparation: set a required count before an exam count.", 0},
        {" ", " ", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const auto out = frameworkMinimumsToSave(f, DeanPivot::category, std::nullopt, targets,
                                                 {{"crown", c.required, c.exams}, {"endo", "", ""}});
        EXPECT_EQ(out.error, c.error) << c.required << "/" << c.exams;
        if (!c.error) EXPECT_EQ(out.list.size(), c.sent) << c.required << "/" << c.exams;
    }
    const auto five = frameworkMinimumsToSave(f, DeanPivot::category, std::nullopt, targets, {{"crown", "5", "5"}});
    ASSERT_EQ(five.list.size(), 1u);
    EXPECT_EQ(five.list[0].requiredCount, 5);
    EXPECT_EQ(five.list[0].requiredExamCount, std::optional<int>(5));
    EXPECT_EQ(five.list[0].courseSpaceId, std::nullopt);
}

TEST(FrameworkMinimumsTest, AnArchivedOrParentDomainKeepsItsStoredMinimum) {
    const CompetencyFramework f = frameworkOf(kFramework);
    const auto targets = frameworkMinimumTargets(f, DeanPivot::epa);
    std::vector<std::string> ids;
    for (const auto& t : targets) ids.push_back(t.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"e11", "e121", "e9"})) << "leaves that are not archived";
    const auto out = frameworkMinimumsToSave(f, DeanPivot::epa, std::nullopt, targets, {{"e11", "3", ""}});
    ASSERT_FALSE(out.error);
    ASSERT_EQ(out.list.size(), 2u);
    EXPECT_EQ(out.list[0].targetId, "e11");
    EXPECT_EQ(out.list[0].requiredCount, 3);
    EXPECT_EQ(out.list[1].targetId, "e3") << "the archived domain's minimum goes back unchanged";
    EXPECT_EQ(out.list[1].requiredCount, 4);
    const auto course = frameworkMinimumsToSave(f, DeanPivot::epa, std::string("k-op"), targets, {});
    EXPECT_TRUE(course.list.empty()) << "another course's minimums are not this set's";
}

TEST(FrameworkEpaTest, TwoLevelOrderWithCaptionsAndFieldLabels) {
    const CompetencyFramework f = frameworkOf(kFramework);
    const auto grouped = frameworkGroupedEpa(f.epaDomains);
    std::vector<std::string> order, captions;
    for (const GroupedEpa& g : grouped) {
        order.push_back(*g.domain->id);
        captions.push_back(frameworkEpaCaption(*g.domain, g.parentLabel).value_or("-"));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"e1", "e11", "e12", "e9", "e3"}))
        << "a domain under a nested one is not listed; an orphan is top level";
    EXPECT_EQ(captions, (std::vector<std::string>{"EPA 1",
                                                  "Nested EPA 1.1 \u00b7 under EPA 1: Deliver patient care \u00b7 "
                                                  "CODA 2-23, 2-24",
                                                  "Nested EPA 1.2 \u00b7 under EPA 1: Deliver patient care", "-",
                                                  "EPA 3"}));
    DeanEpaDomain plain;
    plain.name = "Care";
    plain.codaCodes = {"2-1"};
    EXPECT_EQ(frameworkEpaCaption(plain, std::nullopt), std::nullopt) << "no number, no caption, codes or not";
    EXPECT_EQ(frameworkEpaCaption(plain, std::string("Care")), "Nested EPA \u00b7 under Care \u00b7 CODA 2-1");
    EXPECT_EQ(frameworkEpaFieldLabel(plain, false), "Domain");
    EXPECT_EQ(frameworkEpaFieldLabel(*grouped[0].domain, false), "EPA");
    EXPECT_EQ(frameworkEpaFieldLabel(plain, true), "Nested EPA");
}

TEST(FrameworkEpaTest, ANamelessNewRowIsDroppedAndANamelessSavedOneStopsTheSave) {
    auto out = frameworkEpaToSave({{std::string("e1"), " Care ", " ", false}, {std::nullopt, "  ", "", false},
                                   {std::nullopt, "New", "Why", false}, {std::string("e3"), "Desk", "", false}});
    ASSERT_FALSE(out.error);
    ASSERT_EQ(out.list.size(), 3u);
    EXPECT_EQ(out.list[0].name, "Care");
    EXPECT_EQ(out.list[0].description, std::nullopt);
    EXPECT_EQ(out.list[1].id, std::nullopt);
    EXPECT_EQ(out.list[1].description, std::optional<std::string>("Why"));
    EXPECT_FALSE(out.list[2].archived) << "restored";
    out = frameworkEpaToSave({{std::string("e1"), " ", "", false}});
    EXPECT_EQ(out.error, std::optional<std::string>("Every domain needs a name."));
}

TEST(FrameworkMilestonesTest, TheProposedWeekAndTheNamelessPeriod) {
    const CivilDate wednesday(2026, 12, 30);
    const MilestoneDraft first = frameworkProposedPeriod({}, wednesday);
    EXPECT_EQ(first.name, "Milestone 1");
    EXPECT_EQ(first.start, CivilDate(2026, 12, 28));
    EXPECT_EQ(first.end, CivilDate(2027, 1, 1));
    const MilestoneDraft next =
        frameworkProposedPeriod({{std::string("m1"), "M", CivilDate(2025, 3, 3), CivilDate(2025, 3, 7)}}, wednesday);
    EXPECT_EQ(next.name, "Milestone 2");
    EXPECT_EQ(next.start, CivilDate(2025, 4, 14));
    EXPECT_EQ(next.end, CivilDate(2025, 4, 18));
    EXPECT_EQ(frameworkMilestonesToSave({{std::nullopt, " ", first.start, first.end}}).error,
              std::optional<std::string>("Every period needs a name."));
}

TEST(FrameworkExamsTest, GroupsByCourseInOrderOfFirstAppearance) {
    const auto groups = frameworkExamGroups(frameworkOf(kFramework));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].first, "Operative II");
    ASSERT_EQ(groups[0].second.size(), 2u);
    EXPECT_EQ(groups[0].second[1].name, "Composite lab");
    EXPECT_EQ(groups[1].first, "Course") << "a course the framework does not list";
}

class FixedClock : public platform::Clock {
public:
    platform::DateTime now() const override { return platform::DateTime::local(2026, 12, 30, 12); }
};

class CompetencyFrameworkPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::ensureGtk();
        server.server().Get(R"(/spaces/umich/competency_framework)", [this](const httplib::Request&,
                                                                           httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            ++reads;
            res.status = status;
            res.set_content(body, "application/json");
        });
        auto keep = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            puts.push_back({req.path, Json::parse(req.body)});
            res.status = putStatus;
            res.set_content(putStatus == 200 ? R"({"data":{}})" : refusal, "application/json");
        };
        server.server().Put(R"(/spaces/umich/competency_framework/.*)", keep);
        server.server().Put(R"(/spaces/[^/]+/assignments/[^/]+/assessment_kind)", keep);
        server.start();
        api = postable_test::clientOf(session, server.url());
        platform::ProviderContainer::Options o;
        o.overrides.push_back(cbdeDeanApiProvider.overrideWithValue(std::make_shared<CbdeDeanApi>(api)));
        o.overrides.push_back(cohortDashboardClockProvider.overrideWithValue(&clock));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }

    void show(int width = 1200) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 800);
        platform::ProviderScope::attach(*window, *container);
        page = Gtk::make_managed<CompetencyFrameworkPage>(*container, "umich");
        window->add(*page);
        window->show_all();
        settle();
    }

    void settle() {
        for (int i = 0; i < 100; ++i) {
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
    std::vector<std::pair<std::string, Json>> sent() {
        std::lock_guard<std::mutex> lock(mutex);
        return puts;
    }
    void save() {
        ASSERT_NE(page->tabView()->saveButton(), nullptr);
        page->tabView()->saveButton()->clicked();
        settle();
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
    CompetencyFrameworkPage* page = nullptr;
    std::mutex mutex;
    int reads = 0;
    int status = 200;
    int putStatus = 200;
    std::string refusal = R"({"error":"Periods may not overlap."})";
    std::string body = std::string(R"({"data":)") + kFramework + "}";
    std::vector<std::pair<std::string, Json>> puts;
};

TEST_F(CompetencyFrameworkPageTest, TheFeatureOffShowsOnlyTheNoticeUnderTheTabs) {
    body = R"({"data":{"school":{"name":"UCSF"},"features":{"competency_framework":false},"can_edit":true}})";
    show();
    EXPECT_TRUE(shows("The competency framework is not turned on for this school yet. Counts still show on the "
                      "dashboard. Contact Quorvane support to enable it."));
    EXPECT_TRUE(page->tabButton(FrameworkTab::exams).get_mapped()) << "the tab bar stays";
    EXPECT_EQ(page->tabView(), nullptr);
}

TEST_F(CompetencyFrameworkPageTest, AFailedReadShowsTheErrorAndRetryReadsAgain) {
    status = 500;
    show();
    EXPECT_TRUE(shows("Couldn't load the competency framework."));
    status = 200;
    auto errors = all<ErrorStateView>("framework-error");
    ASSERT_EQ(errors.size(), 1u);
    errors[0]->state()->retryButton()->clicked();
    settle();
    EXPECT_NE(page->tabView(), nullptr);
}

TEST_F(CompetencyFrameworkPageTest, MinimumsOfFiveAndFiveAreSentAsTheWholeSetAndSaved) {
    show();
    auto required = all<Gtk::Entry>("framework-required");
    auto exams = all<Gtk::Entry>("framework-exams");
    ASSERT_EQ(required.size(), 2u);
    ASSERT_EQ(exams.size(), 2u);
    EXPECT_EQ(required[0]->get_text(), "2") << "the stored minimum";
    EXPECT_EQ(exams[0]->get_text(), "1");
    required[0]->set_text("5");
    exams[0]->set_text("6");
    save();
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(page->tabView()->errorText(), "Crown preparation: exams cannot exceed the required count.");
    exams[0]->set_text("5");
    const int before = reads;
    save();
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].first, "/spaces/umich/competency_framework/minimums");
    EXPECT_EQ(sent()[0].second,
              Json::parse(R"({"course_space_id":null,"dimension":"category",
                              "minimums":[{"target_id":"crown","required_count":5,"required_exam_count":5}]})"));
    EXPECT_GT(reads, before) << "the framework is read again";
    EXPECT_EQ(page->tabView()->errorText(), "");
}

TEST_F(CompetencyFrameworkPageTest, ARefusedSaveKeepsEveryEditAndShowsTheServersWords) {
    putStatus = 422;
    refusal = R"({"error":"Minimums must be whole numbers."})";
    show();
    auto required = all<Gtk::Entry>("framework-required");
    ASSERT_EQ(required.size(), 2u);
    required[1]->set_text("7");
    save();
    EXPECT_EQ(page->tabView()->errorText(), "Minimums must be whole numbers.");
    EXPECT_EQ(all<Gtk::Entry>("framework-required")[1]->get_text(), "7");
    EXPECT_FALSE(page->tabView()->saving());
}

TEST_F(CompetencyFrameworkPageTest, ARefusalThatReadsLikeATraceShowsAPlainSentence) {
    putStatus = 500;
    refusal = R"({"error":"PG::UniqueViolation: duplicate key\n#0 app/models/minimum.rb:12"})";
    show();
    save();
    EXPECT_EQ(page->tabView()->errorText(), "Couldn't save. Please try again.");
}

TEST_F(CompetencyFrameworkPageTest, TabWalksTheTabsThePivotTheCourseAndEveryField) {
    show();
    std::vector<Gtk::Widget*> walk;
    for (int i = 0; i < 40; ++i) {
        window->child_focus(Gtk::DIR_TAB_FORWARD);
        Gtk::Widget* f = window->get_focus();
        if (f == nullptr || (!walk.empty() && f == walk.front())) break;
        walk.push_back(f);
    }
    auto reached = [&](Gtk::Widget& w) {
        return std::any_of(walk.begin(), walk.end(), [&](Gtk::Widget* f) { return f == &w || f->is_ancestor(w); });
    };
    EXPECT_TRUE(reached(page->tabButton(FrameworkTab::minimums)) || reached(page->tabButton(FrameworkTab::exams)));
    EXPECT_TRUE(reached(*all("framework-pivot").at(0)));
    EXPECT_TRUE(reached(*all("framework-course").at(0)));
    for (auto* e : all<Gtk::Entry>("framework-required")) EXPECT_TRUE(reached(*e));
    for (auto* e : all<Gtk::Entry>("framework-exams")) EXPECT_TRUE(reached(*e));
    EXPECT_TRUE(reached(*page->tabView()->saveButton()));
}

TEST_F(CompetencyFrameworkPageTest, ReadOnlyDisablesFieldsAndSaveButTheExamSwitchesStillSend) {
    body = std::string(R"({"data":)") + kFramework + "}";
    const auto at = body.find("\"can_edit\": true");
    body.replace(at, 16, "\"can_edit\": false");
    show();
    EXPECT_TRUE(shows("Read only. School administrators can change this."));
    EXPECT_EQ(page->tabView()->saveButton(), nullptr);
    for (auto* e : all<Gtk::Entry>("framework-required")) EXPECT_FALSE(e->get_sensitive());
    page->showTab(FrameworkTab::exams);
    settle();
    EXPECT_TRUE(shows("Read only. School administrators can change this."));
    auto switches = all<Gtk::Switch>("framework-exam-switch");
    ASSERT_EQ(switches.size(), 3u);
    EXPECT_TRUE(switches[0]->get_active());
    EXPECT_TRUE(shows("Course")) << "the assignment of a course not listed";
    switches[1]->set_active(true);
    settle();
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].first, "/spaces/k-op/assignments/a3/assessment_kind");
    EXPECT_EQ(sent()[0].second, Json::parse(R"({"assessment_kind":"competency_exam"})"));
    EXPECT_TRUE(all<Gtk::Switch>("framework-exam-switch")[1]->get_active()) << "the override stays";
}

TEST_F(CompetencyFrameworkPageTest, ARefusedSwitchFlipsBack) {
    putStatus = 403;
    refusal = R"({"error":"Only the course's faculty can change this."})";
    show();
    page->showTab(FrameworkTab::exams);
    settle();
    auto switches = all<Gtk::Switch>("framework-exam-switch");
    ASSERT_EQ(switches.size(), 3u);
    switches[0]->set_active(false);
    settle();
    EXPECT_EQ(sent().size(), 1u);
    EXPECT_TRUE(all<Gtk::Switch>("framework-exam-switch")[0]->get_active()) << "back to the framework's value";
    EXPECT_TRUE(all<Gtk::Switch>("framework-exam-switch")[0]->get_sensitive());
}

TEST_F(CompetencyFrameworkPageTest, TheArchivedCourseIsNotOfferedAndEpaNeedsALiveDomain) {
    show();
    auto* course = all<Gtk::ComboBoxText>("framework-course").at(0);
    auto model = course->get_model();
    std::vector<std::string> offered;
    for (auto it = model->children().begin(); it != model->children().end(); ++it) {
        Glib::ustring text;
        it->get_value(0, text);
        offered.push_back(text);
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"School-wide (graduation)", "Operative II"}));
    EXPECT_TRUE(all<platform::SegmentedControl>("framework-pivot").at(0)->segment("epa")->get_sensitive());
    body = R"({"data":{"school":{"name":"U"},"features":{"competency_framework":true},"can_edit":true,
               "epa_domains":[{"id":"e3","name":"Desk","archived":true}]}})";
    container->invalidate(competencyFrameworkProvider("umich").def());
    settle();
    EXPECT_FALSE(all<platform::SegmentedControl>("framework-pivot").at(0)->segment("epa")->get_sensitive());
}

TEST_F(CompetencyFrameworkPageTest, RestoringAnArchivedDomainSendsItWithSortOrders) {
    show();
    page->showTab(FrameworkTab::epaDomains);
    settle();
    auto names = all<Gtk::Entry>("framework-epa-name");
    ASSERT_EQ(names.size(), 5u);
    EXPECT_FALSE(names[4]->get_sensitive()) << "archived";
    auto actions = all<Gtk::Button>("framework-epa-action");
    ASSERT_EQ(actions.size(), 5u);
    EXPECT_EQ(actions[4]->get_label(), "Restore");
    actions[4]->clicked();
    settle();
    all<Gtk::Button>("framework-epa-add").at(0)->clicked();
    settle();
    ASSERT_EQ(all<Gtk::Entry>("framework-epa-name").size(), 6u);
    save();
    ASSERT_EQ(sent().size(), 1u);
    const Json domains = sent()[0].second["domains"];
    ASSERT_EQ(domains.size(), 5u) << "the nameless new row is left out";
    EXPECT_EQ(domains[0]["sort_order"], 10);
    EXPECT_EQ(domains[1]["sort_order"], 20);
    EXPECT_EQ(domains[2]["sort_order"], 30);
    EXPECT_EQ(domains[4]["id"], "e3");
    EXPECT_EQ(domains[4]["archived"], false);
}

TEST_F(CompetencyFrameworkPageTest, PeriodsGoAsCalendarDatesAndAnOverlapsRefusalShowsInTheSaveBar) {
    putStatus = 422;
    show();
    page->showTab(FrameworkTab::milestones);
    settle();
    all<Gtk::Button>("framework-milestone-add").at(0)->clicked();
    settle();
    ASSERT_EQ(all<Gtk::Entry>("framework-milestone-name").size(), 2u);
    EXPECT_EQ(all<Gtk::Entry>("framework-milestone-name")[1]->get_text(), "Milestone 2");
    save();
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].second, Json::parse(R"({"periods":[
        {"id":"m1","name":"Milestone 1","starts_on":"2025-03-03","ends_on":"2025-03-07"},
        {"name":"Milestone 2","starts_on":"2025-04-14","ends_on":"2025-04-18"}]})"));
    EXPECT_EQ(page->tabView()->errorText(), "Periods may not overlap.");
    EXPECT_EQ(all<Gtk::Entry>("framework-milestone-name").size(), 2u) << "the rows stay as edited";
}

TEST_F(CompetencyFrameworkPageTest, ATabsEditsGoWhenAnotherTabShows) {
    show();
    all<Gtk::Entry>("framework-required").at(1)->set_text("8");
    page->showTab(FrameworkTab::milestones);
    settle();
    page->showTab(FrameworkTab::minimums);
    settle();
    EXPECT_EQ(all<Gtk::Entry>("framework-required").at(1)->get_text(), "");
}


// Pictures for a person to look at when QUORVANE_SCREENSHOT_DIR is set.
TEST_F(CompetencyFrameworkPageTest, ThePageAtTheWidthsItIsLookedAt) {
    for (auto [w, h] : {std::pair{1440, 900}, std::pair{900, 600}}) {
        window.reset();
        settle();
        show(w);
        window->resize(w, h);
        settle();
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        viewtest::shotLightAndDark(*window, loop, "framework-minimums-" + size);
        page->showTab(FrameworkTab::epaDomains);
        settle();
        viewtest::shotLightAndDark(*window, loop, "framework-epa-" + size);
        page->showTab(FrameworkTab::milestones);
        settle();
        viewtest::shotLightAndDark(*window, loop, "framework-milestones-" + size);
        page->showTab(FrameworkTab::exams);
        settle();
        viewtest::shotLightAndDark(*window, loop, "framework-exams-" + size);
        EXPECT_NE(page->tabView(), nullptr);
    }
}

}  // namespace
}  // namespace quorvane
