// A study club's invitations through the application wired like main, in a
// real window against the local backend. Its owner signs in through the
// login page, opens the club from the Spaces tab and finds the invite
// entries on its Members tab, reads the invitations on the members tab of
// "Manage space", and meets the welcome of her own space without posts.
// While a reload of her invitations is held back she signs out and a plain
// member of the club signs in within the process: he finds no entries and
// no invitations, and her late answer is never shown.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gtkmm/container.h>

#include <cstdlib>
#include <filesystem>

#include "app/config/router/app_router.h"
#include "app/core/buses/app_buses.h"
#include "app/repositories/invite/invite_providers.h"
#include "app/views/admin/spaces/admin_spaces_pages.h"
#include "app/views/main/nav/c_nav_item.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "app/views/spaces/detail/space_detail_view.h"
#include "app/views/invites/text_invite/text_invite.h"
#include "app/views/shared/npi/npi_links.h"
#include "app/views/spaces/widgets/space_invites_body.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "devserver/areas/space_invites/space_invites_api.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/state/providers.h"
#include "platform/router/uri.h"
#include "platform/ui/capture.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

void collectInviteJourneyWidgets(Gtk::Widget* w, std::vector<Gtk::Widget*>& out) {
    if (!w) return;
    out.push_back(w);
    if (auto* c = dynamic_cast<Gtk::Container*>(w)) {
        std::vector<Gtk::Widget*> children;
        gtk_container_forall(
            c->gobj(), [](GtkWidget* child, gpointer data) {
                static_cast<std::vector<Gtk::Widget*>*>(data)->push_back(Glib::wrap(child));
            },
            &children);
        for (Gtk::Widget* child : children) collectInviteJourneyWidgets(child, out);
    }
}

class SpaceInvitesJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
    }
    std::vector<Gtk::Widget*> everything() {
        std::vector<Gtk::Widget*> out;
        collectInviteJourneyWidgets(window.get(), out);
        return out;
    }
    template <class T>
    T* mapped() {
        for (Gtk::Widget* w : everything())
            if (auto* p = dynamic_cast<T*>(w); p && p->get_mapped()) return p;
        return nullptr;
    }
    Gtk::Widget* shown(const std::string& name) {
        for (Gtk::Widget* w : everything())
            if (w->get_name() == name && w->get_mapped()) return w;
        return nullptr;
    }
    bool anyShownStartingWith(const std::string& prefix) {
        for (Gtk::Widget* w : everything())
            if (w->get_mapped() && std::string(w->get_name()).rfind(prefix, 0) == 0) return true;
        return false;
    }
    std::string nameOf(const std::string& widget) {
        Gtk::Widget* w = shown(widget);
        return w ? uitest::accessibleOf(*w).name : "<none>";
    }
    bool runOpen(const std::function<bool()>& done, int steps = 1500) {
        for (int i = 0; i < steps && !done(); ++i) {
            if (loop.runUntil(done, std::chrono::milliseconds(5))) break;
            loop.advanceOpen(std::chrono::milliseconds(100));
            while (gtk_events_pending()) gtk_main_iteration_do(false);
        }
        return done();
    }
    void go(const std::string& location) { AppRouter::authenticatedRouterConfig(*container)->push(location).ignore(); }
    bool selectTab(SpaceDetailTab tab) {
        SpaceDetailView* p = mapped<SpaceDetailView>();
        if (!p) return false;
        const auto tabs = p->tabs();
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            if (tabs[i] != tab) continue;
            p->tabBar()->select(i);
            return true;
        }
        return false;
    }
    // Set QUORVANE_SHOTS_DIR to keep pictures of the pages.
    void shot(const std::string& name) {
        const char* dir = std::getenv("QUORVANE_SHOTS_DIR");
        if (!dir || !*dir) return;
        runOpen([] { return false; }, 10);
        std::filesystem::create_directories(dir);
        if (auto image = platform::captureWindow(*window)) platform::writeCapture(*image, std::string(dir) + "/" + name + ".png");
    }
};

TEST_F(SpaceInvitesJourneyTest, TheOwnerFindsEntriesInvitationsAndTheWelcomeAndAPlainMemberNoneOfThem) {
    std::vector<std::string> launched;
    openTheApp(1280, 860,
               {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>()),
                // No messaging app on this desktop: every address is refused.
                externalUrlLauncherProvider.overrideWithValue(ExternalUrlLauncher{
                    [](const std::string&) { return platform::makeReadyFuture(false); },
                    [&launched](const std::string& url) {
                        launched.push_back(url);
                        return platform::makeReadyFuture(false);
                    }})});
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    const std::string club = devserver::demoSpaceId("implant-study-club");
    const std::string pending = devserver::demoInviteId("implant-pending");

    // From the Spaces tab to the club's Members tab: the two entry cards.
    ASSERT_TRUE(runOpen([&] { return onScreen("desktop-rail-spaces") != nullptr; }));
    dynamic_cast<CNavItem*>(onScreen("desktop-rail-spaces"))->activate();
    ASSERT_TRUE(runOpen([&] { return dynamic_cast<MTappable*>(onScreen(club)) != nullptr; }));
    dynamic_cast<MTappable*>(onScreen(club))->activate();
    ASSERT_TRUE(runOpen([&] {
        auto* p = mapped<SpaceDetailView>();
        return p && p->spaceId() == club && p->shown() == SpaceDetailView::Shown::member;
    }));
    ASSERT_TRUE(selectTab(SpaceDetailTab::members));
    ASSERT_TRUE(runOpen([&] { return shown("spaceInviteByEmailEntry") && shown("spaceBulkInviteEntry"); }));
    EXPECT_EQ(nameOf("spaceInviteByEmailEntry"), "Invite by email");
    EXPECT_EQ(nameOf("spaceBulkInviteEntry"), "Bulk invite");
    shot("club-members-tab-entries");

    // "Manage space", its members tab: the invitations in their table.
    ASSERT_TRUE(runOpen([&] { return shown("space-manage-button") != nullptr; }));
    dynamic_cast<Gtk::Button*>(shown("space-manage-button"))->clicked();
    ASSERT_TRUE(runOpen([&] { return mapped<AdminSpaceDetailPage>() != nullptr; }));
    mapped<AdminSpaceDetailPage>()->selectTab("members");
    ASSERT_TRUE(runOpen([&] { return shown("invite-row-" + pending) != nullptr; }));
    EXPECT_EQ(nameOf("resend-row-" + pending), "Resend");
    EXPECT_EQ(nameOf("cancel-row-" + pending), "Cancel invite");
    EXPECT_EQ(nameOf("invites-show-resolved"), "Show resolved");
    shot("club-invitations-table");

    // The pending invitation's text button: Messages does not open here, so
    // the notice offers the link instead.
    ASSERT_TRUE(runOpen([&] { return shown("text-row-" + pending) != nullptr; }));
    EXPECT_EQ(nameOf("text-row-" + pending), "Text invite");
    auto* textButton = dynamic_cast<Gtk::Button*>(shown("text-row-" + pending));
    ASSERT_NE(textButton, nullptr);
    platform::SnackbarHost* notices = platform::SnackbarHost::of(*textButton);
    if (!notices) notices = platform::SnackbarHost::root();
    ASSERT_NE(notices, nullptr);
    textButton->clicked();
    ASSERT_TRUE(runOpen([&] {
        return notices->currentMessage() == "Couldn't open Messages. Copy the invite link and paste it instead.";
    }));
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].rfind("sms:?body=Hey%20Nora%2C%20it%27s%20", 0), 0u) << launched[0];
    EXPECT_NE(launched[0].find(platform::encodeComponent(TextInvite::inviteLink(pending))), std::string::npos);
    shot("club-invitations-text-refused");

    // Wide and narrow: the row's icon button in the table, the labelled one on a card.
    window->resize(1440, 900);
    ASSERT_TRUE(runOpen([&] { return shown("text-row-" + pending) != nullptr; }));
    shot("club-invitations-text-1440");
    window->resize(600, 860);
    ASSERT_TRUE(runOpen([&] { return shown("text-card-" + pending) != nullptr; }));
    EXPECT_EQ(shown("text-row-" + pending), nullptr);
    shot("club-invitations-text-narrow");
    window->resize(1280, 860);
    ASSERT_TRUE(runOpen([&] { return shown("text-row-" + pending) != nullptr; }));

    // Her own space has no posts yet: the welcome.
    go("/space/" + devserver::demoSpaceId("reyes-dental"));
    ASSERT_TRUE(runOpen([&] { return shown("space-welcome-headline") != nullptr; }));
    EXPECT_EQ(nameOf("space-welcome-headline"), "You're the first one here.");
    shot("welcome-alone");

    // Her invitations reload, held past the switch.
    constexpr int kHeldFor = 30000;  // outlasts a sign-in on a loaded machine
    server->faults().delayNext("GET", "/spaces/:id/invites", std::chrono::milliseconds(kHeldFor), 1);
    const auto heldSince = std::chrono::steady_clock::now();
    go("/admin/spaces/" + club + "?tab=members");
    runOpen([] { return false; }, 10);
    auto signingOut = runLogoutFromTap(*container);
    ASSERT_TRUE(runOpen([&] { return loginPage() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage("marcus.chen@quorvane.test", kDemoPassword));
    ASSERT_LT(std::chrono::steady_clock::now() - heldSince, std::chrono::milliseconds(kHeldFor));

    go("/space/" + club);
    ASSERT_TRUE(runOpen([&] {
        auto* p = mapped<SpaceDetailView>();
        return p && p->spaceId() == club && p->shown() == SpaceDetailView::Shown::member;
    }));
    ASSERT_TRUE(selectTab(SpaceDetailTab::members));
    ASSERT_TRUE(runOpen([&] { return shown("member-list-header") != nullptr; }));
    runOpen([] { return false; }, 20);
    EXPECT_EQ(shown("spaceInviteByEmailEntry"), nullptr);
    EXPECT_EQ(shown("space-manage-button"), nullptr);
    go("/admin/spaces/" + club + "?tab=members");
    ASSERT_TRUE(runOpen([&] { return std::chrono::steady_clock::now() - heldSince > std::chrono::milliseconds(kHeldFor + 500); },
                        30000));
    runOpen([] { return false; }, 20);
    EXPECT_FALSE(anyShownStartingWith("invite-row-")) << "none of the owner's invitations";
    EXPECT_FALSE(anyShownStartingWith("invite-card-"));
    const auto left = platform::read(*container, spaceInvitesByEndpointProvider(club));
    EXPECT_TRUE(!left.valueOrNull() || left.valueOrNull()->empty()) << "no invitation of hers in his session";
    EXPECT_TRUE(signingOut.isReady());
}

}  // namespace
