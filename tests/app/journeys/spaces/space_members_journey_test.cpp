// A dental school's members and a student's portfolio through the
// application wired like main, in a real window against the local backend.
// The demo member, an instructor at the school, signs in through the login page,
// opens the school, reads its members tab and opens a
// student's portfolio from the students tab, texts read as accessibility
// services read them. While a reload of that portfolio is held back she
// signs out and a classmate signs in within the process: the same location
// shows him the private view, and her late page is never appended. Then a
// program director opens his course from the Spaces tab, its 60 members and
// a student's 45 cases to their end; her classmate meets the private view.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gtkmm/container.h>

#include <cstdlib>
#include <filesystem>

#include "app/config/router/app_router.h"
#include "app/core/buses/app_buses.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "app/views/spaces/detail/space_detail_view.h"
#include "app/views/spaces/portfolio/student_portfolio.h"
#include "app/views/main/nav/c_nav_item.h"
#include "app/views/spaces/widgets/simple_member_list.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/ui/capture.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

void collectMembersJourneyWidgets(Gtk::Widget* w, std::vector<Gtk::Widget*>& out) {
    if (!w) return;
    out.push_back(w);
    if (auto* c = dynamic_cast<Gtk::Container*>(w)) {
        std::vector<Gtk::Widget*> children;
        gtk_container_forall(
            c->gobj(), [](GtkWidget* child, gpointer data) {
                static_cast<std::vector<Gtk::Widget*>*>(data)->push_back(Glib::wrap(child));
            },
            &children);
        for (Gtk::Widget* child : children) collectMembersJourneyWidgets(child, out);
    }
}

class SpaceMembersJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
    }
    std::vector<Gtk::Widget*> everything() {
        std::vector<Gtk::Widget*> out;
        collectMembersJourneyWidgets(window.get(), out);
        return out;
    }
    SpaceDetailView* page() {
        for (Gtk::Widget* w : everything())
            if (auto* p = dynamic_cast<SpaceDetailView*>(w); p && p->get_mapped()) return p;
        return nullptr;
    }
    StudentPortfolioPage* portfolio() {
        for (Gtk::Widget* w : everything())
            if (auto* p = dynamic_cast<StudentPortfolioPage*>(w); p && p->get_mapped()) return p;
        return nullptr;
    }
    Gtk::Widget* shown(const std::string& name) {
        for (Gtk::Widget* w : everything())
            if (w->get_name() == name && w->get_mapped()) return w;
        return nullptr;
    }
    std::string nameOf(const std::string& widget) {
        Gtk::Widget* w = shown(widget);
        return w ? uitest::accessibleOf(*w).name : "<none>";
    }
    bool runOpen(const std::function<bool()>& done, int steps = 1500) {
        for (int i = 0; i < steps && !done(); ++i) {
            if (loop.runUntil(done, std::chrono::milliseconds(5))) break;
            loop.advanceOpen(std::chrono::milliseconds(100));
            while (gtk_events_pending()) gtk_main_iteration_do(false);
        }
        return done();
    }
    void go(const std::string& location) { AppRouter::authenticatedRouterConfig(*container)->push(location).ignore(); }
    bool selectTab(SpaceDetailTab tab) {
        SpaceDetailView* p = page();
        if (!p) return false;
        const auto tabs = p->tabs();
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            if (tabs[i] != tab) continue;
            p->tabBar()->select(i);
            return true;
        }
        return false;
    }
    // Set QUORVANE_SHOTS_DIR to keep pictures of the pages.
    void shot(const std::string& name) {
        const char* dir = std::getenv("QUORVANE_SHOTS_DIR");
        if (!dir || !*dir) return;
        runOpen([] { return false; }, 10);
        std::filesystem::create_directories(dir);
        if (auto image = platform::captureWindow(*window)) platform::writeCapture(*image, std::string(dir) + "/" + name + ".png");
    }
};

TEST_F(SpaceMembersJourneyTest, TheInstructorReadsMembersAndAPortfolioAndTheNextMemberSeesItPrivate) {
    openTheApp(1280, 860, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())});
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    const std::string course = devserver::demoSpaceId("umich-dentistry");
    const std::string sam = devserver::demoMemberId("sam-okafor");
    go("/space/" + course);
    ASSERT_TRUE(runOpen([&] { return page() && page()->spaceId() == course && page()->shown() == SpaceDetailView::Shown::member; }));

    // The members tab: the list, read as a screen reader reads it.
    ASSERT_TRUE(selectTab(SpaceDetailTab::members));
    ASSERT_TRUE(runOpen([&] { return shown("member-list-header") != nullptr; }));
    EXPECT_EQ(nameOf("member-list-header"), "Members (6)");
    ASSERT_TRUE(runOpen([&] { return shown("member-row-" + sam) != nullptr; }));
    shot("course-members-tab");

    // The students tab, and Sam's portfolio from his row.
    ASSERT_TRUE(selectTab(SpaceDetailTab::students));
    ASSERT_TRUE(runOpen([&] { return shown("student-row-" + sam) != nullptr; }));
    EXPECT_EQ(nameOf("students-heading"), "Students (4)");
    dynamic_cast<Gtk::Button*>(shown("student-row-" + sam))->clicked();
    ASSERT_TRUE(runOpen([&] { return portfolio() != nullptr && portfolio()->get_allocated_width() > 1; }));
    ASSERT_TRUE(runOpen([&] { return shown("portfolio-empty") || shown("portfolio-cases"); }));
    EXPECT_EQ(shown("portfolio-private"), nullptr);
    const std::size_t herCases = portfolio()->cases().size();
    shot("student-portfolio");

    // Her reload is held past the switch.
    constexpr int kHeldFor = 30000;  // outlasts a sign-in on a loaded machine
    server->faults().delayNext("GET", "/api/spaces/:id/members/:uid/portfolio", std::chrono::milliseconds(kHeldFor), 1);
    const auto heldSince = std::chrono::steady_clock::now();
    portfolio()->refresh().ignore();
    runOpen([] { return false; }, 10);
    auto signingOut = runLogoutFromTap(*container);
    ASSERT_TRUE(runOpen([&] { return loginPage() != nullptr; }));
    // Through the shared sign-in, whose wait ends in real time: virtual time
    // moved on by the hundred milliseconds outran the answers on a loaded machine.
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage("aisha.bello@quorvane.test", kDemoPassword));
    ASSERT_LT(std::chrono::steady_clock::now() - heldSince, std::chrono::milliseconds(kHeldFor));
    go("/space/" + course + "/students/" + sam);
    ASSERT_TRUE(runOpen([&] { return shown("portfolio-private") != nullptr; }));
    EXPECT_EQ(nameOf("portfolio-private-title"), "This portfolio is private");
    shot("portfolio-private");
    ASSERT_TRUE(runOpen([&] { return std::chrono::steady_clock::now() - heldSince > std::chrono::milliseconds(kHeldFor + 500); },
                        30000));
    runOpen([] { return false; }, 20);
    ASSERT_NE(portfolio(), nullptr);
    EXPECT_NE(shown("portfolio-private"), nullptr);
    EXPECT_EQ(shown("portfolio-cases"), nullptr);
    EXPECT_TRUE(portfolio()->cases().empty()) << "none of the " << herCases << " cases she saw";
    EXPECT_TRUE(signingOut.isReady());
}

TEST_F(SpaceMembersJourneyTest, TheProgramDirectorScrollsSixtyMembersAndAFortyFiveCasePortfolioAndAClassmateIsKeptOut) {
    openTheApp(1280, 860, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())});
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage("rafael.ortiz@quorvane.test", kDemoPassword));
    const std::string course = devserver::demoSpaceId("ucsf-ortho-diagnosis");
    const std::string school = devserver::demoSpaceId("ucsf-dentistry");
    const std::string jade = devserver::demoMemberId("jade-kim");

    // From the Spaces tab: the school's row opens its courses, and the
    // course's row its page.
    ASSERT_TRUE(runOpen([&] { return onScreen("desktop-rail-spaces") != nullptr; }));
    dynamic_cast<CNavItem*>(onScreen("desktop-rail-spaces"))->activate();
    ASSERT_TRUE(runOpen([&] { return onScreen("space-count-" + school) != nullptr; }));
    dynamic_cast<MTappable*>(onScreen("space-count-" + school))->activate();
    ASSERT_TRUE(runOpen([&] { return dynamic_cast<MTappable*>(onScreen(course)) != nullptr; }));
    dynamic_cast<MTappable*>(onScreen(course))->activate();

    // The course's 60 members: past 50, in a list of their own that scrolls.
    ASSERT_TRUE(runOpen([&] { return page() && page()->spaceId() == course && page()->shown() == SpaceDetailView::Shown::member; }));
    ASSERT_TRUE(selectTab(SpaceDetailTab::members));
    ASSERT_TRUE(runOpen([&] { return shown("member-list-header") != nullptr; }));
    EXPECT_EQ(nameOf("member-list-header"), "Members (60)");
    ASSERT_TRUE(runOpen([&] {
        Gtk::Widget* scroll = shown("member-list-scroll");
        return scroll && scroll->get_allocated_height() == SimpleMemberList::kScrollHeight;
    }));
    shot("course-sixty-members");

    // The school's students tab, and Jade's portfolio from her row, read
    // to its end by scrolling: three pages, then no further request.
    go("/space/" + school);
    ASSERT_TRUE(runOpen([&] { return page() && page()->spaceId() == school && page()->shown() == SpaceDetailView::Shown::member; }));
    ASSERT_TRUE(selectTab(SpaceDetailTab::students));
    ASSERT_TRUE(runOpen([&] { return shown("student-row-" + jade) != nullptr; }));
    EXPECT_EQ(nameOf("students-heading"), "Students (7)");
    dynamic_cast<Gtk::Button*>(shown("student-row-" + jade))->clicked();
    ASSERT_TRUE(runOpen([&] { return portfolio() != nullptr && portfolio()->cases().size() == 20u; }));
    shot("portfolio-first-page");
    const std::string asked = "GET /api/spaces/" + school + "/members/" + jade + "/portfolio 200";
    // The reader keeps scrolling to the end while the rows are laid out.
    auto scrolledTo = [&](std::size_t expected) {
        if (portfolio()->cases().size() == expected && !portfolio()->loadingMore()) return true;
        auto adj = portfolio()->scroller()->get_vadjustment();
        if (!portfolio()->loadingMore()) adj->set_value(adj->get_upper() - adj->get_page_size());
        return false;
    };
    for (std::size_t expected : {40u, 45u}) {
        ASSERT_TRUE(runOpen([&] { return scrolledTo(expected); })) << portfolio()->cases().size();
        runOpen([] { return false; }, 5);
    }
    EXPECT_FALSE(portfolio()->hasMore());
    auto adj = portfolio()->scroller()->get_vadjustment();
    adj->set_value(adj->get_upper() - adj->get_page_size());
    runOpen([] { return false; }, 10);
    EXPECT_EQ(requestsTo(asked, 3), 3u);
    shot("portfolio-end");

    // A classmate, signed in within the process, meets the private view.
    auto signingOut = runLogoutFromTap(*container);
    ASSERT_TRUE(runOpen([&] { return loginPage() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage("hana.ito@quorvane.test", kDemoPassword));
    go("/space/" + school + "/students/" + jade);
    ASSERT_TRUE(runOpen([&] { return shown("portfolio-private") != nullptr; }));
    EXPECT_EQ(nameOf("portfolio-private-title"), "This portfolio is private");
    EXPECT_TRUE(portfolio()->cases().empty());
    EXPECT_TRUE(signingOut.isReady());
}

}  // namespace
