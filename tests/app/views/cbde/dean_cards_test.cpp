// The school dashboards' reads and the two cards of a school's page, in a
// real window against a loopback backend: who counts as the school's
// faculty, the glance card's counts, courses and next steps with where each
// step leads, the home block falling back to the course list, and the entry
// card's visibility and route.
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <mutex>
#include <thread>

#include "app/api/vexo_instance.h"
#include "app/config/router/records/cbde.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/space/space_repository.h"
#include "app/repositories/space/space_repository_provider.h"
#include "app/views/cbde/dean/dean_providers.h"
#include "app/views/cbde/dean/school_glance_card.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/async/test_event_loop.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/repositories/postable/postable_fixture.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/app/widgets/quorvane/widget_tree.h"
#include "tests/platform/http/loopback_server.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

SpaceModel space(const std::string& id, std::optional<std::string> parent, std::optional<SubspaceKind> kind,
                 std::optional<SpaceRole> role) {
    SpaceModel s;
    s.id = id;
    s.name = id;
    s.parentSpaceId = std::move(parent);
    s.subspaceKind = kind;
    s.currentUserRole = role;
    return s;
}

TEST(IsFacultyOfSchoolTest, OnlyAnOwnerOrAdminOfOneOfTheSchoolsCoursesCounts) {
    struct Case {
        const char* what;
        SpaceModel space;
        bool faculty;
    };
    const Case cases[] = {
        {"admin of a course", space("k1", "umich", SubspaceKind::course, SpaceRole::admin), true},
        {"owner of a course", space("k1", "umich", SubspaceKind::course, SpaceRole::owner), true},
        {"member of a course", space("k1", "umich", SubspaceKind::course, SpaceRole::member), false},
        {"viewer of a course", space("k1", "umich", SubspaceKind::course, SpaceRole::viewer), false},
        {"no role in a course", space("k1", "umich", SubspaceKind::course, std::nullopt), false},
        {"admin of the school itself", space("umich", std::nullopt, std::nullopt, SpaceRole::admin), false},
        {"admin of another school's course", space("k9", "ucsf", SubspaceKind::course, SpaceRole::admin), false},
        {"admin of a sub-space that is no course", space("c1", "umich", SubspaceKind::practiceLocation, SpaceRole::admin),
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(isFacultyOfSchool({c.space}, "umich"), c.faculty) << c.what;
    EXPECT_TRUE(isFacultyOfSchool({cases[2].space, cases[0].space}, "umich")) << "any one of them";
    EXPECT_FALSE(isFacultyOfSchool({}, "umich"));
}

class DeanCardsTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::ensureGtk();
        server.server().Get(R"(/users/([^/]+)/spaces)", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            ++spaceReads;
            res.status = spacesStatus;
            res.set_content(spacesBody, "application/json");
        });
        server.server().Get(R"(/spaces/([^/]+)/school_overview)", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            ++overviewReads;
            res.status = overviewStatus;
            res.set_content(overviewBody, "application/json");
        });
        server.server().Get(R"(/spaces/([^/]+)/subspaces)", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"data":[]})", "application/json");
        });
        server.start();
    }

    void make(std::optional<std::string> member) {
        api = postable_test::clientOf(session, server.url());
        platform::ProviderContainer::Options o;
        o.overrides.push_back(
            spaceRepositoryProvider.overrideWithValue(std::static_pointer_cast<SpaceRepository>(
                std::make_shared<SpaceRepositoryImpl>(api))));
        o.overrides.push_back(cbdeDeanApiProvider.overrideWithValue(std::make_shared<CbdeDeanApi>(api)));
        o.overrides.push_back(currentUserIdProvider.overrideWithValue(member));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }

    void show(std::function<Gtk::Widget*()> build) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1000, 900);
        platform::ProviderScope::attach(*window, *container);
        platform::RouterConfig config;
        config.initialLocation = "/";
        auto leaf = [this](const char* text) {
            return [this, text](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                opened.push_back(s.uri.toString());
                lastExtra = s.extra;
                return Gtk::make_managed<Gtk::Label>(text);
            };
        };
        config.routes = {
            {.path = "/", .name = "home",
             .builder = [build](platform::RouteContext&, const platform::RouterState&) { return build(); }},
            {.path = "/space/:spaceId", .name = "space-detail", .builder = leaf("space")},
            {.path = "/admin/spaces/:spaceId", .name = "admin-space-detail", .builder = leaf("admin")},
            {.path = "/grading", .name = "grading", .builder = leaf("grading")},
            {.path = "/cbde/schools/:schoolId/cohort", .name = kCohortDashboardRouteName, .builder = leaf("cohort")},
        };
        router = platform::Router::create(std::move(config));
        router->attachContainer(container.get());
        window->add(*platform::createNavigator(router));
        window->show_all();
        settle();
    }

    void settle() {
        for (int i = 0; i < 400; ++i) {
            loop.runUntilIdle();
            uitest::pumpGtk();
            loop.advance(std::chrono::milliseconds(50));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        loop.runUntilIdle();
        uitest::pumpGtk();
    }

    template <class T = Gtk::Widget>
    T* find(const std::string& name) {
        for (auto* w : uitest::descendantsOf<Gtk::Widget>(*window))
            if (w->get_name() == name && w->get_mapped()) return dynamic_cast<T*>(w);
        return nullptr;
    }
    std::vector<std::string> labels(Gtk::Widget& root) {
        std::vector<std::string> out;
        for (auto* l : uitest::descendantsOf<Gtk::Label>(root))
            if (l->get_mapped()) out.push_back(l->get_text());
        return out;
    }
    bool shows(Gtk::Widget& root, const std::string& text) {
        for (const auto& t : labels(root))
            if (t == text) return true;
        return false;
    }

    void TearDown() override {
        window.reset();
        router.reset();
        container.reset();
        loop.runUntilIdle();
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    std::shared_ptr<platform::Router> router;
    std::vector<std::string> opened;
    std::any lastExtra;
    std::mutex mutex;
    int spaceReads = 0;
    int overviewReads = 0;
    int spacesStatus = 200;
    std::string spacesBody = R"({"data":[]})";
    int overviewStatus = 200;
    std::string overviewBody = R"({"data":{}})";
};

SpaceModel school(std::optional<SpaceRole> role) {
    SpaceModel s = space("umich", std::nullopt, std::nullopt, role);
    s.name = "University of Michigan";
    s.templateId = "dental_school";
    return s;
}

const char* kOverview = R"({"data":{
    "school": {"id": "umich"},
    "people": {"faculty": 1, "students": 4, "pending_invites": 2},
    "clinics": 0,
    "courses": [{"id": "k-op", "name": "Operative Dentistry I", "starts_at": "2026-01-12T00:00:00Z",
                 "ends_at": "2026-05-01T00:00:00Z", "students": 4, "active_assignments": 1},
                {"id": "k-endo", "students": 1, "active_assignments": 3}],
    "checklist": {"description_set": true, "assignment_created": false, "rubric_published": true,
                  "invite_sent": true, "student_joined": false, "submission_graded": false}}})";

TEST_F(DeanCardsTest, TheGlanceCardShowsTheCountsCoursesAndStepsStillToDo) {
    make(std::string("helen"));
    overviewBody = kOverview;
    const SpaceModel umich = school(SpaceRole::owner);
    SchoolHomeGlance* home = nullptr;
    show([&] { return home = Gtk::make_managed<SchoolHomeGlance>(*container, umich); });
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->card(), nullptr);
    EXPECT_EQ(home->courses(), nullptr) << "the course list made way for the card";
    SchoolGlanceCard& card = *home->card();
    EXPECT_EQ(card.chipTexts(), (std::vector<std::string>{"1 faculty", "4 students", "2 pending invites"}))
        << "no clinics chip for 0";
    EXPECT_TRUE(shows(card, "Your school at a glance"));
    EXPECT_EQ(atk_object_get_role(gtk_widget_get_accessible(GTK_WIDGET(uitest::descendantsOf<Gtk::Label>(card)[0]->gobj()))),
              ATK_ROLE_HEADING);
    auto* op = find<Gtk::Button>("school-glance-course-k-op");
    ASSERT_NE(op, nullptr);
    EXPECT_TRUE(shows(*op, "Operative Dentistry I"));
    EXPECT_TRUE(shows(*op, "Spring 2026 · 4 students · 1 assignment"));
    auto* endo = find<Gtk::Button>("school-glance-course-k-endo");
    ASSERT_NE(endo, nullptr);
    EXPECT_TRUE(shows(*endo, "Course")) << "a course without a name";
    EXPECT_TRUE(shows(*endo, "1 student · 3 assignments"));

    ASSERT_EQ(card.openSteps().size(), 3u);
    EXPECT_TRUE(shows(card, "NEXT STEPS")) << "a section label, in capitals";
    EXPECT_TRUE(shows(card, "3 of 6 done"));
    EXPECT_TRUE(shows(card, "First student joins"));
    EXPECT_TRUE(shows(card, "Happens when an invited student accepts."));
    EXPECT_EQ(find("school-step-4-action"), nullptr) << "the joining step has no button";
    EXPECT_EQ(find("school-step-0"), nullptr) << "done steps are not listed";

    auto* assignment = find<Gtk::Button>("school-step-1-action");
    ASSERT_NE(assignment, nullptr);
    EXPECT_EQ(assignment->get_label(), "Open a course");
    EXPECT_TRUE(assignment->get_can_focus());
    assignment->clicked();
    settle();
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), "/admin/spaces/k-op?tab=assignments") << "the first course's assignments";
    router->pop();
    settle();
    auto* grade = find<Gtk::Button>("school-step-5-action");
    ASSERT_NE(grade, nullptr);
    grade->clicked();
    settle();
    EXPECT_EQ(opened.back(), "/grading");
    router->pop();
    settle();
    op = find<Gtk::Button>("school-glance-course-k-op");
    ASSERT_NE(op, nullptr);
    op->clicked();
    settle();
    EXPECT_EQ(opened.back(), "/space/k-op");
}

TEST_F(DeanCardsTest, EachStepLeadsToItsPlace) {
    make(std::string("helen"));
    overviewBody = R"({"data":{"people":{"faculty":2},"clinics":1,"courses":[]}})";
    const SpaceModel umich = school(SpaceRole::admin);
    SchoolHomeGlance* home = nullptr;
    show([&] { return home = Gtk::make_managed<SchoolHomeGlance>(*container, umich); });
    ASSERT_NE(home->card(), nullptr);
    EXPECT_EQ(home->card()->chipTexts(),
              (std::vector<std::string>{"2 faculty", "0 students", "0 pending invites", "1 clinic"}));
    EXPECT_TRUE(shows(*home->card(), "No courses yet"));
    EXPECT_TRUE(shows(*home->card(), "0 of 6 done"));
    const std::pair<const char*, const char*> steps[] = {
        {"school-step-0-action", "/admin/spaces/umich?tab=details"},
        {"school-step-1-action", "/admin/spaces/umich?tab=subspaces"},
        {"school-step-2-action", "/admin/spaces/umich?tab=rubrics"},
        {"school-step-3-action", "/admin/spaces/umich?tab=members"},
    };
    for (const auto& [button, location] : steps) {
        auto* b = find<Gtk::Button>(button);
        ASSERT_NE(b, nullptr) << button;
        b->clicked();
        settle();
        EXPECT_EQ(opened.back(), location) << button;
        router->pop();
        settle();
    }
}

TEST_F(DeanCardsTest, AllDoneHidesTheNextSteps) {
    make(std::string("helen"));
    overviewBody = R"({"data":{"checklist":{"description_set":true,"assignment_created":true,"rubric_published":true,
        "invite_sent":true,"student_joined":true,"submission_graded":true}}})";
    const SpaceModel umich = school(SpaceRole::owner);
    SchoolHomeGlance* home = nullptr;
    show([&] { return home = Gtk::make_managed<SchoolHomeGlance>(*container, umich); });
    ASSERT_NE(home->card(), nullptr);
    EXPECT_TRUE(home->card()->openSteps().empty());
    EXPECT_FALSE(shows(*home->card(), "NEXT STEPS"));
}

TEST_F(DeanCardsTest, AnOverviewThatFailsOrDoesNotReadLeavesTheCourseList) {
    for (const auto& [status, body] : std::vector<std::pair<int, std::string>>{
             {500, R"({"error":"down"})"}, {200, R"({"data":{"courses":{"id":"k1"}}})"}, {200, R"({"courses":[]})"}}) {
        SCOPED_TRACE(body);
        make(std::string("helen"));
        overviewStatus = status;
        overviewBody = body;
        const SpaceModel umich = school(SpaceRole::owner);
        SchoolHomeGlance* home = nullptr;
        show([&] { return home = Gtk::make_managed<SchoolHomeGlance>(*container, umich); });
        EXPECT_GE(overviewReads, 1);
        EXPECT_EQ(home->card(), nullptr);
        EXPECT_NE(home->courses(), nullptr);
        TearDown();
        overviewReads = 0;
    }
}

TEST_F(DeanCardsTest, TheEntryCardShowsForManagersAndCourseFacultyAndOpensTheDashboard) {
    make(std::string("helen"));
    const SpaceModel umich = school(SpaceRole::owner);
    DeanViewEntryCard* card = nullptr;
    show([&] { return card = Gtk::make_managed<DeanViewEntryCard>(*container, umich); });
    ASSERT_TRUE(card->get_visible());
    EXPECT_EQ(spaceReads, 0) << "a manager needs no faculty check";
    EXPECT_TRUE(shows(*card, "Competency dashboard"));
    EXPECT_TRUE(shows(*card, "Cohort progress, student records and CODA exports"));
    EXPECT_TRUE(card->button().get_can_focus());
    card->button().clicked();
    settle();
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), "/cbde/schools/umich/cohort");
    const auto* extra = std::any_cast<NamedExtra>(&lastExtra);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(std::any_cast<std::string>(extra->at("schoolName")), "University of Michigan");
}

TEST_F(DeanCardsTest, TheEntryCardFollowsTheFacultyCheck) {
    struct Case {
        const char* what;
        int status;
        std::string spaces;
        bool visible;
    };
    const Case cases[] = {
        {"admin of a course", 200,
         R"({"data":[{"id":"k1","name":"Op","parentSpaceId":"umich","subspaceKind":"course","currentUserRole":"admin"}]})",
         true},
        {"member of a course", 200,
         R"({"data":[{"id":"k1","name":"Op","parentSpaceId":"umich","subspaceKind":"course","currentUserRole":"member"}]})",
         false},
        {"spaces that fail to load", 500, R"({"error":"down"})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(std::string("sam"));
        spacesStatus = c.status;
        spacesBody = c.spaces;
        const SpaceModel umich = school(SpaceRole::member);
        DeanViewEntryCard* card = nullptr;
        show([&] { return card = Gtk::make_managed<DeanViewEntryCard>(*container, umich); });
        EXPECT_GE(spaceReads, 1);
        EXPECT_EQ(card->get_visible(), c.visible);
        TearDown();
        spaceReads = 0;
    }
    make(std::nullopt);
    const SpaceModel umich = school(std::nullopt);
    DeanViewEntryCard* card = nullptr;
    show([&] { return card = Gtk::make_managed<DeanViewEntryCard>(*container, umich); });
    EXPECT_FALSE(card->get_visible()) << "no member, no faculty";
    EXPECT_EQ(spaceReads, 0);
}

TEST(SchoolGlancePluralTest, OneIsSingularEverythingElsePlural) {
    EXPECT_EQ(schoolGlancePlural(1, "student", "students"), "1 student");
    EXPECT_EQ(schoolGlancePlural(0, "student", "students"), "0 students");
    EXPECT_EQ(schoolGlancePlural(12, "pending invite", "pending invites"), "12 pending invites");
    EXPECT_EQ(schoolGlancePlural(1, "faculty", "faculty"), "1 faculty");
    EXPECT_EQ(schoolGlancePlural(3, "faculty", "faculty"), "3 faculty");
}

}  // namespace
}  // namespace quorvane
