// The school's two dashboard cards in the application built as main()
// builds it, against the local backend in this process. Helen Brooks opens
// the University of Michigan school, reads the glance card's counts and next
// steps through the accessibility tree, follows a step to its page and opens
// "Competency dashboard" from the members tab; Sam Okafor, a student there,
// sees neither card.
#include <atk/atk.h>
#include <gtkmm/button.h>

#include "app/config/router/app_router.h"
#include "app/config/router/records/spaces.h"
#include "app/db/db_helper.h"
#include "app/views/cbde/dean/dean_providers.h"
#include "app/views/cbde/dean/school_glance_card.h"
#include "devserver/server/demo_seed.h"
#include "platform/state/providers.h"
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
        openTheApp(width, height,
                   {localDatabaseProvider.overrideWithValue(std::make_shared<LocalDatabase>(settings))});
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
        AtkObject* accessible = gtk_widget_get_accessible(widget.gobj());
        ASSERT_TRUE(ATK_IS_ACTION(accessible));
        EXPECT_TRUE(atk_action_do_action(ATK_ACTION(accessible), 0));
        viewtest::settle(loop, 2);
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
