// The public links through the application wired as main wires it, in a
// real window against the local backend: signed out, "/%40Grace_Liu" shows
// her preview and its "Sign in" comes back to her public profile after the
// sign-in (within ten minutes of the stash; after that the sign-in opens
// home); the short link of the timeline case shows its landing signed out
// and, once signed in, replaces itself with the case page; a handle typed in
// another letter case is not rewritten, one given up is rewritten to the
// handle held now. Over the accessibility bus each control is named by what
// it does, and Tab reaches it.
#include "tests/app/config/quorvane_app/app_journey.h"

#include "app/config/router/app_router.h"
#include "app/core/buses/app_buses.h"
#include "app/views/profile/view/profile_page.h"
#include "app/views/public_links/handle_profile_page.h"
#include "app/views/public_links/public_profile_preview_view.h"
#include "app/views/public_links/share_landing_page.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/prefs/preferences.h"
#include "platform/router/router.h"
#include "tests/app/views/a11y/atspi_probe_run.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/ui/display_server_input.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class PublicLinksJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
        openTheApp(1440, 900, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())});
    }
    platform::Router& signedOut() { return *AppRouter::loginRouterConfig(*container); }
    platform::Router& signedIn() { return *AppRouter::authenticatedRouterConfig(*container); }
    Gtk::Widget* keyed(const std::string& key) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), key))
            if (w->get_mapped()) return w;
        return nullptr;
    }
    std::string text(const std::string& key) {
        auto* label = dynamic_cast<Gtk::Label*>(keyed(key));
        return label ? std::string(label->get_text()) : std::string("(none)");
    }
    // A few frames of the loop, on virtual and real time.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            loop.advance(std::chrono::milliseconds(50));
            loop.runUntilIdle();
            while (gtk_events_pending()) gtk_main_iteration_do(false);
        }
    }
    void snap(const std::string& name) { saveScreenshot("public-links-" + name); }
    void resizeTo(int width, int height) {
        window->resize(width, height);
        runAdvancing([&] { return window->get_allocated_width() == width; });
        frames(12);
    }
    // Each control there: focusable and named as expected.
    void expectControls(const std::vector<std::pair<std::string, std::string>>& controls) {
        for (const auto& [key, name] : controls) {
            Gtk::Widget* w = keyed(key);
            ASSERT_NE(w, nullptr) << key;
            EXPECT_TRUE(w->get_can_focus()) << key;
            EXPECT_EQ(uitest::accessibleOf(*w).name, name) << key;
        }
    }
    void press(const std::string& key) {
        auto* button = dynamic_cast<Gtk::Button*>(keyed(key));
        ASSERT_NE(button, nullptr) << key;
        button->clicked();
    }
    bool profileShown() {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "profile-page")) {
            auto* page = dynamic_cast<ProfilePage*>(w);
            if (page && w->get_mapped() && page->shown() == ProfilePage::Shown::profile) return true;
        }
        return false;
    }
    std::string grace() const { return devserver::demoMemberId("grace-liu"); }
    // The whole window as another process reads it over the bus.
    std::vector<a11y_probe::TreeNode> overTheBus() {
        std::string failure;
        auto text = a11y_probe::run(QUORVANE_ATSPI_TREE_PROBE, {"-"},
                                    [&](const auto& done) { return waitAnsweringInRealTime(done); }, &failure);
        if (!text) {
            ADD_FAILURE() << failure;
            return {};
        }
        return a11y_probe::treeNodesOf(*text);
    }
    // A button of that name on the bus.
    static bool busButton(const std::vector<a11y_probe::TreeNode>& nodes, const std::string& name) {
        for (const auto& n : nodes)
            if (n.role.find("button") != std::string::npos && n.name == name) return true;
        return false;
    }
    static bool busText(const std::vector<a11y_probe::TreeNode>& nodes, const std::string& text) {
        for (const auto& n : nodes)
            if (n.name == text || n.text == text) return true;
        return false;
    }
    // Tab through the display server until `key` holds the focus; false when
    // it never does within `tabs` presses.
    bool tabTo(const std::string& key, int tabs = 8) {
        for (int i = 0; i < tabs; ++i) {
            Gtk::Widget* before = window->get_focus();
            if (!quorvane::testing::keyThroughTheDisplayServer(window->get_window()->gobj(), GDK_KEY_Tab)) return false;
            const gint64 until = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
            while (window->get_focus() == before && g_get_monotonic_time() < until) frames(1);
            Gtk::Widget* focus = window->get_focus();
            if (focus && focus->get_name() == key) return true;
        }
        return false;
    }
    // Signed out on Grace Liu's encoded handle, until her preview shows.
    void openGracesPreview() {
        ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
        signedOut().go("/%40Grace_Liu");
        ASSERT_TRUE(runAdvancing([&] { return keyed("public_profile_preview") != nullptr; }));
    }
};

TEST_F(PublicLinksJourneyTest, AHandleLinkSignedOutShowsThePreviewAndSignInOpensTheProfile) {
    ASSERT_NO_FATAL_FAILURE(openGracesPreview());
    EXPECT_EQ(text("public_preview_name"), "Grace Liu, DDS");
    EXPECT_EQ(text("public_preview_location"), "Portland, ME");
    EXPECT_NE(keyed("public_preview_licensed"), nullptr);
    EXPECT_NE(keyed("public_preview_orgs"), nullptr);
    EXPECT_EQ(uitest::accessibleOf(*keyed("public_preview_photo")).name, "Profile photo for Grace Liu");
    expectControls({{"public_preview_sign_in", "Sign in"}, {"public_preview_join", "Join Quorvane"}});
    snap("preview-1440");
    resizeTo(420, 800);
    EXPECT_NE(keyed("public_preview_sign_in"), nullptr);
    snap("preview-narrow");
    resizeTo(1440, 900);

    press("public_preview_sign_in");
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    EXPECT_EQ(store->getString(AppRouter::kIntendedRouteKey), std::optional<std::string>("/public-profile/" + grace()));
    EXPECT_FALSE(store->containsKey(AppRouter::kIntendedRouteUidKey));
    // Five minutes at the sign-in page: still fresh.
    loop.advance(std::chrono::minutes(5));
    ASSERT_NO_FATAL_FAILURE(submitSignIn());
    ASSERT_TRUE(runAdvancing([&] { return signedIn().location() == "/public-profile/" + grace() && profileShown(); }))
        << signedIn().location();
    EXPECT_FALSE(store->containsKey(AppRouter::kIntendedRouteKey));
}

TEST_F(PublicLinksJourneyTest, AStashOlderThanTenMinutesOpensHomeInstead) {
    ASSERT_NO_FATAL_FAILURE(openGracesPreview());
    press("public_preview_sign_in");
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    loop.advance(std::chrono::seconds(601));
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    ASSERT_TRUE(runAdvancing([&] { return signedIn().location() == "/"; })) << signedIn().location();
    EXPECT_FALSE(store->containsKey(AppRouter::kIntendedRouteKey));
}

TEST_F(PublicLinksJourneyTest, AShortCaseLinkShowsTheLandingThenOpensTheCase) {
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    signedOut().go("/c/tl30crn");
    ASSERT_TRUE(runAdvancing([&] { return keyed("share_landing") != nullptr; }));
    EXPECT_EQ(text("share_landing_sharer"), "Dana Reyes shared this case");
    EXPECT_EQ(text("share_landing_specialty"), "General dentist");
    EXPECT_EQ(text("share_landing_card_title"), "Crown after root canal · #30");
    EXPECT_NE(keyed("share_landing_brand_panel"), nullptr);
    expectControls({{"share_landing_apply", "Apply to join"}, {"share_landing_sign_in", "Sign in"}});
    snap("landing-1440");
    resizeTo(420, 800);
    snap("landing-narrow");
    resizeTo(1440, 900);

    press("share_landing_sign_in");
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    EXPECT_EQ(store->getString(AppRouter::kIntendedRouteKey), std::optional<std::string>("/c/tl30crn"));
    ASSERT_NO_FATAL_FAILURE(submitSignIn());
    const std::string casePage = "/case/" + devserver::demoCaseId("timeline-case");
    ASSERT_TRUE(runAdvancing([&] { return signedIn().location() == casePage; })) << signedIn().location();
    // The short link gave way to the case page rather than staying under it.
    for (const platform::PageEntry& entry : signedIn().pages())
        EXPECT_NE(entry.state.uri.path().rfind("/c/", 0), 0u) << entry.state.uri.toString();
}

TEST_F(PublicLinksJourneyTest, SignedInAHandleInAnotherCaseOpensTheMembersProfileUnderItsAddress) {
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    signedIn().go("/@GRACE_LIU");
    ASSERT_TRUE(runAdvancing([&] { return profileShown(); }));
    auto* page = dynamic_cast<HandleProfilePage*>(keyed("handle-profile-page"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->destination().has_value());
    EXPECT_EQ(page->destination()->kind, HandleProfileDestination::Kind::profile);
    EXPECT_EQ(page->destination()->id, grace());
    // Only the letter case differs: the address stays as typed.
    frames(10);
    EXPECT_EQ(signedIn().location(), "/@GRACE_LIU");
    // A space's handle opens the space in place, under the same address.
    signedIn().go("/@endo-forum");
    ASSERT_TRUE(runAdvancing([&] { return keyed("space-detail-view") != nullptr; }));
    EXPECT_EQ(signedIn().location(), "/@endo-forum");
    // A handle nobody holds ends on its wall, with the way home.
    signedIn().go("/@nobody_holds_this");
    ASSERT_TRUE(runAdvancing([&] { return keyed("link_sign_in_wall") != nullptr; }));
    EXPECT_EQ(text("link_sign_in_wall_title"), "Profile not found");
    expectControls({{"link_sign_in_wall_home", "Go to Quorvane"}});
    snap("wall-1440");
}

TEST_F(PublicLinksJourneyTest, OverTheBusTheLinkPagesNameTheirControlsAndTabReachesThem) {
    ASSERT_NO_FATAL_FAILURE(openGracesPreview());
    auto nodes = overTheBus();
    EXPECT_TRUE(busButton(nodes, "Sign in"));
    EXPECT_TRUE(busButton(nodes, "Join Quorvane"));
    EXPECT_TRUE(busText(nodes, "Grace Liu, DDS"));
    EXPECT_TRUE(busText(nodes, "Profile photo for Grace Liu"));
    for (const auto& n : nodes) EXPECT_EQ(n.name.find("public_preview"), std::string::npos) << n.name;
    window->present();
    ASSERT_TRUE(tabTo("public_preview_sign_in"));
    ASSERT_TRUE(tabTo("public_preview_join", 1));
    // Back to "Sign in", and Return signs in from the keyboard.
    ASSERT_TRUE(tabTo("public_preview_sign_in"));
    ASSERT_TRUE(quorvane::testing::keyThroughTheDisplayServer(window->get_window()->gobj(), GDK_KEY_Return));
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));

    signedOut().go("/c/tl30crn");
    ASSERT_TRUE(runAdvancing([&] { return keyed("share_landing") != nullptr; }));
    nodes = overTheBus();
    EXPECT_TRUE(busButton(nodes, "Apply to join"));
    EXPECT_TRUE(busButton(nodes, "Sign in"));
    EXPECT_TRUE(busText(nodes, "Join the dentists already discussing this case on Quorvane"));
    ASSERT_TRUE(tabTo("share_landing_apply"));
    ASSERT_TRUE(tabTo("share_landing_sign_in", 1));

    signedOut().go("/c/zzz999");
    ASSERT_TRUE(runAdvancing([&] { return keyed("link_sign_in_wall") != nullptr; }));
    nodes = overTheBus();
    EXPECT_TRUE(busText(nodes, "Case not found"));
    EXPECT_TRUE(busButton(nodes, "Go to Quorvane"));
    ASSERT_TRUE(tabTo("link_sign_in_wall_home"));
}

TEST_F(PublicLinksJourneyTest, ASpaceHandleSignedOutAsksToSignInAndComesBackToIt) {
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    signedOut().go("/@endo-forum");
    ASSERT_TRUE(runAdvancing([&] { return keyed("link_sign_in_wall") != nullptr; }));
    EXPECT_EQ(text("link_sign_in_wall_title"), "@endo-forum");
    EXPECT_EQ(text("link_sign_in_wall_message"), "Sign in to Quorvane to open this space.");
    press("link_sign_in_wall_sign_in");
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(submitSignIn());
    ASSERT_TRUE(runAdvancing([&] { return keyed("space-detail-view") != nullptr; })) << signedIn().location();
    EXPECT_EQ(signedIn().location(), "/@endo-forum");
}

TEST_F(PublicLinksJourneyTest, AHandleGivenUpIsRewrittenToTheOneHeldNow) {
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    signedOut().go("/@harbor_grace");
    ASSERT_TRUE(runAdvancing([&] { return signedOut().location() == "/@grace_liu" && keyed("public_profile_preview"); }))
        << signedOut().location();
    EXPECT_EQ(text("public_preview_name"), "Grace Liu, DDS");
}

}  // namespace
