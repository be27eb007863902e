#include "main_view_test_support.h"

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/stack.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/config/root/root_providers.h"
#include "app/config/router/app_router.h"
#include "app/core/startup_trace/journey_trace.h"
#include "app/providers/map/map_network_gate.h"
#include "app/utils/storage.h"
#include "app/utils/window.h"
#include "app/views/main/lazy_indexed_stack.h"
#include "app/views/main/main_page.h"
#include "app/views/main/main_views.h"
#include "platform/prefs/file_preferences.h"
#include "platform/router/gtk/navigator.h"
#include "platform/state/providers.h"

using namespace quorvane;
using namespace quorvane::viewtest;
using namespace platform;
using namespace std::chrono_literals;

class MainPageTest : public MainViewTest {
protected:
    static void SetUpTestSuite() { startThemedGtk(); }
    void SetUp() override {
        MainViewTest::SetUp();
        windowPrefs = std::make_shared<WindowPreferences>();
        ProviderContainer::Options options;
        options.overrides.push_back(sharedPreferencesProvider.overrideWithValue(prefs));
        options.overrides.push_back(windowPreferencesProvider.overrideWithValue(windowPrefs));
        options.overrides.push_back(fullscreenProvider.overrideWithValue(false));
        // The map tab is open to these members.
        options.overrides.push_back(mapNetworkGateProvider.overrideWithValue(MapGate::on));
        options.overrides.push_back(mainPageRegistered());
        container = std::make_unique<ProviderContainer>(std::move(options));
        router = AppRouter::authenticatedRouterConfig(*container);
        router->attachContainer(container.get());
        window = std::make_unique<Gtk::Window>();
        nav = createNavigator(router);
        window->add(*nav);
    }
    void showAt(int width, int height = 700) {
        window->set_default_size(width, height);
        window->resize(width, height);
        window->show_all();
        runUntil(loop, [&] {
            return mainPage() && mainPage()->get_allocated_width() == width &&
                   (usesDesktopLayout(width) ? desktop() : phone());
        });
    }
    Gtk::Widget* mainPage() {
        auto found = findAll(nav, "main-page");
        return found.empty() ? nullptr : found.front();
    }
    bool desktop() { return !findAll(nav, "main-desktop-view").empty(); }
    bool phone() { return !findAll(nav, "main-mobile-view").empty(); }
    LazyIndexedStack* tabStack() {
        for (const char* name : {"main-desktop-view", "main-mobile-view"}) {
            auto views = findAll(nav, name);
            if (!views.empty()) return findStack(views.front());
        }
        return nullptr;
    }
    static LazyIndexedStack* findStack(Gtk::Widget* w) {
        if (auto* s = dynamic_cast<LazyIndexedStack*>(w)) return s;
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* child : c->get_children())
                if (auto* s = findStack(child)) return s;
        return nullptr;
    }
    void go(const std::string& location) {
        router->go(location);
        settle(loop);
    }
    void shot(const std::string& name) {
        const char* d = std::getenv("QUORVANE_SCREENSHOT_DIR");
        if (!d) return;
        std::filesystem::create_directories(d);
        // The capture reads what the display server holds: the last frame.
        paintFrames(*window, loop, 1);
        screenshot(*window, std::string(d) + "/" + name + ".png");
    }
    // The layout the main page shows: the one child of its box.
    std::string shownLayout() {
        auto* page = dynamic_cast<Gtk::Bin*>(mainPage());
        auto* box = page ? dynamic_cast<Gtk::Box*>(page->get_child()) : nullptr;
        if (!box) return "";
        std::string out;
        for (Gtk::Widget* child : box->get_children())
            if (child->get_visible() && child->get_mapped()) out += (out.empty() ? "" : ",") + child->get_name();
        return out;
    }

    std::shared_ptr<WindowPreferences> windowPrefs;
    Gtk::Widget* nav = nullptr;
};

TEST(MainPageLayoutRuleTest, WidthBreakpoint) {
    EXPECT_TRUE(usesDesktopLayout(550));
    EXPECT_FALSE(usesDesktopLayout(549.9));
    EXPECT_TRUE(usesDesktopLayout(1440));
    EXPECT_TRUE(usesDesktopLayout(std::nan("")));
    EXPECT_TRUE(mainTabAllowsPop(std::nullopt));
    EXPECT_TRUE(mainTabAllowsPop(MainTab::feed));
    EXPECT_FALSE(mainTabAllowsPop(MainTab::messages));
}

TEST_F(MainPageTest, DesktopFrom550AndPhoneBelow) {
    go("/?tab=messages");
    showAt(550);
    EXPECT_TRUE(desktop()) << "allocated " << mainPage()->get_allocated_width() << " window " << window->get_width();
    EXPECT_FALSE(phone());
    EXPECT_EQ(visibleTitles(nav), std::vector<std::string>{"ChatsPage"});
    shot("main_page_desktop_550");
    // Narrowed: the phone view comes with its bottom bar, not a frame later.
    window->resize(549, 700);
    bool barWithView = false;
    ASSERT_TRUE(runUntil(loop, [&] {
        if (!phone()) return false;
        barWithView = !findAll(nav, "main-bottom-nav").empty();
        return true;
    }));
    EXPECT_TRUE(barWithView);
    showAt(549);
    EXPECT_TRUE(phone()) << "allocated " << mainPage()->get_allocated_width() << " window " << window->get_width();
    EXPECT_FALSE(desktop());
    EXPECT_EQ(visibleTitles(nav), std::vector<std::string>{"ChatsPage"});
    paintFrames(*window, loop, 1);
    EXPECT_EQ(shownLayout(), "main-mobile-view");
    auto bars = findAll(nav, "main-bottom-nav");
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_TRUE(bars.front()->get_mapped());
    int barX = 0, barY = 0;
    ASSERT_TRUE(bars.front()->translate_coordinates(*window, 0, 0, barX, barY));
    EXPECT_GT(bars.front()->get_allocated_height(), 0);
    EXPECT_EQ(barY + bars.front()->get_allocated_height(), window->get_allocated_height());
    shot("main_page_phone_549");
    showAt(1000);
    EXPECT_TRUE(desktop());
}

TEST_F(MainPageTest, TheTabNamedByTheQueryIsShown) {
    showAt(1200);
    go("/?tab=veska");
    EXPECT_TRUE(visibleTitles(nav).empty());
    EXPECT_EQ(findAll(nav, "veska-chat-page").size(), 1u);
    go("/?tab=Veska");
    EXPECT_EQ(visibleTitles(nav), std::vector<std::string>{"FeedPage"});
    go("/?tab=");
    EXPECT_EQ(visibleTitles(nav), std::vector<std::string>{"FeedPage"});
    go(MainTabs::location(MainTab::map));
    EXPECT_EQ(visibleTitles(nav), std::vector<std::string>{"MapPage"});
    go("/?tab=me");
    EXPECT_EQ(visibleTitles(nav), std::vector<std::string>{"MeHubPage"});
    shot("main_page_me_tab");
}

TEST_F(MainPageTest, TabsAreBuiltOnFirstUseAndKept) {
    go("/?tab=feed");
    showAt(1200);
    LazyIndexedStack* stack = tabStack();
    ASSERT_NE(stack, nullptr);
    Gtk::Widget* feed = stack->pageAt(0);
    go("/?tab=colleagues");
    go("/?tab=feed");
    EXPECT_EQ(tabStack(), stack);  // the same layout and stack
    EXPECT_EQ(stack->shown(), (std::vector<int>{0, 3}));
    EXPECT_EQ(stack->pageAt(0), feed);
    EXPECT_EQ(stack->pageAt(5), nullptr);
    EXPECT_EQ(MainTabScope::selectedIndexOf(*feed), 0);
}

// The feed tab's stand-in shows no rows, so nothing waits for them: the
// deferred start-up work begins when it is built, not at the 8 s fallback.
class MainTabPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startGtk(); }
    TestEventLoop loop;
};

TEST_F(MainTabPageTest, TheFeedTabReleasesTheStartupWork) {
    JourneyTrace::instance().reset();
    JourneyTrace::instance().begin();
    Gtk::Box host;
    for (MainTab tab : {MainTab::map, MainTab::messages}) {
        host.add(*tabPage(tab, 5, true, nullptr)());
        loop.runUntilIdle();
        EXPECT_FALSE(JourneyTrace::instance().released()) << MainTabs::id(tab);
    }
    host.add(*tabPage(MainTab::feed, 5, true, nullptr)());
    loop.runUntilIdle();
    EXPECT_TRUE(JourneyTrace::instance().released());
    JourneyTrace::instance().reset();
}

TEST_F(MainPageTest, PhoneLayoutSendsTabsWithoutASlotToTheFeedSlot) {
    go("/?tab=colleagues");
    showAt(400);
    ASSERT_TRUE(phone());
    EXPECT_EQ(visibleTitles(nav), std::vector<std::string>{"FeedPage"});
    go("/?tab=map");
    EXPECT_EQ(visibleTitles(nav), std::vector<std::string>{"MapPage"});
    EXPECT_EQ(tabStack()->index(), 5);
}

TEST_F(MainPageTest, BackOnAnotherTabGoesToTheFeedTab) {
    go("/?tab=messages");
    showAt(1200);
    EXPECT_TRUE(navigatorBack(*nav));
    settle(loop);
    EXPECT_EQ(router->location(), "/?tab=feed");
    EXPECT_EQ(visibleTitles(nav), std::vector<std::string>{"FeedPage"});
    EXPECT_FALSE(navigatorBack(*nav));  // on the feed tab nothing is left to go back to
}

TEST_F(MainPageTest, APressTakesTheFocusFromATextField) {
    showAt(1200);
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    auto* page = dynamic_cast<Gtk::Bin*>(mainPage());
    ASSERT_NE(page, nullptr);
    auto* box = dynamic_cast<Gtk::Box*>(page->get_child());
    ASSERT_NE(box, nullptr);
    box->pack_end(*entry, Gtk::PACK_SHRINK);
    entry->show();
    settle(loop);
    entry->grab_focus();
    ASSERT_TRUE(entry->is_focus());
    quorvane::testing::sendButtonEvent(gtk_widget_get_window(mainPage()->gobj()), GDK_BUTTON_PRESS, 5, 5);
    settle(loop);
    EXPECT_FALSE(entry->is_focus());
}

TEST_F(MainPageTest, MovesAndResizesAreSavedWithTheSwappedPositionFields) {
    go("/");
    showAt(1200);
    WindowRect bounds{120, 80, 1000, 700};
    WindowBoundsReader reader = [&bounds] { return makeReadyFuture(bounds); };
    onWindowMove(*container, reader).ignore();
    onWindowResize(*container, reader).ignore();
    loop.runUntilIdle();
    ASSERT_TRUE(windowPrefs->windowPosition());
    EXPECT_EQ(windowPrefs->windowPosition()->top, 120);   // horizontal
    EXPECT_EQ(windowPrefs->windowPosition()->left, 80);   // vertical
    ASSERT_TRUE(windowPrefs->windowSize());
    EXPECT_EQ(windowPrefs->windowSize()->width, 1000);
    auto stored = prefs->getString("windowPosition");
    ASSERT_TRUE(stored);
    EXPECT_NE(stored->find("\"left\":80"), std::string::npos);
    EXPECT_NE(stored->find("\"top\":120"), std::string::npos);
    EXPECT_NE(stored->find("\"right\":null"), std::string::npos);
}

TEST_F(MainPageTest, AFullScreenWindowKeepsTheSavedPositionAndSize) {
    ProviderContainer::Options options;
    options.overrides.push_back(sharedPreferencesProvider.overrideWithValue(prefs));
    options.overrides.push_back(windowPreferencesProvider.overrideWithValue(windowPrefs));
    options.overrides.push_back(fullscreenProvider.overrideWithValue(true));
    ProviderContainer full(std::move(options));
    WindowPosition saved;
    saved.top = 10;
    saved.left = 20;
    windowPrefs->setWindowPosition(saved);
    windowPrefs->setWindowSize(WindowSize{900, 600});
    WindowRect bounds{0, 0, 1920, 1200};
    WindowBoundsReader reader = [&bounds] { return makeReadyFuture(bounds); };
    onWindowMove(full, reader).ignore();
    onWindowResize(full, reader).ignore();
    loop.runUntilIdle();
    EXPECT_EQ(windowPrefs->windowPosition()->top, 10);
    EXPECT_EQ(windowPrefs->windowSize()->width, 900);
    EXPECT_TRUE(windowPrefs->fullscreen());
    EXPECT_EQ(prefs->getBool("fullscreen"), true);
}

TEST_F(MainPageTest, WithoutWindowPreferencesNothingIsSaved) {
    ProviderContainer bare;
    int asked = 0;
    WindowBoundsReader reader = [&asked] {
        ++asked;
        return makeReadyFuture(WindowRect{1, 2, 3, 4});
    };
    onWindowMove(bare, reader).ignore();
    onWindowResize(bare, reader).ignore();
    loop.runUntilIdle();
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(prefs->containsKey("windowPosition"));
}

TEST_F(MainPageTest, SidebarTogglesAndStartsExpanded) {
    ProviderContainer c;
    EXPECT_FALSE(read(c, sidebarCollapsedProvider));
    EXPECT_TRUE(notifier(c, sidebarCollapsedProvider)->toggle());
    EXPECT_FALSE(notifier(c, sidebarCollapsedProvider)->toggle());
    ProviderContainer fresh;
    EXPECT_FALSE(read(fresh, sidebarCollapsedProvider));
}
