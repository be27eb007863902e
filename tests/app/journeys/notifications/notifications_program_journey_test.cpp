// The member's notifications end to end: the application wired as main()
// wires it signs in against the local backend program, and another process
// reads the window over the accessibility bus. The bell names the unread
// count the program holds; the panel has its size, its close button and its
// menu; "Unread", then "Mark all as read" clears the bell; one row deleted
// through its dialog is gone from the program too; Sam Okafor's request is
// accepted in place; a message row opens its room. At a narrow width the
// bell opens the page, with its own top bar.
#include "tests/app/config/quorvane_app/program_journey.h"

#include "app/config/router/app_router.h"
#include "app/providers/notifications/notification_providers.h"
#include "app/views/notifications/notification_tile.h"
#include "app/views/notifications/notifications_view.h"
#include "app/widgets/shared/page_bar.h"
#include "devserver/server/demo_seed.h"
#include "platform/ui/virtual_list.h"
#include "tests/app/journeys/notifications/notifications_journey_support.h"
#include "tests/app/journeys/bus_reads.h"
#include "tests/app/views/a11y/atspi_probe_run.h"

using namespace quorvane;
using namespace quorvane::authviewtest;
using namespace quorvane::notifications_journey;

namespace {

using BusNode = a11y_probe::TreeNode;
using bus_reads::listOf;
using bus_reads::named;

class NotificationsProgramJourneyTest : public ProgramJourneyTest {
protected:
    void start(int width, int height) {
        wireAsTheStartUp();
        openTheApp(width, height);
        ASSERT_NO_FATAL_FAILURE(signInToTheProgram());
        bearer = devserver_session::signIn(port);
        ASSERT_FALSE(bearer.empty());
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    NotificationsButton* bell() { return dynamic_cast<NotificationsButton*>(mapped("notifications-button")); }
    NotificationsView* view() { return dynamic_cast<NotificationsView*>(mapped("notifications-view")); }
    std::optional<NotificationsState> listed() { return listedIn(*container); }
    std::optional<NotificationModel> firstOf(NotificationType type) { return firstListedOf(*container, type); }
    NotificationTile* tileOf(const std::string& id) { return tileIn(view(), loop, id); }
    // What the program itself holds for the demo member.
    std::string memberId() { return devserver::demoMemberId(devserver::kDemoMemberName); }
    int unreadOnTheServer() {
        const auto answer =
            devserver_session::call(port, bearer, "GET", "/notifications/actions/unread_count?userId=" + memberId());
        return answer.is_object() ? answer.value("count", -1) : -1;
    }
    bool heldByTheServer(const std::string& id) {
        for (int offset = 0; offset < 500; offset += 100) {
            const auto page = devserver_session::call(
                port, bearer, "GET",
                "/notifications/by_user/" + memberId() + "?limit=100&offset=" + std::to_string(offset));
            if (!page.is_array() || page.empty()) return false;
            for (const auto& n : page)
                if (n.value("id", "") == id) return true;
        }
        return false;
    }
    void shot(const std::string& name) {
        int rounds = 0;
        waitFor([&] { return ++rounds > 25; });
        viewtest::screenshotIfAsked(*window, name);
    }

    std::string bearer;
};

TEST_F(NotificationsProgramJourneyTest, TheBellThePanelAndTheRowsOverTheBus) {
    ASSERT_NO_FATAL_FAILURE(start(1440, 900));
    const int seeded = unreadOnTheServer();
    ASSERT_GT(seeded, 0);

    // The bell names what waits, as the program counts it.
    const std::string tooltip = "Notifications, " + std::to_string(seeded) + " new";
    ASSERT_TRUE(waitFor([&] { return bell() && bell()->badgeText() == std::to_string(seeded); }))
        << (bell() ? bell()->badgeText() : "no bell");
    auto nodes = overTheBus();
    EXPECT_TRUE(named(nodes, tooltip, "push button")) << listOf(nodes);

    // The panel: 0.8 of the window, at most 450 wide; its close button and
    // its menu named for the bus.
    bell()->clicked();
    ASSERT_TRUE(waitFor([&] { return view() && listed() && listed()->status == StateStatus::success; }));
    ASSERT_TRUE(waitFor([&] { return view()->list()->builtCount() > 0; }));
    Gtk::Widget* panel = mapped("notifications-panel");
    ASSERT_NE(panel, nullptr);
    const auto [w, h] = NotificationsOverlay::sizeFor(window->get_allocated_width(), window->get_allocated_height());
    EXPECT_EQ(panel->get_allocated_width(), w);
    EXPECT_EQ(panel->get_allocated_height(), h);
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Close notifications", "push button")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "More")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Mark all as read", "push button")) << listOf(nodes);
    shot("notifications_program_journey_panel");

    // Unread only, then all read: the program holds none unread and the
    // bell says so over the bus.
    view()->setFilter(NotificationsFilter::unread);
    viewtest::settle(loop);
    std::size_t loadedUnread = 0;
    for (const auto& n : listed()->notifications) loadedUnread += n.isRead ? 0 : 1;
    EXPECT_GT(loadedUnread, 0u);
    EXPECT_EQ(view()->shownIds().size(), loadedUnread);
    auto* markAll = dynamic_cast<Gtk::Button*>(mapped("notifications.mark_all_read"));
    ASSERT_NE(markAll, nullptr);
    markAll->clicked();
    ASSERT_TRUE(waitFor([&] { return bell()->badgeText().empty(); }));
    EXPECT_EQ(unreadOnTheServer(), 0);
    EXPECT_TRUE(waitFor([&] { return mapped("notifications-unread-empty") != nullptr; }));
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Notifications", "push button")) << listOf(nodes);
    EXPECT_FALSE(named(nodes, tooltip)) << listOf(nodes);
    view()->setFilter(NotificationsFilter::all);
    viewtest::settle(loop);

    // One row deleted through its dialog: gone from the list and from the program.
    const auto before = listed()->notifications;
    ASSERT_GT(before.size(), 2u);
    const std::string gone = before[2].id;
    ASSERT_TRUE(heldByTheServer(gone));
    NotificationTile* row = nullptr;
    ASSERT_TRUE(waitFor([&] { return (row = tileOf(gone)) != nullptr; }));
    Gtk::MenuItem* remove = overflowEntryUnder(row);
    ASSERT_NE(remove, nullptr);
    remove->activate();
    ASSERT_TRUE(waitFor([&] { return buttonLabelled("Delete") != nullptr; }));
    buttonLabelled("Delete")->clicked();
    ASSERT_TRUE(waitFor([&] {
        if (!listed()) return false;
        for (const auto& n : listed()->notifications)
            if (n.id == gone) return false;
        return true;
    }));
    EXPECT_TRUE(waitFor([&] { return !heldByTheServer(gone); }));
    EXPECT_TRUE(waitFor([&] { return buttonLabelled("Delete") == nullptr; }));

    // Sam Okafor's request, older than the first page, accepted in place.
    ASSERT_TRUE(waitFor([&] { return listedOrPagedOn(*container, NotificationType::connectRequest); }));
    const auto request = firstOf(NotificationType::connectRequest);
    ASSERT_TRUE(request.has_value());
    NotificationTile* tile = nullptr;
    // The tile's own "Accept", not the pending-invitation banner's.
    const auto acceptUnder = [](Gtk::Widget* w) { return buttonLabelledUnder(w, "Accept"); };
    ASSERT_TRUE(waitFor([&] {
        tile = tileOf(request->id);
        return tile && acceptUnder(tile) != nullptr;
    }));
    EXPECT_NE(tile->accessibleText().find("Sam"), std::string::npos) << tile->accessibleText();
    // The pending-invitation banner over the page has an "Accept" of its own.
    const auto accepts = [](const std::vector<BusNode>& read) {
        return std::count_if(read.begin(), read.end(),
                             [](const BusNode& n) { return n.name == "Accept" && n.role == "push button"; });
    };
    nodes = overTheBus();
    const auto acceptsBefore = accepts(nodes);
    EXPECT_GE(acceptsBefore, 1) << listOf(nodes);
    acceptUnder(tile)->clicked();
    ASSERT_TRUE(waitFor([&] {
        tile = tileOf(request->id);
        return tile && !viewtest::findAll(tile, "notification_action_message").empty();
    }));
    nodes = overTheBus();
    EXPECT_EQ(accepts(nodes), acceptsBefore - 1) << listOf(nodes);
    shot("notifications_program_journey_connected");

    // A message row opens its room.
    const auto message = firstOf(NotificationType::directMessage);
    ASSERT_TRUE(message.has_value());
    ASSERT_TRUE(waitFor([&] { return (tile = tileOf(message->id)) != nullptr; }));
    tile->mainButton().clicked();
    EXPECT_TRUE(waitFor([&] { return router().location() == "/chat/" + message->referenceId; })) << router().location();
}

TEST_F(NotificationsProgramJourneyTest, AtANarrowWidthTheBellOpensThePageWithItsTopBar) {
    ASSERT_NO_FATAL_FAILURE(start(500, 860));
    ASSERT_TRUE(waitFor([&] { return bell() != nullptr && !bell()->badgeText().empty(); }));
    bell()->clicked();
    ASSERT_TRUE(waitFor([&] { return router().location() == "/notifications"; })) << router().location();
    ASSERT_TRUE(waitFor([&] { return mapped("notifications-page") && view() && listed(); }));
    ASSERT_TRUE(waitFor([&] { return view()->list()->builtCount() > 0; }));
    const auto nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Back", "push button")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Notifications", "label")) << listOf(nodes);
    shot("notifications_program_journey_page_narrow");
    auto* bar = dynamic_cast<PageBar*>(mapped("notifications-page-bar"));
    ASSERT_NE(bar, nullptr);
    bar->leadingButton()->clicked();
    EXPECT_TRUE(waitFor([&] { return router().location() != "/notifications"; })) << router().location();
}

}  // namespace
