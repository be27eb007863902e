// Articles as a member meets them: the application built and wired as the
// start-up does, in a real window, against the local backend program. The
// demo member signs in through the login page, opens the feeds'
// development page, pages it, pulls it to refresh, taps an article's
// tile, then writes an article with photos at "/create-article", edits it
// from its page and deletes it; the edit link of a withdrawn article offers
// a retry, and an edit asks before it is lost, by Escape or by a route
// change, one question at a time and only for the page on top. What is
// checked on screen is read as assistive technology reads it, and the
// question also by another process over the accessibility bus.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>

#include <unistd.h>

#include <map>
#include <regex>
#include <sstream>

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
#include "app/views/shared/deep_link/deep_link_recovery_screen.h"
#include "app/views/shared/tiles/postable_tile.h"
#include "app/views/shared/unsaved_changes/unsaved_changes_guard.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "app/widgets/shared/page_bar.h"
#include "devserver/areas/postable/demo_posts.h"
#include "platform/ui/carousel/carousel.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/rich_text/rich_text_editor.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/virtual_list.h"
#include "tests/app/views/a11y/atspi_probe_run.h"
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
    void shot(const std::string& name) {
        if (!std::getenv("QUORVANE_SCREENSHOT_DIR")) return;
        viewtest::paintFrames(*window, loop, 2);
        viewtest::screenshotIfAsked(*window, name);
    }
    static std::string articleAt(const std::string& id) {
        ArticlePageRoute r;
        r.articleId = id;
        return r.location();
    }
    static std::string editAt(const std::string& id) {
        EditArticlePageRoute r;
        r.articleId = id;
        return r.location();
    }
    void signIn() {
        start();
        ASSERT_NO_FATAL_FAILURE(
            signInFromTheLoginPage(kDemoEmail, kDemoPassword, [&](const auto& done) { return waitFor(done); }));
    }
    void escape() {
        viewtest::sendKey(*window, loop, GDK_KEY_Escape);
        viewtest::settle(loop, 2);
    }
    // The unsaved-changes question on screen: its texts, and its buttons by
    // the keys assistive tools read (accessible ids).
    struct Question {
        std::vector<std::string> texts;
        std::map<std::string, std::string> buttons;  // accessible id -> accessible name
    };
    std::optional<Question> question() {
        Gtk::Widget* dialog = onScreen(CDialog::kName);
        if (!dialog) return std::nullopt;
        Question q;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            if (auto* l = dynamic_cast<Gtk::Label*>(w)) q.texts.push_back(l->get_text());
            if (dynamic_cast<Gtk::Button*>(w)) {
                const char* id = atk_object_get_accessible_id(gtk_widget_get_accessible(w->gobj()));
                if (id && *id) q.buttons[id] = accessibleName(*w);
            }
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (Gtk::Widget* ch : c->get_children()) walk(ch);
        };
        walk(dialog);
        return q;
    }
    static bool says(const Question& q, const std::string& text) {
        return std::find(q.texts.begin(), q.texts.end(), text) != q.texts.end();
    }
    int layers() {
        platform::OverlayHost* host = platform::OverlayHost::root();
        return host ? host->layerCount() : 0;
    }
    // The question named `title` as a screen reader reads it: over the
    // accessibility bus, from another process, while this one answers.
    // Its buttons by accessible id, with their names; none when the bus
    // does not show it.
    std::optional<std::map<std::string, std::string>> questionOverTheBus(const std::string& title) {
        auto text = a11y_probe::run(QUORVANE_ATSPI_DIALOG_PROBE, {title}, [&](const auto& done) { return waitFor(done); });
        if (!text) return std::nullopt;
        std::map<std::string, std::string> buttons;
        std::istringstream lines(*text);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("button\t", 0) != 0) continue;
            const std::size_t tab = line.find('\t', 7);
            if (tab == std::string::npos) continue;
            buttons[line.substr(7, tab - 7)] = line.substr(tab + 1);
        }
        return buttons;
    }

    devserver_program::Child program;
};

TEST_F(ArticleJourneyTest, SignInOpenAnArticleFromTheFeedThenCreateEditAndDeleteOne) {
    ASSERT_NO_FATAL_FAILURE(signIn());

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

TEST_F(ArticleJourneyTest, AWithdrawnArticlesEditLinkOffersARetryAndAnEditAsksBeforeItIsLost) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    auto router = AppRouter::authenticatedRouterConfig(*container);

    // The edit link of an article its author withdrew.
    const std::string withdrawn = devserver::demoPostId(devserver::demoPost("withdrawn-article"));
    router->go(editAt(withdrawn));
    auto recovery = [&]() -> DeepLinkRecoveryScreen* {
        auto* entry = typed<EditArticleRouteEntry>("edit-article-route-entry");
        return entry ? entry->recovery() : nullptr;
    };
    ASSERT_TRUE(waitFor([&] { return recovery() != nullptr; })) << router->location();
    EXPECT_EQ(recovery()->bar()->title().get_text(), "Article unavailable");
    EXPECT_EQ(recovery()->message().get_text(), "We could not load this article. It may have been deleted.");
    EXPECT_EQ(accessibleName(recovery()->actionButton()), "Try again");
    EXPECT_EQ(accessibleName(recovery()->backButton()), "Go back");
    shot("article_journey_unavailable");
    // Try again reads it again: loading, then the same answer.
    recovery()->actionButton().clicked();
    ASSERT_TRUE(waitFor([&] { return recovery() != nullptr; }));
    // Go back: the page behind the link, the article's own.
    recovery()->backButton().clicked();
    ASSERT_TRUE(waitFor([&] { return router->location() == articleAt(withdrawn); }))
        << router->location();

    // The member's own article, edited from its page.
    const std::string mine = devserver::demoPostId(devserver::demoPost("article-three-photos"));
    router->go(articleAt(mine));
    ASSERT_TRUE(waitFor([&] {
        auto* v = typed<ArticleView>("article-view");
        return v && v->shown() == ArticleView::Shown::article && v->ownerView();
    }));
    typed<ArticleView>("article-view")->action("edit")->clicked();
    ASSERT_TRUE(waitFor([&] { return typed<EditArticlePage>("edit-article-page") != nullptr; }));
    auto* edit = typed<EditArticlePage>("edit-article-page");
    const std::string editLocation = router->location();
    const std::string title = edit->titleField().text();
    edit->titleField().setText(title + ", revised");
    ASSERT_TRUE(edit->hasUnsavedChanges());

    // Escape asks; the keys and names are what assistive tools read.
    escape();
    auto asked = question();
    ASSERT_TRUE(asked);
    EXPECT_TRUE(says(*asked, "Discard your changes?"));
    EXPECT_TRUE(says(*asked, "Any photos you added or removed and anything you have typed will be lost."));
    EXPECT_EQ(asked->buttons, (std::map<std::string, std::string>{{"unsaved-changes-cancel", "Cancel"},
                                                                   {"unsaved-changes-discard", "Discard"}}));
    shot("article_journey_discard_question");
    // The same, as a screen reader reads it over the accessibility bus.
    const auto overTheBus = questionOverTheBus("Discard your changes?");
    ASSERT_TRUE(overTheBus) << "the question is not on the accessibility bus";
    EXPECT_EQ(*overTheBus, (std::map<std::string, std::string>{{"unsaved-changes-cancel", "Cancel"},
                                                               {"unsaved-changes-discard", "Discard"}}));
    // Another location meanwhile is refused: still one question, same page.
    router->go("/");
    viewtest::settle(loop, 4);
    EXPECT_EQ(router->location(), editLocation);
    EXPECT_EQ(layers(), 1);
    press(UnsavedChangesGuard::kCancelKey);
    EXPECT_FALSE(question());
    EXPECT_EQ(router->location(), editLocation);
    // Cancel kept the work; the next Escape asks again.
    EXPECT_EQ(edit->titleField().text(), title + ", revised");
    escape();
    ASSERT_TRUE(question());
    press(UnsavedChangesGuard::kCancelKey);

    // A second guarded page over it: only the upper one asks.
    router->push(CreateArticlePageRoute{}.location()).ignore();
    ASSERT_TRUE(waitFor([&] {
        auto* c = typed<CreateArticlePage>("create-article-page");
        return c && c->get_mapped();
    }));
    typed<CreateArticlePage>("create-article-page")->titleField().setText("A draft of my own");
    escape();
    asked = question();
    ASSERT_TRUE(asked);
    EXPECT_TRUE(says(*asked, "Discard this article?"));
    EXPECT_FALSE(says(*asked, "Discard your changes?"));
    EXPECT_EQ(layers(), 1);
    press(UnsavedChangesGuard::kDiscardKey);
    ASSERT_TRUE(waitFor([&] { return router->location() == editLocation && !question(); })) << router->location();
    EXPECT_EQ(typed<EditArticlePage>("edit-article-page"), edit);
    EXPECT_EQ(edit->titleField().text(), title + ", revised");

    // Discarding the edit leaves the article as it was.
    escape();
    ASSERT_TRUE(question());
    press(UnsavedChangesGuard::kDiscardKey);
    ASSERT_TRUE(waitFor([&] { return router->location() == articleAt(mine); }))
        << router->location();
    ASSERT_TRUE(waitFor([&] {
        auto* v = typed<ArticleView>("article-view");
        return v && v->article() && v->article()->title() == title;
    }));
    EXPECT_EQ(UnsavedChangesGuard::activeCount(), 0u);
    EXPECT_FALSE(UnsavedChangesGuard::routeQuestionOpen());
}

}  // namespace
