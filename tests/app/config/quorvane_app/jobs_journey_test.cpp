// The job board as members meet it, the application built and wired as
// main() does, against the local backend program, with another process
// reading the window over the accessibility bus: Dana Reyes opens "Jobs"
// from the rail, picks "Hygienist" and near me by keyboard and scrolls until
// page two arrives, every control on the way reached by Tab and named by
// what it does; Omar Haddad, owner of Bright Smiles Denver, opens its "Job
// openings" and may post, Dana, a member there, may not; and a backend with
// the board switched off shows why there are no jobs.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <gtkmm/scrolledwindow.h>

#include "app/config/router/app_router.h"
#include "app/config/router/records/spaces.h"
#include "app/views/jobs/providers/jobs_providers.h"
#include "app/views/jobs/views/jobs_page.h"
#include "app/views/jobs/widgets/job_card.h"
#include "app/views/jobs/widgets/job_filter_bar.h"
#include "app/views/jobs/widgets/jobs_entry_points.h"
#include "app/views/jobs/widgets/jobs_message.h"
#include "app/views/main/nav/c_nav_item.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "app/views/spaces/detail/space_detail_view.h"
#include "app/widgets/quorvane/m_card.h"
#include "app/widgets/shared/page_bar.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "platform/ui/pull_to_refresh.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

constexpr const char* kOmarEmail = "omar.haddad@quorvane.test";

class JobsJourneyTest : public ProgramJourneyTest {
protected:
    void start(const char* email, int width, int height) {
        wireAsTheStartUp();
        openTheApp(width, height);
        ASSERT_NO_FATAL_FAILURE(
            signInFromTheLoginPage(email, "quorvane-demo", [&](const auto& done) { return waitFor(done); }));
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    template <class W>
    W* shown(const char* name) {
        return viewtest::mappedOf<W>(window.get(), name);
    }
    JobsBrowsePage* board() { return shown<JobsBrowsePage>("jobs-browse-page"); }
    bool listed(std::size_t at_least = 1) {
        return board() && board()->list()->shownState() == "list" && board()->list()->shownIds().size() >= at_least;
    }
    void key(guint keyval, GdkModifierType state = GdkModifierType(0)) {
        viewtest::giveToplevelFocus(*window);
        viewtest::sendKey(*window, loop, keyval, state);
    }
    void shot(const std::string& name) {
        int rounds = 0;
        waitFor([&] { return ++rounds > 25; });
        viewtest::screenshotIfAsked(*window, name);
    }
    // The focused control's widget name and what it says to assistive
    // technology, Tab after Tab from `from`, until `stop` holds.
    std::vector<std::pair<std::string, std::string>> tabWalk(Gtk::Widget& from, int most,
                                                             const std::function<bool(const std::string&)>& stop) {
        std::vector<std::pair<std::string, std::string>> reached;
        viewtest::giveToplevelFocus(*window);
        from.grab_focus();
        for (int i = 0; i < most; ++i) {
            key(GDK_KEY_Tab);
            Gtk::Widget* f = window->get_focus();
            if (!f) break;
            reached.emplace_back(f->get_name(), uitest::accessibleOf(*f).name);
            if (stop(f->get_name())) break;
        }
        return reached;
    }
    void openSpaceMembersTab(const std::string& spaceId) {
        SpaceDetailPageRoute route;
        route.spaceId = spaceId;
        router().push(route.location()).ignore();
        SpaceDetailView* space = nullptr;
        ASSERT_TRUE(waitFor([&] {
            space = shown<SpaceDetailView>("space-detail-view");
            return space && space->tabBar() && !space->tabs().empty();
        }));
        const auto tabs = space->tabs();
        for (std::size_t i = 0; i < tabs.size(); ++i)
            if (tabs[i] == SpaceDetailTab::members) space->tabBar()->select(i);
        ASSERT_TRUE(waitFor([&] { return shown<MCard>(JobsSpaceEntryCard::kKey) != nullptr; }));
    }
};

TEST_F(JobsJourneyTest, DanaPicksHygienistsNearHerByKeyboardAndScrollsToPageTwo) {
    ASSERT_NO_FATAL_FAILURE(start(kDemoEmail, 1440, 900));
    ASSERT_TRUE(waitFor([&] { return shown<CNavItem>("desktop-rail-jobs") != nullptr; }));
    shown<CNavItem>("desktop-rail-jobs")->activate();
    ASSERT_TRUE(waitFor([&] { return listed(20); }));
    JobsBrowsePage& page = *board();
    EXPECT_EQ(page.bar()->title().get_text(), "Jobs");
    JobFilterBar& bar = *page.filterBar();

    // From "My listings" past "Post a job" along the bar to the first card:
    // each stop named.
    const auto walk = tabWalk(*page.myListings(), 12,
                              [](const std::string& name) { return name.rfind("job-card-", 0) == 0; });
    const std::vector<std::pair<std::string, std::string>> chips{{"jobs-post", "Post a job"},
                                                                 {JobFilterBar::kRoleKey, "Role"},
                                                                 {JobFilterBar::kSpecialtyKey, "Specialty"},
                                                                 {JobFilterBar::kStateKey, "State"},
                                                                 {JobFilterBar::kWorkplaceKey, "Workplace"},
                                                                 {JobFilterBar::kNearMeKey, "Near me"}};
    ASSERT_GE(walk.size(), chips.size() + 1);
    for (std::size_t i = 0; i < chips.size(); ++i) EXPECT_EQ(walk[i], chips[i]) << i;
    const JobListing first = platform::read(*container, jobsListProvider(std::nullopt)).valueOrNull()->data.front();
    EXPECT_EQ(walk.back(), std::make_pair("job-card-" + first.id, JobCard::accessibleText(first, false)));

    // "Hygienist" from the role menu: Any, Associate, Specialist, Hygienist.
    bar.control(JobFilterBar::kRoleKey)->grab_focus();
    key(GDK_KEY_space);
    for (int i = 0; i < 3; ++i) key(GDK_KEY_Down);
    key(GDK_KEY_Return);
    ASSERT_TRUE(waitFor([&] { return bar.labelOf(JobFilterBar::kRoleKey) == "Hygienist"; }));
    ASSERT_EQ(window->get_focus(), bar.control(JobFilterBar::kRoleKey)) << "the keyboard stays on the chip";
    // Near me is four stops on.
    for (int i = 0; i < 4; ++i) key(GDK_KEY_Tab);
    ASSERT_EQ(window->get_focus(), bar.control(JobFilterBar::kNearMeKey));
    key(GDK_KEY_Return);
    ASSERT_TRUE(waitFor([&] { return bar.labelOf(JobFilterBar::kNearMeKey) == "Within 50 mi"; }));
    ASSERT_TRUE(waitFor([&] { return listed(20) && board()->list()->distanceNoteShown(); }));
    const JobsPage firstPage = *platform::read(*container, jobsListProvider(std::nullopt)).valueOrNull();
    for (const JobListing& l : firstPage.data) EXPECT_EQ(l.role, JobRole::hygienist) << l.id;
    ASSERT_TRUE(firstPage.nextOffset.has_value()) << "more than a page of hygienists";

    auto nodes = overTheBus();
    for (const std::string name : {"Role: Hygienist", "Specialty", "State", "Workplace", "Near me: within 50 mi",
                                   "Radius: 50 mi", "Clear filters", "My listings", "Post a job"})
        EXPECT_TRUE(named(nodes, name)) << name << "\n" << listOf(nodes);
    EXPECT_TRUE(named(nodes, JobsBoardList::kDistanceNote)) << listOf(nodes);
    EXPECT_TRUE(named(nodes, JobCard::accessibleText(firstPage.data.front(), false), "push button")) << listOf(nodes);
    shot("jobs_board_hygienists_1440");

    // Scrolling to the end brings page two.
    for (int i = 0; i < 200 && board()->list()->shownIds().size() <= 20; ++i) {
        auto adj = board()->list()->pull()->scrolled().get_vadjustment();
        adj->set_value(adj->get_upper());
        waitFor([&] { return board()->list()->shownIds().size() > 20; });
    }
    ASSERT_GT(board()->list()->shownIds().size(), 20u);
    const auto ids = board()->list()->shownIds();
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
    shot("jobs_board_page_two_1440");
    window->resize(900, 900);
    shot("jobs_board_hygienists_900");
}

TEST_F(JobsJourneyTest, TheOwnerOfBrightSmilesDenverMayPostThere) {
    ASSERT_NO_FATAL_FAILURE(start(kOmarEmail, 1440, 900));
    ASSERT_NO_FATAL_FAILURE(openSpaceMembersTab(devserver::demoSpaceId("bright-smiles-denver")));
    auto* card = shown<MCard>(JobsSpaceEntryCard::kKey);
    auto nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Job openings. Post and manage openings for this practice", "push button")) << listOf(nodes);
    shot("jobs_space_entry_owner_1440");
    card->activate();
    ASSERT_TRUE(waitFor([&] { return listed(); }));
    EXPECT_EQ(board()->bar()->title().get_text(), "Openings at Bright Smiles Denver");
    ASSERT_NE(board()->postButton(), nullptr);
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Post a job", "push button")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Openings at Bright Smiles Denver")) << listOf(nodes);
    shot("jobs_space_board_owner_1440");
    board()->postButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return router().location().rfind("/jobs/new", 0) == 0; }));
    EXPECT_EQ(router().location(),
              "/jobs/new?spaceId=" + devserver::demoSpaceId("bright-smiles-denver") + "&spaceName=Bright+Smiles+Denver");
}

TEST_F(JobsJourneyTest, AMemberOfBrightSmilesDenverSeesItsOpeningsWithoutPosting) {
    ASSERT_NO_FATAL_FAILURE(start(kDemoEmail, 1440, 900));
    ASSERT_NO_FATAL_FAILURE(openSpaceMembersTab(devserver::demoSpaceId("bright-smiles-denver")));
    auto nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Job openings. See open positions here", "push button")) << listOf(nodes);
    viewtest::giveToplevelFocus(*window);
    shown<MCard>(JobsSpaceEntryCard::kKey)->grab_focus();
    key(GDK_KEY_Return);
    ASSERT_TRUE(waitFor([&] { return listed(); }));
    EXPECT_EQ(board()->bar()->title().get_text(), "Openings at Bright Smiles Denver");
    EXPECT_EQ(board()->postButton(), nullptr);
    nodes = overTheBus();
    EXPECT_FALSE(named(nodes, "Post a job")) << listOf(nodes);
    shot("jobs_space_board_member_1440");
}

class SwitchedOffJobsJourneyTest : public JobsJourneyTest {
protected:
    void SetUp() override {
        inProcessBackend = false;
        AuthViewTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(devserver_session::start(
            child, {"--port", "0", "--ephemeral", "--quiet", "--jobs", "unavailable"}, port));
        backendUrl = "http://127.0.0.1:" + std::to_string(port);
    }
};

TEST_F(SwitchedOffJobsJourneyTest, TheBoardSaysJobListingsAreNotAvailableYet) {
    ASSERT_NO_FATAL_FAILURE(start(kDemoEmail, 1440, 900));
    ASSERT_TRUE(waitFor([&] { return shown<CNavItem>("desktop-rail-jobs") != nullptr; }));
    shown<CNavItem>("desktop-rail-jobs")->activate();
    ASSERT_TRUE(waitFor([&] { return board() && board()->list()->message() != nullptr; }));
    EXPECT_NE(dynamic_cast<JobsUnavailableView*>(board()->list()->message()), nullptr);
    const auto nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Job listings are not available yet")) << listOf(nodes);
    EXPECT_FALSE(named(nodes, "Retry")) << listOf(nodes);
    shot("jobs_board_unavailable_1440");
}

}  // namespace
