// The home feed as a member meets it: the application built and wired as
// the start-up does, in a real window, against the local backend. The demo
// member signs in, lands on the home feed and reads its rows, searches from
// the top bar, clears the results with the dimmed layer, and opens "My
// cases".
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gtkmm/entry.h>

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/config/quorvane_app/session_services.h"
#include "app/config/router/app_router.h"
#include "app/core/buses/app_buses.h"
#include "app/views/auth/login/login_page.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/feed/feed_page.h"
#include "app/views/feed/postable_feed_view.h"
#include "app/views/search/search.h"
#include "app/views/search/search_field.h"
#include "app/views/search/search_result_view.h"
#include "app/views/shared/tiles/postable_tile.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"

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
    void signIn() { ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage()); }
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
    EXPECT_EQ(personal->tabBar().tab(0)->get_label(), "Cases");
}

}  // namespace
