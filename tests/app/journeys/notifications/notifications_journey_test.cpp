// The member's notifications as the member meets them: the application
// built and wired as the start-up does, in a real window, against the local
// backend. The demo member signs in, reads the bell's badge and name, opens
// the panel, filters the unread ones, marks all read, deletes one row
// through its dialog, accepts Sam Okafor's request in place and opens a
// message row's room; at a narrow width the bell opens the page.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gtkmm/menuitem.h>

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/config/router/app_router.h"
#include "app/core/buses/app_buses.h"
#include "app/providers/notifications/notification_providers.h"
#include "app/views/auth/login/login_page.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/notifications/notification_tile.h"
#include "app/views/notifications/notifications_view.h"
#include "app/views/shared/user/user_tile.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "platform/ui/virtual_list.h"
#include "tests/app/journeys/notifications/notifications_journey_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;
using namespace quorvane::notifications_journey;

namespace {

// Dana's seeded unread notifications.
constexpr int kSeededUnread = 30;

class NotificationsJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
    }
    void start(int width, int height) {
        openTheApp(width, height, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())});
    }
    NotificationsButton* bell() { return dynamic_cast<NotificationsButton*>(onScreen("notifications-button")); }
    NotificationsView* view() { return dynamic_cast<NotificationsView*>(onScreen("notifications-view")); }
    std::optional<NotificationsState> listed() { return listedIn(*container); }
    std::optional<NotificationModel> firstOf(NotificationType type) { return firstListedOf(*container, type); }
    NotificationTile* tileOf(const std::string& id) { return tileIn(view(), loop, id); }
    void shot(const std::string& name) { viewtest::screenshotIfAsked(*window, name); }
};

TEST_F(NotificationsJourneyTest, TheBellThePanelAndTheRows) {
    start(1440, 900);
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    auto router = AppRouter::authenticatedRouterConfig(*container);

    // The bell says what waits.
    ASSERT_TRUE(runAdvancing([&] { return bell() && !bell()->badgeText().empty(); }));
    EXPECT_EQ(bell()->badgeText(), std::to_string(kSeededUnread));
    const std::string tooltip = "Notifications, " + std::to_string(kSeededUnread) + " new";
    EXPECT_EQ(bell()->get_tooltip_text(), tooltip);
    EXPECT_EQ(accessibleName(*bell()), tooltip);

    // The panel: 0.8 of the window, at most 450 wide.
    bell()->clicked();
    ASSERT_TRUE(runAdvancing([&] { return view() && listed() && listed()->status == StateStatus::success; }));
    ASSERT_TRUE(runAdvancing([&] { return view()->list()->builtCount() > 0; }));
    Gtk::Widget* panel = onScreen("notifications-panel");
    ASSERT_NE(panel, nullptr);
    const auto [w, h] = NotificationsOverlay::sizeFor(window->get_allocated_width(), window->get_allocated_height());
    EXPECT_EQ(panel->get_allocated_width(), w);
    EXPECT_EQ(panel->get_allocated_height(), h);
    EXPECT_EQ(accessibleName(*onScreen("notifications-close")), "Close notifications");
    EXPECT_EQ(accessibleName(*onScreen("notifications.overflow")), "More");
    shot("notifications_journey_panel");

    // Unread only, then all read.
    view()->setFilter(NotificationsFilter::unread);
    viewtest::settle(loop);
    std::size_t loadedUnread = 0;
    for (const auto& n : listed()->notifications) loadedUnread += n.isRead ? 0 : 1;
    EXPECT_GT(loadedUnread, 0u);
    EXPECT_EQ(view()->shownIds().size(), loadedUnread);
    auto* markAll = dynamic_cast<Gtk::Button*>(onScreen("notifications.mark_all_read"));
    ASSERT_NE(markAll, nullptr);
    markAll->clicked();
    ASSERT_TRUE(runAdvancing([&] { return bell()->badgeText().empty(); }));
    EXPECT_EQ(bell()->get_tooltip_text(), "Notifications");
    EXPECT_TRUE(runAdvancing([&] { return onScreen("notifications-unread-empty") != nullptr; }));
    view()->setFilter(NotificationsFilter::all);
    viewtest::settle(loop);

    // One row deleted through its dialog.
    const auto before = listed()->notifications;
    ASSERT_FALSE(before.empty());
    const std::string gone = before[2].id;
    NotificationTile* last = nullptr;
    ASSERT_TRUE(runAdvancing([&] { return (last = tileOf(gone)) != nullptr; }));
    Gtk::MenuItem* remove = overflowEntryUnder(last);
    ASSERT_NE(remove, nullptr);
    remove->activate();
    ASSERT_TRUE(runAdvancing([&] { return buttonLabelled("Delete") != nullptr; }));
    buttonLabelled("Delete")->clicked();
    // Gone from the list (which may have paged on meanwhile) and from the server.
    ASSERT_TRUE(runAdvancing([&] {
        if (!listed()) return false;
        for (const auto& n : listed()->notifications)
            if (n.id == gone) return false;
        return true;
    }));
    ASSERT_TRUE(runAdvancing([&] { return requestsTo("DELETE /notifications/") > 0; }));
    EXPECT_TRUE(runAdvancing([&] { return buttonLabelled("Delete") == nullptr; }));

    // Sam Okafor's request, older than the first page, accepted in place.
    ASSERT_TRUE(runAdvancing([&] { return listedOrPagedOn(*container, NotificationType::connectRequest); }));
    const auto request = firstOf(NotificationType::connectRequest);
    ASSERT_TRUE(request.has_value());
    NotificationTile* tile = nullptr;
    ASSERT_TRUE(runAdvancing([&] {
        tile = tileOf(request->id);
        return tile && !viewtest::findAll(tile, "inline-actions-" + request->id).empty() &&
               !dynamic_cast<Gtk::Container*>(viewtest::findAll(tile, "inline-actions-" + request->id).front())
                    ->get_children()
                    .empty();
    }));
    EXPECT_NE(tile->accessibleText().find("Sam"), std::string::npos) << tile->accessibleText();
    Gtk::Button* accept = buttonLabelled("Accept");
    ASSERT_NE(accept, nullptr);
    accept->clicked();
    ASSERT_TRUE(runAdvancing([&] {
        tile = tileOf(request->id);
        return tile && !viewtest::findAll(tile, "notification_action_message").empty();
    }));
    shot("notifications_journey_connected");

    // A message row opens its room.
    const auto message = firstOf(NotificationType::directMessage);
    ASSERT_TRUE(message.has_value());
    ASSERT_TRUE(runAdvancing([&] { return (tile = tileOf(message->id)) != nullptr; }));
    tile->mainButton().clicked();
    EXPECT_TRUE(runAdvancing([&] { return router->location() == "/chat/" + message->referenceId; }))
        << router->location();
}

TEST_F(NotificationsJourneyTest, AtANarrowWidthTheBellOpensThePage) {
    start(500, 860);
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    auto router = AppRouter::authenticatedRouterConfig(*container);
    ASSERT_TRUE(runAdvancing([&] { return bell() != nullptr; }));
    bell()->clicked();
    ASSERT_TRUE(runAdvancing([&] { return router->location() == "/notifications"; })) << router->location();
    ASSERT_TRUE(runAdvancing([&] { return onScreen("notifications-page") != nullptr && view() && listed(); }));
    ASSERT_TRUE(runAdvancing([&] { return view()->list()->builtCount() > 0; }));
    shot("notifications_journey_page_narrow");
}

}  // namespace
