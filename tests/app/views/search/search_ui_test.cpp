// The search bar and its results in a real window on the test display:
// one letter searches at once, the last letter deleted clears, Enter asks
// the assistant only without results, Clear and Escape, and a tap on the
// dimmed layer clears the results and keeps the text.
#include <gtest/gtest.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include "app/models/cases/case_model.h"
#include "app/providers/articles/articles_provider.h"
#include "app/providers/cases/case_lists.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/search/search_field.h"
#include "app/views/search/search_result_view.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/views/postable/harness.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace postable_fakes {
namespace {

using quorvane::SearchField;
using quorvane::SearchResultView;

class SearchMembers final : public quorvane::AllUsersController {
public:
    platform::Future<quorvane::MemberList> build() override {
        quorvane::UserModel a;
        a.id = "u1";
        a.firstName = "Alma";
        a.lastName = "Ruiz";
        quorvane::UserModel b;
        b.id = "u2";
        b.firstName = "Bo";
        b.lastName = "Stone";
        return platform::makeReadyFuture(quorvane::MemberList({a, b}));
    }
};

std::vector<platform::ProviderOverride> searchOverrides() {
    std::vector<platform::ProviderOverride> o;
    o.push_back(allUsersControllerProvider.overrideWith([] { return std::make_shared<SearchMembers>(); }));
    o.push_back(currentUIDAsyncProvider.overrideWithValue(std::string("me")));
    quorvane::CaseFields molar;
    molar.id = "c-molar";
    molar.ownerId = "u2";
    molar.title = "Molar implant";
    molar.published = true;
    o.push_back(publishedCasesProvider.overrideWithValue(platform::AsyncValue<quorvane::PostableList>::data(
        {std::make_shared<quorvane::CaseModel>(std::move(molar))})));
    o.push_back(articlesProvider.overrideWithValue(platform::AsyncValue<std::vector<PostablePtr>>::data({})));
    return o;
}

class SearchUiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { quorvane::uitest::ensureGtk(); }
    void SetUp() override {
        h.posts->filteredUnavailable = true;  // the device fallback answers at once
        platform::read(*h.container, allUsersControllerProvider);
        h.idle();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(800, 600);
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        SearchField::Params p;
        p.hint = "Search or ask Veska";
        p.ask = [this](const std::optional<std::string>& text) { asked.push_back(text.value_or("<none>")); };
        field = Gtk::make_managed<SearchField>(std::move(p), h.container.get());
        box->pack_start(*field, Gtk::PACK_SHRINK);
        auto* overlay = Gtk::make_managed<Gtk::Overlay>();
        overlay->add(*Gtk::make_managed<Gtk::Label>("content"));
        results = Gtk::make_managed<SearchResultView>(h.container.get());
        overlay->add_overlay(*results);
        box->pack_start(*overlay, Gtk::PACK_EXPAND_WIDGET);
        window->add(*box);
        platform::ProviderScope::attach(*window, *h.container);
        window->show_all();
        settle();
    }
    void TearDown() override {
        window.reset();
        h.idle();
    }
    void settle() { quorvane::viewtest::settle(h.loop, 6); }
    void type(const std::string& text) {
        field->entry().set_text(text);
        settle();
    }
    std::size_t memberRows() { return quorvane::viewtest::findAll(results, "search-result-member-u1").size() +
                                      quorvane::viewtest::findAll(results, "search-result-member-u2").size(); }

    Harness h{searchOverrides()};
    std::unique_ptr<Gtk::Window> window;
    SearchField* field = nullptr;
    SearchResultView* results = nullptr;
    std::vector<std::string> asked;
};

TEST_F(SearchUiTest, OneLetterSearchesAtOnceAndDeletingTheLastClears) {
    EXPECT_FALSE(results->get_visible());
    type("a");
    EXPECT_TRUE(results->get_visible());
    EXPECT_EQ(memberRows(), 1u);
    EXPECT_TRUE(field->clearButton().get_visible());
    type("");
    EXPECT_FALSE(results->get_visible());
    EXPECT_FALSE(field->clearButton().get_visible());
}

TEST_F(SearchUiTest, EnterAsksTheAssistantOnlyWithoutResults) {
    type("alma");
    field->entry().activate();
    settle();
    EXPECT_TRUE(asked.empty());
    type("  zirconia  ");
    field->entry().activate();
    settle();
    EXPECT_EQ(asked, std::vector<std::string>{"zirconia"});
    asked.clear();
    type("   ");
    // Blank text: nothing is asked, but Ask Veska still opens without one.
    EXPECT_EQ(memberRows(), 2u);
    ASSERT_NE(field->askButton(), nullptr);
    EXPECT_EQ(std::string(atk_object_get_name(field->askButton()->get_accessible()->gobj())), "Ask Veska");
    field->askButton()->clicked();
    settle();
    EXPECT_EQ(asked, std::vector<std::string>{"<none>"});
}

TEST_F(SearchUiTest, APostResultsLikeReachesThePostController) {
    type("molar");
    ASSERT_TRUE(results->get_visible());
    auto tiles = quorvane::viewtest::findAll(results, "search-result-post-c-molar");
    ASSERT_EQ(tiles.size(), 1u);
    auto likes = quorvane::viewtest::findAll(tiles[0], "postable-like");
    ASSERT_EQ(likes.size(), 1u);
    auto* like = dynamic_cast<Gtk::Button*>(likes[0]);
    ASSERT_NE(like, nullptr);
    EXPECT_TRUE(like->get_sensitive());
    like->clicked();
    h.drain();
    const auto follows = h.calls.of("createFollow");
    ASSERT_EQ(follows.size(), 1u);
    EXPECT_EQ(follows[0].ids, (std::vector<std::string>{"me", "c-molar"}));
}

// The main page's results layer has no view until the first results come;
// the view made then shows them and stays for the next search.
TEST_F(SearchUiTest, TheResultsLayerIsMadeWithTheFirstResultsAndKept) {
    Gtk::Window other;
    other.set_default_size(600, 400);
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->add(*Gtk::make_managed<Gtk::Label>("page"));
    auto* host = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    host->set_no_show_all(true);
    overlay->add_overlay(*host);
    other.add(*overlay);
    platform::ProviderScope::attach(other, *h.container);
    quorvane::fillSearchResultsHost(*host, h.container.get());
    other.show_all();
    settle();
    auto views = [&] { return quorvane::viewtest::findAll(host, "search-result-view", false); };
    EXPECT_TRUE(views().empty());
    EXPECT_FALSE(host->get_visible());

    type("bo");
    auto made = views();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(host->get_visible());
    quorvane::viewtest::paintFrames(other, h.loop, 1);
    auto rows = quorvane::viewtest::findAll(host, "search-result-member-u2");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0]->get_mapped());

    field->clearButton().clicked();
    settle();
    EXPECT_FALSE(host->get_visible());
    type("al");
    EXPECT_TRUE(host->get_visible());
    ASSERT_EQ(views().size(), 1u);
    EXPECT_EQ(views()[0], made[0]);
    EXPECT_EQ(quorvane::viewtest::findAll(host, "search-result-member-u1").size(), 1u);
}

TEST_F(SearchUiTest, TheDimmedLayerAndEscapeClearTheResultsAndKeepTheText) {
    type("bo");
    ASSERT_TRUE(results->get_visible());
    // The layer just shown is laid out before it is tapped, as on screen.
    quorvane::viewtest::paintFrames(*window, h.loop, 1);
    GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
    press->button.window = GDK_WINDOW(g_object_ref(results->get_window()->gobj()));
    press->button.button = 1;
    gtk_widget_event(GTK_WIDGET(results->gobj()), press);
    gdk_event_free(press);
    settle();
    EXPECT_FALSE(results->get_visible());
    EXPECT_EQ(field->entry().get_text(), "bo");

    type("bo s");
    ASSERT_TRUE(results->get_visible());
    GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
    key->key.window = GDK_WINDOW(g_object_ref(field->entry().get_window()->gobj()));
    key->key.keyval = GDK_KEY_Escape;
    gtk_widget_event(GTK_WIDGET(field->entry().gobj()), key);
    gdk_event_free(key);
    settle();
    EXPECT_FALSE(results->get_visible());
    EXPECT_EQ(field->entry().get_text(), "bo s");

    type("bo");
    field->clearButton().clicked();
    settle();
    EXPECT_FALSE(results->get_visible());
    EXPECT_EQ(field->entry().get_text(), "");
}

}  // namespace
}  // namespace postable_fakes
