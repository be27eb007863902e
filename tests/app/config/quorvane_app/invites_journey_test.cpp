// The member's invitations as the demo member meets them, the application
// built and wired as main() does, against the local backend program, with
// another process reading the window over the accessibility bus: the banner
// offers a waiting invitation over the page; "Invites" on the me hub opens
// the list, whose tabs, filter and cards are reached by Tab and named; the
// details sheet closes with Escape; accepting the study club's invitation
// lands on its space; the practice's invitation opened from its link while
// signed in asks "Accept this invitation?".
#include "tests/app/config/quorvane_app/program_journey.h"

#include <set>
#include <string>

#include "app/config/router/app_router.h"
#include "app/config/router/records/invites.h"
#include "app/views/invites/authed_invite_link_page.h"
#include "app/views/invites/create_invite_page.h"
#include "app/views/invites/invites_list_page.h"
#include "app/views/invites/pending_invite_recovery.h"
#include "app/widgets/quorvane/m_rows.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class InvitesJourneyTest : public ProgramJourneyTest {
protected:
    void start(int width, int height) {
        wireAsTheStartUp();
        openTheApp(width, height);
        ASSERT_NO_FATAL_FAILURE(
            signInFromTheLoginPage(kDemoEmail, "quorvane-demo", [&](const auto& done) { return waitFor(done); }));
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    template <class W>
    W* shown(const char* name) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), name))
            if (auto* t = dynamic_cast<W*>(w); t && w->get_mapped()) return t;
        return nullptr;
    }
    void key(guint keyval) {
        viewtest::giveToplevelFocus(*window);
        viewtest::sendKey(*window, loop, keyval, GdkModifierType(0));
    }
    void shot(const std::string& name) {
        int rounds = 0;
        waitFor([&] { return ++rounds > 25; });
        viewtest::screenshotIfAsked(*window, name);
    }
    InvitesListPage* openInvitesFromTheMeHub() {
        router().go("/?tab=me");
        if (!waitFor([&] { return shown<MGroupedRow>("me-invites") != nullptr; })) return nullptr;
        shown<MGroupedRow>("me-invites")->activate();
        InvitesListPage* page = nullptr;
        waitFor([&] {
            page = shown<InvitesListPage>("invites-list-page");
            return page && page->shownState() == "list";
        });
        return page;
    }
};

TEST_F(InvitesJourneyTest, TheDemoMemberAcceptsTheStudyClubsInvitationFromTheList) {
    ASSERT_NO_FATAL_FAILURE(start(1440, 900));
    PendingInviteRecovery* recovery = nullptr;
    ASSERT_TRUE(waitFor([&] {
        recovery = shown<PendingInviteRecovery>("pending-invite-recovery");
        return recovery && recovery->offered();
    })) << "the banner offers a waiting invitation";
    shot("invites_banner_1440");

    InvitesListPage* page = openInvitesFromTheMeHub();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(router().location(), "/invites");
    const auto invites = page->shownInvites();
    const InviteModel* club = nullptr;
    for (const auto& invite : invites)
        if (invite.contextType == InviteContextType::space && inviteAddressedTo(invite, std::string(kDemoEmail)))
            club = &invite;
    ASSERT_NE(club, nullptr) << "the study club's invitation is pending for the demo member";
    std::optional<std::string> harborId;
    for (const auto& invite : invites)
        if (invite.contextType == InviteContextType::organization && inviteAddressedTo(invite, std::string(kDemoEmail)))
            harborId = invite.id;
    ASSERT_TRUE(harborId);
    ASSERT_TRUE(club->contextId);
    EXPECT_FALSE(viewtest::findAll(page, "invite-accept").empty());
    shot("invites_list_1440");

    // Tab reaches the tabs, the filter, the cards and their buttons, each named.
    std::set<std::string> heard;
    viewtest::giveToplevelFocus(*window);
    page->tabButton(0)->grab_focus();
    for (int i = 0; i < 40; ++i) {
        key(GDK_KEY_Tab);
        Gtk::Widget* f = window->get_focus();
        if (!f) break;
        heard.insert(uitest::accessibleOf(*f).name);
    }
    for (const char* name : {"Accepted", "All", "Accept", "Decline", "New invite"})
        EXPECT_TRUE(heard.count(name)) << name;
    auto nodes = overTheBus();
    for (const char* name : {"Filter by type", "Accept", "Decline", "Pending", "Accepted", "All", "New invite"})
        EXPECT_TRUE(named(nodes, name)) << name << "\n" << listOf(nodes);

    page->showDetails(*club);
    ASSERT_TRUE(waitFor([&] { return shown<Gtk::Box>("invite-details") != nullptr; }));
    shot("invites_details_sheet_1440");
    key(GDK_KEY_Escape);
    ASSERT_TRUE(waitFor([&] { return shown<Gtk::Box>("invite-details") == nullptr; })) << "Escape closes the sheet";

    window->resize(400, 820);
    shot("invites_list_narrow");
    window->resize(1440, 900);

    const std::string spaceId = *club->contextId;
    page->acceptInvite(*club);
    ASSERT_TRUE(waitFor([&] { return router().location() == "/space/" + spaceId; })) << router().location();

    // The practice's invitation opened from its link while signed in.
    AuthedInviteLinkPageRoute link;
    link.inviteId = *harborId;
    router().push(link.location()).ignore();
    ASSERT_TRUE(waitFor([&] {
        auto* linkPage = shown<AuthedInviteLinkPage>("authed-invite-link-page");
        return linkPage && linkPage->shownState() == "loaded";
    }));
    auto onTheBus = overTheBus();
    EXPECT_TRUE(named(onTheBus, "Accept this invitation?")) << listOf(onTheBus);
    EXPECT_TRUE(named(onTheBus, "Accept invite")) << listOf(onTheBus);
    shot("invites_link_page_1440");
    window->resize(400, 820);
    shot("invites_link_page_narrow");

    // The list's "New invite" opens the create page.
    window->resize(1440, 900);
    router().go("/invites");
    ASSERT_TRUE(waitFor([&] {
        page = shown<InvitesListPage>("invites-list-page");
        return page && page->newInviteButton();
    }));
    page->newInviteButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return shown<CreateInvitePage>("create-invite-page") != nullptr; }));
    EXPECT_EQ(router().location(), "/invites/create");
    shot("invites_create_1440");
    window->resize(400, 820);
    shot("invites_create_narrow");
}

}  // namespace
