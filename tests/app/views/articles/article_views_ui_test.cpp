// The article page and the article editors in a real window under the test
// display, on a router, over the post fakes and the real staging
// controller on the virtual clock: owner and viewer actions, the photos and
// their strip, the three kinds of body, the outside link, the delete that
// is awaited, the provider an update invalidates; validation, the title's
// limit, the unsaved-changes question, the waiting screen and the notices.
#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <fstream>

#include "app/api/endpoints.h"
#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/views/articles/article_editor.h"
#include "app/views/articles/article_page.h"
#include "app/views/articles/article_provider.h"
#include "app/views/articles/my_quil_toolbar.h"
#include "app/views/image_uploader/image_uploader_view.h"
#include "app/views/photo/uploader_controller.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/screen_crop/screen_crop_switch.h"
#include "app/views/shared/deep_link/deep_link_recovery_screen.h"
#include "app/views/shared/unsaved_changes/unsaved_changes_guard.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/quill_editor_basic.h"
#include "app/widgets/shared/share_link.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/carousel/carousel.h"
#include "platform/ui/markdown/markdown_links.h"
#include "platform/ui/markdown/markdown_view.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/rich_text/rich_text_editor.h"
#include "platform/ui/share_service.h"
#include "platform/ui/snackbar_host.h"
#include "platform/time/date_format.h"
#include "tests/app/views/main/account/account_test_support.h"
#include "tests/app/views/postable/harness.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/image/image_fixtures.h"

namespace postable_fakes {
namespace {

namespace fs = std::filesystem;

class QuietAllUsers final : public quorvane::AllUsersController {
public:
    platform::Future<quorvane::MemberList> build() override { return platform::Promise<quorvane::MemberList>().future(); }
};
class QuietRelationships final : public quorvane::UserRelationshipsController {
public:
    platform::Future<std::monostate> build() override { return platform::makeReadyFuture(std::monostate{}); }
};
class QuietLazyUsers final : public quorvane::LazyUsersController {
public:
    quorvane::UserMap build() override { return {}; }
};

std::string labelOf(Gtk::Widget& w) {
    AtkObject* a = gtk_widget_get_accessible(GTK_WIDGET(w.gobj()));
    const char* n = a ? atk_object_get_name(a) : nullptr;
    return n ? n : "";
}

PhotoModel storedPhoto(const std::string& id, bool cover = false) {
    PhotoModel p;
    p.id = id;
    p.isPrimary = cover;
    return p;
}

ArticleModel article(const std::string& id, const std::string& owner, int images = 0,
                     std::optional<std::string> delta = std::nullopt, std::optional<std::string> description = std::nullopt,
                     std::optional<std::string> shareLink = std::nullopt) {
    ArticleFields f;
    f.id = id;
    f.ownerId = owner;
    f.title = "Shade matching";
    f.createdAt = platform::DateTime::utc(2026, 12, 18, 12);
    f.editedAt = f.createdAt;
    f.deltaContent = std::move(delta);
    f.description = std::move(description);
    f.shareLink = std::move(shareLink);
    for (int i = 0; i < images; ++i) f.images.push_back(storedPhoto(id + "-p" + std::to_string(i), i == 0));
    f.isArticleDetailsFetched = true;
    return ArticleModel(std::move(f));
}

constexpr const char* kDelta = R"([{"insert":"Take it "},{"insert":"early","attributes":{"bold":true}},{"insert":".\n"}])";

// The share sheet: what it was handed, and where it was anchored.
class RecordingSharer final : public quorvane::LinkSharer {
public:
    struct Share {
        std::string link;
        platform::ShareOrigin origin;
    };
    platform::Future<void> share(Gtk::Widget&, const std::string& link, const platform::ShareOrigin& origin) override {
        shares.push_back({link, origin});
        return platform::makeReadyFuture();
    }
    std::vector<Share> shares;
};

class ArticleViewsTest : public ::testing::Test {
protected:
    static std::vector<std::string>& openedLinks() {
        static std::vector<std::string> links;
        return links;
    }
    static const std::shared_ptr<RecordingSharer>& sharer() {
        static const auto recording = std::make_shared<RecordingSharer>();
        return recording;
    }
    static std::vector<platform::ProviderOverride> overrides() {
        std::vector<platform::ProviderOverride> o;
        quorvane::UserModel me;
        me.id = "me";
        o.push_back(currentUserProvider.overrideWithValue(me));
        o.push_back(currentUserIdProvider.overrideWithValue(std::string("me")));
        o.push_back(currentUIDProvider.overrideWithValue(std::string("me")));
        o.push_back(currentUIDAsyncProvider.overrideWithValue(std::string("me")));
        o.push_back(allUsersControllerProvider.overrideWith([] { return std::make_shared<QuietAllUsers>(); }));
        o.push_back(lazyUsersProvider.overrideWith([] { return std::make_shared<QuietLazyUsers>(); }));
        o.push_back(
            userRelationshipsControllerProvider.overrideWith([] { return std::make_shared<QuietRelationships>(); }));
        o.push_back(quorvane::screenCropEnabledProvider.overrideWithValue(false));
        o.push_back(quorvane::linkSharerProvider.overrideWithValue(std::static_pointer_cast<quorvane::LinkSharer>(sharer())));
        o.push_back(platform::imperativePushBecomesLocationProvider.overrideWithValue(true));
        o.push_back(platform::linkOpenerProvider.overrideWithValue(platform::LinkOpener{
            .webBase = "", .openInBrowser = [](const std::string& u) { openedLinks().push_back(u); }, .openInApp = nullptr}));
        return o;
    }

    void SetUp() override {
        quorvane::viewtest::startGtk();
        dir = fs::temp_directory_path() / ("article-views-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        h.posts->pages[1] = Harness::page(1, {}, false);
        keepUploader = platform::listen(*h.container, quorvane::uploaderControllerProvider,
                                        [](const quorvane::UploaderState*, const quorvane::UploaderState&) {});
    }
    void TearDown() override {
        window.reset();
        router.reset();
        keepUploader.close();
        h.idle();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // A window with the routes of the article pages; `location` pushed over "/".
    void open(const std::string& location, std::any extra = {}, int width = 1000) {
        platform::RouterConfig cfg;
        platform::ProviderContainer* c = h.container.get();
        platform::GoRoute home{.path = "/", .builder = [](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
                                   auto* l = Gtk::make_managed<Gtk::Label>("Home");
                                   l->set_name("home-page");
                                   return l;
                               }};
        platform::GoRoute edit{.path = "edit",
                               .builder = [c](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                                   std::optional<ArticleModel> given;
                                   if (auto* a = std::any_cast<ArticleModel>(&s.extra)) given = *a;
                                   return Gtk::make_managed<EditArticleRouteEntry>(*c, *s.pathParameter("articleId"),
                                                                                   given);
                               }};
        edit.onExit = [](platform::RouteContext&, const platform::RouterState& s) {
            return UnsavedChangesGuard::confirmRouteExit(s);
        };
        edit.onExitAsksUser = true;
        platform::GoRoute page{.path = "/article/:articleId",
                               .builder = [c](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                                   return Gtk::make_managed<ArticlePage>(*c, *s.pathParameter("articleId"));
                               },
                               .routes = {edit}};
        platform::GoRoute create{.path = "/create-article",
                                 .builder = [c](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                                     return Gtk::make_managed<CreateArticlePage>(*c, s.queryParameter("space-id"));
                                 }};
        create.onExit = [](platform::RouteContext&, const platform::RouterState& s) {
            return UnsavedChangesGuard::confirmRouteExit(s);
        };
        create.onExitAsksUser = true;
        cfg.routes = {home, page, create};
        router = platform::Router::create(cfg);
        router->attachContainer(c);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 900);
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        auto* overlay = Gtk::make_managed<platform::OverlayHost>();
        window->add(*snackbars);
        snackbars->add(*overlay);
        overlay->add(*platform::createNavigator(router));
        platform::ProviderScope::attach(*window, *c);
        window->show_all();
        settle();
        router->push(location, std::move(extra)).ignore();
        settle();
    }
    void settle(int rounds = 6) {
        for (int i = 0; i < rounds; ++i) {
            quorvane::viewtest::settle(h.loop, 2);
            h.loop.advance(std::chrono::milliseconds(5));
        }
    }
    template <class W = Gtk::Widget>
    W* find(const std::string& name) {
        for (Gtk::Widget* w : quorvane::viewtest::findAll(window.get(), name))
            if (auto* t = dynamic_cast<W*>(w)) return t;
        return nullptr;
    }
    ArticleView* view() { return find<ArticleView>("article-view"); }
    void press(const std::string& name) {
        auto* b = find<Gtk::Button>(name);
        ASSERT_NE(b, nullptr) << name;
        b->clicked();
        settle();
    }
    std::string dialogTitleOrText() {
        std::vector<std::string> texts;
        if (Gtk::Widget* d = find(CDialog::kName)) {
            std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
                if (auto* l = dynamic_cast<Gtk::Label*>(w)) texts.push_back(l->get_text());
                if (auto* cont = dynamic_cast<Gtk::Container*>(w))
                    for (Gtk::Widget* ch : cont->get_children()) walk(ch);
            };
            walk(d);
        }
        std::string all;
        for (auto& t : texts) all += t + "|";
        return all;
    }
    std::string writeJpeg(const std::string& name) {
        const auto bytes = quorvane::testing::splitJpeg(64, 48);
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path.string();
    }
    void stage(int n) {
        std::vector<PickedFile> files;
        for (int i = 0; i < n; ++i) {
            const std::string p = (dir / ("pick" + std::to_string(++picked) + ".jpg")).string();
            files.push_back(PickedFile::inMemory(p, quorvane::testing::splitJpeg(64 + picked, 48), std::string("image/jpeg")));
        }
        auto staging = platform::notifier(*h.container, quorvane::uploaderControllerProvider)->uploadMedia(false, std::move(files));
        until([&] { return staging.isReady(); });
        settle();
    }
    std::shared_ptr<PostableController> controller() { return platform::notifier(*h.container, postableControllerProvider); }
    void loaded(const ArticleModel& a) { h.posts->byId[a.id()] = std::make_shared<ArticleModel>(a); }

    template <class P>
    bool until(P done) {
        return quorvane::viewtest::runUntil(h.loop, [&] {
            h.loop.advance(std::chrono::milliseconds(5));
            return done();
        });
    }
    Harness h{overrides()};
    fs::path dir;
    int picked = 0;
    platform::ProviderSubscription keepUploader;
    std::shared_ptr<platform::Router> router;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
};

// ---------------------------------------------------------------------------
// The page

TEST_F(ArticleViewsTest, TheAuthorHasEditAndDeleteAndAViewerOnlyShareAndPhotos) {
    loaded(article("mine", "me", 3, kDelta));
    loaded(article("theirs", "grace", 3, kDelta));
    loaded(article("bare", "grace", 0, kDelta));
    struct Case {
        const char* id;
        std::vector<std::string> actions;
    };
    const std::vector<Case> cases = {{"mine", {"edit", "delete", "share", "photos"}},
                                     {"theirs", {"share", "photos"}},
                                     {"bare", {"share"}}};
    for (const auto& c : cases) {
        open(std::string("/article/") + c.id);
        ASSERT_NE(view(), nullptr) << c.id;
        ASSERT_EQ(view()->shown(), ArticleView::Shown::article) << c.id;
        std::vector<std::string> shown;
        for (const char* key : {"edit", "delete", "share", "photos"})
            if (view()->action(key)) shown.push_back(key);
        EXPECT_EQ(shown, c.actions) << c.id;
        if (auto* e = view()->action("edit")) EXPECT_EQ(labelOf(*e), "Edit article");
        if (auto* d = view()->action("delete")) EXPECT_EQ(labelOf(*d), "Delete article");
        if (auto* p = view()->action("photos")) EXPECT_EQ(p->get_tooltip_text(), "View article photos");
        EXPECT_EQ(labelOf(*view()->action("share")), "Share");
    }
}

TEST_F(ArticleViewsTest, ShareHandsTheArticlesWebLinkToTheSheetAtTheButtonAndRecordsThePress) {
    quorvane::accounttest::RecordedBreadcrumbs breadcrumbs;
    breadcrumbs.start();
    loaded(article("theirs", "grace", 3, kDelta));
    open("/article/theirs");
    ASSERT_NE(view(), nullptr);
    Gtk::Button* share = view()->action("share");
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->get_tooltip_text(), "Share");
    quorvane::viewtest::paintFrames(*window, h.loop, 2);
    sharer()->shares.clear();
    share->clicked();
    settle();
    ASSERT_EQ(sharer()->shares.size(), 1u);
    const RecordingSharer::Share& shared = sharer()->shares.front();
    EXPECT_EQ(shared.link, quorvane::Endpoints::appBaseUrl() + "/article/theirs");
    // Anchored at the button, where it is in the window.
    int x = 0, y = 0;
    ASSERT_TRUE(share->translate_coordinates(*window, 0, 0, x, y));
    EXPECT_EQ(shared.origin.x, x);
    EXPECT_EQ(shared.origin.y, y);
    EXPECT_EQ(shared.origin.width, share->get_allocated_width());
    EXPECT_EQ(shared.origin.height, share->get_allocated_height());
    const auto crumbs = breadcrumbs.ui();
    EXPECT_EQ(std::count(crumbs.begin(), crumbs.end(), "ShareArticleButtonPressed"), 1);
}

TEST_F(ArticleViewsTest, OneImageHasNoStripAndThreeHaveAStripOfAllThreeLabelled) {
    loaded(article("one", "grace", 1, kDelta));
    open("/article/one");
    ASSERT_NE(view()->firstImage(), nullptr);
    EXPECT_EQ(view()->firstImage()->label(), "Article image 1 of 1");
    EXPECT_EQ(view()->strip(), nullptr);

    loaded(article("three", "grace", 3, kDelta));
    open("/article/three");
    ASSERT_NE(view()->firstImage(), nullptr);
    EXPECT_EQ(view()->firstImage()->label(), "Article image 1 of 3");
    // Sizes are read off the drawn window: the strip just shown needs its layout pass.
    quorvane::viewtest::paintFrames(*window, h.loop, 1);
    EXPECT_EQ(view()->firstImage()->get_allocated_width(), 160);
    platform::Carousel* strip = view()->strip();
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->pageCount(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(labelOf(strip->pageWidget(i)), articleImageLabel(i, 3));
        EXPECT_EQ(strip->pageWidget(i).get_allocated_width(), 120);
    }
    EXPECT_LE(strip->get_allocated_height(), 100);
    EXPECT_TRUE(strip->autoAdvanceRunning());
    // Tapping a strip image opens it full screen, named for assistive tools.
    auto cells = quorvane::viewtest::findAll(window.get(), "article-strip-image");
    ASSERT_EQ(cells.size(), 3u);
    dynamic_cast<Gtk::Button*>(cells[2])->clicked();
    settle();
    ASSERT_TRUE(router->pages().back().page);
    EXPECT_EQ(router->pages().back().page->name, "article-image");
    quorvane::viewtest::screenshotIfAsked(*window, "article_image_view");
}

TEST_F(ArticleViewsTest, TheBodyIsRichTextMarkdownOrNoContentFound) {
    loaded(article("rich", "grace", 0, kDelta, std::string("ignored")));
    loaded(article("md", "grace", 0, std::string(""), std::string("## Technique\n\nSee [the guide](https://quorvane.test/g) "
                                                                   "and [this](file:///etc/passwd).\n\n<b>raw</b>")));
    loaded(article("none", "grace", 0, std::nullopt, std::nullopt));
    loaded(article("blank", "grace", 0, std::string(""), std::string("   ")));
    open("/article/rich");
    auto* rich = dynamic_cast<QuillEditorBasic*>(view()->body());
    ASSERT_NE(rich, nullptr);
    EXPECT_EQ(rich->plainText(), "Take it early.");

    open("/article/md");
    auto* md = dynamic_cast<platform::MarkdownView*>(view()->body());
    ASSERT_NE(md, nullptr);
    ASSERT_GE(md->blockCount(), 2u);
    // Only the web link is a link, with its target as its tooltip; the raw
    // HTML shows as typed.
    auto* paragraph = dynamic_cast<Gtk::Label*>(md->blockWidget(1));
    ASSERT_NE(paragraph, nullptr);
    const std::string markup = paragraph->get_label();
    EXPECT_NE(markup.find("href=\"https://quorvane.test/g\""), std::string::npos) << markup;
    EXPECT_NE(markup.find("title=\"https://quorvane.test/g\""), std::string::npos) << markup;
    EXPECT_EQ(markup.find("file:"), std::string::npos) << markup;
    auto* raw = dynamic_cast<Gtk::Label*>(md->blockWidget(md->blockCount() - 1));
    ASSERT_NE(raw, nullptr);
    EXPECT_NE(raw->get_text().find("<b>raw</b>"), std::string::npos);

    for (const char* id : {"none", "blank"}) {
        open(std::string("/article/") + id);
        auto* label = dynamic_cast<Gtk::Label*>(view()->body());
        ASSERT_NE(label, nullptr) << id;
        EXPECT_EQ(label->get_text(), "No Content Found");
    }
}

TEST_F(ArticleViewsTest, LearnMoreOnlyForALinkThatMayOpenWithItsTargetAsTooltip) {
    loaded(article("web", "grace", 0, kDelta, std::nullopt, std::string("https://quorvane.test/read")));
    loaded(article("mail", "grace", 0, kDelta, std::nullopt, std::string("mailto:team@quorvane.test")));
    loaded(article("nolink", "grace", 0, kDelta));
    loaded(article("file", "grace", 0, kDelta, std::nullopt, std::string("file:///home/me/.ssh/id_rsa")));
    loaded(article("scheme", "grace", 0, kDelta, std::nullopt, std::string("quorvane-helper://run")));
    openedLinks().clear();
    for (const char* id : {"web", "mail"}) {
        open(std::string("/article/") + id);
        ASSERT_NE(view()->learnMore(), nullptr) << id;
        EXPECT_EQ(labelOf(*view()->learnMore()), "Learn More");
        EXPECT_EQ(view()->learnMore()->get_tooltip_text(), *view()->article()->fields().shareLink);
        view()->learnMore()->clicked();
    }
    EXPECT_EQ(openedLinks(), (std::vector<std::string>{"https://quorvane.test/read", "mailto:team@quorvane.test"}));
    for (const char* id : {"nolink", "file", "scheme"}) {
        open(std::string("/article/") + id);
        EXPECT_EQ(view()->learnMore(), nullptr) << id;
        EXPECT_EQ(find("article-learn-more"), nullptr) << id;
    }
}

TEST_F(ArticleViewsTest, TheDateIsTheEditTimeInLocalTime) {
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(articleDateText(platform::DateTime::utc(2026, 12, 18, 12), "en_US"), "Fri Dec 18, 2026");
    EXPECT_EQ(articleDateText(platform::DateTime::utc(2027, 1, 3, 23, 59), "en_US"), "Sun Jan 3, 2027");
    setenv("TZ", "America/New_York", 1);
    tzset();
    EXPECT_EQ(articleDateText(platform::DateTime::utc(2027, 1, 4, 2, 0), "en_US"), "Sun Jan 3, 2027");
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(articleFirstImageSide(120), 120);
    EXPECT_EQ(articleFirstImageSide(1400), 160);
}

TEST_F(ArticleViewsTest, AnArticleThatCannotBeReadShowsSomethingWentWrong) {
    h.posts->readLatency = std::chrono::milliseconds(300);
    open("/article/missing");
    EXPECT_EQ(view()->shown(), ArticleView::Shown::loading);
    h.loop.advance(std::chrono::milliseconds(400));
    settle();
    EXPECT_EQ(view()->shown(), ArticleView::Shown::error);
    std::vector<std::string> texts;
    std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
        if (auto* l = dynamic_cast<Gtk::Label*>(w)) texts.push_back(l->get_text());
        if (auto* cont = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* ch : cont->get_children()) walk(ch);
    };
    walk(view());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Something went wrong"), texts.end());
    // A case under that id is no article either.
    h.posts->byId["a-case"] = aCase("a-case");
    open("/article/a-case");
    h.loop.advance(std::chrono::milliseconds(400));
    settle();
    EXPECT_EQ(view()->shown(), ArticleView::Shown::error);
}

TEST_F(ArticleViewsTest, DeleteWaitsForTheServerAndARefusalKeepsThePage) {
    loaded(article("mine", "me", 0, kDelta));
    h.posts->writeFails["mine"] = std::make_exception_ptr(std::runtime_error("refused"));
    open("/article/mine");
    auto deleting = view()->confirmAndDelete();
    settle();
    ASSERT_NE(find(CDialog::kName), nullptr);
    EXPECT_NE(dialogTitleOrText().find("Delete Article"), std::string::npos);
    EXPECT_NE(dialogTitleOrText().find("Are you sure you want to delete this article? This action cannot be undone."),
              std::string::npos);
    press(CDialog::kConfirmName);
    settle();
    EXPECT_EQ(h.calls.of("deleteArticle").size(), 1u);
    EXPECT_EQ(router->location(), "/article/mine");
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(snackbars->currentMessage(), "Couldn't delete this article. Please try again.");

    // Cancel deletes nothing; a delete the server takes leaves the page.
    h.posts->writeFails.clear();
    auto cancelled = view()->confirmAndDelete();
    settle();
    press(CDialog::kCancelName);
    EXPECT_EQ(h.calls.of("deleteArticle").size(), 1u);
    view()->action("delete")->clicked();
    settle();
    press(CDialog::kConfirmName);
    settle();
    EXPECT_EQ(h.calls.of("deleteArticle").size(), 2u);
    EXPECT_EQ(router->location(), "/");
    EXPECT_NE(find("home-page"), nullptr);
}

TEST_F(ArticleViewsTest, AnUpdateInvalidatesTheArticleSoThePageShowsTheNewTitle) {
    loaded(article("a1", "me", 0, kDelta));
    open("/article/a1");
    ASSERT_EQ(view()->shown(), ArticleView::Shown::article);
    auto* title = find<Gtk::Label>("article-title");
    EXPECT_EQ(title->get_text(), "Shade matching");
    // The loaded article changed under the controller: the page reads it again.
    auto list = controller()->refreshFeed();
    settle();
    h.posts->byId["a1"] = std::make_shared<ArticleModel>(article("a1", "me", 0, kDelta).copyWith({.title = "Shade, revised"}));
    auto saving = controller()->updateArticle(article("a1", "me", 0, kDelta).copyWith({.title = "Shade, revised"}), {}, {});
    settle();
    EXPECT_EQ(find<Gtk::Label>("article-title")->get_text(), "Shade, revised");
}

// ---------------------------------------------------------------------------
// The editors

TEST_F(ArticleViewsTest, CreateRefusesABlankTitleOrBodyAndStopsTheTitleAt72) {
    open("/create-article");
    auto* page = find<CreateArticlePage>("create-article-page");
    ASSERT_NE(page, nullptr);
    int at = 0;
    page->titleField().entry().insert_text(std::string(80, 'a'), 80, at);
    EXPECT_EQ(page->titleField().text(), std::string(72, 'a'));
    page->titleField().setText("   ");
    page->editor().get_buffer()->set_text("Body");
    settle();
    page->submitButton().clicked();
    settle();
    EXPECT_NE(dialogTitleOrText().find("Title and content cannot be empty"), std::string::npos);
    press(CDialog::kConfirmName);
    page->titleField().setText("Title");
    page->editor().get_buffer()->set_text("  \n ");
    page->submitButton().clicked();
    settle();
    EXPECT_NE(dialogTitleOrText().find("Title and content cannot be empty"), std::string::npos);
    press(CDialog::kConfirmName);
    EXPECT_TRUE(h.calls.of("createArticle").empty());
    quorvane::viewtest::screenshotIfAsked(*window, "article_create");
}

TEST_F(ArticleViewsTest, TheToolbarOffersItsButtonsInTheirGroupsAndNothingElse) {
    open("/create-article");
    auto* page = find<CreateArticlePage>("create-article-page");
    ASSERT_NE(page, nullptr);
    MyQuilToolbar& bar = page->body().toolbar();
    EXPECT_EQ(bar.get_name(), "my-quil-toolbar");
    EXPECT_EQ(bar.layout(), (std::vector<std::string>{"undo", "redo", "font", "size", "bold", "italic", "underline", "|",
                                                      "numbered", "bullet", "|", "quote", "|", "link"}));
    for (const char* absent : {"strike", "color", "background", "code", "align", "check", "clean"})
        EXPECT_EQ(bar.button(absent), nullptr) << absent;
    for (const std::string& name : bar.layout())
        if (name != "|") EXPECT_FALSE(labelOf(*bar.button(name)).empty()) << name;
    // The full width of the body, inside its frame.
    EXPECT_GE(bar.get_allocated_width(), page->body().get_allocated_width() - 16);
    // The pickers reach the article's document.
    page->editor().get_buffer()->set_text("Shade");
    page->editor().get_buffer()->select_range(page->editor().get_buffer()->begin(),
                                              page->editor().get_buffer()->end());
    bar.choose("font", std::string("serif"));
    bar.choose("size", std::string("large"));
    EXPECT_EQ(nlohmann::json::parse(page->editor().deltaJson()),
              nlohmann::json::parse(R"([{"insert":"Shade","attributes":{"font":"serif","size":"large"}},{"insert":"\n"}])"));
    quorvane::viewtest::paintFrames(*window, h.loop, 2);
    quorvane::viewtest::screenshotIfAsked(*window, "article_toolbar");
}

TEST_F(ArticleViewsTest, LeavingAfterBlanksGoesAndAfterOnePickedImageAsks) {
    open("/create-article");
    auto* page = find<CreateArticlePage>("create-article-page");
    page->titleField().setText("   ");
    page->editor().get_buffer()->set_text("   ");
    settle();
    EXPECT_FALSE(page->hasUnsavedChanges());
    quorvane::viewtest::sendKey(*window, h.loop, GDK_KEY_Escape);
    settle();
    EXPECT_EQ(find(CDialog::kName), nullptr);
    EXPECT_EQ(router->location(), "/");

    router->push("/create-article").ignore();
    settle();
    page = find<CreateArticlePage>("create-article-page");
    ASSERT_NE(page, nullptr);
    stage(1);
    ASSERT_EQ(page->pickedFiles().size(), 1u);
    EXPECT_TRUE(page->hasUnsavedChanges());
    // Escape asks; Cancel stays.
    quorvane::viewtest::sendKey(*window, h.loop, GDK_KEY_Escape);
    settle();
    ASSERT_NE(find(CDialog::kName), nullptr);
    EXPECT_NE(dialogTitleOrText().find("Discard this article?"), std::string::npos);
    EXPECT_NE(dialogTitleOrText().find("Your photos and everything you have typed will be lost."), std::string::npos);
    press(UnsavedChangesGuard::kCancelKey);
    EXPECT_EQ(router->location(), "/create-article");
    // Another location: asked too; Discard goes.
    router->go("/");
    settle();
    ASSERT_NE(find(CDialog::kName), nullptr);
    press(UnsavedChangesGuard::kDiscardKey);
    settle();
    EXPECT_EQ(router->location(), "/");
}

TEST_F(ArticleViewsTest, BothEditorsOpenWithoutThePhotosAnEarlierFormLeftInTheUploader) {
    const ArticleModel a = article("rich", "me", 2, std::string(kDelta));
    loaded(a);
    open("/");
    for (const std::string location : {"/create-article", "/article/rich/edit"}) {
        stage(2);
        ASSERT_EQ(platform::read(*h.container, quorvane::uploaderControllerProvider).files.size(), 2u) << location;
        if (location == "/create-article") router->push(location).ignore();
        else router->push(location, a).ignore();
        settle();
        quorvane::viewtest::paintFrames(*window, h.loop, 2);
        settle();
        EXPECT_TRUE(platform::read(*h.container, quorvane::uploaderControllerProvider).files.empty()) << location;
        if (auto* c = find<CreateArticlePage>("create-article-page")) {
            EXPECT_TRUE(c->pickedFiles().empty());
            EXPECT_FALSE(c->hasUnsavedChanges());
        }
        if (auto* e = find<EditArticlePage>("edit-article-page")) {
            EXPECT_TRUE(e->newFiles().empty());
            EXPECT_FALSE(e->hasUnsavedChanges());
        }
        router->go("/");
        settle();
        ASSERT_EQ(router->location(), "/") << location << " asked before it was left";
    }
}

TEST_F(ArticleViewsTest, CreateSendsTheArticleWaitsAndTellsOfPhotosThatFailed) {
    open("/create-article?space-id=s1");
    auto* page = find<CreateArticlePage>("create-article-page");
    page->titleField().setText("  Isolation  ");
    page->editor().get_buffer()->set_text("Three steps.");
    stage(3);
    h.gallery->uploadFails = {"photo_2.jpg", "photo_3.jpg"};
    // The waiting screen shows while the controller works.
    bool sawWaiting = false;
    std::vector<Gtk::Widget*> stacks;
    std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
        if (dynamic_cast<Gtk::Stack*>(w)) stacks.push_back(w);
        if (auto* cont = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* ch : cont->get_children()) walk(ch);
    };
    walk(page);
    ASSERT_FALSE(stacks.empty());
    auto* stack = dynamic_cast<Gtk::Stack*>(stacks.front());
    stack->property_visible_child_name().signal_changed().connect([&] {
        if (stack->get_visible_child_name() == "loading") sawWaiting = true;
    });
    page->submitButton().clicked();
    EXPECT_FALSE(page->hasUnsavedChanges());
    ASSERT_TRUE(until([&] { return router->location() == "/"; }));
    EXPECT_TRUE(sawWaiting);
    ASSERT_EQ(h.posts->createdArticles.size(), 1u);
    const ArticleModel& sent = h.posts->createdArticles.front();
    EXPECT_EQ(sent.title(), "Isolation");
    EXPECT_EQ(sent.ownerId(), "me");
    EXPECT_EQ(sent.spaceId(), std::optional<std::string>("s1"));
    EXPECT_EQ(nlohmann::json::parse(*sent.fields().deltaContent), nlohmann::json::parse(R"([{"insert":"Three steps.\n"}])"));
    EXPECT_EQ(h.gallery->uploaded.size(), 3u);
    EXPECT_EQ(router->location(), "/");
    EXPECT_EQ(snackbars->currentMessage(), "2 photo(s) could not be uploaded. Open the article and add them again.");
    h.loop.advance(std::chrono::milliseconds(5800));
    settle(1);
    EXPECT_EQ(snackbars->currentMessage(), "2 photo(s) could not be uploaded. Open the article and add them again.");
    h.loop.advance(std::chrono::milliseconds(500));
    settle();
    EXPECT_EQ(snackbars->currentMessage(), "");
}

TEST_F(ArticleViewsTest, AFailedCreateBringsTheFormBackWithItsContent) {
    h.posts->writeFails["*"] = std::make_exception_ptr(std::runtime_error("down"));
    open("/create-article");
    auto* page = find<CreateArticlePage>("create-article-page");
    page->titleField().setText("Kept");
    page->editor().get_buffer()->set_text("Kept body");
    page->submitButton().clicked();
    settle();
    EXPECT_EQ(page->shown(), ArticleEditorBase::Shown::form);
    EXPECT_NE(dialogTitleOrText().find("Failed to create article"), std::string::npos);
    EXPECT_NE(dialogTitleOrText().find("Please try again later"), std::string::npos);
    EXPECT_FALSE(page->submitted());
    EXPECT_EQ(page->titleField().text(), "Kept");
    EXPECT_TRUE(page->hasUnsavedChanges());
    EXPECT_EQ(router->location(), "/create-article");
}

TEST_F(ArticleViewsTest, AStatusAlreadySuccessFromAnotherOperationDoesNotClose) {
    loaded(article("other", "me", 0, kDelta));
    open("/create-article");
    // Another operation finishes while the page is open, twice.
    auto saving = controller()->updateArticle(article("other", "me", 0, kDelta), {}, {});
    settle();
    auto again = controller()->updateArticle(article("other", "me", 0, kDelta), {}, {});
    settle();
    EXPECT_EQ(router->location(), "/create-article");
    EXPECT_NE(find("create-article-page"), nullptr);
}

TEST_F(ArticleViewsTest, PlainModeStartsEmptyWithTheHintAndNeverSavesIt) {
    const ArticleModel a = article("plain", "me", 2, std::nullopt, std::nullopt);
    loaded(a);
    open("/article/plain/edit", a);
    auto* page = find<EditArticlePage>("edit-article-page");
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->richTextEditor());
    ASSERT_NE(page->descriptionField(), nullptr);
    EXPECT_EQ(page->descriptionField()->text(), "");
    // The field is 450 high, and its text takes the height, not a band of
    // twelve lines over an empty frame.
    quorvane::viewtest::paintFrames(*window, h.loop, 2);
    EXPECT_GE(page->descriptionField()->get_allocated_height(), 450);
    ASSERT_NE(page->descriptionField()->textView(), nullptr);
    EXPECT_GE(page->descriptionField()->textView()->get_allocated_height(), 380);
    int at = 0;
    page->titleField().entry().insert_text(std::string(80, 'a'), 80, at);
    EXPECT_EQ(page->titleField().text().size(), 80u + a.title().size());
    page->titleField().setText(a.title());
    EXPECT_FALSE(page->hasUnsavedChanges());
    // An empty body is refused.
    page->submitButton().clicked();
    settle();
    EXPECT_NE(dialogTitleOrText().find("Please make sure every field is filled out"), std::string::npos);
    press(CDialog::kConfirmName);
    EXPECT_TRUE(h.calls.of("updateArticle").empty());
    page->descriptionField()->setText("## Steps\n\n- Isolate");
    // What is typed in the description is work the question protects.
    EXPECT_TRUE(page->hasUnsavedChanges());
    EXPECT_TRUE(page->guard().needsPrompt());
    page->submitButton().clicked();
    settle();
    ASSERT_EQ(h.posts->updatedArticles.size(), 1u);
    EXPECT_EQ(h.posts->updatedArticles[0].fields().description, std::optional<std::string>("## Steps\n\n- Isolate"));
    EXPECT_FALSE(h.posts->updatedArticles[0].fields().deltaContent.has_value());
    // The edit was pushed over "/": it went back there.
    EXPECT_EQ(router->location(), "/");
    EXPECT_EQ(snackbars->currentMessage(), "Article updated successfully");
}

TEST_F(ArticleViewsTest, RemovingOnePhotoAsksBeforeLeavingAndSendsItAmongTheRemoved) {
    const ArticleModel a = article("rich", "me", 2, std::string(kDelta));
    loaded(a);
    open("/article/rich/edit", a);
    auto* page = find<EditArticlePage>("edit-article-page");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->richTextEditor());
    EXPECT_EQ(page->editor()->plainText(), "Take it early.\n");
    EXPECT_FALSE(page->hasUnsavedChanges());
    auto removing = page->uploader().deleteStored(a.images()[0]);
    settle();
    press(CDialog::kConfirmName);
    ASSERT_EQ(page->removedPhotos().size(), 1u);
    EXPECT_EQ(page->removedPhotos()[0].id, "rich-p0");
    // The cover went with it: the next photo is the cover now.
    ASSERT_EQ(page->photos().size(), 1u);
    EXPECT_TRUE(page->photos()[0].isPrimary);
    EXPECT_TRUE(page->hasUnsavedChanges());
    quorvane::viewtest::sendKey(*window, h.loop, GDK_KEY_Escape);
    settle();
    EXPECT_NE(dialogTitleOrText().find("Discard your changes?"), std::string::npos);
    EXPECT_NE(dialogTitleOrText().find("Any photos you added or removed and anything you have typed will be lost."),
              std::string::npos);
    press(UnsavedChangesGuard::kCancelKey);
    page->submitButton().clicked();
    settle();
    ASSERT_EQ(h.calls.of("deletePhoto").size(), 1u);
    EXPECT_EQ(h.calls.of("deletePhoto")[0].ids[0], "rich-p0");
    ASSERT_EQ(h.posts->updatedArticles.size(), 1u);
    EXPECT_EQ(h.posts->updatedArticles[0].images().size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(*h.posts->updatedArticles[0].fields().deltaContent), nlohmann::json::parse(kDelta));
    EXPECT_EQ(router->location(), "/");
}

TEST_F(ArticleViewsTest, TheEditRouteLoadsAnArticleItWasNotGivenAndOffersARetry) {
    h.posts->readLatency = std::chrono::milliseconds(100);
    open("/article/later/edit");
    EXPECT_NE(find("edit-article-route-entry"), nullptr);
    EXPECT_EQ(find("edit-article-page"), nullptr);
    h.loop.advance(std::chrono::milliseconds(200));
    settle();
    auto* entry = find<EditArticleRouteEntry>("edit-article-route-entry");
    ASSERT_NE(entry->recovery(), nullptr);
    EXPECT_EQ(find<DeepLinkRecoveryScreen>(DeepLinkRecoveryScreen::kName), entry->recovery());
    EXPECT_EQ(entry->recovery()->message().get_text(), "We could not load this article. It may have been deleted.");
    EXPECT_EQ(entry->recovery()->actionButton().get_label(), "Try again");
    quorvane::viewtest::paintFrames(*window, h.loop, 2);
    quorvane::viewtest::screenshotIfAsked(*window, "article_edit_unavailable");
    loaded(article("later", "me", 0, kDelta));
    press("deep-link-recovery-action");
    h.loop.advance(std::chrono::milliseconds(200));
    settle();
    ASSERT_NE(find<EditArticlePage>("edit-article-page"), nullptr);
    EXPECT_EQ(find<EditArticlePage>("edit-article-page")->titleField().text(), "Shade matching");
}

}  // namespace
}  // namespace postable_fakes
