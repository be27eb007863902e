// The spaces tab as the application wired like main shows it, in a real
// window against the local backend: the demo member signs in through the
// login page, opens Spaces from the rail, reads its headers and rows as
// accessibility services do, joins a public space from Discover and finds
// it under My after the reload. Then she signs out while her space list is
// held back, Marcus Chen signs in within the same process, and his tab
// shows only his spaces and his own open rows.
#include "tests/app/config/quorvane_app/app_journey.h"

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/config/quorvane_app/session_services.h"
#include "app/config/router/app_router.h"
#include "app/core/buses/app_buses.h"
#include "app/services/auth/session/session_end.h"
#include "app/views/auth/login/login_page.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/main/nav/c_nav_item.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/spaces/views/spaces_page.h"
#include "app/views/spaces/widgets/space_tree_rows.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class SpacesTabJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
    }
    SpacesPage* spacesPage() { return dynamic_cast<SpacesPage*>(onScreen("spaces-page")); }
    bool tabLoaded() {
        SpacesPage* p = spacesPage();
        return p && p->openView() && p->openView()->shownState() == "data";
    }
    void start() { openTheApp(1200, 860, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())}); }
    void signInFromThePage(const std::string& email) { ASSERT_NO_FATAL_FAILURE(submitSignIn(email)); }
    void openSpacesFromTheRail() {
        auto* entry = dynamic_cast<CNavItem*>(onScreen("desktop-rail-spaces"));
        ASSERT_NE(entry, nullptr);
        entry->activate();
    }
    bool runOpen(const std::function<bool()>& done, int steps = 1500) {
        for (int i = 0; i < steps && !done(); ++i) {
            if (loop.runUntil(done, std::chrono::milliseconds(5))) break;
            loop.advanceOpen(std::chrono::milliseconds(100));
            while (gtk_events_pending()) gtk_main_iteration_do(false);
        }
        return done();
    }
    std::string labelText(const std::string& name) {
        auto* l = dynamic_cast<Gtk::Label*>(onScreen(name));
        return l ? std::string(l->get_text()) : "<none>";
    }
    MembershipBadge* badge(const std::string& id) { return dynamic_cast<MembershipBadge*>(onScreen("space-badge-" + id)); }
};

TEST_F(SpacesTabJourneyTest, TheRailOpensSpacesAJoinShowsUnderMyAndTheNextMemberSeesOnlyHisOwn) {
    start();
    signInFromThePage(kDemoEmail);
    ASSERT_TRUE(runAdvancing([&] { return onScreen("main-page") != nullptr; }));
    openSpacesFromTheRail();
    ASSERT_TRUE(runAdvancing([&] { return tabLoaded(); }));
    EXPECT_EQ(AppRouter::authenticatedRouterConfig(*container)->location(), "/?tab=spaces");

    // Headers are headings; rows are buttons named by their space.
    Gtk::Widget* header = onScreen("space-category-header-dental_school");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*header).role, ATK_ROLE_HEADING);
    EXPECT_EQ(uitest::accessibleOf(*header).name, "DENTAL SCHOOLS \u00b7 1");
    const std::string school = devserver::demoSpaceId("umich-dentistry");
    Gtk::Widget* row = onScreen(school);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*row).role, ATK_ROLE_PUSH_BUTTON);
    EXPECT_EQ(uitest::accessibleOf(*row).name, "University of Michigan School of Dentistry");
    Gtk::Widget* chip = onScreen("space-count-" + school);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*chip).name, "Expand University of Michigan School of Dentistry subspaces");
    // Dana opens the school's two courses; the row remembers it for her.
    dynamic_cast<MTappable*>(chip)->activate();
    ASSERT_TRUE(runAdvancing([&] { return onScreen(devserver::demoSpaceId("umich-operative-2")) != nullptr; }));
    EXPECT_EQ(labelText("sample-spaces-collapsed-line"), "A read-only demo you can explore anytime.");

    // Discover: the sample school is open to anyone and Dana is not in it.
    const std::string sample = devserver::demoSpaceId("sample-dental-school");
    spacesPage()->tabs().select(1);
    ASSERT_TRUE(runAdvancing([&] { return tabLoaded() && badge(sample) != nullptr; }));
    ASSERT_EQ(badge(sample)->label(), "Join");
    badge(sample)->tap();
    ASSERT_TRUE(runAdvancing([&] { return badge(sample) && badge(sample)->label() == "Member"; }));
    EXPECT_GE(requestsTo("POST /spaces/" + sample + "/join 201", 1), 1u);

    // After the reload My holds it: two samples now.
    spacesPage()->tabs().select(0);
    ASSERT_TRUE(runAdvancing([&] {
        return tabLoaded() && labelText("sample-spaces-collapsed-line") == "Two read-only demos you can explore anytime.";
    }));
    EXPECT_NE(onScreen(devserver::demoSpaceId("umich-operative-2")), nullptr) << "the open row stays open";

    // Her list is asked again and held past the switch of members.
    constexpr int kHeldFor = 20000;
    server->faults().delayNext("GET", "/users/:id/spaces", std::chrono::milliseconds(kHeldFor), 1);
    const auto heldSince = std::chrono::steady_clock::now();
    auto refreshing = spacesPage()->openView()->refresh();
    runOpen([] { return false; }, 20);
    auto signingOut = runLogoutFromTap(*container);
    ASSERT_TRUE(runOpen([&] { return loginPage() != nullptr; }));
    signInFromThePage("marcus.chen@quorvane.test");
    ASSERT_TRUE(runOpen([&] { return onScreen("main-page") != nullptr; }));
    ASSERT_LT(std::chrono::steady_clock::now() - heldSince, std::chrono::milliseconds(kHeldFor));
    ASSERT_TRUE(runOpen([&] { return onScreen("desktop-rail-spaces") != nullptr; }));
    openSpacesFromTheRail();
    ASSERT_TRUE(runOpen([&] { return tabLoaded() && onScreen(devserver::demoSpaceId("endo-forum")) != nullptr; }));
    // Past the hold: her answer came and went without a trace.
    ASSERT_TRUE(runOpen([&] { return std::chrono::steady_clock::now() - heldSince > std::chrono::milliseconds(kHeldFor + 500); },
                        30000));
    runOpen([] { return false; }, 20);
    EXPECT_TRUE(tabLoaded());
    EXPECT_EQ(onScreen(devserver::demoSpaceId("reyes-dental")), nullptr);
    EXPECT_EQ(onScreen(school), nullptr);
    EXPECT_EQ(onScreen(devserver::demoSpaceId("umich-operative-2")), nullptr);
    EXPECT_NE(onScreen(devserver::demoSpaceId("implant-study-club")), nullptr) << "his own private club";
    EXPECT_TRUE(signingOut.isReady());
}

}  // namespace
