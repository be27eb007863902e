// The profile page as the application wired like main shows it, in a real
// window against the local backend, read as accessibility services read
// it: "/account" lands on the member's handle; on Omar Haddad's profile
// Connect sends the request and the control turns "Requested"; a confirmed
// Block leaves the page, and back on it the menu offers Unblock; an id the
// backend does not know ends at "This profile isn't available". Then the
// layout thresholds: the facts column at 840 pixels, the wide header at
// 500, across resizes that settle, and the collapse past 150 pixels; and the
// headline's organization taken from the members' memberships, with the
// shared training line and the discovery prompt where they belong.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gdkmm/pixbuf.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>

#include "app/config/router/app_router.h"
#include "app/config/router/records/users.h"
#include "app/core/buses/app_buses.h"
#include "app/views/profile/components/profile_actions_view.h"
#include "app/views/profile/components/profile_block_menu.h"
#include "app/views/profile/providers/profile_seams.h"
#include "app/views/public_links/handle_profile_page.h"
#include "app/views/profile/view/profile_page.h"
#include "app/views/profile/view/profile_page/profile_dialogs.h"
#include "app/views/profile/view/profile_page/profile_header.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "devserver/areas/practices/practices_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/router/router.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class ProfileJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
    }
    void start(int width = 1280) {
        openTheApp(width, 860, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())});
        ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    // The profile page on top: the one that is drawn.
    ProfilePage* profile() {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "profile-page"))
            if (w->get_mapped()) return dynamic_cast<ProfilePage*>(w);
        return nullptr;
    }
    bool profileShown() { return profile() && profile()->shown() == ProfilePage::Shown::profile; }
    Gtk::Widget* keyed(const std::string& key) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), key))
            if (w->get_mapped()) return w;
        return nullptr;
    }
    void open(const std::string& uid) {
        PublicProfilePageRoute route;
        route.uid = uid;
        route.push(router()).ignore();
    }
    void resizeTo(int width) {
        window->resize(width, 860);
        runAdvancing([&] { return window->get_allocated_width() == width; });
        for (int i = 0; i < 10; ++i) runAdvancing([] { return false; }, 2);
    }
    // Resizes the window until the page is `pageWidth` wide; false when it never is.
    bool pageTo(int pageWidth) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            resizeTo(windowFor(pageWidth));
            if (runAdvancing([&] { return profileShown() && profile()->get_allocated_width() == pageWidth; }, 40))
                return true;
        }
        return false;
    }
    // The page's own width for a window `width` wide.
    int windowFor(int pageWidth) {
        return window->get_allocated_width() - profile()->get_allocated_width() + pageWidth;
    }
    void snap(const std::string& name) { saveScreenshot("profile-" + name); }
    bool runAdvancing(const std::function<bool()>& done, int rounds = 600) {
        for (int i = 0; i < rounds && !done(); ++i) {
            loop.advance(std::chrono::milliseconds(50));
            loop.runUntilIdle();
            const gint64 until = g_get_monotonic_time() + 250 * 1000;
            while (gtk_events_pending() && g_get_monotonic_time() < until) gtk_main_iteration_do(false);
        }
        return done();
    }
};

TEST_F(ProfileJourneyTest, ConnectBlockAndAnUnknownMemberThroughTheWiredApp) {
    ASSERT_NO_FATAL_FAILURE(start());
    PersonalProfilePageRoute{}.go(router());
    ASSERT_TRUE(runAdvancing([&] { return profileShown(); }));
    EXPECT_EQ(router().location(), "/@dana_reyes");
    ASSERT_NE(dynamic_cast<HandleProfilePage*>(onScreen("handle-profile-page")), nullptr);
    EXPECT_TRUE(profile()->ownProfile());
    Gtk::Widget* edit = keyed("profile-edit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*edit).name, "Edit profile settings");
    ASSERT_NE(profile()->header(), nullptr);
    EXPECT_EQ(profile()->header()->statLabels(),
              (std::vector<std::string>{"profile-stat-Published", "profile-stat-Followers", "profile-stat-Following"}));
    EXPECT_EQ(keyed("profile-overflow-menu"), nullptr) << "no block menu on the own profile";
    snap("own-wide");
    // The Followers figure lists them; a row opens that member's profile.
    auto* followers = dynamic_cast<Gtk::Button*>(keyed("profile-stat-Followers"));
    ASSERT_NE(followers, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*followers).name.find(" Followers. Tap to view list."), 1u);
    followers->clicked();
    ASSERT_TRUE(runAdvancing([&] { return keyed("profile-people-dialog") != nullptr; }));
    auto* list = dynamic_cast<ProfilePeopleListDialog*>(keyed("profile-people-dialog"));
    ASSERT_GT(list->rowCount(), 0u);
    const std::string firstName = uitest::accessibleOf(list->row(0)).name;
    list->row(0).clicked();
    ASSERT_TRUE(runAdvancing([&] { return profileShown() && !profile()->ownProfile(); }));
    EXPECT_EQ(firstName.find(profile()->viewed()->displayName()), 0u) << firstName;
    EXPECT_EQ(keyed("profile-people-dialog"), nullptr);
    router().pop();
    ASSERT_TRUE(runAdvancing([&] { return profileShown() && profile()->ownProfile(); }));
    profile()->setPreview(true);
    ASSERT_TRUE(runAdvancing([&] { return profileShown() && keyed("profile-preview-actions") != nullptr; }));
    EXPECT_EQ(profile()->header()->statLabels(), std::vector<std::string>{"profile-stat-Published"});
    snap("own-preview");
    profile()->setPreview(false);

    // Omar Haddad: Connect sends the request and the control says so.
    const std::string omar = devserver::demoMemberId("omar-haddad");
    open(omar);
    ASSERT_TRUE(runAdvancing([&] { return profileShown() && profile()->uid() == omar && keyed("profile_action_connect"); }));
    Gtk::Widget* connect = keyed("profile_action_connect");
    EXPECT_EQ(uitest::accessibleOf(*connect).role, ATK_ROLE_PUSH_BUTTON);
    EXPECT_EQ(uitest::accessibleOf(*connect).name, "Send Omar Haddad a request to connect");
    snap("other-wide");
    dynamic_cast<Gtk::Button*>(connect)->clicked();
    ASSERT_TRUE(runAdvancing([&] { return keyed("profile_action_requested") != nullptr; }));
    EXPECT_EQ(uitest::accessibleOf(*keyed("profile_action_requested")).name,
              "Request to connect sent to Omar Haddad. Opens options.");
    EXPECT_GE(requestsTo("POST /follows", 1), 1u);

    // A confirmed block leaves the page.
    auto* menu = dynamic_cast<ProfileBlockMenu*>(keyed("profile-overflow-menu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*menu).name, "More options");
    EXPECT_EQ(menu->entries(), std::vector<ProfileBlockMenu::Entry>{ProfileBlockMenu::Entry::block});
    auto blocking = menu->block();
    ASSERT_TRUE(runAdvancing([&] { return keyed("profile-block-confirm") != nullptr; }));
    dynamic_cast<Gtk::Button*>(keyed("profile-block-confirm"))->clicked();
    ASSERT_TRUE(runAdvancing([&] { return router().location() == "/@dana_reyes" && profileShown(); }));
    EXPECT_GE(requestsTo("POST /users/me/blocks 201", 1), 1u);
    EXPECT_TRUE(blocking.isReady());

    // Back on Omar's profile the menu offers Unblock.
    open(omar);
    ASSERT_TRUE(runAdvancing([&] {
        auto* m = dynamic_cast<ProfileBlockMenu*>(keyed("profile-overflow-menu"));
        return profileShown() && profile()->uid() == omar && m && m->blocked();
    }));
    menu = dynamic_cast<ProfileBlockMenu*>(keyed("profile-overflow-menu"));
    menu->clicked();
    auto entry = [&](const char* key) -> Gtk::Widget* {
        if (!menu->popover()) return nullptr;
        auto found = viewtest::findAll(menu->popover(), key);
        return found.empty() ? nullptr : found.front();
    };
    ASSERT_TRUE(runAdvancing([&] { return entry("profile-unblock-member") != nullptr; }));
    EXPECT_EQ(uitest::accessibleOf(*entry("profile-unblock-member")).role, ATK_ROLE_PUSH_BUTTON);
    EXPECT_EQ(uitest::accessibleOf(*entry("profile-unblock-member")).name, "Unblock");
    EXPECT_EQ(entry("profile-block-member"), nullptr);
    menu->popover()->popdown();

    // An id nobody holds: loading, then the error state with its way out.
    open("no-such-member");
    ASSERT_TRUE(runAdvancing([&] { return profile() && profile()->shown() == ProfilePage::Shown::error; }));
    EXPECT_EQ(profile()->errorTitle(), "This profile isn't available");
    snap("unavailable");
}

TEST_F(ProfileJourneyTest, TheHeadlineNamesTheOrganizationOfACurrentMembership) {
    // The shared training line and the discovery prompt, filled as their
    // feature will: the line on another's profile, the prompt on the own.
    auto marked = [](const char* name) {
        auto* label = Gtk::make_managed<Gtk::Label>(name);
        label->set_name(name);
        return label;
    };
    // The markers stand in for the wired line and card, which show only for
    // shared training and for a member with something to be listed by.
    std::erase_if(wiredOverrides, [](const platform::ProviderOverride& o) {
        return o.def == &sharedTrainingLineProvider.def() || o.def == &networkDiscoveryPromptCardProvider.def();
    });
    openTheApp(1280, 860,
               {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>()),
                sharedTrainingLineProvider.overrideWithValue(
                    SharedTrainingLineBuilder([marked](const UserModel&, const UserModel&) -> Gtk::Widget* {
                        return marked("test-shared-training");
                    })),
                networkDiscoveryPromptCardProvider.overrideWithValue(NetworkDiscoveryPromptCardBuilder(
                    [marked](platform::ProviderContainer&, const UserModel&) -> Gtk::Widget* {
                        return marked("test-discovery-prompt");
                    }))});
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    auto headlineHolds = [&](const std::optional<std::string>& uid, const std::string& part) {
        return runAdvancing([&] {
            if (!profileShown() || profile()->uid() != uid || !profile()->header()) return false;
            const auto& parts = profile()->header()->headlineParts();
            return std::find(parts.begin(), parts.end(), part) != parts.end();
        });
    };
    auto partsOf = [&] {
        std::string out;
        if (profile() && profile()->header())
            for (const auto& p : profile()->header()->headlineParts()) out += p + " | ";
        return out;
    };
    // Faculty at the school, and no practice.
    const std::string helen = devserver::demoMemberId("helen-brooks");
    open(helen);
    EXPECT_TRUE(headlineHolds(helen, "University of Michigan School of Dentistry")) << partsOf();
    // Locum positions never name the organization; her society does.
    const std::string priya = devserver::demoMemberId("priya-natarajan");
    open(priya);
    EXPECT_TRUE(headlineHolds(priya, "Lone Star Dental Society")) << partsOf();
    EXPECT_NE(keyed("test-shared-training"), nullptr);
    EXPECT_EQ(keyed("test-discovery-prompt"), nullptr);
    snap("other-memberships");
    // The own profile: the first current practice role of her groups, the
    // Lakeside chain's Ypsilanti location.
    PersonalProfilePageRoute{}.go(router());
    ASSERT_TRUE(runAdvancing([&] { return profileShown() && profile()->ownProfile(); }));
    EXPECT_TRUE(headlineHolds(profile()->uid(), "Lakeside Dental")) << partsOf();
    EXPECT_NE(keyed("test-discovery-prompt"), nullptr);
    EXPECT_EQ(keyed("test-shared-training"), nullptr);
    profile()->setPreview(true);
    ASSERT_TRUE(runAdvancing([&] { return keyed("profile-preview-actions") != nullptr; }));
    EXPECT_EQ(keyed("test-discovery-prompt"), nullptr) << "not in the preview";
    profile()->setPreview(false);
    EXPECT_GE(requestsTo("GET /organizations/" + devserver::practiceId("lakeside-dental-ypsilanti")), 1u);
}

TEST_F(ProfileJourneyTest, TheFactsColumnAndTheWideHeaderStartExactlyAtTheirWidths) {
    ASSERT_NO_FATAL_FAILURE(start(1400));
    PersonalProfilePageRoute{}.go(router());
    ASSERT_TRUE(runAdvancing([&] { return profileShown(); }));
    struct Case {
        int pageWidth;
        bool facts;
    };
    for (const Case& c : {Case{840, true}, Case{839, false}, Case{900, true}, Case{839, false}, Case{840, true}}) {
        ASSERT_TRUE(pageTo(c.pageWidth)) << c.pageWidth << " got " << profile()->get_allocated_width();
        ASSERT_TRUE(runAdvancing([&] { return profile()->wide() == c.facts && profileShown(); })) << c.pageWidth;
        EXPECT_EQ(profile()->factsColumn() != nullptr, c.facts) << c.pageWidth;
        if (c.facts)
            EXPECT_TRUE(runAdvancing([&] {
                return profile()->factsColumn() &&
                       profile()->factsColumn()->get_allocated_width() == kProfileFactsColumnWidth;
            }));
    }
    snap("own-840");

    // The header given exactly a width: narrow below 500, wide from 500 on,
    // and the same layout again when it is laid out at that width again.
    ProfileHeader::Params hp;
    hp.user = *profile()->viewed();
    hp.isOwnProfile = true;
    Gtk::Box holder;
    auto* header = Gtk::make_managed<ProfileHeader>(*container, hp);
    holder.pack_start(*header, Gtk::PACK_EXPAND_WIDGET);
    holder.show_all();
    auto layOut = [&](int width) {
        int minimum = 0, natural = 0;
        holder.get_preferred_width(minimum, natural);
        holder.get_preferred_height_for_width(width, minimum, natural);
        Gtk::Allocation allocation(0, 0, width, natural);
        holder.size_allocate(allocation);
    };
    for (const auto& [width, wide] :
         std::vector<std::pair<int, bool>>{{500, true}, {499, false}, {520, true}, {499, false}, {500, true}}) {
        layOut(width);
        ASSERT_TRUE(runAdvancing([&] { return header->wide() == wide; }, 20)) << width;
        layOut(width);
        for (int i = 0; i < 5; ++i) runAdvancing([] { return false; }, 1);
        EXPECT_EQ(header->wide(), wide) << "settled at " << width;
        EXPECT_EQ(header->get_allocated_width(), width);
    }

    // 150 pixels of scroll is not collapsed; one more is.
    resizeTo(1000);
    ASSERT_TRUE(runAdvancing([&] { return profileShown() && profile()->outer(); }));
    auto adjustment = profile()->outer()->get_vadjustment();
    ASSERT_TRUE(runAdvancing([&] { return adjustment->get_upper() - adjustment->get_page_size() > 151; }))
        << adjustment->get_upper() << " " << adjustment->get_page_size();
    adjustment->set_value(150);
    EXPECT_FALSE(profile()->isCollapsed());
    adjustment->set_value(151);
    EXPECT_TRUE(profile()->isCollapsed());
    adjustment->set_value(0);
    EXPECT_FALSE(profile()->isCollapsed());
    EXPECT_TRUE(ProfilePage::collapsedAt(150.5));
    EXPECT_FALSE(ProfilePage::collapsedAt(150));
}

}  // namespace
