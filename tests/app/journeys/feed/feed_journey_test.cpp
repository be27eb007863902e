// The feeds as a member meets them: the application built and wired as the
// start-up does, in a real window, against the local backend. The demo
// member signs in through the login page, opens the feeds' development
// page, reads the global feed, pages to its end, pulls it to refresh, and
// opens an article from its tile; the tiles' names reach assistive
// technology.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/config/quorvane_app/session_services.h"
#include "app/config/router/app_router.h"
#include "app/config/router/records/feature_locations.h"
#include "app/core/buses/app_buses.h"
#include "app/models/postable/article_model.h"
#include "app/views/auth/login/login_page.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/feed/feed_dev_page.h"
#include "app/views/feed/postable_feed_view.h"
#include "app/views/shared/tiles/postable_tile.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "app/views/shared/widgets/c_button.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/virtual_list.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class FeedJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
    }
    void start() { openTheApp(1200, 860, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())}); }
    FeedDevPage* feedPage() { return dynamic_cast<FeedDevPage*>(onScreen("feed-dev-page")); }
    PostableFeedView* globalFeed() { return feedPage() ? feedPage()->feedOf("global") : nullptr; }
    bool feedShowsPosts() {
        auto* f = globalFeed();
        return f && (f->shown() == PostableFeedView::Shown::list || f->shown() == PostableFeedView::Shown::grid);
    }
    std::vector<PostableTile*> tiles() {
        std::vector<PostableTile*> out;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            if (!w || !w->get_mapped()) return;
            if (auto* t = dynamic_cast<PostableTile*>(w)) out.push_back(t);
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (Gtk::Widget* child : c->get_children()) walk(child);
        };
        walk(globalFeed());
        return out;
    }
    std::size_t feedPages(std::size_t atLeast = 0) { return requestsTo("GET /postables 200", atLeast); }
    void shot(const std::string& name) { viewtest::screenshotIfAsked(*window, name); }
};

TEST_F(FeedJourneyTest, SignInOpenTheFeedsPageThenPageRefreshAndOpenAnArticle) {
    start();
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());

    auto router = AppRouter::authenticatedRouterConfig(*container);
    router->go(FeatureLocations::feedDev());
    ASSERT_TRUE(runAdvancing([&] { return feedShowsPosts(); })) << router->location();
    ASSERT_TRUE(runAdvancing([&] { return !tiles().empty(); }));
    shot("feed_journey_global");

    // The global feed is the home feed's list; the demo account, ten days
    // old, has its first-week checklist in it before the fourth post.
    EXPECT_EQ(globalFeed()->shown(), PostableFeedView::Shown::list);
    auto keys = globalFeed()->list()->keys();
    ASSERT_GE(keys.size(), 4u);
    EXPECT_EQ(keys[3], "feed-inline-module-0");
    // The tiles above it may fill the window: scrolled down to, it is built.
    auto moduleAdj = globalFeed()->scrolled()->get_vadjustment();
    ASSERT_TRUE(runAdvancing([&] {
        if (onScreen("home.firstWeek") != nullptr) return true;
        moduleAdj->set_value(moduleAdj->get_value() + 150);
        return false;
    }));
    EXPECT_EQ(accessibleName(*onScreen("home.firstWeek")), "Get started");
    runAdvancing([&] {
        auto top = globalFeed()->list()->rowTop("feed-inline-module-0");
        if (top && *top > 100) moduleAdj->set_value(moduleAdj->get_value() + *top - 100);
        return top && *top <= 120;
    });
    shot("feed_journey_home_list");
    if (std::getenv("QUORVANE_SCREENSHOT_DIR")) {
        GtkSettings* settings = gtk_settings_get_default();
        g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
        viewtest::settle(loop);
        shot("feed_journey_home_list_dark");
        g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
        viewtest::settle(loop);
    }

    // The tiles carry their titles to assistive technology.
    for (PostableTile* t : tiles()) EXPECT_EQ(accessibleName(*t), PostableTile::titleOf(*t->post()));

    // To the end of the first page: the second is asked for once.
    PostableFeedView* feed = globalFeed();
    const std::size_t pagesBefore = feedPages(1);
    auto adj = feed->scrolled()->get_vadjustment();
    ASSERT_TRUE(runAdvancing([&] { return adj->get_upper() - adj->get_page_size() > 300; }));
    adj->set_value(adj->get_upper() - adj->get_page_size());
    ASSERT_TRUE(runAdvancing([&] { return feedPages() > pagesBefore; }));
    EXPECT_EQ(feedPages(pagesBefore + 1), pagesBefore + 1);

    // Pulled: the first page again, and nothing to complain about.
    const std::size_t beforeRefresh = feedPages();
    auto refreshed = feed->pullToRefresh()->refresh();
    ASSERT_TRUE(runAdvancing([&] { return refreshed.isReady(); }));
    EXPECT_FALSE(refreshed.hasError());
    EXPECT_GT(feedPages(), beforeRefresh);

    // An article's tile opens its page.
    adj->set_value(0);
    viewtest::settle(loop);
    PostableTile* article = nullptr;
    ASSERT_TRUE(runAdvancing([&] {
        for (PostableTile* t : tiles())
            if (t->post()->postKind() == PostKind::articles) article = t;
        if (!article) adj->set_value(adj->get_value() + 400);
        return article != nullptr;
    }));
    const std::string id = article->post()->id();
    article->clicked();
    EXPECT_TRUE(runAdvancing([&] { return router->location() == "/article/" + id; })) << router->location();
}

}  // namespace
