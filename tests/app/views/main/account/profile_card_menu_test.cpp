// The account card on the desktop rail of the real main page, under the
// signed-in router, in a window whose root carries the overlay host and the
// provider scope as the application's does; the current member comes from
// a scripted controller.
#include "../main_view_test_support.h"

#include <atk/atk.h>
#include <gtkmm/button.h>
#include <gtkmm/spinner.h>

#include <cstdlib>
#include <filesystem>

#include "account_test_support.h"
#include "app/config/root/root_providers.h"
#include "app/config/router/app_router.h"
#include "app/config/theme/theme_style.h"
#include "app/utils/storage.h"
#include "app/utils/window.h"
#include "app/views/main/account/account_avatar.h"
#include "app/views/shared/widgets/user_avatar.h"
#include "app/views/main/account/hoverable_profile_header.h"
#include "app/views/main/account/profile_card_menu.h"
#include "app/views/main/account/profile_drawer_header.h"
#include "platform/prefs/file_preferences.h"
#include "platform/router/gtk/navigator.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"

using namespace quorvane;
using namespace quorvane::viewtest;
using namespace quorvane::accounttest;
using namespace platform;

namespace {

std::string accessible(Gtk::Widget& w, bool description = false) {
    AtkObject* a = gtk_widget_get_accessible(GTK_WIDGET(w.gobj()));
    const char* text = description ? atk_object_get_description(a) : atk_object_get_name(a);
    return text ? text : "";
}
AtkRole roleOf(Gtk::Widget& w) { return atk_object_get_role(gtk_widget_get_accessible(GTK_WIDGET(w.gobj()))); }

UserModel jane(std::optional<std::string> position = std::nullopt) {
    UserModel m{.id = "3f0c2a9e-1b7d-4c55-9a61-2f8e0d4b7c13", .firstName = "jane", .lastName = "doe",
                .email = "jane.doe@quorvane.test", .handle = "JaneD"};
    m.jobPos = position.value_or("other");
    return m;
}

class AccountCardTest : public MainViewTest {
protected:
    static void SetUpTestSuite() {
        startGtk();
        ThemeStyle::instance().apply(Brightness::light, false);
    }
    void SetUp() override {
        MainViewTest::SetUp();
        breadcrumbs.start();
        loop.runUntilIdle();
    }
    // A window whose root holds the overlay host and the provider scope, with `content` inside.
    void makeContainer(ProviderOverride member) {
        ProviderContainer::Options options;
        options.overrides.push_back(sharedPreferencesProvider.overrideWithValue(prefs));
        options.overrides.push_back(windowPreferencesProvider.overrideWithValue(std::make_shared<WindowPreferences>()));
        options.overrides.push_back(fullscreenProvider.overrideWithValue(false));
        options.overrides.push_back(std::move(member));
        // As the start-up sets it: a pushed page's location is the location.
        options.overrides.push_back(imperativePushBecomesLocationProvider.overrideWithValue(true));
        options.overrides.push_back(mainPageRegistered());
        container = std::make_unique<ProviderContainer>(std::move(options));
    }
    void showInWindow(Gtk::Widget& content, int width = 1200) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 800);
        host = Gtk::make_managed<OverlayHost>();
        ProviderScope::attach(*host, *container);
        host->add(content);
        window->add(*host);
        window->show_all();
        settle(loop);
    }
    // The main page under the signed-in router.
    void mountMainPage(ProviderOverride member) {
        makeContainer(std::move(member));
        router = AppRouter::authenticatedRouterConfig(*container);
        router->attachContainer(container.get());
        showInWindow(*createNavigator(router));
        ASSERT_TRUE(runUntil(loop, [&] { return card() != nullptr; }));
    }

    Gtk::Widget* named(const std::string& name) {
        auto found = findAll(window.get(), name);
        return found.empty() ? nullptr : found.front();
    }
    ProfileCardMenu* card() { return dynamic_cast<ProfileCardMenu*>(named("desktop-rail-account")); }
    Gtk::Widget* menu() { return named("desktop-rail-account-menu"); }
    void tap() {
        card()->header().activate();
        // An open menu is measured once it has its place.
        runUntil(loop, [&] { return !menu() || menu()->get_allocated_height() > 48; });
    }
    void choose(const std::string& id) {
        if (!menu()) tap();
        auto* item = dynamic_cast<Gtk::Button*>(named("desktop-rail-" + id));
        ASSERT_NE(item, nullptr) << id;
        item->clicked();
        settle(loop);
    }
    void shot(const std::string& name) {
        const char* d = std::getenv("QUORVANE_SCREENSHOT_DIR");
        if (!d) return;
        std::filesystem::create_directories(d);
        // A few frames, so what was just opened has been painted.
        int frames = 0;
        runUntil(loop, [&] { return ++frames > 10; });
        screenshot(*window, std::string(d) + "/" + name + ".png");
    }

    RecordedBreadcrumbs breadcrumbs;
    OverlayHost* host = nullptr;
};

TEST_F(AccountCardTest, TwoTapsOpenAndCloseTheMenuAndTheHintFollows) {
    mountMainPage(memberIs(jane()));
    HoverableProfileHeader& face = card()->header();
    EXPECT_EQ(roleOf(face), ATK_ROLE_PUSH_BUTTON);
    EXPECT_EQ(accessible(face), "Account menu");
    EXPECT_EQ(accessible(face, true), "Opens settings, help and sign out");
    EXPECT_TRUE(face.get_can_focus());
    EXPECT_EQ(menu(), nullptr);

    tap();
    ASSERT_NE(menu(), nullptr);
    EXPECT_TRUE(card()->menuOpen());
    EXPECT_EQ(accessible(face, true), "Open");
    // The menu opens 4 below the card, inside the window.
    int cardX = 0, cardY = 0, menuX = 0, menuY = 0;
    face.translate_coordinates(*host, 0, 0, cardX, cardY);
    menu()->translate_coordinates(*host, 0, 0, menuX, menuY);
    EXPECT_EQ(menuY, cardY + face.get_allocated_height() + 4);
    EXPECT_EQ(menuX, cardX);
    EXPECT_GE(menu()->get_allocated_width(), 200);
    shot("account_menu_open");

    tap();
    EXPECT_EQ(menu(), nullptr);
    EXPECT_FALSE(card()->menuOpen());
    EXPECT_EQ(accessible(face, true), "Opens settings, help and sign out");
    EXPECT_EQ(host->layerCount(), 0);
}

TEST_F(AccountCardTest, EscapeClosesTheMenu) {
    mountMainPage(memberIs(jane()));
    tap();
    ASSERT_NE(menu(), nullptr);
    sendKey(*window, loop, GDK_KEY_Escape);
    EXPECT_EQ(menu(), nullptr);
    EXPECT_FALSE(card()->menuOpen());
    EXPECT_EQ(accessible(card()->header(), true), "Opens settings, help and sign out");
}

TEST_F(AccountCardTest, TheItemsAreKeyedByThePrefixAndTheItemId) {
    mountMainPage(memberIs(jane()));
    tap();
    struct Item {
        const char* key;
        const char* text;
    };
    const Item items[] = {{"desktop-rail-view-profile", "View profile"}, {"desktop-rail-me", "Me"},
                          {"desktop-rail-settings", "Settings"},         {"desktop-rail-help", "Help"},
                          {"desktop-rail-roadmap", "Roadmap"},           {"desktop-rail-logout", "Sign out"}};
    int lastY = -1;
    for (const auto& item : items) {
        Gtk::Widget* w = named(item.key);
        ASSERT_NE(w, nullptr) << item.key;
        EXPECT_EQ(roleOf(*w), ATK_ROLE_MENU_ITEM) << item.key;
        EXPECT_EQ(accessible(*w), item.text);
        EXPECT_GE(w->get_allocated_width(), 200) << item.key;
        EXPECT_GE(w->get_allocated_height(), 48) << item.key;
        int x = 0, y = 0;
        w->translate_coordinates(*host, 0, 0, x, y);
        EXPECT_GT(y, lastY) << item.key << " is out of order";
        lastY = y;
        // Only "Sign out" is drawn in the danger colour.
        EXPECT_EQ(w->get_style_context()->has_class("danger"), std::string(item.key) == "desktop-rail-logout");
    }
    EXPECT_EQ(ProfileCardMenu::itemIds(),
              (std::vector<std::string>{"view-profile", "me", "settings", "help", "roadmap", "logout"}));
}

TEST_F(AccountCardTest, ItemsCloseTheMenuAndNavigate) {
    mountMainPage(memberIs(jane()));
    struct Case {
        const char* item;
        const char* location;
        bool pushed;
        const char* breadcrumb;
    };
    const Case cases[] = {{"view-profile", "/@janed", false, nullptr},
                          {"me", "/?tab=me", false, nullptr},
                          {"settings", "/settings", false, nullptr},
                          {"help", "/help", true, "HelpNavButtonPressed"},
                          {"roadmap", "/roadmap", false, "RoadmapNavButtonPressed"}};
    for (const auto& c : cases) {
        router->go("/");
        ASSERT_TRUE(runUntil(loop, [&] { return card() != nullptr && router->location() == "/"; }));
        const std::size_t crumbsBefore = breadcrumbs.ui().size();
        choose(c.item);
        EXPECT_EQ(host->layerCount(), 0) << c.item;
        EXPECT_TRUE(runUntil(loop, [&] { return router->location() == c.location; }))
            << c.item << " reached " << router->location();
        // Help lies over the main page, so Back returns to it.
        EXPECT_EQ(router->pages().size() > 1 && router->pages()[router->pages().size() - 2].state.uri.path() == "/",
                  c.pushed)
            << c.item;
        auto crumbs = breadcrumbs.ui();
        std::vector<std::string> added(crumbs.begin() + static_cast<long>(crumbsBefore), crumbs.end());
        EXPECT_EQ(added, c.breadcrumb ? std::vector<std::string>{c.breadcrumb} : std::vector<std::string>{})
            << c.item;
    }
}

TEST_F(AccountCardTest, TheMemberBlockShowsTheNameAndThePositionWhenThereIsOne) {
    struct Case {
        std::optional<std::string> position;
        bool positionShown;
    };
    for (const auto& c : {Case{std::nullopt, false}, Case{"Orthodontist", true}}) {
        mountMainPage(memberIs(jane(c.position)));
        ProfileDrawerHeader& block = card()->header().memberBlock();
        ASSERT_EQ(block.shows(), ProfileDrawerHeader::Shows::member);
        EXPECT_TRUE(block.nameLabel().is_visible());
        EXPECT_EQ(block.nameLabel().get_text(), "Jane Doe");
        EXPECT_EQ(block.positionLabel().is_visible(), c.positionShown);
        EXPECT_EQ(block.positionLabel().get_text(), c.position.value_or(""));
        EXPECT_EQ(block.avatar().side(), 68);
        EXPECT_EQ(block.avatar().shownInitials(), "JD");
        EXPECT_EQ(block.avatar().get_allocated_width(), 68);
        if (c.positionShown) shot("account_card");
        window.reset();
        settle(loop, 2);
    }
}

TEST_F(AccountCardTest, CollapsedShowsTheSmallAvatarAloneCentred) {
    auto* collapsed = Gtk::make_managed<ProfileCardMenu>(ProfileCardMenu::Params{
        .idPrefix = "app-nav-shell", .collapsed = true, .headerKey = "app-nav-shell-profile"});
    collapsed->set_size_request(100, -1);
    collapsed->set_halign(Gtk::ALIGN_START);
    collapsed->set_valign(Gtk::ALIGN_START);
    makeContainer(memberIs(jane("Orthodontist")));
    showInWindow(*collapsed);
    ASSERT_NE(named("app-nav-shell-profile"), nullptr);
    ProfileDrawerHeader& block = collapsed->header().memberBlock();
    ASSERT_EQ(block.shows(), ProfileDrawerHeader::Shows::member);
    EXPECT_EQ(block.avatar().side(), 48);
    EXPECT_TRUE(block.avatar().is_visible());
    EXPECT_FALSE(block.nameLabel().is_visible());
    EXPECT_FALSE(block.positionLabel().is_visible());
    // Centred: as much room on the left of the avatar as on its right.
    int x = 0, y = 0;
    block.avatar().translate_coordinates(collapsed->header(), 0, 0, x, y);
    const int right = collapsed->header().get_allocated_width() - x - block.avatar().get_allocated_width();
    EXPECT_NEAR(x, right, 1);
    EXPECT_EQ(x, 26);  // (100 - 48) / 2
}

TEST_F(AccountCardTest, WhileLoadingAProgressShowsAndAfterAFailureNothingButTheMenuStillWorks) {
    using Ends = ScriptedMemberController::Ends;
    for (Ends ends : {Ends::never, Ends::failure}) {
        mountMainPage(memberLoads(ends));
        ProfileDrawerHeader& block = card()->header().memberBlock();
        EXPECT_EQ(block.shows(), ends == Ends::never ? ProfileDrawerHeader::Shows::progress
                                                      : ProfileDrawerHeader::Shows::nothing);
        EXPECT_FALSE(block.avatar().is_visible());
        EXPECT_FALSE(block.nameLabel().is_visible());
        tap();
        EXPECT_NE(named("desktop-rail-logout"), nullptr);
        // Without a member, "View profile" goes to the own account page.
        choose("view-profile");
        EXPECT_TRUE(runUntil(loop, [&] { return router->location() == "/account"; })) << router->location();
        window.reset();
        settle(loop, 2);
    }
}

TEST(AccountAvatarTest, InitialsComeFromTheNamesThenTheEmail) {
    struct Case {
        UserModel member;
        std::optional<std::string> initials;
    };
    const Case cases[] = {
        {UserModel{.firstName = "jane", .lastName = "doe"}, "JD"},
        {UserModel{.firstName = "Margaret", .lastName = "Lee", .preferredFirstName = " peggy "}, "PL"},
        {UserModel{.firstName = "  ", .lastName = "Ng"}, "NG"},
        {UserModel{.firstName = "Ö"}, "Ö"},
        {UserModel{.email = " li.wei@quorvane.test"}, "LI"},
        {UserModel{.email = "@quorvane.test"}, std::nullopt},
        {UserModel{}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(userAvatarInitials(&c.member), c.initials);
    EXPECT_EQ(userAvatarInitials(nullptr), std::nullopt);
}

TEST(AccountAvatarTest, TheSeedIsTheIdThenTheEmailAndAlwaysGivesTheSameColour) {
    UserModel both{.id = "u-1", .email = "a@b.test"};
    UserModel emailOnly{.id = "", .email = "a@b.test"};
    EXPECT_EQ(userAvatarSeed(&both), "u-1");
    EXPECT_EQ(userAvatarSeed(&emailOnly), "a@b.test");
    EXPECT_EQ(userAvatarSeed(nullptr), std::nullopt);
    EXPECT_EQ(AccountAvatar::seedColor("u-1"), AccountAvatar::seedColor("u-1"));
    // "a" hashes to 0xA2E9442: index 6 of the palette.
    EXPECT_EQ(AccountAvatar::seedColor("a"), Color(0xFFD81B60));
}

}  // namespace
