// Articles as a member meets them: the application built and wired as the
// start-up does, in a real window, against the local backend program. The
// demo member signs in through the login page, opens the feeds'
// development page, pages it, pulls it to refresh, taps an article's
// tile, then writes an article with photos at "/create-article", edits it
// from its page and deletes it. What is checked on screen is read as
// assistive technology reads it.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>

#include <regex>

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/config/quorvane_app/session_services.h"
#include "app/config/router/app_router.h"
#include "app/config/router/records/articles.h"
#include "app/config/router/records/feature_locations.h"
#include "app/config/theme/theme_provider.h"
#include "app/config/theme/theme_style.h"
#include "app/core/buses/app_buses.h"
#include "app/models/postable/article_model.h"
#include "app/views/articles/article_editor.h"
#include "app/views/articles/article_page.h"
#include "app/views/auth/login/login_page.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/feed/feed_dev_page.h"
#include "app/views/feed/postable_feed_view.h"
#include "app/views/photo/uploader_controller.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/shared/tiles/postable_tile.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "platform/ui/carousel/carousel.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/rich_text/rich_text_editor.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/virtual_list.h"
#include "tests/devserver/devserver_program.h"
#include "tests/platform/image/image_fixtures.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class ArticleJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        inProcessBackend = false;
        AuthViewTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(devserver_program::spawn(program, {"--port", "0", "--ephemeral", "--quiet", "--demo-password", kDemoPassword},
                                                         devserver_program::cleanEnvironment(dir)));
        const std::string listening = program.readLine();
        std::smatch m;
        ASSERT_TRUE(std::regex_search(listening, m, std::regex(R"(127\.0\.0\.1:(\d+))"))) << listening;
        backendUrl = "http://127.0.0.1:" + m[1].str();
        wireAsTheStartUp(true);
    }
    void start() { openTheApp(1200, 900, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())}); }
    // The loop with virtual time moving on while the program answers in
    // real time; at most about thirty seconds.
    template <class P>
    bool waitFor(P done) {
        guint wake = g_timeout_add(5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
        bool ok = false;
        for (int i = 0; i < 3000 && !(ok = done()); ++i) {
            loop.advance(std::chrono::milliseconds(20));
            loop.runUntilIdle();
            gtk_main_iteration_do(TRUE);
        }
        g_source_remove(wake);
        viewtest::settle(loop, 2);
        return ok || done();
    }
    template <class W>
    W* typed(const std::string& name) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), name))
            if (auto* t = dynamic_cast<W*>(w)) return t;
        return nullptr;
    }
    std::vector<PostableTile*> tiles() {
        std::vector<PostableTile*> out;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            if (!w || !w->get_mapped()) return;
            if (auto* t = dynamic_cast<PostableTile*>(w)) out.push_back(t);
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (Gtk::Widget* child : c->get_children()) walk(child);
        };
        walk(onScreen("feed-dev-page"));
        return out;
    }
    void press(const std::string& name) {
        auto* b = typed<Gtk::Button>(name);
        ASSERT_NE(b, nullptr) << name;
        b->clicked();
        viewtest::settle(loop, 2);
    }
    std::string snackbar() {
        platform::SnackbarHost* host = platform::SnackbarHost::root();
        return host ? host->currentMessage() : std::string();
    }
    void shot(const std::string& name) { viewtest::screenshotIfAsked(*window, name); }

    devserver_program::Child program;
};

TEST_F(ArticleJourneyTest, SignInOpenAnArticleFromTheFeedThenCreateEditAndDeleteOne) {
    start();
    ASSERT_NO_FATAL_FAILURE(
        signInFromTheLoginPage(kDemoEmail, kDemoPassword, [&](const auto& done) { return waitFor(done); }));

    // The feeds' page; an article's tile opens the article.
    auto router = AppRouter::authenticatedRouterConfig(*container);
    router->go(FeatureLocations::feedDev());
    ASSERT_TRUE(waitFor([&] { return !tiles().empty(); })) << router->location();
    auto* feed = dynamic_cast<FeedDevPage*>(onScreen("feed-dev-page"))->feedOf("global");
    auto adj = feed->scrolled()->get_vadjustment();

    // Paged to the end of the first page, then pulled to refresh.
    const std::size_t firstPage = feed->list()->keys().size();
    ASSERT_TRUE(waitFor([&] { return adj->get_upper() - adj->get_page_size() > 300; }));
    ASSERT_TRUE(waitFor([&] {
        adj->set_value(adj->get_upper() - adj->get_page_size());
        return feed->list()->keys().size() > firstPage;
    }));
    auto refreshed = feed->pullToRefresh()->refresh();
    ASSERT_TRUE(waitFor([&] { return refreshed.isReady(); }));
    EXPECT_FALSE(refreshed.hasError());
    ASSERT_TRUE(waitFor([&] { return !tiles().empty(); }));
    adj->set_value(0);

    PostableTile* tile = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (PostableTile* t : tiles())
            if (t->post()->postKind() == PostKind::articles) tile = t;
        if (!tile) adj->set_value(adj->get_value() + 300);
        return tile != nullptr;
    }));
    const std::string tileTitle = PostableTile::titleOf(*tile->post());
    EXPECT_EQ(accessibleName(*tile), tileTitle);
    const std::string tappedId = tile->post()->id();
    tile->clicked();
    ASSERT_TRUE(waitFor([&] {
        auto* v = typed<ArticleView>("article-view");
        return v && v->shown() == ArticleView::Shown::article;
    })) << router->location();
    EXPECT_EQ(router->location(), "/article/" + tappedId);
    auto* view = typed<ArticleView>("article-view");
    EXPECT_EQ(view->article()->title(), tileTitle);
    EXPECT_EQ(accessibleName(*view->action("share")), "Share");

    // A new article with three photos.
    router->go(CreateArticlePageRoute{}.location());
    ASSERT_TRUE(waitFor([&] { return typed<CreateArticlePage>("create-article-page") != nullptr; }));
    auto* create = typed<CreateArticlePage>("create-article-page");
    ASSERT_TRUE(waitFor([&] { return create->get_mapped(); }));
    create->titleField().setText("Rubber dam in three photos");
    create->editor().get_buffer()->set_text("Clamp, frame, invert.");
    std::vector<PickedFile> files;
    for (int i = 0; i < 3; ++i)
        files.push_back(PickedFile::inMemory(dir + "/dam" + std::to_string(i) + ".jpg",
                                             quorvane::testing::splitJpeg(320 + 8 * i, 240), std::string("image/jpeg")));
    auto staging = platform::notifier(*container, uploaderControllerProvider)->uploadMedia(false, files);
    ASSERT_TRUE(waitFor([&] { return staging.isReady() && create->pickedFiles().size() == 3; }));
    EXPECT_TRUE(create->hasUnsavedChanges());
    EXPECT_EQ(accessibleName(create->submitButton()), "Create Article");
    shot("article_journey_create");
    create->submitButton().clicked();
    ASSERT_TRUE(waitFor([&] { return snackbar() == "Article created successfully"; })) << snackbar();
    EXPECT_EQ(onScreen("create-article-page"), nullptr);

    // It heads the loaded posts; its page has the photos and the author's actions.
    std::string id;
    {
        auto state = platform::read(*container, postableControllerProvider);
        ASSERT_TRUE(state.valueOrNull());
        ASSERT_FALSE(state.valueOrNull()->postables.empty());
        id = state.valueOrNull()->postables.front()->id();
    }
    router->go("/article/" + id);
    ASSERT_TRUE(waitFor([&] {
        auto* v = typed<ArticleView>("article-view");
        return v && v->shown() == ArticleView::Shown::article && v->ownerView();
    }));
    view = typed<ArticleView>("article-view");
    EXPECT_EQ(view->article()->title(), "Rubber dam in three photos");
    ASSERT_NE(view->strip(), nullptr);
    EXPECT_EQ(view->strip()->pageCount(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(accessibleName(view->strip()->pageWidget(i)), articleImageLabel(i, 3));
    EXPECT_EQ(accessibleName(*view->action("edit")), "Edit article");
    shot("article_journey_page");
    if (std::getenv("QUORVANE_SCREENSHOT_DIR")) {
        for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
            platform::notifier(*container, themeProvider)->setThemeWithCallback(mode, nullptr);
            viewtest::settle(loop);
            ThemeStyle::instance().stepCrossFades(
                std::chrono::duration_cast<std::chrono::microseconds>(ThemeStyle::kCrossFade));
            viewtest::paintFrames(*window, loop, 2);
            if (mode == ThemeMode::dark) shot("article_journey_page_dark");
        }
    }

    // Edited from its page: the editor opens with what it has.
    view->action("edit")->clicked();
    ASSERT_TRUE(waitFor([&] { return typed<EditArticlePage>("edit-article-page") != nullptr; }));
    auto* edit = typed<EditArticlePage>("edit-article-page");
    EXPECT_EQ(router->location(), "/article/" + id + "/edit");
    EXPECT_EQ(edit->titleField().text(), "Rubber dam in three photos");
    ASSERT_NE(edit->editor(), nullptr);
    EXPECT_EQ(edit->editor()->plainText(), "Clamp, frame, invert.\n");
    EXPECT_EQ(edit->photos().size(), 3u);
    edit->titleField().setText("Rubber dam, revised");
    edit->submitButton().clicked();
    ASSERT_TRUE(waitFor([&] { return snackbar() == "Article updated successfully"; })) << snackbar();
    ASSERT_TRUE(waitFor([&] {
        auto* v = typed<ArticleView>("article-view");
        return v && v->article() && v->article()->title() == "Rubber dam, revised";
    }));
    EXPECT_EQ(router->location(), "/article/" + id);

    // Deleted: asked first, then gone from the page and the backend.
    view = typed<ArticleView>("article-view");
    view->action("delete")->clicked();
    ASSERT_TRUE(waitFor([&] { return onScreen(CDialog::kName) != nullptr; }));
    press(CDialog::kConfirmName);
    ASSERT_TRUE(waitFor([&] { return onScreen("article-view") == nullptr; })) << router->location();
    router->go("/article/" + id);
    ASSERT_TRUE(waitFor([&] {
        auto* v = typed<ArticleView>("article-view");
        return v && v->shown() == ArticleView::Shown::error;
    }));
}

}  // namespace
