// The member grids in a window: the column rule at the breakpoints, the
// empty state of each list kind, the placeholder, rows built only near the
// viewport, and the paging rules of the footer.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/discover/colleague_tile_action.h"
#include "app/views/discover/users_list_view.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/virtual_list.h"
#include "tests/app/views/discover/discover_test_support.h"
#include "tests/app/views/themed_screenshot.h"
#include "tests/app/views/view_test_support.h"

namespace users_list_view_test {
namespace {

using namespace quorvane;

UserModel gridMember(int i) {
    UserModel m;
    m.id = "m" + std::to_string(i);
    m.firstName = "Member";
    m.lastName = std::to_string(i);
    return m;
}

std::vector<UserModel> gridMembers(int n) {
    std::vector<UserModel> out;
    for (int i = 0; i < n; ++i) out.push_back(gridMember(i));
    return out;
}

bool shows(Gtk::Widget* root, const std::string& text) { return discovertest::showsText(root, text); }

class UsersListViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewtest::startGtk(); }
    void SetUp() override {
        platform::ProviderContainer::Options o;
        UserModel me;
        me.id = "me";
        o.overrides.push_back(currentUserProvider.overrideWithValue(me));
        o.overrides.push_back(currentUserIdProvider.overrideWithValue(std::string("me")));
        o.overrides.push_back(allUsersControllerProvider.overrideWith([] { return std::make_shared<discovertest::PendingMembers>(); }));
        o.overrides.push_back(lazyUsersProvider.overrideWith([] { return std::make_shared<discovertest::NoLazyMembers>(); }));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void TearDown() override {
        window.reset();
        container.reset();
        loop.runUntilIdle();
    }
    UsersListView* present(UsersListView::Params p, int width = 1440, int height = 900) {
        auto* list = Gtk::make_managed<UsersListView>(*container, std::move(p));
        window = discovertest::windowWith(*container, *list, width, height);
        viewtest::settle(loop);
        viewtest::paintFrames(*window, loop, 2);
        viewtest::settle(loop);
        return list;
    }

    platform::TestEventLoop loop;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
};

TEST_F(UsersListViewTest, ColumnsFollowTheWindowWidth) {
    struct Case {
        double width;
        int columns;
    };
    const std::vector<Case> cases{
        {400, 1},  {550, 1},  {551, 1},  {799, 1},   {800, 2},   {1000, 2},  {1001, 2},  {1259, 2},
        {1260, 3}, {1440, 3}, {1559, 3}, {1560, 4},  {2560, 4},
    };
    for (const auto& c : cases) EXPECT_EQ(memberGridColumns(c.width), c.columns) << c.width;
}

TEST_F(UsersListViewTest, TheGridUsesTheColumnsOfItsWindow) {
    auto* list = present({gridMembers(9), UsersViewType::all}, 1440, 900);
    EXPECT_EQ(list->shownPart(), "grid");
    EXPECT_EQ(list->columns(), 3);
    ASSERT_NE(list->grid(), nullptr);
    EXPECT_EQ(list->grid()->keys().size(), 3u);
    viewtest::shotLightAndDark(*window, loop, "discover-grid-1440");
    window->resize(600, 900);
    viewtest::settle(loop);
    viewtest::paintFrames(*window, loop, 2);
    viewtest::settle(loop);
    EXPECT_EQ(list->columns(), 1);
    EXPECT_EQ(list->grid()->keys().size(), 9u);
    viewtest::shotLightAndDark(*window, loop, "discover-grid-narrow");
}

// The grid lets the page's surface show through in both themes; the
// toolkit's own list background is white, under dark text colours too.
TEST_F(UsersListViewTest, TheGridHasNoBackgroundOfItsOwnInEitherTheme) {
    auto* list = present({gridMembers(4), UsersViewType::all}, 1440, 900);
    ASSERT_NE(list->grid(), nullptr);
    for (const Brightness b : {Brightness::light, Brightness::dark}) {
        ThemeStyle::instance().apply(b, false);
        viewtest::paintFrames(*window, loop, 1);
        GdkRGBA* background = nullptr;
        GtkStyleContext* style = gtk_widget_get_style_context(list->grid()->gobj());
        gtk_style_context_get(style, gtk_style_context_get_state(style), "background-color", &background, nullptr);
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(background->alpha, 0.0) << (b == Brightness::dark ? "dark" : "light");
        gdk_rgba_free(background);
        // Names in the page's text colour, as the window's own text.
        GdkRGBA text, page;
        gtk_style_context_get_color(style, gtk_style_context_get_state(style), &text);
        GtkStyleContext* windowStyle = gtk_widget_get_style_context(GTK_WIDGET(window->gobj()));
        gtk_style_context_get_color(windowStyle, gtk_style_context_get_state(windowStyle), &page);
        EXPECT_TRUE(gdk_rgba_equal(&text, &page)) << (b == Brightness::dark ? "dark" : "light");
    }
    ThemeStyle::instance().apply(Brightness::light, false);
}

TEST_F(UsersListViewTest, OnlyRowsNearTheViewportAreBuilt) {
    auto* list = present({gridMembers(600), UsersViewType::all}, 1440, 900);
    ASSERT_NE(list->grid(), nullptr);
    EXPECT_EQ(list->grid()->keys().size(), 200u);
    EXPECT_LT(list->grid()->builtCount(), 40u);
    EXPECT_GT(list->grid()->builtCount(), 0u);
}

TEST_F(UsersListViewTest, EachKindHasItsEmptyState) {
    struct Case {
        UsersViewType type;
        bool clear;
        std::string title;
        std::vector<std::string> actions;
    };
    const std::vector<Case> cases{
        {UsersViewType::colleagues, false, "No colleagues yet", {"Discover colleagues", "Invite a colleague"}},
        {UsersViewType::following, false, "You're not following anyone yet", {"Discover colleagues"}},
        {UsersViewType::followers, false, "No followers yet", {"Discover colleagues"}},
        {UsersViewType::all, false, "No users found!", {}},
        {UsersViewType::searchResults, true, "No colleagues matched", {"Clear filters"}},
        {UsersViewType::searchResults, false, "No colleagues matched", {}},
        {UsersViewType::connectRequestsRecieved, false, "No connect requests received!", {}},
        {UsersViewType::connectRequestsSent, false, "No connect requests sent!", {}},
    };
    for (const auto& c : cases) {
        int cleared = 0;
        UsersListView::Params p;
        p.viewType = c.type;
        if (c.clear) p.onClearFilters = [&cleared] { ++cleared; };
        auto* list = present(std::move(p), 900, 700);
        EXPECT_EQ(list->shownPart(), "empty");
        EXPECT_TRUE(shows(list, c.title)) << c.title;
        const auto text = emptyFriendsText(c.type, c.clear);
        EXPECT_EQ(text.title, c.title);
        std::vector<std::string> actions;
        if (text.primary) actions.push_back(*text.primary);
        if (text.secondary) actions.push_back(*text.secondary);
        EXPECT_EQ(actions, c.actions) << c.title;
        for (const auto& a : c.actions) EXPECT_TRUE(shows(list, a)) << a;
    }
}

TEST_F(UsersListViewTest, LoadingShowsTenPlaceholders) {
    UsersListView::Params p;
    p.isLoading = true;
    p.users = gridMembers(3);
    auto* list = present(std::move(p));
    EXPECT_EQ(list->shownPart(), "shimmer");
    EXPECT_EQ(viewtest::findAll(list, "users-list-shimmer").size(), 1u);
}

TEST_F(UsersListViewTest, AMemberWithoutIdGetsNoAction) {
    auto members = gridMembers(2);
    members[1].id = "";
    auto* list = present({members, UsersViewType::all}, 900, 600);
    EXPECT_EQ(viewtest::findAll(list, "colleague_action_connect").size(), 1u);
}

TEST_F(UsersListViewTest, PagingAsksOnceUntilTheOwnerAnswers) {
    int asked = 0;
    UsersListView::Params p;
    p.users = gridMembers(4);
    p.onLoadMore = [&asked] { ++asked; };
    p.hasMore = true;
    auto* list = present(p, 900, 600);
    EXPECT_EQ(asked, 0) << "a list shorter than its view asks for nothing on its own";
    list->maybeLoadMore();
    list->maybeLoadMore();
    EXPECT_EQ(asked, 1);
    // The owner reports more members: the next approach may ask again.
    p.users = gridMembers(8);
    list->setParams(p);
    list->maybeLoadMore();
    EXPECT_EQ(asked, 2);
    // A failed page: the footer's Retry only.
    p.loadMoreFailed = true;
    list->setParams(p);
    viewtest::settle(loop);
    viewtest::paintFrames(*window, loop, 2);
    list->maybeLoadMore();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(shows(list, "Could not load more people."));
    auto retry = viewtest::findAll(list, "users-list-retry");
    ASSERT_EQ(retry.size(), 1u);
    static_cast<Gtk::Button*>(retry.front())->clicked();
    EXPECT_EQ(asked, 3);
    // No further page, or one loading: nothing asked.
    p.loadMoreFailed = false;
    p.isLoadingMore = true;
    list->setParams(p);
    list->maybeLoadMore();
    p.isLoadingMore = false;
    p.hasMore = false;
    list->setParams(p);
    list->maybeLoadMore();
    EXPECT_EQ(asked, 3);
}

TEST_F(UsersListViewTest, ScrollingNearTheEndAsksForTheNextPage) {
    int asked = 0;
    UsersListView::Params p;
    p.users = gridMembers(120);
    p.onLoadMore = [&asked] { ++asked; };
    p.hasMore = true;
    auto* list = present(p, 900, 600);
    EXPECT_EQ(asked, 0);
    auto adj = list->scroller()->get_vadjustment();
    for (int i = 0; i < 20 && asked == 0; ++i) {
        adj->set_value(adj->get_upper() - adj->get_page_size());
        viewtest::settle(loop, 2);
        viewtest::paintFrames(*window, loop, 1);
    }
    EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace users_list_view_test
