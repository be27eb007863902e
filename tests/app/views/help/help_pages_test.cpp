// The help centre in a window on the signed-out router: anchors opened and
// scrolled to, searches with their count line, the debounced field, the
// sign-in return and the article card.
#include "../auth/auth_view_test_support.h"

#include <glibmm/fileutils.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>

#include <set>

#include "app/config/theme/theme_style.h"
#include "app/content/help/help_content.h"
#include "app/utils/unicode_text.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "app/views/help/help_article_view.h"
#include "app/views/help/help_pages.h"
#include "app/views/help/help_search_field.h"
#include "platform/router/gtk/navigator.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/scroll_into_view.h"
#include "platform/ui/snackbar_host.h"

using namespace quorvane;
using namespace quorvane::authviewtest;
using namespace std::chrono_literals;

namespace {

class HelpPagesTest : public AuthViewTest {
protected:
    void SetUp() override {
        inProcessBackend = false;
        AuthViewTest::SetUp();
        routerHooks->pages["help"] = buildHelpPage;
        routerHooks->pages["help-guide"] = buildHelpGuidePage;
        routerHooks->pages["help-faq"] = buildHelpFaqPage;
        openStore();
        store->setBool("IS_FIRST_TIME", false).ignore();
        loop.runUntilIdle();
    }
    void open(const std::string& location) {
        makeContainer();
        router = AppRouter::loginRouterConfig(*container);
        router->attachContainer(container.get());
        router->go(location);
        auto* host = Gtk::make_managed<platform::SnackbarHost>();
        host->add(*platform::createNavigator(router));
        platform::ProviderScope::attach(*host, *container);
        show(*host, 900, 700);
        viewtest::runUntil(loop, [&] { return find<Gtk::Widget>("help-scaffold") != nullptr; });
    }
    HelpArticleView* card(const std::string& id) { return find<HelpArticleView>("help-article-" + id); }
    Gtk::ScrolledWindow* scroll() { return find<Gtk::ScrolledWindow>("help-scroll"); }
    std::vector<std::string> openCards() {
        std::vector<std::string> out;
        for (const HelpSection* s : HelpContent::all())
            for (const auto& a : s->articles)
                if (auto* c = card(a.id); c && c->expanded()) out.push_back(a.id);
        return out;
    }
    void type(const std::string& text) {
        find<Gtk::Entry>("help-search-field")->set_text(text);
        loop.advance(200ms);
        viewtest::settle(loop);
    }
    // Lets the scroll animation run on the loop's clock.
    void letScrollFinish() {
        for (int i = 0; i < 30; ++i) {
            loop.advance(20ms);
            viewtest::settle(loop, 1);
        }
    }
    void expectAnchoredAtTenPercent(const std::string& id) {
        ASSERT_NE(card(id), nullptr);
        EXPECT_TRUE(card(id)->expanded());
        EXPECT_EQ(openCards(), std::vector<std::string>{id});
        letScrollFinish();
        auto wanted = platform::scrollValueFor(*scroll(), *card(id), 0.1);
        ASSERT_TRUE(wanted);
        EXPECT_GT(*wanted, 0);
        EXPECT_NEAR(scroll()->get_vadjustment()->get_value(), *wanted, 2.0);
    }
    std::string countLine() {
        auto* label = find<Gtk::Label>("help-result-count");
        return label ? std::string(label->get_text()) : std::string("(none)");
    }

    // When screenshots are asked for: the page as it stands, then opened
    // anew in the dark theme, then again in the light one.
    void screenshotsInBothThemes(const std::string& name, const std::string& location) {
        if (!std::getenv("QUORVANE_SCREENSHOT_DIR")) return;
        viewtest::paintFrames(*window, loop, 2);
        viewtest::screenshotIfAsked(*window, name + "_light");
        for (Brightness brightness : {Brightness::dark, Brightness::light}) {
            ThemeStyle::instance().apply(brightness, false);
            open(location);
            letScrollFinish();
            viewtest::paintFrames(*window, loop, 2);
            if (brightness == Brightness::dark) viewtest::screenshotIfAsked(*window, name + "_dark");
        }
    }

    std::shared_ptr<platform::Router> router;
};

TEST_F(HelpPagesTest, TheGuideOpensAtItsAnchorAndScrollsItToTenPercent) {
    open("/help/guide?section=export-a-case-card");
    expectAnchoredAtTenPercent("export-a-case-card");
    screenshotsInBothThemes("help-guide-article", "/help/guide?section=export-a-case-card");
}

TEST_F(HelpPagesTest, TheFragmentWorksAsTheQueryParameterDoes) {
    open("/help/guide#export-a-case-card");
    expectAnchoredAtTenPercent("export-a-case-card");
}

TEST_F(HelpPagesTest, ASectionAnchorOrAnotherListsAnchorLeavesTheListAtItsTop) {
    open("/help/guide?section=spaces");
    letScrollFinish();
    EXPECT_TRUE(openCards().empty());
    EXPECT_EQ(scroll()->get_vadjustment()->get_value(), 0);
    router->go("/help/faq?section=create-a-case");
    viewtest::runUntil(loop, [&] { return find<Gtk::Widget>("help-faq-page") != nullptr; });
    letScrollFinish();
    EXPECT_TRUE(openCards().empty());
    EXPECT_EQ(card("create-a-case"), nullptr);
    EXPECT_EQ(scroll()->get_vadjustment()->get_value(), 0);
}

TEST_F(HelpPagesTest, SearchesShowTheirCountAndTheNoMatchState) {
    open("/help/guide");
    // Words whose guide search gives one hit and twelve hits.
    std::optional<std::string> one, twelve;
    std::set<std::string> words;
    for (const auto& s : HelpContent::guideSections())
        for (const auto& a : s.articles)
            for (const auto& w : text::splitWords(a.searchableText())) words.insert(w);
    for (const auto& w : words) {
        const auto n = HelpContent::search(w, HelpContent::guide()).size();
        if (n == 1 && !one) one = w;
        if (n == 12 && !twelve) twelve = w;
    }
    ASSERT_TRUE(one && twelve);
    type(*one);
    EXPECT_EQ(countLine(), "1 result");
    type(*twelve);
    EXPECT_EQ(countLine(), "12 results");
    EXPECT_EQ(viewtest::findAll(find<Gtk::Widget>("help-search-results"), "help-article-toggle-" +
                                    HelpContent::search(*twelve, HelpContent::guide())[0].article->id).size(), 1u);
    type("");
    EXPECT_NE(find<Gtk::Widget>("help-browse-list"), nullptr);

    // A word only the guide holds finds nothing in the FAQ.
    router->go("/help/faq");
    viewtest::runUntil(loop, [&] { return find<Gtk::Widget>("help-faq-page") != nullptr; });
    type("annotate");
    auto* empty = find<Gtk::Label>("help-search-empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->get_text(), "Nothing here matches \"annotate\"");
}

TEST_F(HelpPagesTest, TheLandingPageShowsDoorsStartHereAndSearchesEverything) {
    open("/help");
    ASSERT_NE(find<Gtk::Widget>("help-landing"), nullptr);
    for (const char* id : {"create-an-account", "signing-in", "create-a-case", "faq-invite-expired"})
        EXPECT_NE(card(id), nullptr) << id;
    EXPECT_NE(find<Gtk::Widget>("help-door-guide"), nullptr);
    EXPECT_NE(find<Gtk::Widget>("help-sign-in"), nullptr);
    screenshotsInBothThemes("help-landing", "/help");
    type("annotate");
    EXPECT_NE(find<Gtk::Widget>("help-search-results"), nullptr);
    EXPECT_EQ(find<Gtk::Widget>("help-result-count"), nullptr);
    type("   ");
    EXPECT_NE(find<Gtk::Widget>("help-landing"), nullptr);
    dynamic_cast<MTappable*>(find<Gtk::Widget>("help-door-faq"))->activate();
    viewtest::settle(loop);
    EXPECT_EQ(router->location(), "/help/faq");
}

// The round launcher sits 28 above the window's bottom and is 48 high: the
// page's last card scrolls clear of it.
TEST_F(HelpPagesTest, ThePagesEndScrollsClearOfTheFloatingLauncher) {
    open("/help");
    Gtk::Widget* contact = find<Gtk::Widget>("help-contact-card");
    ASSERT_NE(contact, nullptr);
    auto* scrolled = Glib::wrap(GTK_SCROLLED_WINDOW(gtk_widget_get_ancestor(contact->gobj(), GTK_TYPE_SCROLLED_WINDOW)));
    ASSERT_NE(scrolled, nullptr);
    auto adjustment = scrolled->get_vadjustment();
    EXPECT_TRUE(viewtest::runUntil(loop, [&] {
        adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
        int x = 0, y = 0;
        contact->translate_coordinates(*window, 0, 0, x, y);
        return y + contact->get_allocated_height() <= window->get_allocated_height() - 76;
    })) << "the end of the page stays under the launcher";
}

TEST_F(HelpPagesTest, SignInReturnsToTheSamePageWithItsAnchor) {
    open("/help/faq?section=faq-contact-support");
    find<Gtk::Button>("help-sign-in")->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(store->getString(AppRouter::kIntendedRouteKey), "/help/faq?section=faq-contact-support");
    EXPECT_EQ(router->location(), "/login?intendedRoute=%2Fhelp%2Ffaq%3Fsection%3Dfaq-contact-support");
}

class HelpWidgetsTest : public AuthViewTest {
protected:
    void SetUp() override {
        inProcessBackend = false;
        AuthViewTest::SetUp();
    }
};

TEST_F(HelpWidgetsTest, TypingAndDeletingWithinTheDebounceHandsOverNothing) {
    std::vector<std::string> handed;
    auto* field =
        Gtk::make_managed<HelpSearchField>([&](const std::string& q) { handed.push_back(q); }, "Search", 200ms);
    show(*field);
    field->entry().set_text("a");
    loop.advance(100ms);
    field->entry().set_text("an");
    loop.advance(50ms);
    field->entry().set_text("a");
    field->entry().set_text("");
    loop.advance(500ms);
    viewtest::settle(loop);
    EXPECT_TRUE(handed.empty());
    field->entry().set_text("ex");
    loop.advance(199ms);
    EXPECT_TRUE(handed.empty());
    loop.advance(1ms);
    EXPECT_EQ(handed, std::vector<std::string>{"ex"});
    EXPECT_TRUE(field->clearButton().get_visible());
    field->clearButton().clicked();
    EXPECT_EQ(handed, (std::vector<std::string>{"ex", ""}));
    EXPECT_FALSE(field->clearButton().get_visible());
    field->entry().set_text("  ");
    EXPECT_EQ(handed.size(), 2u);  // blanks: the empty query, already the last one
}

TEST_F(HelpWidgetsTest, TheCardNumbersItsStepsAndShowsOnlyShippedScreenshots) {
    HelpArticle a;
    a.id = "probe";
    a.title = "Probe";
    a.summary = "A probe";
    a.extraSteps = {HelpStep{"First", std::nullopt}, HelpStep{"Second", std::string("Carefully")},
                    HelpStep{"Third", std::nullopt}};
    a.platformNotes = {HelpPlatformNote{"Web", "Shown first"}};
    a.extraPlatformNotes = {HelpPlatformNote{"Desktop", "Shown second"}};
    a.screenshot = "assets/images/help/invite-registration.png";
    auto* view = Gtk::make_managed<HelpArticleView>(a, false);
    show(*view);
    EXPECT_TRUE(viewtest::findAll(view, "help-step").empty());
    view->header().clicked();
    viewtest::settle(loop);
    auto steps = viewtest::findAll(view, "help-step");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(accessibleName(*steps[0]), "Step 1. First");
    EXPECT_EQ(accessibleName(*steps[1]), "Step 2. Second Carefully");
    EXPECT_EQ(accessibleName(*steps[2]), "Step 3. Third");
    auto notes = viewtest::findAll(view, "help-platform-note");
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_TRUE(viewtest::findAll(view, "help-screenshot-image-assets/images/help/invite-registration.png").empty());
    // Rebuilt closed, it stays open.
    view->setInitiallyExpanded(false);
    EXPECT_TRUE(view->expanded());
    view->header().clicked();
    EXPECT_FALSE(view->expanded());
    view->setInitiallyExpanded(true);
    EXPECT_TRUE(view->expanded());
}

TEST_F(HelpWidgetsTest, AnArticleWithAShippedScreenshotShowsItAndOthersShowNoImage) {
    // Every shipped screenshot is there to be read.
    for (const auto& path : HelpContent::shippedScreenshots())
        EXPECT_TRUE(Glib::file_test(HelpArticleView::screenshotFile(path), Glib::FILE_TEST_IS_REGULAR)) << path;

    struct Case {
        const char* id;
        const char* image;  // the image key's path, or none when the card shows no image
    };
    const Case cases[] = {
        {"create-a-case", "assets/images/help/create-case.png"},
        {"report-a-bug", "assets/images/help/report-bug.png"},
        {"reset-your-password", nullptr},  // its screenshot is not shipped
        {"faq-invite-expired", nullptr},   // no screenshot at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto anchor = HelpContent::findAnchor(std::string(c.id));
        ASSERT_TRUE(anchor && anchor->article);
        auto* view = Gtk::make_managed<HelpArticleView>(*anchor->article, true);
        show(*view, 760, 600);
        viewtest::settle(loop);
        std::vector<Gtk::Widget*> images;
        for (const auto& path : HelpContent::shippedScreenshots())
            for (auto* w : viewtest::findAll(view, "help-screenshot-image-" + path)) images.push_back(w);
        if (!c.image) {
            EXPECT_TRUE(images.empty());
            continue;
        }
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0]->get_name(), std::string("help-screenshot-image-") + c.image);
        EXPECT_EQ(accessibleName(*images[0]), "Screenshot: " + anchor->article->title);
        EXPECT_TRUE(images[0]->get_mapped());
        EXPECT_GT(images[0]->get_allocated_height(), 100);
    }
}

}  // namespace
