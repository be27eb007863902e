// The home feed as a member meets it: the application built and wired as
// the start-up does, in a real window, against the local backend. The demo
// member signs in, lands on the home feed and reads its rows, searches from
// the top bar, clears the results with the dimmed layer, and opens "My
// cases". Then, in the same process, Enter and Escape from the keyboard,
// a search answer held back past a sign-out, and another member who signs
// in and finds nothing of the first.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gtkmm/entry.h>

#include <chrono>
#include <set>

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/config/quorvane_app/session_services.h"
#include "app/config/router/app_router.h"
#include "app/core/buses/app_buses.h"
#include "app/services/auth/session/session_end.h"
#include "app/views/auth/login/login_page.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/feed/feed_page.h"
#include "app/views/feed/home/this_week_views.h"
#include "app/views/feed/postable_feed_view.h"
#include "app/views/search/search.h"
#include "app/views/search/search_field.h"
#include "app/views/search/search_result_view.h"
#include "app/views/shared/tiles/postable_tile.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "tests/app/views/themed_screenshot.h"
#include "tests/platform/ui/display_server_input.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class HomeFeedJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
    }
    void start(int width) { openTheApp(width, 860, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())}); }
    FeedPage* feedPage() { return dynamic_cast<FeedPage*>(onScreen("feed-page")); }
    std::vector<PostableTile*> tilesIn(Gtk::Widget* root) {
        std::vector<PostableTile*> out;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            if (!w || !w->get_mapped()) return;
            if (auto* t = dynamic_cast<PostableTile*>(w)) out.push_back(t);
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (Gtk::Widget* child : c->get_children()) walk(child);
        };
        walk(root);
        return out;
    }
    void signIn(const std::string& email = kDemoEmail) {
        ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage(email, kDemoPassword));
    }
    SearchField* searchField() { return dynamic_cast<SearchField*>(onScreen("main-search-field")); }
    SearchResultView* resultsView() { return dynamic_cast<SearchResultView*>(onScreen("search-result-view")); }
    bool resultsOpen() { return onScreen("main-search-results") != nullptr; }
    // A key from the keyboard, through the display server to the focused entry.
    bool press(guint keyval) {
        if (!quorvane::testing::keyThroughTheDisplayServer(window->get_window()->gobj(), keyval)) return false;
        viewtest::settle(loop);
        return true;
    }
    // What the entry's accessible text holds, as a screen reader reads it.
    static std::string spokenText(Gtk::Entry& entry) {
        AtkObject* a = gtk_widget_get_accessible(GTK_WIDGET(entry.gobj()));
        if (!ATK_IS_TEXT(a)) return "<no text>";
        gchar* t = atk_text_get_text(ATK_TEXT(a), 0, -1);
        std::string out = t ? t : "";
        g_free(t);
        return out;
    }
    // The feed reads (searches among them) the backend has answered.
    std::size_t feedReads() {
        std::lock_guard lock(logMutex);
        std::size_t n = 0;
        for (const auto& l : requestLines)
            if (l.find("GET /postables/feed") != std::string::npos) ++n;
        return n;
    }
    std::string location() { return AppRouter::authenticatedRouterConfig(*container)->location(); }
    // The owners of the "Cases" tab's posts on "My cases".
    std::set<std::string> ownersOfMyCases() {
        AppRouter::authenticatedRouterConfig(*container)->go("/?tab=personal");
        std::set<std::string> owners;
        EXPECT_TRUE(runAdvancing([&] {
            auto* personal = dynamic_cast<PersonalFeedPage*>(onScreen("personal-feed-page"));
            if (!personal || !personal->feedOf(0) || personal->feedOf(0)->shown() == PostableFeedView::Shown::shimmer)
                return false;
            owners.clear();
            for (PostableTile* t : tilesIn(personal)) owners.insert(t->post()->ownerId());
            return !owners.empty();
        }));
        AppRouter::authenticatedRouterConfig(*container)->go("/");
        EXPECT_TRUE(runAdvancing([&] { return feedPage() != nullptr; }));
        return owners;
    }
    std::vector<ThisWeekRow> weekRows() {
        std::vector<ThisWeekRow> rows;
        EXPECT_TRUE(runAdvancing([&] {
            FeedPage* page = feedPage();
            if (!page || !page->thisWeekCard()) return false;
            rows = page->thisWeekCard()->rows();
            return !rows.empty();
        }));
        return rows;
    }
    void shot(const std::string& name) { viewtest::screenshotIfAsked(*window, name); }
};

TEST_F(HomeFeedJourneyTest, SignInLandsOnTheFeedThenSearchAndMyCases) {
    start(1200);
    signIn();
    ASSERT_TRUE(runAdvancing([&] { return feedPage() != nullptr; }));
    FeedPage* page = feedPage();
    ASSERT_TRUE(runAdvancing([&] { return !tilesIn(page).empty(); }));
    EXPECT_EQ(page->feedOf(0)->shown(), PostableFeedView::Shown::list);
    for (PostableTile* t : tilesIn(page)) EXPECT_EQ(accessibleName(*t), PostableTile::titleOf(*t->post()));
    shot("home_feed_journey_1200");

    // The top bar's search: the devserver answers with the posts it holds.
    auto* field = dynamic_cast<SearchField*>(onScreen("main-search-field"));
    ASSERT_NE(field, nullptr);
    field->entry().set_text("crown");
    auto* results = dynamic_cast<SearchResultView*>(onScreen("search-result-view"));
    ASSERT_TRUE(runAdvancing([&] {
        results = dynamic_cast<SearchResultView*>(onScreen("search-result-view"));
        return results && results->resultsShown() && !tilesIn(results).empty();
    }));
    for (PostableTile* t : tilesIn(results))
        EXPECT_NE(searchFold(PostableTile::titleOf(*t->post())).find("crown"), std::string::npos);
    EXPECT_TRUE(onScreen("main-search-results") != nullptr);
    shot("home_feed_journey_search");
    field->clearButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return onScreen("main-search-results") == nullptr; }));

    // "My cases".
    auto router = AppRouter::authenticatedRouterConfig(*container);
    router->go("/?tab=personal");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("personal-feed-page") != nullptr; }));
    auto* personal = dynamic_cast<PersonalFeedPage*>(onScreen("personal-feed-page"));
    ASSERT_NE(personal, nullptr);
    ASSERT_TRUE(runAdvancing([&] { return personal->feedOf(0) && personal->feedOf(0)->shown() != PostableFeedView::Shown::shimmer; }));
    EXPECT_EQ(personal->tabBar().label(0), "Cases");
}

TEST_F(HomeFeedJourneyTest, KeysFromTheKeyboardThenASecondMemberFindsNothingOfTheFirst) {
    start(1200);
    signIn();
    ASSERT_TRUE(runAdvancing([&] { return feedPage() != nullptr && !tilesIn(feedPage()).empty(); }));
    const std::vector<ThisWeekRow> firstRows = weekRows();
    const std::set<std::string> firstOwners = ownersOfMyCases();
    ASSERT_EQ(firstOwners.size(), 1u);

    // Enter with results asks nothing; Escape closes them and keeps the text,
    // as the entry's accessible text tells.
    SearchField* field = searchField();
    ASSERT_NE(field, nullptr);
    field->entry().grab_focus();
    field->entry().set_text("crown");
    ASSERT_TRUE(runAdvancing([&] { return resultsView() && resultsView()->resultsShown() && resultsOpen(); }));
    const std::string before = location();
    if (!press(GDK_KEY_Return)) GTEST_SKIP() << "the test display is not X11";
    viewtest::settle(loop);
    EXPECT_EQ(location(), before) << "results are there: Enter asks the assistant nothing";
    EXPECT_TRUE(resultsOpen());
    ASSERT_TRUE(press(GDK_KEY_Escape));
    ASSERT_TRUE(runAdvancing([&] { return !resultsOpen(); }));
    EXPECT_EQ(spokenText(field->entry()), "crown");
    shot("home_feed_journey_escape");

    // Without results: the desktop bar's search has no assistant to ask...
    std::size_t reads = feedReads();
    field->entry().set_text("zzqx nothing matches this");
    ASSERT_TRUE(runAdvancing([&] { return feedReads() > reads; }));
    viewtest::settle(loop);
    ASSERT_FALSE(resultsOpen());
    ASSERT_TRUE(press(GDK_KEY_Return));
    EXPECT_EQ(location(), before);

    // ...the phone bar's, once the window narrows, takes the question there.
    window->resize(420, 860);
    ASSERT_TRUE(runAdvancing([&] {
        field = searchField();
        return field && field->askButton() != nullptr && window->get_allocated_width() < 500;
    }));
    field->entry().grab_focus();
    reads = feedReads();
    field->entry().set_text("zzqx nothing matches this");
    ASSERT_TRUE(runAdvancing([&] { return feedReads() > reads; }));
    viewtest::settle(loop);
    ASSERT_FALSE(resultsOpen());
    ASSERT_TRUE(press(GDK_KEY_Return));
    ASSERT_TRUE(runAdvancing([&] { return location().find("tab=veska") != std::string::npos; })) << location();
    shot("home_feed_journey_phone_ask");
    window->resize(1200, 860);
    AppRouter::authenticatedRouterConfig(*container)->go("/");
    ASSERT_TRUE(runAdvancing([&] {
        field = searchField();
        return feedPage() != nullptr && field && field->askButton() == nullptr;
    }));

    // A search whose answer the server holds back, then out before it comes.
    const auto hold = std::chrono::milliseconds(1500);
    server->faults().delayNext("GET", "/postables/feed", hold, 1);
    field = searchField();
    ASSERT_NE(field, nullptr);
    field->entry().set_text("implant");
    // The search has reached the server, which holds its answer.
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return server->faults().delaysLeft("GET", "/postables/feed") == 0; }));
    const auto heldAt = std::chrono::steady_clock::now();
    auto out = runLogoutFromTap(*container);
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    out.ignore();

    // Another member, the same process.
    signIn("marcus.chen@quorvane.test");
    ASSERT_TRUE(runAdvancing([&] { return feedPage() != nullptr && !tilesIn(feedPage()).empty(); }));
    // Past the held answer's time, and a little more for it to land.
    const auto landed = [&] { return std::chrono::steady_clock::now() > heldAt + hold + std::chrono::milliseconds(500); };
    for (int i = 0; i < 5 && !landed(); ++i) viewtest::runUntil(loop, landed);
    ASSERT_TRUE(landed());
    viewtest::settle(loop);
    field = searchField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->entry().get_text(), "");
    EXPECT_EQ(spokenText(field->entry()), "");
    EXPECT_FALSE(resultsOpen()) << "the first member's held answer never shows";
    if (SearchResultView* results = resultsView()) {
        EXPECT_FALSE(results->resultsShown());
        EXPECT_TRUE(tilesIn(results).empty());
    }
    const std::vector<ThisWeekRow> secondRows = weekRows();
    EXPECT_NE(secondRows, firstRows) << "the weekly rows are the second member's own";
    const std::set<std::string> secondOwners = ownersOfMyCases();
    ASSERT_EQ(secondOwners.size(), 1u);
    EXPECT_NE(*secondOwners.begin(), *firstOwners.begin()) << "My cases holds the second member's cases only";
    shot("home_feed_journey_second_member");

    // The second member's own search works as the first one's did.
    field = searchField();
    field->entry().set_text("implant");
    ASSERT_TRUE(runAdvancing([&] { return resultsView() && resultsView()->resultsShown() && !tilesIn(resultsView()).empty(); }));
    for (PostableTile* t : tilesIn(resultsView()))
        EXPECT_NE(searchFold(PostableTile::titleOf(*t->post())).find("implant"), std::string::npos);
}

// The feed, the weekly panel and the search overlay at a phone's, a narrow
// desktop's and a wide desktop's width, in light and dark, for a person to
// look at; each width gets its own layout.
TEST_F(HomeFeedJourneyTest, TheFeedAtThreeWidthsInLightAndDark) {
    start(1440);
    signIn();
    struct Width {
        int px;
        FeedPageLayout layout;
        const char* name;
    };
    const Width widths[] = {{420, FeedPageLayout::narrow, "phone"},
                            {800, FeedPageLayout::centred, "narrow"},
                            {1440, FeedPageLayout::withSideColumn, "wide"}};
    for (const Width& w : widths) {
        SCOPED_TRACE(w.name);
        window->resize(w.px, 860);
        // The rail's own change of width runs its course first.
        ASSERT_TRUE(runAdvancing([&] { return window->get_allocated_width() == w.px; }));
        loop.advance(std::chrono::seconds(1));
        viewtest::settle(loop);
        ASSERT_TRUE(runAdvancing([&] {
            FeedPage* page = feedPage();
            return page && page->layout() == w.layout && !tilesIn(page).empty() && page->thisWeekCard() &&
                   !page->thisWeekCard()->rows().empty();
        }));
        viewtest::paintFrames(*window, loop, 2);
        viewtest::shotLightAndDark(*window, loop, std::string("home_feed_") + w.name);
        SearchField* field = searchField();
        ASSERT_NE(field, nullptr);
        field->entry().set_text("crown");
        ASSERT_TRUE(runAdvancing([&] { return resultsView() && resultsView()->resultsShown() && resultsOpen(); }));
        viewtest::paintFrames(*window, loop, 2);
        viewtest::shotLightAndDark(*window, loop, std::string("home_search_") + w.name);
        field->clearButton().clicked();
        ASSERT_TRUE(runAdvancing([&] { return !resultsOpen(); }));
    }
}

}  // namespace
