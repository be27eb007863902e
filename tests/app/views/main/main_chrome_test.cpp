// The main page's chrome on real widgets: the desktop rail in its three
// forms, the guards that move members off tabs they may not use, the
// notifications scrim, the phone bar, the page shell's rail, and what
// opening an entry does.
#include "main_view_test_support.h"

#include <atk/atk.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <chrono>

#include "account/account_test_support.h"
#include "app/config/root/root_providers.h"
#include "app/config/router/app_router.h"
#include "app/config/router/records/feature_locations.h"
#include "app/config/router/main_routes.h"
#include "app/config/theme/theme_style.h"
#include "app/providers/calibration/my_calibration_rounds.h"
#include "app/providers/chat/total_unread_count.h"
#include "app/providers/jobs/jobs_enabled.h"
#include "app/providers/map/map_network_gate.h"
#include "app/providers/notifications/show_notifications.h"
#include "app/providers/spaces/quorvane_admin_provider.h"
#include "app/services/auth/session/session_state.h"
#include "app/views/main/account/account_avatar.h"
#include "app/views/shared/images/cached_image.h"
#include "app/repositories/roadmap/roadmap_repository_provider.h"
#include "app/views/help/help_pages.h"
#include "app/views/roadmap/roadmap_page.h"
#include "tests/app/views/roadmap/fake_roadmap_repository.h"
#include "app/views/main/account/hoverable_profile_header.h"
#include "app/views/main/account/profile_card_menu.h"
#include "app/views/main/account/profile_drawer_header.h"
#include "app/views/main/main_page.h"
#include "app/views/main/me_hub/me_hub_page.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_rows.h"
#include "app/views/main/nav/c_nav_item.h"
#include "app/views/main/nav/nav_model.h"
#include "app/views/main/shell/app_nav_shell.h"
#include "app/views/main/sidebar_collapse_button.h"
#include "platform/router/gtk/navigator.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"

using namespace quorvane;
using namespace quorvane::viewtest;
using namespace quorvane::accounttest;
using namespace platform;
using namespace std::chrono_literals;

namespace {

std::string accessibleName(Gtk::Widget& w) {
    const char* text = atk_object_get_name(gtk_widget_get_accessible(GTK_WIDGET(w.gobj())));
    return text ? text : "";
}

UserModel dana() {
    UserModel m{.id = "5b1e8f52-7c3a-4d8e-9f10-6a2b3c4d5e6f", .firstName = "Dana", .lastName = "Whitfield",
                .email = "dana@quorvane.test", .handle = "dana.w"};
    m.jobPos = "dentist";
    return m;
}

// A square PNG of one colour, as a member's uploaded photo.
std::vector<std::uint8_t> photoPng(int side) {
    auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, side, side);
    pixbuf->fill(0x3a7bd5ff);
    gchar* buffer = nullptr;
    gsize size = 0;
    pixbuf->save_to_buffer(buffer, size, "png");
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    g_free(buffer);
    return bytes;
}

UserModel withPhoto(UserModel member) {
    PhotoModel photo;
    photo.id = "7d3c1a90-2b4e-4f6a-8c1d-0e9f8a7b6c5d";
    photo.body = photoPng(320);
    member.photo = photo;
    return member;
}

class MainChromeTest : public MainViewTest {
protected:
    static void SetUpTestSuite() { startThemedGtk(); }
    void SetUp() override {
        MainViewTest::SetUp();
        breadcrumbs.start();
        loop.runUntilIdle();
    }

    // The signed-in router in a window, with the map gate, the
    // administrator check and anything else the test says.
    void mount(std::vector<ProviderOverride> extra = {}, int width = 1200, int height = 760) {
        ProviderContainer::Options options;
        options.overrides.push_back(sharedPreferencesProvider.overrideWithValue(prefs));
        options.overrides.push_back(windowPreferencesProvider.overrideWithValue(std::make_shared<WindowPreferences>()));
        options.overrides.push_back(fullscreenProvider.overrideWithValue(false));
        options.overrides.push_back(memberIs(member));
        options.overrides.push_back(getAuthStatusProvider.overrideWithValue(AuthStatus::authenticated));
        options.overrides.push_back(imperativePushBecomesLocationProvider.overrideWithValue(true));
        if (extraPages.empty()) {
            options.overrides.push_back(mainPageRegistered());
        } else {
            auto hooks = std::make_shared<RouterHooks>(RouterHooks::defaults());
            hooks->pages = extraPages;
            hooks->pages["main"] = buildMainPage;
            options.overrides.push_back(
                routerHooksProvider.overrideWithValue(std::shared_ptr<const RouterHooks>(std::move(hooks))));
        }
        for (auto& o : extra) options.overrides.push_back(std::move(o));
        container = std::make_unique<ProviderContainer>(std::move(options));
        router = AppRouter::authenticatedRouterConfig(*container);
        router->attachContainer(container.get());
        window = std::make_unique<Gtk::Window>();
        auto* host = Gtk::make_managed<OverlayHost>();
        ProviderScope::attach(*host, *container);
        host->add(*createNavigator(router));
        window->add(*host);
        showAt(width, height);
    }
    void showAt(int width, int height = 760) {
        window->set_default_size(width, height);
        window->resize(width, height);
        window->show_all();
        runUntil(loop, [&] {
            Gtk::Widget* page = named("main-page");
            if (window->get_child()->get_allocated_width() != width) return false;
            return !page || (page->get_allocated_width() == width &&
                             (usesDesktopLayout(width) ? named("main-desktop-view") : named("main-mobile-view")));
        });
        finishAnimations();
    }
    // Lets the 200 ms size changes run to their end.
    void finishAnimations() {
        for (int i = 0; i < 20; ++i) {
            loop.advance(20ms);
            settle(loop, 2);
        }
    }
    Gtk::Widget* named(const std::string& name) {
        auto found = findAll(window.get(), name);
        return found.empty() ? nullptr : found.front();
    }
    // The rail's width once the display server's relayout had its turn.
    int railWidth() {
        runUntil(loop, [&] {
            Gtk::Widget* rail = named("main-rail");
            int min = 0, nat = 0;
            if (rail) rail->get_preferred_width(min, nat);
            return rail && rail->get_allocated_width() == nat;
        });
        return named("main-rail")->get_allocated_width();
    }
    int shellRailWidth() {
        runUntil(loop, [&] {
            Gtk::Widget* rail = named("app-nav-shell-rail");
            int min = 0, nat = 0;
            if (rail) rail->get_preferred_width(min, nat);
            return rail && rail->get_allocated_width() == nat;
        });
        Gtk::Widget* rail = named("app-nav-shell-rail");
        return rail ? rail->get_allocated_width() : -1;
    }
    SidebarCollapseButton* collapseButton() {
        return dynamic_cast<SidebarCollapseButton*>(named("desktop-rail-collapse"));
    }
    CNavItem* item(const std::string& name) { return dynamic_cast<CNavItem*>(named(name)); }
    void go(const std::string& location) {
        router->go(location);
        settle(loop);
    }
    void shot(const std::string& name) {
        if (!std::getenv("QUORVANE_SCREENSHOT_DIR")) return;
        paintFrames(*window, loop, 1);  // the capture reads the last frame
        screenshotIfAsked(*window, name);
    }
    void dark(bool on) {
        GtkSettings* settings = gtk_settings_get_default();
        // The theme's colour transitions would be caught halfway.
        g_object_set(settings, "gtk-enable-animations", FALSE, nullptr);
        ThemeStyle::instance().apply(on ? Brightness::dark : Brightness::light, false);
        settle(loop);
        finishAnimations();
    }

    RecordedBreadcrumbs breadcrumbs;
    UserModel member = dana();
    // Pages the routers build besides the main page.
    std::map<std::string, PageBuilder> extraPages;
};

// Each widget's name, minimum and allocated width, for a failure message.
std::string widths(Gtk::Widget* w, int depth = 0) {
    if (!w || depth > 6) return "";
    int min = 0, nat = 0;
    w->get_preferred_width(min, nat);
    std::string out = std::string(depth * 2, ' ') + G_OBJECT_TYPE_NAME(w->gobj()) + " " + w->get_name() + " min " +
                      std::to_string(min) + " alloc " + std::to_string(w->get_allocated_width()) + "\n";
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (Gtk::Widget* child : c->get_children()) out += widths(child, depth + 1);
    return out;
}

ProviderOverride adminIs(bool admin) { return isQuorvaneAdminProvider.overrideWithValue(admin); }
ProviderOverride adminPending() {
    return isQuorvaneAdminProvider.overrideWith([](Ref) {
        static Promise<bool> never;
        return never.future();
    });
}
ProviderOverride mapGate(MapGate gate) { return mapNetworkGateProvider.overrideWithValue(gate); }

TEST_F(MainChromeTest, TheWideRailCollapsesAndExpands) {
    mount({adminIs(false), mapGate(MapGate::off)});
    EXPECT_EQ(railWidth(), 284);
    ASSERT_NE(collapseButton(), nullptr);
    EXPECT_EQ(accessibleName(collapseButton()->button()), "Collapse sidebar");
    ASSERT_NE(named("desktop-rail-group-work"), nullptr);
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(named("desktop-rail-group-network"))->get_text(), "Network");
    EXPECT_TRUE(item("desktop-rail-feed")->selected());
    EXPECT_FALSE(item("desktop-rail-spaces")->selected());
    shot("main_chrome_1200_light");

    collapseButton()->button().clicked();
    finishAnimations();
    EXPECT_EQ(railWidth(), 124) << widths(named("main-rail"));
    ASSERT_NE(collapseButton(), nullptr);
    EXPECT_TRUE(collapseButton()->collapsed());
    EXPECT_EQ(accessibleName(collapseButton()->button()), "Expand sidebar");
    // Collapsed, the titled sections get dividers instead of titles.
    EXPECT_EQ(named("desktop-rail-group-work"), nullptr);
    EXPECT_NE(named("desktop-rail-divider-work"), nullptr);
    EXPECT_NE(named("desktop-rail-divider-network"), nullptr);
    EXPECT_EQ(named("desktop-rail-divider-core"), nullptr);
    shot("main_chrome_1200_collapsed_light");
    dark(true);
    shot("main_chrome_1200_collapsed_dark");
    collapseButton()->button().clicked();
    finishAnimations();
    EXPECT_EQ(railWidth(), 284);
    shot("main_chrome_1200_dark");
    dark(false);
}

TEST_F(MainChromeTest, TheTabletRangeIsCompactWithoutAButtonAndFiveFiftyIsNot) {
    mount({adminIs(false), mapGate(MapGate::off)}, 800);
    EXPECT_EQ(railWidth(), 124);
    EXPECT_EQ(collapseButton(), nullptr);
    shot("main_chrome_800_light");
    dark(true);
    shot("main_chrome_800_dark");
    dark(false);
    showAt(550);
    ASSERT_NE(named("main-desktop-view"), nullptr);
    EXPECT_EQ(railWidth(), 284);
    EXPECT_NE(collapseButton(), nullptr);
    showAt(549);
    EXPECT_NE(named("main-mobile-view"), nullptr) << widths(named("main-desktop-view"), 0);
    EXPECT_EQ(named("main-rail"), nullptr);
    EXPECT_NE(named("main-bottom-nav"), nullptr);
}

TEST_F(MainChromeTest, ANonAdministratorOnTheAdminTabEndsOnTheFeedAfterOneFrame) {
    mount({adminIs(false), mapGate(MapGate::off)});
    router->go("/?tab=admin");
    loop.runUntilIdle();
    while (gtk_events_pending()) gtk_main_iteration_do(false);
    settle(loop);
    EXPECT_EQ(router->location(), "/?tab=feed");
    EXPECT_EQ(visibleTitles(window.get()), std::vector<std::string>{"FeedPage"});
}

TEST_F(MainChromeTest, TheAdminSlotWaitsForTheCheckAndAnAdministratorStays) {
    mount({adminPending(), mapGate(MapGate::off)});
    go("/?tab=admin");
    finishAnimations();
    EXPECT_EQ(router->location(), "/?tab=admin");
    EXPECT_NE(named("admin-slot-progress"), nullptr);
}

TEST_F(MainChromeTest, TheMapTabNeedsTheGate) {
    mount({adminIs(false), mapGate(MapGate::off)});
    go("/?tab=map");
    EXPECT_EQ(router->location(), "/?tab=feed");
    window.reset();
    settle(loop, 2);
    mount({adminIs(false), mapGate(MapGate::pending)});
    go("/?tab=map");
    finishAnimations();
    EXPECT_EQ(router->location(), "/?tab=map");
    EXPECT_EQ(visibleTitles(window.get()), std::vector<std::string>{"MapPage"});
}

TEST_F(MainChromeTest, ATapOnTheScrimClosesTheNotificationsOverlay) {
    mount({adminIs(false), mapGate(MapGate::off)});
    EXPECT_EQ(named("notifications-overlay"), nullptr);
    dynamic_cast<Gtk::Button*>(named("notifications-button"))->clicked();
    settle(loop);
    ASSERT_NE(named("notifications-overlay"), nullptr);
    Gtk::Widget* scrim = named("main-notifications-scrim");
    ASSERT_NE(scrim, nullptr);
    // The press lands where the scrim is drawn, so once it is laid out.
    runUntil(loop, [&] { return scrim->get_allocated_width() > 1; });
    shot("main_chrome_notifications_open");
    quorvane::testing::sendButtonEvent(gtk_widget_get_window(scrim->gobj()), GDK_BUTTON_PRESS, 20, 20);
    settle(loop);
    EXPECT_FALSE(read(*container, showNotificationsProvider));
    EXPECT_EQ(named("notifications-overlay"), nullptr);
}

// The panel is built when the member first opens it and kept while the
// layout stays; a layout built anew builds it again on its first opening.
TEST_F(MainChromeTest, TheNotificationsPanelIsBuiltWhenItFirstOpensAndKeptAfter) {
    int built = 0;
    MainPageSlots slots;
    slots.notificationsOverlay = [&built](ProviderContainer&) -> Gtk::Widget* {
        ++built;
        auto* panel = Gtk::make_managed<Gtk::Label>("Panel under test");
        panel->set_name("panel-under-test");
        panel->show();
        return panel;
    };
    mount({adminIs(false), mapGate(MapGate::off), mainPageSlotsProvider.overrideWithValue(slots)});
    auto toggle = [&] {
        dynamic_cast<Gtk::Button*>(named("notifications-button"))->clicked();
        settle(loop);
    };
    EXPECT_EQ(built, 0);
    EXPECT_TRUE(findAll(window.get(), "panel-under-test", false).empty());

    toggle();
    EXPECT_EQ(built, 1);
    Gtk::Widget* panel = named("panel-under-test");
    ASSERT_NE(panel, nullptr);
    Gtk::Widget* overlay = named("notifications-overlay");
    ASSERT_NE(overlay, nullptr);
    runUntil(loop, [&] { return panel->get_mapped() && overlay->get_allocated_width() > 1; });
    EXPECT_TRUE(panel->get_mapped());
    EXPECT_EQ(overlay->get_allocated_width(), 450);
    EXPECT_EQ(overlay->get_allocated_height(), 608);

    toggle();
    EXPECT_EQ(named("notifications-overlay"), nullptr);
    toggle();
    EXPECT_EQ(built, 1);
    EXPECT_EQ(named("panel-under-test"), panel);
    toggle();

    // Through the phone layout and back: the new desktop layout waits again.
    showAt(500);
    showAt(1200);
    EXPECT_EQ(built, 1);
    toggle();
    EXPECT_EQ(built, 2);
    EXPECT_NE(named("panel-under-test"), nullptr);
}

TEST_F(MainChromeTest, OpeningRailEntriesSwitchesTabsAndPushesPages) {
    mount({adminIs(false), mapGate(MapGate::off)});
    go("/?tab=feed");
    item("desktop-rail-feed")->activate();  // the current tab: nothing
    settle(loop);
    EXPECT_EQ(router->location(), "/?tab=feed");
    item("desktop-rail-spaces")->activate();
    settle(loop);
    EXPECT_EQ(router->location(), "/?tab=spaces");
    EXPECT_TRUE(item("desktop-rail-spaces")->selected());
    item("desktop-rail-jobs")->activate();
    settle(loop);
    EXPECT_EQ(router->location(), "/jobs");
    router->pop();
    settle(loop);
    EXPECT_EQ(router->location(), "/?tab=spaces");  // pushed, so back returns
    auto crumbs = breadcrumbs.ui();
    EXPECT_EQ(std::count(crumbs.begin(), crumbs.end(), "JobsNavButtonPressed"), 1);
}

TEST_F(MainChromeTest, OpenNavEntryPushesGoesAndRecords) {
    mount({adminIs(true), mapGate(MapGate::on)});
    auto entries = navEntriesFor(NavContext{.canGrade = true, .isStudent = true, .isAdmin = true,
                                            .filesEnabled = true, .jobsEnabled = true, .mapEnabled = true});
    auto entry = [&](NavId id) { return *std::find_if(entries.begin(), entries.end(), [id](auto& e) { return e.id == id; }); };
    struct Case {
        NavId id;
        OpenNavEntryOptions options;
        std::string location;
        bool pushed;
        std::optional<std::string> crumb;
    };
    const std::vector<Case> cases = {
        {NavId::toGrade, {}, "/grading", true, std::nullopt},
        {NavId::toGrade, {.goIds = {NavId::toGrade}}, "/grading", false, std::nullopt},
        {NavId::files, {}, "/files", false, "FilesNavButtonPressed"},
        {NavId::files, {.fromMeHub = true}, "/files", true, "FilesDrawerOptionPressed"},
        {NavId::credentials, {}, "/settings/credentials", true, "CredentialsNavButtonPressed"},
        {NavId::myProgress, {.fromMeHub = true}, "/me/progress", true, "MyProgressDrawerOptionPressed"},
        {NavId::myProgress, {}, "/me/progress", false, "MyProgressNavButtonPressed"},
        {NavId::admin, {.fromMeHub = true}, "/admin", true, "AdminDashboardDrawerOptionPressed"},
        {NavId::colleagues, {.fromMeHub = true}, "/colleagues", true, "ColleaguesDrawerOptionPressed"},
        {NavId::map, {.fromMeHub = true}, "/?tab=map", false, "PersonalDrawerOptionPressed"},
        {NavId::messages, {}, "/?tab=messages", false, std::nullopt},
    };
    // The pages a plain go to a location builds.
    auto declaredDepth = [&](const std::string& location) {
        go(location);
        return router->pages().size();
    };
    for (const auto& c : cases) {
        go("/?tab=feed");
        const std::size_t depth = router->pages().size();
        const std::size_t before = breadcrumbs.ui().size();
        openNavEntry(*named("main-page"), entry(c.id), c.options);
        settle(loop);
        EXPECT_EQ(router->location(), c.location) << navIdKey(c.id);
        // A push lays one page over the feed; a go builds the location's own
        // pages (the main page under a page nested in it).
        EXPECT_EQ(router->pages().back().imperative, c.pushed) << navIdKey(c.id);
        const std::size_t opened = router->pages().size();
        EXPECT_EQ(opened, c.pushed ? depth + 1 : declaredDepth(c.location)) << navIdKey(c.id);
        auto crumbs = breadcrumbs.ui();
        std::vector<std::string> added(crumbs.begin() + static_cast<long>(before), crumbs.end());
        EXPECT_EQ(added, c.crumb ? std::vector<std::string>{*c.crumb} : std::vector<std::string>{})
            << navIdKey(c.id);
    }
    // A tab entry with a tab callback calls it instead.
    std::optional<MainTab> asked;
    openNavEntry(*named("main-page"), entry(NavId::spaces), {.onTab = [&](MainTab t) { asked = t; }});
    EXPECT_EQ(asked, MainTab::spaces);
}

TEST_F(MainChromeTest, ThePhoneBarSelectsMovesAndBadges) {
    mount({adminIs(false), mapGate(MapGate::off), totalUnreadCountProvider.overrideWithValue(120)}, 500);
    ASSERT_NE(named("main-mobile-view"), nullptr);
    auto* unread = dynamic_cast<Gtk::Label*>(named("main-bottom-nav-unread"));
    ASSERT_NE(unread, nullptr);
    EXPECT_EQ(unread->get_text(), "99+");
    EXPECT_EQ(accessibleName(*named("main-bottom-nav-messages")), "Messages, 120 unread");
    shot("main_chrome_500_light");
    dark(true);
    shot("main_chrome_500_dark");
    dark(false);

    go("/?tab=colleagues");
    EXPECT_EQ(router->location(), "/?tab=feed");

    // On the assistant tab nothing is selected: the cells speak for the bar.
    go("/?tab=veska");
    ASSERT_NE(named("unselected-bottom-nav-overlay"), nullptr);
    dynamic_cast<Gtk::Button*>(named("unselected-bottom-nav-cell-0"))->clicked();
    settle(loop);
    EXPECT_EQ(router->location(), "/?tab=feed");
    EXPECT_EQ(named("unselected-bottom-nav-overlay"), nullptr);

    const std::size_t before = breadcrumbs.ui().size();
    dynamic_cast<Gtk::Button*>(named("main-bottom-nav-feed"))->clicked();  // already there
    settle(loop);
    EXPECT_EQ(router->location(), "/?tab=feed");
    dynamic_cast<Gtk::Button*>(named("main-bottom-nav-ce"))->clicked();
    settle(loop);
    EXPECT_EQ(router->location(), "/settings/credentials");
    auto crumbs = breadcrumbs.ui();
    EXPECT_EQ(std::vector<std::string>(crumbs.begin() + static_cast<long>(before), crumbs.end()),
              (std::vector<std::string>{"FeedPageTabPressed", "CETabPressed"}));
}

TEST_F(MainChromeTest, ThePhoneSearchAsksThroughTheSlotTheContainerHolds) {
    MainPageSlots slots;
    std::vector<std::pair<std::string, std::string>> asked;
    slots.mobileAskVeska = [&](Gtk::Widget&, const std::string& origin, const std::string& text) {
        asked.emplace_back(origin, text);
    };
    mount({adminIs(false), mapGate(MapGate::off), mainPageSlotsProvider.overrideWithValue(slots)}, 500);
    auto* search = dynamic_cast<Gtk::Entry*>(named("main-search-field"));
    ASSERT_NE(search, nullptr);
    search->set_text("crown lengthening");
    search->activate();
    settle(loop);
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::string>>{{"/", "crown lengthening"}}));
}

TEST_F(MainChromeTest, WithoutTheSlotThePhoneSearchDoesNothing) {
    mount({adminIs(false), mapGate(MapGate::off)}, 500);
    auto* search = dynamic_cast<Gtk::Entry*>(named("main-search-field"));
    ASSERT_NE(search, nullptr);
    const std::string before = router->location();
    search->set_text("crown lengthening");
    search->activate();
    settle(loop);
    EXPECT_EQ(router->location(), before);
    EXPECT_NE(named("main-mobile-view"), nullptr);
}

TEST_F(MainChromeTest, TheShellRailFollowsTheCollapsedPreference) {
    mount({adminIs(false), mapGate(MapGate::off), pageShellWrapperProvider.overrideWithValue(appNavShellWrapper())});
    go(FeatureLocations::jobs());
    finishAnimations();
    EXPECT_EQ(shellRailWidth(), 284);
    ASSERT_NE(named("app-nav-shell-collapse"), nullptr);
    EXPECT_TRUE(item("app-nav-shell-jobs")->selected());
    EXPECT_FALSE(item("app-nav-shell-feed")->selected());  // tab entries never are here
    shot("app_nav_shell_1200");
    notifier(*container, sidebarCollapsedProvider)->toggle();
    finishAnimations();
    EXPECT_EQ(shellRailWidth(), 124);

    showAt(900);
    EXPECT_EQ(shellRailWidth(), 124);
    EXPECT_EQ(named("app-nav-shell-collapse"), nullptr);
    showAt(700);
    EXPECT_EQ(named("app-nav-shell-rail"), nullptr);  // the jobs board is for wide windows
    EXPECT_EQ(visibleTitles(window.get()), std::vector<std::string>{"JobsBrowsePage"});

    // The credential vault keeps the phone bar with CE selected.
    go(FeatureLocations::credentials());
    showAt(500);
    ASSERT_NE(named("app-nav-shell-bottom-nav"), nullptr);
    EXPECT_EQ(named("unselected-bottom-nav-overlay"), nullptr);
    dynamic_cast<Gtk::Button*>(named("app-nav-shell-bottom-ce"))->clicked();
    settle(loop);
    EXPECT_EQ(router->location(), FeatureLocations::credentials());
    dynamic_cast<Gtk::Button*>(named("app-nav-shell-bottom-feed"))->clicked();
    settle(loop);
    EXPECT_EQ(router->location(), "/?tab=feed");
}

TEST_F(MainChromeTest, AMembersMeHubListsWhatTheBarDoesNotCarry) {
    MainPageSlots slots;
    addMeHubPage(slots);
    member.handle = "  Dana.W ";
    // With the jobs switch and the map gate off, neither is listed.
    mount({adminIs(false), mapGate(MapGate::off), jobsEnabledProvider.overrideWithValue(false),
           mainPageSlotsProvider.overrideWithValue(slots)});
    go("/?tab=me");
    finishAnimations();
    ASSERT_NE(named("me-hub-list"), nullptr);
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(named("me-name"))->get_text(), "Dana Whitfield");
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(named("me-meta"))->get_text().raw().rfind("@Dana.W", 0), 0u);
    for (const char* key : {"me-section-work", "me-personal", "me-section-network", "me-colleagues", "me-invites",
                            "me-invite", "me-section-account", "me-settings", "me-section-help", "me-help", "me-roadmap",
                            "me-request-feature", "me-report-bug", "me-sign-out"})
        EXPECT_NE(named(key), nullptr) << key;
    for (const char* key : {"me-section-staff", "me-admin", "me-design-system", "me-jobs", "me-map", "me-feed"})
        EXPECT_EQ(named(key), nullptr) << key;
    shot("me_hub_1200_light");
    dynamic_cast<MButton*>(named("me-view-profile"))->clicked();
    settle(loop);
    EXPECT_EQ(router->location(), "/@dana.w");
    router->pop();
    settle(loop);
    dynamic_cast<MGroupedRow*>(named("me-invite"))->activate();
    settle(loop);
    CreateInvitePageRoute invite;
    invite.contextType = "application";
    EXPECT_EQ(router->location(), invite.location());
    router->pop();
    settle(loop);
    dynamic_cast<MGroupedRow*>(named("me-invites"))->activate();
    settle(loop);
    EXPECT_EQ(router->location(), "/invites");
}

TEST_F(MainChromeTest, TheMeHubCountsOnlyTheRoundsStillWaitingForTheMembersGrades) {
    MainPageSlots slots;
    addMeHubPage(slots);
    auto round = [](const char* id, const char* status, bool submitted) {
        nlohmann::ordered_json j{{"id", id}, {"status", status}};
        if (submitted) j["my_submitted_at"] = "2025-03-01T12:00:00Z";
        return CalibrationRoundSummary::fromJson(j);
    };
    const std::vector<CalibrationRoundSummary> rounds{round("waiting", "open", false), round("done", "open", true),
                                                      round("closed", "closed", false), round("waiting-too", "open", false)};
    mount({adminIs(false), mapGate(MapGate::off), mainPageSlotsProvider.overrideWithValue(slots),
           myCalibrationRoundsProvider.overrideWithValue(rounds)});
    go("/?tab=me");
    finishAnimations();
    Gtk::Widget* entry = named("me-calibration");
    ASSERT_NE(entry, nullptr);
    const char* name = atk_object_get_name(gtk_widget_get_accessible(entry->gobj()));
    ASSERT_NE(name, nullptr);
    EXPECT_NE(std::string(name).find(", 2 waiting"), std::string::npos) << name;
}

// A read while the hub draws itself can bring news that draws it again (a
// provider built for the first time then): the hub still shows each row once.
TEST_F(MainChromeTest, TheMeHubDrawnAgainWhileItDrawsShowsEachRowOnce) {
    MainPageSlots slots;
    addMeHubPage(slots);
    std::function<void()> news;
    bool bringNewsWhileDrawing = false;
    MeHubHooks hooks;
    hooks.watchAccountRows = [&](platform::ProviderContainer&, std::function<void()> changed) {
        news = std::move(changed);
        return platform::ProviderSubscription{};
    };
    hooks.accountRows = [&](Gtk::Widget&, platform::ProviderContainer&) {
        if (bringNewsWhileDrawing && news) {
            bringNewsWhileDrawing = false;
            news();
        }
        return std::vector<Gtk::Widget*>{};
    };
    mount({adminIs(false), mainPageSlotsProvider.overrideWithValue(slots), meHubHooksProvider.overrideWithValue(hooks)});
    go("/?tab=me");
    finishAnimations();
    ASSERT_TRUE(news);
    bringNewsWhileDrawing = true;
    news();
    settle(loop, 2);
    EXPECT_FALSE(bringNewsWhileDrawing);
    for (const char* key : {"me-name", "me-section-account", "me-settings", "me-section-help", "me-sign-out"})
        EXPECT_EQ(findAll(window.get(), key).size(), 1u) << key;
    EXPECT_NE(named("me-settings"), nullptr);
    EXPECT_TRUE(named("me-settings")->get_mapped());
}

// Where a widget is drawn in the window, and the box assistive technology
// reports for it (its accessible extents in window coordinates).
struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << b.x << "," << b.y << " " << b.width << "x" << b.height;
}
Box drawnBox(Gtk::Widget& widget, Gtk::Widget& window) {
    Box b{.width = widget.get_allocated_width(), .height = widget.get_allocated_height()};
    widget.translate_coordinates(window, 0, 0, b.x, b.y);
    return b;
}
Box accessibleBox(Gtk::Widget& widget) {
    Box b;
    AtkObject* node = gtk_widget_get_accessible(GTK_WIDGET(widget.gobj()));
    if (ATK_IS_COMPONENT(node)) atk_component_get_extents(ATK_COMPONENT(node), &b.x, &b.y, &b.width, &b.height, ATK_XY_WINDOW);
    return b;
}

struct LayoutCase {
    const char* member;
    bool photo;
    int width, height;
};
const LayoutCase kLayoutCases[] = {
    {"with initials", false, 1440, 900},
    {"with initials", false, 1200, 800},
    {"with a photo", true, 1440, 900},
    {"with a photo", true, 1200, 800},
};
std::string describe(const LayoutCase& c) {
    return std::string("a member ") + c.member + " at " + std::to_string(c.width) + "x" + std::to_string(c.height);
}

// The rail keeps its 284 at the window's left edge and the content takes
// the rest, whether the account card shows initials or a photo; what
// assistive technology reads is where it is drawn.
TEST_F(MainChromeTest, TheRailAndTheContentShareTheWindowWithOrWithoutAPhoto) {
    for (const LayoutCase& c : kLayoutCases) {
        SCOPED_TRACE(describe(c));
        member = c.photo ? withPhoto(dana()) : dana();
        mount({adminIs(false), mapGate(MapGate::off)}, c.width, c.height);
        EXPECT_EQ(railWidth(), 284) << widths(named("main-desktop-view"), 0);
        Box rail = drawnBox(*named("main-rail"), *window);
        EXPECT_EQ(rail.x, 0);
        Box column = drawnBox(*named("main-column"), *window);
        EXPECT_EQ(column.x, 284);
        EXPECT_EQ(column.width, c.width - 284);

        auto* card = dynamic_cast<ProfileCardMenu*>(named("desktop-rail-account"));
        ASSERT_NE(card, nullptr);
        AccountAvatar& avatar = card->header().memberBlock().avatar();
        EXPECT_EQ(avatar.photoView() != nullptr, c.photo);
        EXPECT_EQ(avatar.get_allocated_width(), 68);
        EXPECT_EQ(avatar.get_allocated_height(), 68);
        if (c.photo) {
            EXPECT_EQ(avatar.photoView()->get_allocated_width(), 68);
            EXPECT_EQ(avatar.photoView()->get_allocated_height(), 68);
        }
        // Every entry lies inside the rail, "Colleagues" too.
        for (const char* key : {"desktop-rail-feed", "desktop-rail-messages", "desktop-rail-colleagues"}) {
            CNavItem* entry = item(key);
            ASSERT_NE(entry, nullptr) << key;
            Box box = drawnBox(entry->button(), *window);
            EXPECT_GE(box.x, rail.x) << key;
            EXPECT_LE(box.x + box.width, rail.x + rail.width) << key;
            EXPECT_EQ(accessibleBox(entry->button()), box) << key;
        }
        EXPECT_EQ(accessibleBox(card->header()), drawnBox(card->header(), *window));
        Gtk::Widget* search = named("main-search-field");
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(accessibleBox(*search), drawnBox(*search, *window));
        EXPECT_GE(drawnBox(*search, *window).x, 284);
        shot(std::string("main_chrome_") + (c.photo ? "photo_" : "initials_") + std::to_string(c.width));

        // Collapsed, the photo shrinks with the card to its 48.
        if (c.photo && c.width == 1440) {
            collapseButton()->button().clicked();
            finishAnimations();
            EXPECT_EQ(railWidth(), 124);
            ASSERT_NE(avatar.photoView(), nullptr);
            runUntil(loop, [&] { return avatar.get_allocated_width() == 48; });
            EXPECT_EQ(avatar.get_allocated_width(), 48);
            EXPECT_EQ(avatar.photoView()->get_allocated_width(), 48);
            EXPECT_EQ(drawnBox(*named("main-column"), *window).x, 124);
            collapseButton()->button().clicked();
            finishAnimations();
        }
        window.reset();
        settle(loop, 2);
    }
}

// Help and the roadmap, in the page shell: the same rail at the left edge,
// the page beside it.
TEST_F(MainChromeTest, ThePageShellKeepsItsRailWithOrWithoutAPhoto) {
    for (const LayoutCase& c : kLayoutCases) {
        for (const std::string& location : {FeatureLocations::help(), FeatureLocations::roadmap()}) {
            SCOPED_TRACE(describe(c) + " on " + location);
            member = c.photo ? withPhoto(dana()) : dana();
            // The real pages, with a roadmap that answers at once.
            extraPages = {{"help", buildHelpPage}, {"roadmap", buildRoadmapPage}};
            auto roadmap = std::make_shared<roadmaptest::FakeRoadmapRepository>();
            roadmap->entries = {roadmaptest::entry(2026, 5, 2, "Export cards", {"desktop", "ios"})};
            mount({adminIs(false), mapGate(MapGate::off),
                   pageShellWrapperProvider.overrideWithValue(appNavShellWrapper()),
                   roadmapRepositoryProvider.overrideWithValue(std::shared_ptr<RoadmapRepository>(roadmap))},
                  c.width, c.height);
            go(location);
            finishAnimations();
            EXPECT_EQ(shellRailWidth(), 284);
            Gtk::Widget* row = named("app-nav-shell-desktop");
            ASSERT_NE(row, nullptr);
            auto children = dynamic_cast<Gtk::Container*>(row)->get_children();
            ASSERT_EQ(children.size(), 2u);
            EXPECT_EQ(drawnBox(*children[0], *window).x, 0);
            Box page = drawnBox(*children[1], *window);
            EXPECT_EQ(page.x, 284);
            EXPECT_EQ(page.width, c.width - 284);
            auto* card = dynamic_cast<ProfileCardMenu*>(named("app-nav-shell-account"));
            ASSERT_NE(card, nullptr);
            EXPECT_EQ(card->header().memberBlock().avatar().get_allocated_width(), 68);
            EXPECT_EQ(accessibleBox(card->header()), drawnBox(card->header(), *window));
            CNavItem* colleagues = item("app-nav-shell-colleagues");
            ASSERT_NE(colleagues, nullptr);
            EXPECT_EQ(accessibleBox(colleagues->button()), drawnBox(colleagues->button(), *window));
            window.reset();
            settle(loop, 2);
        }
    }
}

// The desktop has no "Me" destination of its own: the account card's menu
// opens the me hub in the main page's slot for it.
TEST_F(MainChromeTest, TheAccountMenuOpensTheMeHubOnTheDesktop) {
    MainPageSlots slots;
    addMeHubPage(slots);
    mount({adminIs(false), mapGate(MapGate::off), mainPageSlotsProvider.overrideWithValue(slots)}, 1440, 900);
    auto* card = dynamic_cast<ProfileCardMenu*>(named("desktop-rail-account"));
    ASSERT_NE(card, nullptr);
    card->toggleMenu();
    settle(loop);
    auto* me = dynamic_cast<Gtk::Button*>(named("desktop-rail-me"));
    ASSERT_NE(me, nullptr);
    me->clicked();
    settle(loop);
    finishAnimations();
    EXPECT_EQ(router->location(), "/?tab=me");
    EXPECT_NE(named("main-desktop-view"), nullptr);
    EXPECT_NE(named("me-invite"), nullptr);
    EXPECT_FALSE(card->menuOpen());
}

TEST(AppNavShellRuleTest, FormsByWidthWishesAndSignIn) {
    using F = AppNavShell::Form;
    AppNavShell::Params jobs{.wideOnly = true, .location = "/jobs"};
    AppNavShell::Params vault{.destination = PhoneNavDestination::ce, .wideOnly = true};
    AppNavShell::Params help{.location = "/help"};
    EXPECT_EQ(AppNavShell::formFor(jobs, 700, true), F::bare);
    EXPECT_EQ(AppNavShell::formFor(jobs, 900, true), F::rail);
    EXPECT_EQ(AppNavShell::formFor(jobs, 500, true), F::bare);
    EXPECT_EQ(AppNavShell::formFor(vault, 500, true), F::bottomBar);
    EXPECT_EQ(AppNavShell::formFor(vault, 700, true), F::bare);
    EXPECT_EQ(AppNavShell::formFor(help, 500, true), F::bottomBar);
    EXPECT_EQ(AppNavShell::formFor(help, 700, true), F::rail);
    EXPECT_EQ(AppNavShell::formFor(help, 1400, false), F::bare);
}

}  // namespace
