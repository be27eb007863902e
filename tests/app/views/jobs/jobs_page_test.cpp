// The job board's browse page in a real window against the local backend:
// the board's title and actions, paging as the list scrolls to its end, the
// filter bar by keyboard, the empty, failure and switched-off views, cards
// that take Enter, and the space page's entry card. Also the paths and the
// page's words as tables.
#include <gtest/gtest.h>
#include <gtkmm/scrolledwindow.h>

#include <thread>

#include "app/api/api_config.h"
#include "app/api/vexo_instance.h"
#include "app/core/errors/developer_log.h"
#include "app/providers/jobs/jobs_enabled.h"
#include "app/views/jobs/jobs_paths.h"
#include "app/views/jobs/providers/jobs_providers.h"
#include "app/views/jobs/views/jobs_page.h"
#include "app/views/jobs/widgets/job_card.h"
#include "app/views/jobs/widgets/job_filter_bar.h"
#include "app/views/jobs/widgets/jobs_entry_points.h"
#include "app/views/jobs/widgets/jobs_message.h"
#include "app/widgets/quorvane/m_card.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/page_bar.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/virtual_list.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/app/views/hosted_window.h"
#include "tests/app/views/jobs/jobs_view_waits.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/http/loopback_server.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

// ---- tables ---------------------------------------------------------------

TEST(JobsPaths, EncodeQueriesAsFormsAndIdsAsOneSegment) {
    const std::pair<std::string, std::string> rows[] = {
        {JobsPaths::detail("a/b c"), "/jobs/a%2Fb%20c"},
        {JobsPaths::edit("a/b c"), "/jobs/a%2Fb%20c/edit"},
        {JobsPaths::detail("j?x=1"), "/jobs/j%3Fx%3D1"},
        {JobsPaths::create(), "/jobs/new"},
        {JobsPaths::create(std::string("s1")), "/jobs/new?spaceId=s1"},
        {JobsPaths::create(std::string("s1"), std::string("Smile Dental")), "/jobs/new?spaceId=s1&spaceName=Smile+Dental"},
        {JobsPaths::create(std::nullopt, std::string("A&B")), "/jobs/new?spaceName=A%26B"},
        {JobsPaths::browse(), "/jobs"},
        {JobsPaths::browse(true, std::string("s1"), std::string("Smile Dental")),
         "/jobs?spaceId=s1&spaceName=Smile+Dental&canPost=true"},
        {JobsPaths::browse(false, std::string("s1"), std::string("Smile Dental")), "/jobs?spaceId=s1&spaceName=Smile+Dental"},
        {JobsPaths::mine(), "/jobs/mine"},
    };
    for (const auto& [path, expected] : rows) EXPECT_EQ(path, expected);
}

TEST(JobsSpaceEntry, PracticesLocationsDsosAndSchoolsOfferJobs) {
    struct Row {
        std::optional<std::string> templateId;
        std::optional<SubspaceKind> kind;
        bool offers;
    };
    const Row rows[] = {
        {std::string("private_practice"), std::nullopt, true},
        {std::string("practice_location"), std::nullopt, true},
        {std::string("dso"), std::nullopt, true},
        {std::string("dental_school"), std::nullopt, true},
        {std::string("study_club"), std::nullopt, false},
        {std::string("study_club"), SubspaceKind::practiceLocation, true},
        {std::nullopt, SubspaceKind::course, false},
        {std::nullopt, std::nullopt, false},
        {std::string("DSO"), std::nullopt, false},
    };
    for (const Row& r : rows) {
        SpaceModel s;
        s.templateId = r.templateId;
        s.subspaceKind = r.kind;
        EXPECT_EQ(spaceOffersJobs(s), r.offers) << r.templateId.value_or("(none)");
    }
}

TEST(JobsBoardWords, TitlesEmptyTextsAndInterestCounts) {
    EXPECT_EQ(JobsBrowsePage::titleFor(std::nullopt), "Jobs");
    EXPECT_EQ(JobsBrowsePage::titleFor(std::string("Bright Smiles Denver")), "Openings at Bright Smiles Denver");
    JobFilters none;
    JobFilters state;
    state.state = "AK";
    JobFilters near;
    near.nearMe = true;
    EXPECT_EQ(JobsBoardList::emptyTitle(none), "No open jobs yet");
    EXPECT_EQ(JobsBoardList::emptyTitle(state), "No jobs match these filters");
    EXPECT_EQ(JobsBoardList::emptyTitle(near), "No jobs match these filters");
    EXPECT_EQ(JobsBoardList::emptyText(none, false, true),
              "When practices in your network post openings, they will show up here.");
    EXPECT_EQ(JobsBoardList::emptyText(none, false, false), "This practice has no open positions right now.");
    EXPECT_EQ(JobsBoardList::emptyText(near, true, true), "Add a work address to your profile to filter by distance.");
    EXPECT_EQ(JobCard::interestLine(1), "1 person interested");
    EXPECT_EQ(JobCard::interestLine(0), "0 people interested");
    EXPECT_EQ(JobCard::interestLine(3), "3 people interested");
    EXPECT_EQ(JobFilterBar::stateCodes().size(), 56u);
    EXPECT_EQ(JobFilterBar::specialties().size(), 13u);
    EXPECT_EQ(JobFilterBar::specialties().front(), JobPosition::generalDentist);
    EXPECT_EQ(JobFilterBar::specialties().back(), JobPosition::orofacialPainSpecialist);
}

// The card's texts, its icons left out.
void cardTexts(Gtk::Widget* w, std::vector<std::string>& out) {
    if (dynamic_cast<MIcon*>(w)) return;
    if (auto* l = dynamic_cast<Gtk::Label*>(w)) out.push_back(l->get_text());
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (Gtk::Widget* child : c->get_children()) cardTexts(child, out);
}

std::vector<std::string> cardLines(const JobListing& l, bool owner) {
    auto* card = Gtk::make_managed<JobCard>(l, [] {}, owner);
    std::vector<std::string> out;
    cardTexts(card, out);
    delete card;
    return out;
}

TEST(JobCardLines, ABareListingShowsItsHeadlineAndEmploymentTypeOnly) {
    viewtest::startGtk();
    const JobListing bare = JobListing::fromJson(Json{{"id", "j1"}, {"role", "hygienist"}, {"employmentType", "part_time"}});
    const auto lines = cardLines(bare, false);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], bare.headline());
    EXPECT_EQ(lines[1], "Part time");
    const JobListing full = JobListing::fromJson(
        Json{{"id", "j2"}, {"title", "Hygienist"}, {"organizationName", "Harbor Family Dental"}, {"city", "Austin"},
             {"state", "TX"}, {"employmentType", "full_time"}, {"compensationMin", 45}, {"compensationMax", 60},
             {"compensationPeriod", "hour"}, {"isFeatured", true}, {"status", "closed"}, {"interestCount", 1}});
    const auto owner = cardLines(full, true);
    for (const std::string expected : {"Featured", "Closed", "Harbor Family Dental", "Austin, TX \u00b7 Full time",
                                       "$45 to $60 an hour", "1 person interested"})
        EXPECT_NE(std::find(owner.begin(), owner.end(), expected), owner.end()) << expected;
    const auto member = cardLines(full, false);
    EXPECT_EQ(std::find(member.begin(), member.end(), "Closed"), member.end()) << "no status outside the owner's view";
    EXPECT_EQ(std::find(member.begin(), member.end(), "1 person interested"), member.end());
}

// ---- against the local backend ---------------------------------------------

class JobsPageTest : public ::testing::Test {
protected:
    void SetUp() override { uitest::ensureGtk(); }
    void TearDown() override {
        router.reset();
        window.reset();
        container.reset();
        viewtest::settle(loop, 2);
    }

    void start(const std::string& location, std::map<std::string, std::string> settings = {},
               const std::string& email = "demo@quorvane.test", std::optional<std::string> baseUrl = {}) {
        devserver::DevServerOptions options = testing_repositories::devserverOptions();
        for (auto& [k, v] : settings) options.settings[k] = v;
        backend.start(loop, std::move(options), email);
        ASSERT_TRUE(backend.session.bearer && !backend.session.bearer->empty());
        std::shared_ptr<VexoInstance> api = backend.api;
        if (baseUrl) {
            ApiConfig config;
            config.apiBaseUrl = *baseUrl;
            api = VexoInstance::create(backend.session.hooks(), std::nullopt, config);
        }
        platform::ProviderContainer::Options o;
        o.overrides.push_back(jobsApiProvider.overrideWithValue(std::make_shared<JobsApi>(api, nullptr, ChannelJobBoardGrpc{})));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        platform::RouterConfig config;
        config.initialLocation = location;
        auto label = [](const char* what) {
            return [what](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                auto* l = Gtk::make_managed<Gtk::Label>(std::string(what) + " " + s.uri.toString());
                l->set_name("routed");
                return l;
            };
        };
        config.routes = {
            {.path = "/", .name = "home", .builder = label("home")},
            {.path = "/jobs",
             .name = "jobs",
             .builder = [this](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                 page = Gtk::make_managed<JobsBrowsePage>(*container, s.queryParameter("spaceId"),
                                                          s.queryParameter("spaceName"),
                                                          s.queryParameter("canPost") == std::optional<std::string>("true"));
                 return page;
             },
             .routes = {{.path = "mine", .name = "jobs-mine", .builder = label("mine")},
                        {.path = "new", .name = "jobs-new", .builder = label("new")},
                        {.path = ":jobId", .name = "job-detail", .builder = label("detail")}}},
            {.path = "/space/:spaceId", .name = "space", .builder = label("space")},
            {.path = "/entry", .name = "entry", .builder = [this](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
                 auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
                 for (SpaceModel& s : entrySpaces) box->pack_start(*Gtk::make_managed<JobsSpaceEntryCard>(*container, s), Gtk::PACK_SHRINK);
                 return box;
             }},
        };
        router = platform::Router::create(std::move(config));
        router->attachContainer(container.get());
        auto hosted = viewtest::hostedWindow(*container, *platform::createNavigator(router), 1440, 900);
        window = std::move(hosted.window);
        viewtest::settle(loop);
    }
    template <class P>
    bool waitFor(P done) {
        return viewtest::jobsWaitFor(loop, std::move(done));
    }
    JobsBoardList& list() { return *page->list(); }
    bool listed() { return page && list().shownState() == "list"; }
    Gtk::Widget* control(const char* key) { return page->filterBar()->control(key); }
    void key(guint keyval) { viewtest::sendKey(*window, loop, keyval); }
    Gtk::Widget* focused() { return window->get_focus(); }
    std::string routedText() {
        auto found = viewtest::findAll(window.get(), "routed");
        if (found.empty()) return "";
        return dynamic_cast<Gtk::Label*>(found.back())->get_text();
    }
    // Picks the menu entry `downs` below the first with the keyboard.
    void pickFromMenu(const char* chipKey, int downs) {
        viewtest::giveToplevelFocus(*window);
        control(chipKey)->grab_focus();
        key(GDK_KEY_space);
        for (int i = 0; i < downs; ++i) key(GDK_KEY_Down);
        key(GDK_KEY_Return);
    }
    void scrollToEnd() {
        auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(&list().pull()->scrolled());
        auto adj = scroller->get_vadjustment();
        adj->set_value(adj->get_upper());
        viewtest::settle(loop, 2);
        loop.pumpFrame();
    }

    platform::TestEventLoop loop;
    testing_repositories::SignedInDevserver backend;
    std::unique_ptr<platform::ProviderContainer> container;
    std::shared_ptr<platform::Router> router;
    std::unique_ptr<Gtk::Window> window;
    JobsBrowsePage* page = nullptr;
    std::vector<SpaceModel> entrySpaces;
};

TEST_F(JobsPageTest, TheGeneralBoardPagesOnAsTheListScrollsToItsEnd) {
    ASSERT_NO_FATAL_FAILURE(start("/jobs"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->bar()->title().get_text(), "Jobs");
    ASSERT_NE(page->postButton(), nullptr) << "the general board always offers posting";
    EXPECT_TRUE(viewtest::showsText(page, "My listings"));
    ASSERT_TRUE(waitFor([&] { return listed() && list().shownIds().size() == 20; }));
    EXPECT_TRUE(list().loadingRowShown());
    viewtest::screenshotIfAsked(*window, "jobs_board_1440");
    for (int i = 0; i < 300 && list().shownIds().size() < 42; ++i) {
        scrollToEnd();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        loop.advance(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(list().shownIds().size(), 42u);
    EXPECT_FALSE(list().loadingRowShown()) << "the last page has no next offset";
    const auto ids = list().shownIds();
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
    // "Post a job" and "My listings" lead to the poster's pages.
    page->postButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return routedText() == "new /jobs/new"; })) << routedText();
    router->pop();
    ASSERT_TRUE(waitFor([&] { return routedText().empty(); }));
    page->myListings()->clicked();
    ASSERT_TRUE(waitFor([&] { return routedText() == "mine /jobs/mine"; })) << routedText();
}

TEST_F(JobsPageTest, TheFiltersWorkByKeyboardAndClearPutsTheBoardBack) {
    ASSERT_NO_FATAL_FAILURE(start("/jobs"));
    ASSERT_TRUE(waitFor([&] { return listed() && list().shownIds().size() == 20; }));
    JobFilterBar& bar = *page->filterBar();
    EXPECT_EQ(bar.labelOf(JobFilterBar::kRoleKey), "Role");
    EXPECT_EQ(control(JobFilterBar::kClearKey), nullptr);
    // Any, Associate, Specialist, Hygienist.
    pickFromMenu(JobFilterBar::kRoleKey, 3);
    ASSERT_TRUE(waitFor([&] { return bar.labelOf(JobFilterBar::kRoleKey) == "Hygienist"; }));
    EXPECT_EQ(focused(), control(JobFilterBar::kRoleKey)) << "the keyboard stays on the chip";
    ASSERT_TRUE(waitFor([&] {
        if (!listed() || list().shownIds().empty()) return false;
        const auto held = platform::read(*container, jobsListProvider(std::nullopt));
        const JobsPage* p = held.valueOrNull();
        return p && !p->data.empty() && p->data.front().role == JobRole::hygienist;
    }));
    const JobsPage hygienists = *platform::read(*container, jobsListProvider(std::nullopt)).valueOrNull();
    for (const JobListing& l : hygienists.data) EXPECT_EQ(l.role, JobRole::hygienist) << l.id;
    ASSERT_NE(control(JobFilterBar::kClearKey), nullptr);

    // Near me from the keyboard: the demo member's city is unknown, so the
    // list says it shows every location.
    control(JobFilterBar::kNearMeKey)->grab_focus();
    key(GDK_KEY_Return);
    ASSERT_TRUE(waitFor([&] { return bar.labelOf(JobFilterBar::kNearMeKey) == "Within 50 mi"; }));
    EXPECT_EQ(bar.labelOf(JobFilterBar::kRadiusKey), "50 mi");
    ASSERT_TRUE(waitFor([&] { return list().distanceNoteShown(); }));
    viewtest::screenshotIfAsked(*window, "jobs_board_near_me_1440");
    // 10, 25, 50, 100, 250.
    pickFromMenu(JobFilterBar::kRadiusKey, 4);
    ASSERT_TRUE(waitFor([&] { return bar.labelOf(JobFilterBar::kRadiusKey) == "250 mi"; }));
    EXPECT_EQ(bar.labelOf(JobFilterBar::kNearMeKey), "Within 250 mi");

    static_cast<Gtk::Button*>(control(JobFilterBar::kClearKey))->clicked();
    ASSERT_TRUE(waitFor([&] { return bar.labelOf(JobFilterBar::kNearMeKey) == "Near me"; }));
    EXPECT_EQ(control(JobFilterBar::kRadiusKey), nullptr);
    EXPECT_EQ(control(JobFilterBar::kClearKey), nullptr);
    EXPECT_EQ(bar.labelOf(JobFilterBar::kRoleKey), "Role");
    const JobFilters f = platform::read(*container, jobFiltersControllerProvider(std::nullopt));
    EXPECT_EQ(f.radiusMiles, 50);
    ASSERT_TRUE(waitFor([&] { return listed() && list().shownIds().size() == 20 && !list().distanceNoteShown(); }));
}

TEST_F(JobsPageTest, EmptyBoardsSayWhyAndOfferToClearOnlyWhenSomethingIsChosen) {
    const std::string space = devserver::demoSpaceId("sample-private-practice");
    ASSERT_NO_FATAL_FAILURE(start("/jobs?spaceId=" + space + "&spaceName=Sample+Private+Practice"));
    EXPECT_EQ(page->bar()->title().get_text(), "Openings at Sample Private Practice");
    EXPECT_EQ(page->postButton(), nullptr) << "a space's board without the right to post";
    ASSERT_TRUE(waitFor([&] { return page->list()->message() != nullptr; }));
    EXPECT_EQ(list().message()->title(), "No open jobs yet");
    EXPECT_EQ(list().message()->text(), "This practice has no open positions right now.");
    EXPECT_EQ(list().message()->button(), nullptr);

    // Near me on the space's empty board: the work-address text and the way out.
    auto filters = platform::notifier(*container, jobFiltersControllerProvider(space));
    filters->setState(filters->state().copyWith({}, {}, {}, {}, true));
    ASSERT_TRUE(waitFor([&] { return list().message() && list().message()->title() == "No jobs match these filters"; }));
    EXPECT_EQ(list().message()->text(), JobsBoardList::kDistanceText);
    ASSERT_NE(list().message()->button(), nullptr);
    static_cast<Gtk::Button*>(list().message()->button())->clicked();
    ASSERT_TRUE(waitFor([&] { return list().message() && list().message()->title() == "No open jobs yet"; }));
    EXPECT_FALSE(platform::read(*container, jobFiltersControllerProvider(space)).nearMe);
}

TEST_F(JobsPageTest, AStateWithoutListingsOnTheGeneralBoard) {
    ASSERT_NO_FATAL_FAILURE(start("/jobs"));
    ASSERT_TRUE(waitFor([&] { return listed(); }));
    // AL, AK: nothing is posted in Alaska.
    pickFromMenu(JobFilterBar::kStateKey, 2);
    ASSERT_TRUE(waitFor([&] { return list().message() != nullptr; }));
    EXPECT_EQ(page->filterBar()->labelOf(JobFilterBar::kStateKey), "AK");
    EXPECT_EQ(list().message()->title(), "No jobs match these filters");
    EXPECT_EQ(list().message()->text(), "When practices in your network post openings, they will show up here.");
    EXPECT_NE(list().message()->button(), nullptr);
    viewtest::screenshotIfAsked(*window, "jobs_board_empty_1440");
}

TEST_F(JobsPageTest, ASwitchedOffBoardShowsTheUnavailableViewWithoutRetry) {
    ASSERT_NO_FATAL_FAILURE(start("/jobs", {{"jobs", "unavailable"}}));
    ASSERT_TRUE(waitFor([&] { return list().message() != nullptr; }));
    EXPECT_NE(dynamic_cast<JobsUnavailableView*>(list().message()), nullptr);
    EXPECT_EQ(list().message()->title(), "Job listings are not available yet");
    EXPECT_EQ(list().message()->text(), "This part of Quorvane is not switched on here. Check back soon.");
    EXPECT_EQ(list().message()->button(), nullptr);
}

TEST_F(JobsPageTest, AnUnreachableBackendShowsTheFailureAndRetryAsksAgain) {
    ASSERT_NO_FATAL_FAILURE(start("/jobs", {}, "demo@quorvane.test", std::string("http://127.0.0.1:1")));
    ASSERT_TRUE(waitFor([&] { return list().message() != nullptr; }));
    EXPECT_EQ(list().message()->title(), "We couldn't load jobs");
    EXPECT_EQ(list().message()->text(), "Couldn't reach Quorvane. Check your connection.");
    auto* retry = dynamic_cast<Gtk::Button*>(list().message()->button());
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->get_name(), "jobs-retry");
    JobsMessage* before = list().message();
    retry->clicked();
    // A refresh keeps the failure shown until the new answer replaces it.
    viewtest::settle(loop, 1);
    EXPECT_EQ(list().shownState(), "message");
    ASSERT_TRUE(waitFor([&] { return list().message() && list().message() != before; }));
    EXPECT_EQ(list().message()->title(), "We couldn't load jobs");
}

TEST_F(JobsPageTest, ALoadMoreThatFailsOtherwiseIsLoggedAndTheListKeepsItsRows) {
    testing_http::LoopbackServer odd;
    odd.server().Get("/jobs", [](const httplib::Request& req, httplib::Response& res) {
        Json body;
        if (req.get_param_value("offset") == "0") {
            Json data = Json::array();
            for (int i = 0; i < 20; ++i) data.push_back(Json{{"id", "odd-" + std::to_string(i)}, {"role", "assistant"}});
            body = Json{{"data", data}, {"total", 40}, {"nextOffset", 20}};
        } else {
            // Not a page the board can read: no JobsApiException.
            body = Json{{"data", Json::array()}, {"total", "many"}};
        }
        res.set_content(body.dump(), "application/json");
    });
    odd.start();
    std::vector<std::string> lines;
    const bool wasEnabled = DeveloperLog::enabled();
    DeveloperLog::setEnabled(true);
    DeveloperLog::setSink([&](LogLevel, const std::string& line) { lines.push_back(line); });
    ASSERT_NO_FATAL_FAILURE(start("/jobs", {}, "demo@quorvane.test", odd.url()));
    ASSERT_TRUE(waitFor([&] { return listed() && list().shownIds().size() == 20; }));
    const auto logged = [&] {
        return std::any_of(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.find("UI error in jobs.loadMore") != std::string::npos; });
    };
    for (int i = 0; i < 100 && !logged(); ++i) {
        scrollToEnd();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(logged());
    EXPECT_EQ(list().shownIds().size(), 20u);
    EXPECT_TRUE(list().loadingRowShown());
    EXPECT_FALSE(platform::read(*container, jobsListProvider(std::nullopt)).hasError());
    DeveloperLog::setSink(nullptr);
    DeveloperLog::setEnabled(wasEnabled);
    odd.stop();
}

TEST_F(JobsPageTest, TabReachesTheChipsAndTheCardsAndACardTakesEnter) {
    ASSERT_NO_FATAL_FAILURE(start("/jobs"));
    ASSERT_TRUE(waitFor([&] { return listed() && list().shownIds().size() == 20; }));
    viewtest::giveToplevelFocus(*window);
    control(JobFilterBar::kRoleKey)->grab_focus();
    std::vector<std::string> reached;
    for (int i = 0; i < 12; ++i) {
        key(GDK_KEY_Tab);
        if (Gtk::Widget* f = focused()) reached.push_back(f->get_name());
        if (!reached.empty() && reached.back().rfind("job-card-", 0) == 0) break;
    }
    const std::vector<std::string> chips{JobFilterBar::kSpecialtyKey, JobFilterBar::kStateKey,
                                         JobFilterBar::kWorkplaceKey, JobFilterBar::kNearMeKey};
    ASSERT_GE(reached.size(), chips.size() + 1);
    for (std::size_t i = 0; i < chips.size(); ++i) EXPECT_EQ(reached[i], chips[i]);
    ASSERT_EQ(reached.back(), "job-card-" + list().shownIds().front()) << "the first card after the chips";
    key(GDK_KEY_Tab);
    ASSERT_NE(focused(), nullptr);
    EXPECT_EQ(focused()->get_name(), "job-card-" + list().shownIds()[1]) << "one stop per card";
    key(GDK_KEY_Return);
    ASSERT_TRUE(waitFor([&] { return routedText() == "detail " + JobsPaths::detail(list().shownIds()[1]); }))
        << routedText();
}

TEST_F(JobsPageTest, TheSpaceEntryCardLeadsToTheSpacesBoardWithThePostingRightOfTheViewer) {
    SpaceModel owned;
    owned.id = devserver::demoSpaceId("bright-smiles-denver");
    owned.name = "Bright Smiles Denver";
    owned.templateId = "private_practice";
    owned.currentUserRole = SpaceRole::owner;
    SpaceModel joined = owned;
    joined.currentUserRole = SpaceRole::member;
    SpaceModel club;
    club.id = "club";
    club.templateId = "study_club";
    entrySpaces = {owned, joined, club};
    ASSERT_NO_FATAL_FAILURE(start("/entry", {}, "omar.haddad@quorvane.test"));
    auto cards = viewtest::findAll(window.get(), "space-jobs-card");
    ASSERT_EQ(cards.size(), 2u) << "a study club has no board";
    auto entries = viewtest::findAll(window.get(), "space-jobs-entry", false);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_FALSE(entries[2]->get_visible());
    EXPECT_TRUE(viewtest::showsText(entries[0], "Post and manage openings for this practice"));
    EXPECT_TRUE(viewtest::showsText(entries[1], "See open positions here"));
    EXPECT_EQ(uitest::accessibleOf(*cards[1]).name, "Job openings. See open positions here");

    viewtest::giveToplevelFocus(*window);
    cards[0]->grab_focus();
    key(GDK_KEY_Return);
    ASSERT_TRUE(waitFor([&] { return page != nullptr && listed(); }));
    EXPECT_EQ(page->bar()->title().get_text(), "Openings at Bright Smiles Denver");
    ASSERT_NE(page->postButton(), nullptr);
    const auto board = platform::read(*container, jobsListProvider(owned.id));
    ASSERT_TRUE(board.valueOrNull());
    EXPECT_FALSE(board.valueOrNull()->data.empty());
    for (const JobListing& l : board.valueOrNull()->data) EXPECT_EQ(l.spaceId, owned.id) << l.id;
    viewtest::screenshotIfAsked(*window, "jobs_space_board_1440");
    window->resize(900, 900);
    viewtest::settle(loop);
    viewtest::screenshotIfAsked(*window, "jobs_space_board_900");
    page->postButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return !routedText().empty(); }));
    EXPECT_EQ(routedText(), "new " + JobsPaths::create(owned.id, owned.name));
}

TEST_F(JobsPageTest, TheEntryCardIsNotShownWhileTheBoardIsOff) {
    SpaceModel practice;
    practice.id = "p1";
    practice.templateId = "dso";
    entrySpaces = {practice};
    platform::ProviderContainer::Options o;
    o.overrides.push_back(jobsEnabledProvider.overrideWithValue(false));
    platform::ProviderContainer off(std::move(o));
    auto* card = Gtk::make_managed<JobsSpaceEntryCard>(off, practice);
    EXPECT_EQ(card->card(), nullptr);
    EXPECT_FALSE(card->get_visible());
    delete card;
    platform::ProviderContainer on;
    auto* shown = Gtk::make_managed<JobsSpaceEntryCard>(on, practice);
    EXPECT_NE(shown->card(), nullptr);
    EXPECT_FALSE(shown->mayPost());
    delete shown;
}

}  // namespace
}  // namespace quorvane
