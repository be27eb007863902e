// The home page's top slot on the signed-in router in a real window: the
// new account sent once to "/about-you" on the virtual clock, the older one
// to "/rebuilt", the card and its dismissal, the banner below it otherwise,
// a redirect meant for one member never reaching the next, and the settings
// entry that follows the switch.
#include "../../hosted_window.h"
#include "../../themed_screenshot.h"
#include "../../../config/router/router_test_support.h"

#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <nlohmann/json.hpp>

#include "app/api/grpc_remote_flags.h"
#include "app/config/router/router_hooks.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/product_events/product_events_client.h"
#include "app/services/product_events/product_events_providers.h"
#include "app/views/onboarding/about_you/about_you_controller.h"
#include "app/views/onboarding/about_you/about_you_home.h"
#include "app/views/onboarding/about_you/about_you_launch.h"
#include "app/views/onboarding/post_signup/post_signup_store.h"
#include "platform/router/gtk/navigator.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"

namespace quorvane {
namespace {

using platform::DateTime;

// The remote flags with "onboarding_v2" as the test sets it, answered at once.
class HomeSlotFlags : public GrpcRemoteFlags {
public:
    explicit HomeSlotFlags(std::string value) : value_(std::move(value)) {}
    platform::Future<RemoteFlags> build() override {
        return platform::makeReadyFuture(RemoteFlags::fromJsonObject({{"onboarding_v2", value_}}));
    }

private:
    std::string value_;
};

const platform::StateProvider<std::optional<UserModel>> homeSlotMember("homeSlotMember",
                                                                        [](platform::Ref) { return std::nullopt; });

UserModel homeMember(const std::string& id, DateTime createdAt) {
    UserModel m;
    m.id = id;
    m.firstName = "Member " + id;
    m.createdAt = createdAt;
    m.piiPledgeVersion = "2026-10-01";
    m.piiPledgeVersionKnown = true;
    return m;
}

DateTime homeNow() { return DateTime::utc(2026, 12, 1, 12); }

class AboutYouHomeUiTest : public testing::RouterFixture {
protected:
    static void SetUpTestSuite() { viewtest::startGtk(); }
    void SetUp() override {
        rootOverrides.push_back(platform::imperativePushBecomesLocationProvider.overrideWithValue(true));
        rootOverrides.push_back(productEventsClientProvider.overrideWithValue(std::shared_ptr<ProductEventsClient>()));
        rootOverrides.push_back(currentUserProvider.overrideWith([](platform::Ref r) { return r.watch(homeSlotMember); }));
        rootOverrides.push_back(grpcRemoteFlagsProvider.overrideWith([this] { return std::make_shared<HomeSlotFlags>(flag); }));
        rootOverrides.push_back(aboutYouClockProvider.overrideWithValue(static_cast<const platform::Clock*>(&clock)));
        RouterFixture::SetUp();
        hooks->pages["main"] = [](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
            auto* home = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
            home->set_name("test.home");
            home->pack_start(*Gtk::make_managed<HomeTopBanner>([] {
                auto* banner = Gtk::make_managed<Gtk::Label>("photo banner");
                banner->set_name("test.photoBanner");
                return banner;
            }),
                             Gtk::PACK_SHRINK);
            return home;
        };
        for (const char* name : {"about-you", "rebuilt"})
            hooks->pages[name] = [this, name](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
                ++built[name];
                auto* page = Gtk::make_managed<Gtk::Label>(name);
                page->set_name(std::string("test.") + name);
                return page;
            };
        notFirstLaunch();
    }
    void TearDown() override {
        window.reset();
        viewtest::settle(loop, 2);
        memberHeld = {};
        flagsHeld = {};
        RouterFixture::TearDown();
    }
    void setMember(std::optional<UserModel> member) {
        if (member && member->id) signInAs(*member->id);
        // Held, so the member stays while nothing else watches yet.
        memberHeld = platform::listen(*container, homeSlotMember, [](const auto*, const auto&) {});
        platform::notifier(*container, homeSlotMember)->setState(std::move(member));
    }
    void open() {
        auto held = platform::listen(*container, grpcRemoteFlagsProvider, [](const auto*, const auto&) {});
        loop.runUntilIdle();
        flagsHeld = std::move(held);
        router = signedIn();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 700);
        platform::ProviderScope::attach(*window, *container);
        window->add(*platform::createNavigator(router));
        window->show_all();
        router->go("/");
        viewtest::settle(loop);
    }
    HomeTopBanner* slot() {
        auto found = viewtest::findAll(window.get(), "about-you-home-slot");
        return found.empty() ? nullptr : dynamic_cast<HomeTopBanner*>(found.front());
    }
    bool shown(const std::string& key) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), key))
            if (w->is_visible()) return true;
        return false;
    }
    void markShown(const std::string& id) {
        auto marking = ReengageStore::markShown(*prefs, id);
        loop.runUntilIdle();
    }

    std::string flag = "on";
    platform::FixedClock clock{homeNow()};
    std::map<std::string, int> built;
    platform::ProviderSubscription flagsHeld;
    platform::ProviderSubscription memberHeld;
    std::shared_ptr<platform::Router> router;
    std::unique_ptr<Gtk::Window> window;
};

TEST_F(AboutYouHomeUiTest, ANewAccountIsSentOnceToTheQuestionsBeforeSevenDays) {
    struct Case {
        const char* name;
        std::chrono::seconds age;
        const char* location;
    };
    const Case cases[] = {{"6 d 23 h", std::chrono::hours(6 * 24 + 23), "/about-you"},
                          {"exactly 7 d", std::chrono::seconds(604800), "/"}};
    for (const Case& c : cases) {
        built.clear();
        restart();
        setMember(homeMember("new-1", homeNow().add(-c.age)));
        open();
        EXPECT_EQ(router->location(), c.location) << c.name;
        if (std::string(c.location) == "/about-you") {
            // Every watched value builds the slot at its start: one navigation all the same.
            EXPECT_EQ(built["about-you"], 1) << c.name;
        } else {
            EXPECT_TRUE(shown("aboutYou.card")) << c.name << ": the card shows whatever the age";
            EXPECT_FALSE(shown("test.photoBanner")) << c.name;
        }
        window.reset();
        viewtest::settle(loop, 2);
    }
}

TEST_F(AboutYouHomeUiTest, SeveralBuildsInAFrameScheduleOneRedirect) {
    setMember(homeMember("new-1", homeNow().add(-std::chrono::hours(2))));
    router = signedIn();
    loop.setAutoPumpFrames(false);
    auto held = platform::listen(*container, grpcRemoteFlagsProvider, [](const auto*, const auto&) {});
    loop.runUntilIdle();
    window = std::make_unique<Gtk::Window>();
    platform::ProviderScope::attach(*window, *container);
    window->add(*platform::createNavigator(router));
    window->show_all();
    router->go("/");
    loop.runUntilIdle();
    // More builds of the same slot before the frame: the member's record is refreshed.
    UserModel again = homeMember("new-1", homeNow().add(-std::chrono::hours(2)));
    again.city = "Raleigh";
    platform::notifier(*container, homeSlotMember)->setState(again);
    loop.runUntilIdle();
    loop.setAutoPumpFrames(true);
    while (loop.pumpFrame()) loop.runUntilIdle();
    viewtest::settle(loop);
    EXPECT_EQ(router->location(), "/about-you");
    EXPECT_EQ(built["about-you"], 1);
}

// The home page stays under a page pushed over it, so its slot is still
// shown after a redirect replaced that page: later builds of the slot for the
// same member send no second redirect, which would rebuild the questions'
// page and lose its answers.
TEST_F(AboutYouHomeUiTest, ASlotStillShownUnderTheQuestionsRedirectsOnlyOnce) {
    rootOverrides.erase(rootOverrides.begin());  // pushes stay pushes
    restart();
    markShown("m1");
    AboutYouAnsweredStore::mark(*prefs, "m1").ignore();
    loop.runUntilIdle();
    setMember(homeMember("m1", DateTime::utc(2025, 1, 1)));
    open();
    ASSERT_EQ(router->location(), "/");
    router->push("/settings").ignore();
    viewtest::settle(loop);
    ASSERT_EQ(router->pages().size(), 2u);
    // The record, refreshed, now makes the questions due for the same member.
    prefs->remove("onboarding_about_you_answered_m1").ignore();
    loop.runUntilIdle();
    setMember(homeMember("m1", homeNow().add(-std::chrono::hours(2))));
    viewtest::settle(loop);
    ASSERT_EQ(built["about-you"], 1);
    ASSERT_EQ(router->pages().size(), 2u) << "the questions replaced the pushed page";
    ASSERT_NE(viewtest::findAll(window.get(), "about-you-home-slot", false).size(), 0u) << "home is still under the questions";
    for (const char* city : {"Raleigh", "Durham", "Cary"}) {
        UserModel refreshed = homeMember("m1", homeNow().add(-std::chrono::hours(2)));
        refreshed.city = city;
        platform::notifier(*container, homeSlotMember)->setState(refreshed);
        viewtest::settle(loop);
    }
    EXPECT_EQ(built["about-you"], 1);
}

TEST_F(AboutYouHomeUiTest, AnOlderAccountIsSentToTheReengageScreenOnlyUntilItWasShown) {
    setMember(homeMember("old-1", DateTime::utc(2026, 10, 22, 23, 59, 59)));
    open();
    EXPECT_EQ(router->location(), "/rebuilt");
    EXPECT_EQ(built["rebuilt"], 1);

    window.reset();
    viewtest::settle(loop, 2);
    markShown("old-1");
    restart();
    setMember(homeMember("old-1", DateTime::utc(2026, 10, 22, 23, 59, 59)));
    open();
    EXPECT_EQ(router->location(), "/");
    EXPECT_TRUE(shown("aboutYou.card"));
}

TEST_F(AboutYouHomeUiTest, TheCardsDismissalHidesItForTheRunAndMarksTheDevice) {
    markShown("old-1");
    setMember(homeMember("old-1", DateTime::utc(2025, 1, 1)));
    open();
    ASSERT_EQ(router->location(), "/");
    ASSERT_TRUE(shown("aboutYou.card"));
    EXPECT_FALSE(shown("test.photoBanner"));
    for (auto [width, name] : {std::pair{1440, "about_you_card"}, std::pair{480, "about_you_card_narrow"}}) {
        window->resize(width, 900);
        viewtest::settle(loop);
        viewtest::shotLightAndDark(*window, loop, name);
    }
    auto* dismiss = dynamic_cast<Gtk::Button*>(viewtest::findAll(window.get(), "aboutYou.card.dismiss").front());
    ASSERT_TRUE(dismiss);
    EXPECT_EQ(dismiss->get_tooltip_text(), "Dismiss");
    EXPECT_EQ(viewtest::accessibleName(*dismiss), "Dismiss");
    auto* start = dynamic_cast<Gtk::Button*>(viewtest::findAll(window.get(), "aboutYou.card.start").front());
    ASSERT_TRUE(start);
    EXPECT_TRUE(start->get_can_focus() && dismiss->get_can_focus()) << "both reached by the keyboard";
    EXPECT_GE(start->get_allocated_height(), 48);
    dismiss->clicked();
    viewtest::settle(loop);
    EXPECT_FALSE(shown("aboutYou.card"));
    EXPECT_TRUE(shown("test.photoBanner")) << "the banner below the card shows in its place";
    EXPECT_TRUE(platform::read(*container, aboutYouHandledThisSessionProvider));
    EXPECT_TRUE(AboutYouAnsweredStore::answered(*prefs, "old-1"));

    // After a restart the device marker keeps the card away.
    window.reset();
    viewtest::settle(loop, 2);
    restart();
    setMember(homeMember("old-1", DateTime::utc(2025, 1, 1)));
    open();
    EXPECT_FALSE(shown("aboutYou.card"));
    EXPECT_TRUE(shown("test.photoBanner"));
}

TEST_F(AboutYouHomeUiTest, WithTheSwitchOffTheSlotShowsOnlyTheBanner) {
    flag = "off";
    restart();
    setMember(homeMember("new-1", homeNow().add(-std::chrono::hours(2))));
    open();
    EXPECT_EQ(router->location(), "/");
    EXPECT_FALSE(shown("aboutYou.card"));
    EXPECT_TRUE(shown("test.photoBanner"));
}

// A's redirect is scheduled when A signs out and B signs in before the
// frame: B stays home, with B's own card.
TEST_F(AboutYouHomeUiTest, ARedirectMeantForOneMemberNeverReachesTheNext) {
    setMember(homeMember("member-a", homeNow().add(-std::chrono::hours(2))));
    router = signedIn();
    loop.setAutoPumpFrames(false);
    auto held = platform::listen(*container, grpcRemoteFlagsProvider, [](const auto*, const auto&) {});
    loop.runUntilIdle();
    window = std::make_unique<Gtk::Window>();
    platform::ProviderScope::attach(*window, *container);
    window->add(*platform::createNavigator(router));
    window->show_all();
    router->go("/");
    loop.runUntilIdle();
    setMember(std::nullopt);
    markShown("member-b");
    setMember(homeMember("member-b", DateTime::utc(2025, 1, 1)));
    loop.runUntilIdle();
    loop.setAutoPumpFrames(true);
    while (loop.pumpFrame()) loop.runUntilIdle();
    viewtest::settle(loop);
    EXPECT_EQ(router->location(), "/");
    EXPECT_EQ(built["about-you"], 0);
    EXPECT_EQ(built["rebuilt"], 0);
    EXPECT_TRUE(shown("aboutYou.card")) << "B's own card";
}

TEST_F(AboutYouHomeUiTest, TheSettingsEntryFollowsTheSwitch) {
    for (const char* value : {"on", "off"}) {
        flag = value;
        restart();
        auto held = platform::listen(*container, grpcRemoteFlagsProvider, [](const auto*, const auto&) {});
        loop.runUntilIdle();
        Gtk::Window w;
        auto* tile = Gtk::make_managed<AboutYouSettingsTile>(*container);
        w.add(*tile);
        platform::ProviderScope::attach(w, *container);
        w.show_all();
        viewtest::settle(loop, 2);
        EXPECT_EQ(tile->is_visible(), std::string(value) == "on") << value;
        auto rows = viewtest::findAll(&w, "settings.aboutYou", false);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_TRUE(viewtest::showsText(&w, "About you") || std::string(value) == "off");
    }
}

}  // namespace
}  // namespace quorvane
