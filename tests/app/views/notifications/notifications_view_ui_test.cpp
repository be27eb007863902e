// The bell, the list, the panel and the row as real widgets under the test
// display, over an in-memory repository on the virtual clock.
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "app/config/router/records/calibration_paths.h"
#include "app/models/cbde/cbde_records.h"
#include "app/providers/cbde/grading_queue_summary.h"
#include "app/providers/notifications/notification_providers.h"
#include "app/providers/notifications/show_notifications.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/notifications/notification_repository_provider.h"
#include "app/views/notifications/notification_tile.h"
#include "app/views/notifications/notifications_view.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/virtual_list.h"
#include "tests/app/providers/notifications/memory_notifications.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace quorvane {
namespace {

using namespace notifications_test;

std::string accessibleNameOf(Gtk::Widget& w) {
    AtkObject* atk = gtk_widget_get_accessible(w.gobj());
    const char* name = atk ? atk_object_get_name(atk) : nullptr;
    return name ? name : "";
}

class CountOnly : public MemoryNotifications {
public:
    std::optional<std::int64_t> count;
    Future<std::int64_t> getUnreadCount(std::string userId) override {
        if (count) return Future<std::int64_t>::ready(*count);
        return MemoryNotifications::getUnreadCount(std::move(userId));
    }
};

class NotificationsUiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { uitest::ensureGtk(); }
    void TearDown() override {
        window.reset();
        container.reset();
        polling->dispose();
        loop.runUntilIdle();
    }
    void start() {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(notificationRepositoryProvider.overrideWithValue(
            std::static_pointer_cast<NotificationRepository>(repo)));
        o.overrides.push_back(simplifiedPollingServiceProvider.overrideWithValue(polling));
        o.overrides.push_back(currentUIDAsyncProvider.overrideWith(
            [](platform::Ref) { return Future<std::string>::ready(std::string("dana")); }));
        for (auto& e : extra) o.overrides.push_back(std::move(e));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(480, 700);
    }
    void show(Gtk::Widget& w) {
        window->add(w);
        window->show_all();
        settle();
    }
    void settle() {
        for (int i = 0; i < 6; ++i) {
            viewtest::settle(loop, 2);
            loop.advance(std::chrono::milliseconds(1));
        }
        viewtest::paintFrames(*window, loop, 3);
    }
    // A label with that text on screen.
    static bool labelShown(Gtk::Widget* w, const std::string& text) {
        if (!w || !w->get_visible()) return false;
        if (auto* l = dynamic_cast<Gtk::Label*>(w); l && l->get_text() == text && l->get_mapped()) return true;
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* child : c->get_children())
                if (labelShown(child, text)) return true;
        return false;
    }
    bool showsText(const std::string& text) { return labelShown(window.get(), text); }

    platform::TestEventLoop loop;
    std::shared_ptr<CountOnly> repo = std::make_shared<CountOnly>();
    UserActivityTracker tracker{loop};
    std::shared_ptr<SimplifiedPollingService> polling =
        std::make_shared<SimplifiedPollingService>(tracker, std::make_shared<SteadyNetwork>());
    std::vector<platform::ProviderOverride> extra;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
};

struct BellCase {
    const char* name;
    std::int64_t count;
    const char* badge;
    const char* tooltip;
};
class NotificationsBellTest : public NotificationsUiTest, public ::testing::WithParamInterface<BellCase> {};

TEST_P(NotificationsBellTest, BadgeTooltipAndName) {
    const BellCase& c = GetParam();
    repo->count = c.count;
    start();
    int pressed = 0;
    auto* bell = Gtk::make_managed<NotificationsButton>(*container, false, [&] { ++pressed; });
    show(*bell);
    EXPECT_EQ(bell->badgeText(), c.badge);
    EXPECT_EQ(bell->get_tooltip_text(), c.tooltip);
    EXPECT_EQ(accessibleNameOf(*bell), c.tooltip);
    bell->clicked();
    EXPECT_EQ(pressed, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, NotificationsBellTest,
                         ::testing::Values(BellCase{"none", 0, "", "Notifications"},
                                           BellCase{"one", 1, "1", "Notifications, 1 new"},
                                           BellCase{"no_cap", 150, "150", "Notifications, 150 new"},
                                           BellCase{"thousand", 1000, "1000", "Notifications, 1000 new"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Three unread and two cases waiting to grade: the desktop bell counts the
// notifications only, the narrow app bar's bell both.
TEST_F(NotificationsUiTest, OnlyTheNarrowBellAddsTheCasesWaitingToGrade) {
    repo->count = 3;
    GradingQueueResult queue;
    queue.canGrade = true;
    queue.pendingCount = 2;
    extra.push_back(gradingQueueSummaryProvider.overrideWithValue(queue));
    start();
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    auto* desktop = Gtk::make_managed<NotificationsButton>(*container, false, [] {});
    auto* narrow = Gtk::make_managed<NotificationsButton>(*container, true, [] {});
    row->pack_start(*desktop, Gtk::PACK_SHRINK);
    row->pack_start(*narrow, Gtk::PACK_SHRINK);
    show(*row);
    EXPECT_EQ(desktop->badgeText(), "3");
    EXPECT_EQ(desktop->get_tooltip_text(), "Notifications, 3 new");
    EXPECT_EQ(narrow->badgeText(), "5");
    EXPECT_EQ(narrow->get_tooltip_text(), "Notifications, 5 new");
    EXPECT_EQ(accessibleNameOf(*narrow), "Notifications, 5 new");
}

// The page's own top bar: its title and the way back.
TEST_F(NotificationsUiTest, ThePageHasATopBarWithItsTitleAndBack) {
    repo->fill("dana", 2);
    start();
    auto* page = Gtk::make_managed<NotificationsPage>(*container);
    show(*page);
    auto bars = viewtest::findAll(page, "notifications-page-bar");
    ASSERT_EQ(bars.size(), 1u);
    auto* bar = dynamic_cast<PageBar*>(bars.front());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->title().get_text(), "Notifications");
    EXPECT_EQ(accessibleNameOf(*bar->leadingButton()), "Back");
    EXPECT_TRUE(bar->leadingButton()->get_visible());
    EXPECT_EQ(bars.front()->get_parent(), page) << "above the page's reading column";
}

TEST_F(NotificationsUiTest, TheBellFollowsTheCountAfterAChange) {
    repo->fill("dana", 3);
    start();
    auto* bell = Gtk::make_managed<NotificationsButton>(*container, false, [] {});
    show(*bell);
    EXPECT_EQ(bell->badgeText(), "3");
    auto read = platform::read(*container, notificationsControllerProvider);
    (void)read;
    settle();
    auto marking = platform::notifier(*container, notificationsControllerProvider)->markAllNotificationsAsRead();
    settle();
    EXPECT_EQ(bell->badgeText(), "");
    EXPECT_EQ(bell->get_tooltip_text(), "Notifications");
}

TEST_F(NotificationsUiTest, TheListShowsRowsAndTheUnreadFilter) {
    repo->fill("dana", 6);
    repo->byMember["dana"][1].isRead = true;
    repo->byMember["dana"][4].isRead = true;
    start();
    auto* view = Gtk::make_managed<NotificationsView>(*container);
    show(*view);
    ASSERT_NE(view->list(), nullptr);
    EXPECT_EQ(view->list()->count(), 6u);
    EXPECT_FALSE(viewtest::findAll(window.get(), "notifications.mark_all_read").empty());
    EXPECT_FALSE(viewtest::findAll(window.get(), "notifications.overflow").empty());
    view->setFilter(NotificationsFilter::unread);
    settle();
    EXPECT_EQ(view->list()->count(), 4u);
    EXPECT_EQ(view->shownIds(), (std::vector<std::string>{"n0", "n2", "n3", "n5"}));
}

TEST_F(NotificationsUiTest, EveryRowReadUnderTheUnreadFilterShowsTheCaughtUpState) {
    repo->fill("dana", 2);
    for (auto& n : repo->byMember["dana"]) n.isRead = true;
    start();
    auto* view = Gtk::make_managed<NotificationsView>(*container);
    show(*view);
    // Nothing unread: no "Mark all as read", the overflow stays.
    EXPECT_TRUE(viewtest::findAll(window.get(), "notifications.mark_all_read").empty());
    EXPECT_FALSE(viewtest::findAll(window.get(), "notifications.overflow").empty());
    view->setFilter(NotificationsFilter::unread);
    settle();
    EXPECT_TRUE(showsText("No unread notifications"));
    EXPECT_FALSE(viewtest::findAll(window.get(), "notifications-unread-empty").empty());
}

TEST_F(NotificationsUiTest, NoNotificationsShowsFindColleaguesWhichClosesThePanel) {
    start();
    platform::notifier(*container, showNotificationsProvider)->toggle();
    auto* view = Gtk::make_managed<NotificationsView>(*container);
    show(*view);
    EXPECT_TRUE(showsText("No notifications yet"));
    auto found = viewtest::findAll(window.get(), "notifications.find_colleagues");
    ASSERT_FALSE(found.empty());
    if (auto* b = dynamic_cast<Gtk::Button*>(found.front())) b->clicked();
    settle();
    EXPECT_FALSE(platform::read(*container, showNotificationsProvider));
}

TEST_F(NotificationsUiTest, AFailedFirstLoadShowsRetryWhichLoadsAgain) {
    repo->fill("dana", 2);
    repo->failPages = true;
    start();
    auto* view = Gtk::make_managed<NotificationsView>(*container);
    show(*view);
    const auto failed = platform::read(*container, notificationsControllerProvider);
    EXPECT_TRUE(failed.hasError()) << failed.isLoading() << failed.hasValue();
    EXPECT_TRUE(showsText("Couldn't load notifications"));
    repo->failPages = false;
    auto retry = view->refresh();
    settle();
    EXPECT_TRUE(retry.isReady());
    EXPECT_EQ(view->list()->count(), 2u);
}

TEST_F(NotificationsUiTest, TheRowsTitleSubtitleDotAndOverflow) {
    NotificationModel n = notice("x1", "dana", 5);
    n.type = NotificationType::follow;
    repo->byMember["dana"].push_back(n);
    start();
    auto* view = Gtk::make_managed<NotificationsView>(*container);
    show(*view);
    Gtk::Widget* row = view->list()->rowContent("x1");
    ASSERT_NE(row, nullptr);
    auto* tile = dynamic_cast<NotificationTile*>(row);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->get_name(), "notification-tile-x1");
    EXPECT_FALSE(viewtest::findAll(row, "notification_overflow_x1").empty());
    EXPECT_NE(tile->accessibleText().find("Unknown User"), std::string::npos);
    EXPECT_NE(tile->accessibleText().find("will be notified when you post"), std::string::npos);
    EXPECT_NE(tile->accessibleText().find("unread"), std::string::npos);
}

struct PanelCase {
    int width, height, panelWidth, panelHeight;
};
class NotificationsPanelSizeTest : public ::testing::TestWithParam<PanelCase> {};

TEST_P(NotificationsPanelSizeTest, AFractionOfTheWindow) {
    const PanelCase& c = GetParam();
    EXPECT_EQ(NotificationsOverlay::sizeFor(c.width, c.height), std::make_pair(c.panelWidth, c.panelHeight));
}

INSTANTIATE_TEST_SUITE_P(Table, NotificationsPanelSizeTest,
                         ::testing::Values(PanelCase{1000, 800, 450, 640}, PanelCase{500, 800, 400, 640},
                                           PanelCase{1440, 900, 450, 720}));

TEST_F(NotificationsUiTest, ThePanelsCloseButtonHidesIt) {
    start();
    platform::notifier(*container, showNotificationsProvider)->toggle();
    auto* panel = Gtk::make_managed<NotificationsOverlay>(*container);
    show(*panel);
    auto found = viewtest::findAll(window.get(), "notifications-close");
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(accessibleNameOf(*found.front()), "Close notifications");
    if (auto* b = dynamic_cast<Gtk::Button*>(found.front())) b->clicked();
    EXPECT_FALSE(platform::read(*container, showNotificationsProvider));
}

struct TitleCase {
    const char* name;
    NotificationType type;
    const char* sender;
    std::optional<std::string> subject;
    std::string expected;
    std::string referenceId;
};
class NotificationTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(NotificationTitleTest, TheTitleLine) {
    const TitleCase& c = GetParam();
    NotificationModel n;
    n.type = c.type;
    n.subject = c.subject;
    n.referenceId = c.referenceId;
    EXPECT_EQ(notificationTitleLine(n, c.sender), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotificationTitleTest,
    ::testing::Values(TitleCase{"trimmed_sender", NotificationType::follow, "  Sam Okafor ", std::nullopt,
                                "Sam Okafor " + std::string(NotificationType(NotificationType::follow).actionText())},
                      TitleCase{"reminder_subject", NotificationType::veskaDigest, "Veska",
                                std::string("  Renew your licence  "), "Renew your licence"},
                      TitleCase{"reminder_without_subject", NotificationType::veskaDigest, "Veska", std::nullopt,
                                "One of your credentials has expired", "cred42:expired"},
                      TitleCase{"reminder_with_blank_subject", NotificationType::veskaDigest, "Veska",
                                std::string("   "), "A credential expires within 30 days", "cred42:m30"}),
    [](const auto& info) { return std::string(info.param.name); });

struct TargetCase {
    const char* name;
    NotificationType type;
    std::string referenceId;
    std::optional<std::string> secReferenceId;
    std::optional<std::string> location;
    bool go = false;
};
class NotificationTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(NotificationTargetTest, WhereATapGoes) {
    const TargetCase& c = GetParam();
    NotificationModel n;
    n.type = c.type;
    n.referenceId = c.referenceId;
    n.secReferenceId = c.secReferenceId;
    n.senderId = "sam";
    const auto target = notificationTapTarget(n);
    ASSERT_EQ(target.has_value(), c.location.has_value());
    if (!target) return;
    EXPECT_EQ(target->location, *c.location);
    EXPECT_EQ(target->go, c.go);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotificationTargetTest,
    ::testing::Values(
        TargetCase{"direct_message", NotificationType::directMessage, "room-1", std::nullopt,
                   std::string("/chat/room-1")},
        TargetCase{"join_request_without_space", NotificationType::spaceJoinRequest, "x", std::nullopt, std::nullopt},
        TargetCase{"weekly_digest", NotificationType::weeklyDigest, "x", std::nullopt, std::string("/"), true},
        TargetCase{"reminder", NotificationType::veskaDigest, "x", std::nullopt,
                   std::string("/settings/credentials")},
        TargetCase{"calibration_round", NotificationType::cbdeCalibrationInvite, "r 1/2", std::nullopt,
                   CalibrationPaths::round("r 1/2")},
        TargetCase{"calibration_without_round", NotificationType::cbdeCalibrationInvite, "", std::nullopt,
                   std::nullopt},
        TargetCase{"unknown", NotificationType::unknown, "x", std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CalibrationPathsTest, TheRoundIdIsOneSegment) {
    EXPECT_EQ(CalibrationPaths::round("r 1/2"), "/calibration/rounds/r%201%2F2");
}

}  // namespace
}  // namespace quorvane
