// The administration console's dashboard: how its figures are written, the
// overview's metric grid, alert and quick actions, the People tab's badges,
// the Spaces tab's statistics over the whole directory, and the gate with
// its four tabs, in a real window over overridden sources.
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include "app/models/admin/admin_space_model.h"
#include "app/providers/analytics/analytics_providers.h"
#include "app/providers/spaces/quorvane_admin_provider.h"
#include "app/repositories/email_template/email_template_providers.h"
#include "app/repositories/waitlist/waitlist_providers.h"
#include "app/views/admin/dashboard/admin_console_figures.h"
#include "app/views/admin/dashboard/admin_dashboard_page.h"
#include "app/views/admin/dashboard/admin_dashboard_widgets.h"
#include "app/views/admin/dashboard/admin_overview_tab.h"
#include "app/views/admin/providers/admin_spaces_list_provider.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/async/test_event_loop.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/views/admin/answered_source.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/app/widgets/quorvane/widget_tree.h"

using namespace quorvane;
using platform::Future;
using platform::ProviderOverride;

namespace {

TEST(AdminConsoleFigures, NumbersAreShortenedToTenthsRoundedHalfAwayFromZero) {
    const struct {
        std::int64_t n;
        const char* text;
    } rows[] = {
        {0, "0"},           {999, "999"},          {-5, "-5"},           {-1500, "-1500"},
        {1000, "1.0K"},     {1050, "1.1K"},        {1250, "1.3K"},       {1500, "1.5K"},
        {1949, "1.9K"},     {999949, "999.9K"},    {999950, "1000.0K"},  {999999, "1000.0K"},
        {1000000, "1.0M"},  {1234567, "1.2M"},     {2250000, "2.3M"},    {2345678, "2.3M"},
        {2500000, "2.5M"},  {INT64_MAX, "9223372036854.8M"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(AdminOverviewTab::_formatNumber(row.n), row.text) << row.n;
        EXPECT_EQ(AdminCountBadge::text(row.n, std::nullopt), row.text) << row.n;
    }
    EXPECT_EQ(consoleTenths(-1250, 1000), "-1.3");
    EXPECT_EQ(consoleTenths(-40, 1000), "0.0");
}

TEST(AdminConsoleFigures, ALabelledBadgeWritesTheWholeCount) {
    EXPECT_EQ(AdminCountBadge::text(12, std::string("templates")), "12 templates");
    EXPECT_EQ(AdminCountBadge::text(0, std::string("templates")), "0 templates");
    EXPECT_EQ(AdminCountBadge::text(1500, std::string("templates")), "1500 templates");
}

TEST(AdminConsoleFigures, TheAlertTitleIsSingularForOneApplication) {
    EXPECT_EQ(AdminOverviewTab::alertTitle(1), "1 Pending Application");
    EXPECT_EQ(AdminOverviewTab::alertTitle(2), "2 Pending Applications");
    EXPECT_EQ(AdminOverviewTab::alertTitle(30), "30 Pending Applications");
}

TEST(AdminConsoleFigures, TheTrendPillTakesItsDirectionsIconAndColour) {
    EXPECT_EQ(AnalyticsMetricCard::trendIcon(TrendDirection::up), "trending_up");
    EXPECT_EQ(AnalyticsMetricCard::trendIcon(TrendDirection::down), "trending_down");
    EXPECT_EQ(AnalyticsMetricCard::trendIcon(TrendDirection::stable), "trending_flat");
    EXPECT_EQ(AnalyticsMetricCard::trendColor(TrendDirection::up), Color(0xFF4CAF50));
    EXPECT_EQ(AnalyticsMetricCard::trendColor(TrendDirection::down), Color(0xFFF44336));
    EXPECT_FALSE(AnalyticsMetricCard::trendColor(TrendDirection::stable)) << "stable is drawn in the muted colour";
}

template <class T>
using Source = testing_admin::AnsweredSource<T>;

AdminSpaceModel space(int i, bool isPrivate) {
    AdminSpaceModel s;
    s.id = "s" + std::to_string(i);
    s.name = "Space " + std::to_string(i);
    s.isPrivate = isPrivate;
    return s;
}

class AdminDashboardTest : public ::testing::Test {
protected:
    struct GtkUp {
        GtkUp() { uitest::ensureGtk(); }
    } gtkUp_;
    platform::TestEventLoop loop_;
    Source<PlatformStatsModel> platformStats;
    Source<ContentStatsModel> contentStats;
    Source<ActivityStatsModel> activityStats;
    Source<int> pending;
    Source<std::vector<AdminSpaceModel>> spaces;
    Source<std::vector<EmailTemplate>> templates;
    std::unique_ptr<platform::ProviderContainer> container_;
    std::unique_ptr<Gtk::Window> window_;
    std::shared_ptr<platform::Router> router_;

    void settle() {
        for (int i = 0; i < 4; ++i) {
            loop_.runUntilIdle();
            uitest::pumpGtk();
        }
    }
    void start(std::vector<ProviderOverride> extra = {}) {
        std::vector<ProviderOverride> overrides{platformStats.over(platformStatsProvider),
                                                contentStats.over(contentStatsProvider),
                                                activityStats.over(activityStatsProvider),
                                                pending.over(pendingApplicationsCountProvider),
                                                spaces.over(adminSpacesListProvider),
                                                templates.over(emailTemplatesProvider)};
        for (auto& o : extra) overrides.push_back(std::move(o));
        container_ = std::make_unique<platform::ProviderContainer>(
            platform::ProviderContainer::Options{.overrides = std::move(overrides)});
        window_ = std::make_unique<Gtk::Window>();
        window_->set_default_size(900, 900);
        platform::ProviderScope::attach(*window_, *container_);
    }
    void show(Gtk::Widget* page) {
        platform::RouterConfig config;
        config.initialLocation = "/admin";
        auto leaf = [](const char* text) {
            return [text](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
                return Gtk::make_managed<Gtk::Label>(text);
            };
        };
        config.routes = {
            {.path = "/admin", .name = "admin",
             .builder = [page](platform::RouteContext&, const platform::RouterState&) { return page; }},
            {.path = "/admin/waitlist", .name = "waitlist", .builder = leaf("waitlist")},
            {.path = "/admin/users/invite", .name = "invite", .builder = leaf("invite")},
            {.path = "/admin/referrals", .name = "referrals", .builder = leaf("referrals")},
            {.path = "/create-space", .name = "create", .builder = leaf("create")},
        };
        router_ = platform::Router::create(std::move(config));
        router_->attachContainer(container_.get());
        window_->add(*platform::createNavigator(router_));
        window_->show_all();
        settle();
    }
    template <class T>
    T* find(const std::string& name) {
        for (auto* w : uitest::descendantsOf<Gtk::Widget>(*window_))
            if (w->get_name() == name && w->get_mapped()) return dynamic_cast<T*>(w);
        return nullptr;
    }
    std::vector<std::string> values(const AdminOverviewTab& tab) {
        std::vector<std::string> out;
        for (int i = 0; i < 4; ++i)
            out.push_back(tab.card(i) ? tab.card(i)->params().value + " " + tab.card(i)->params().subtitle : "(none)");
        return out;
    }
};

using Lines = std::vector<std::string>;

TEST_F(AdminDashboardTest, AllFourSlotsLoadUntilThePlatformFiguresArriveThenEachRowTwoCardFollowsItsSource) {
    start();
    auto* tab = Gtk::make_managed<AdminOverviewTab>();
    show(tab);
    EXPECT_EQ(platformStats.fetches, 1);
    EXPECT_EQ(contentStats.fetches, 1) << "the three sources load in parallel";
    EXPECT_EQ(activityStats.fetches, 1);
    contentStats.answer(ContentStatsModel{.totalCases = 1250});
    settle();
    EXPECT_EQ(tab->gridState(), "loading");
    EXPECT_EQ(values(*tab), (Lines{"... Loading...", "... Loading...", "... Loading...", "... Loading..."}));
    platformStats.answer(PlatformStatsModel{.totalUsers = 999, .totalSpaces = 2345678});
    settle();
    EXPECT_EQ(tab->gridState(), "data");
    EXPECT_EQ(values(*tab), (Lines{"999 Registered accounts", "2.3M Active communities", "1.3K Medical cases shared",
                                   "... Loading..."}));
    activityStats.fail();
    settle();
    EXPECT_EQ(values(*tab)[3], "- Failed to load");
    EXPECT_EQ(tab->card(3)->params().color, Color(0xFF9E9E9E));
    EXPECT_EQ(tab->card(3)->params().title, "Messages");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tab->card(i)->trendPill(), nullptr) << "no card of the grid has a trend";
}

TEST_F(AdminDashboardTest, AFailedPlatformSourceShowsTheBannerAndRefreshFetchesTheThreeStatisticsButNotTheCount) {
    start();
    auto* tab = Gtk::make_managed<AdminOverviewTab>();
    show(tab);
    contentStats.answer(ContentStatsModel{.totalCases = 3});
    activityStats.answer(ActivityStatsModel{.totalMessages = 4});
    pending.answer(0);
    platformStats.fail();
    settle();
    EXPECT_EQ(tab->gridState(), "error");
    EXPECT_EQ(tab->card(0), nullptr) << "the banner replaces all four cards";
    auto* retry = find<Gtk::Button>("admin-overview-retry");
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->get_tooltip_text(), "Retry loading statistics");
    EXPECT_NE(std::find(uitest::labelTexts(*window_).begin(), uitest::labelTexts(*window_).end(),
                        "Failed to load statistics. Tap refresh to try again."),
              uitest::labelTexts(*window_).end());
    retry->clicked();
    settle();
    EXPECT_EQ(tab->gridState(), "error") << "the banner stays until the new answer";
    EXPECT_EQ((Lines{std::to_string(platformStats.fetches), std::to_string(contentStats.fetches),
                     std::to_string(activityStats.fetches), std::to_string(pending.fetches)}),
              (Lines{"2", "2", "2", "1"}));
    platformStats.answer(PlatformStatsModel{.totalUsers = 10, .totalSpaces = 2});
    contentStats.answer(ContentStatsModel{.totalCases = 3});
    activityStats.answer(ActivityStatsModel{.totalMessages = 4});
    settle();
    EXPECT_EQ(values(*tab), (Lines{"10 Registered accounts", "2 Active communities", "3 Medical cases shared",
                                   "4 Total messages sent"}));
    find<Gtk::Button>("admin-overview-refresh")->clicked();
    settle();
    EXPECT_EQ(platformStats.fetches, 3);
    EXPECT_EQ(tab->gridState(), "data") << "the figures stay while they load again";
    EXPECT_EQ(pending.fetches, 1);
}

TEST_F(AdminDashboardTest, TheAlertShowsOnlyForPendingApplicationsAndLeadsToTheWaitingList) {
    start();
    auto* tab = Gtk::make_managed<AdminOverviewTab>();
    show(tab);
    EXPECT_EQ(tab->alert(), nullptr) << "nothing while the count loads";
    pending.answer(0);
    settle();
    EXPECT_EQ(tab->alert(), nullptr) << "nothing for none";
    container_->invalidate(pendingApplicationsCountProvider.def());
    settle();
    pending.answer(1);
    settle();
    ASSERT_NE(tab->alert(), nullptr);
    EXPECT_EQ(uitest::accessibleOf(*tab->alert()).name, "1 pending applications. Tap to review.");
    auto texts = uitest::labelTexts(*tab->alert());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "1 Pending Application"), texts.end());
    container_->invalidate(pendingApplicationsCountProvider.def());
    settle();
    pending.fail();
    settle();
    EXPECT_EQ(tab->alert(), nullptr) << "a failed count hides the alert";
    find<Gtk::Button>("admin-quick-invite-user")->clicked();
    settle();
    EXPECT_EQ(router_->location(), "/admin/users/invite");
}

TEST_F(AdminDashboardTest, ThePeopleTabsBadgesFollowTheirSources) {
    start();
    auto* tab = Gtk::make_managed<AdminPeopleTab>();
    show(tab);
    AdminManagementTile* users = tab->tile("User Directory");
    AdminManagementTile* queue = tab->tile("Application Queue");
    ASSERT_TRUE(users && queue);
    EXPECT_EQ(uitest::accessibleOf(*users).name, "User Directory. Search and manage all users");
    EXPECT_NE(dynamic_cast<Gtk::Spinner*>(users->trailing()), nullptr) << "a spinner while the figures load";
    EXPECT_NE(dynamic_cast<Gtk::Spinner*>(queue->trailing()), nullptr);
    platformStats.answer(PlatformStatsModel{.totalUsers = 1500});
    pending.answer(0);
    settle();
    auto* userBadge = dynamic_cast<AdminCountBadge*>(users->trailing());
    ASSERT_NE(userBadge, nullptr);
    EXPECT_EQ(userBadge->shownText(), "1.5K");
    EXPECT_FALSE(userBadge->params().emphasised);
    EXPECT_EQ(queue->trailing(), nullptr) << "no badge for no pending application";
    container_->invalidate(pendingApplicationsCountProvider.def());
    settle();
    pending.answer(1);
    settle();
    auto* queueBadge = dynamic_cast<AdminCountBadge*>(queue->trailing());
    ASSERT_NE(queueBadge, nullptr);
    EXPECT_EQ(queueBadge->shownText(), "1");
    EXPECT_TRUE(queueBadge->params().emphasised);
    EXPECT_EQ(queueBadge->params().color, Color(0xFFFF9800));
    container_->invalidate(platformStatsProvider.def());
    settle();
    platformStats.fail();
    settle();
    EXPECT_EQ(users->trailing(), nullptr) << "a failed source shows no badge";
}

TEST_F(AdminDashboardTest, TheEmailTemplatesBadgeCountsTheTemplatesWithItsLabel) {
    start();
    auto* tab = Gtk::make_managed<AdminPeopleTab>();
    show(tab);
    AdminManagementTile* tile = tab->tile("Email Templates");
    ASSERT_NE(tile, nullptr);
    EXPECT_NE(dynamic_cast<Gtk::Spinner*>(tile->trailing()), nullptr) << "a spinner while the templates load";
    struct Case {
        std::size_t count;
        const char* text;
    };
    for (const Case& c : {Case{0, "0 templates"}, Case{1, "1 templates"}, Case{1500, "1500 templates"}}) {
        if (c.count != 0) {
            container_->invalidate(emailTemplatesProvider.def());
            settle();
        }
        std::vector<EmailTemplate> list;
        for (std::size_t i = 0; i < c.count; ++i) list.push_back(EmailTemplate{.id = std::to_string(i), .name = "T"});
        templates.answer(std::move(list));
        settle();
        auto* badge = dynamic_cast<AdminCountBadge*>(tile->trailing());
        ASSERT_NE(badge, nullptr) << c.text;
        EXPECT_EQ(badge->shownText(), c.text);
        EXPECT_FALSE(badge->params().emphasised);
        EXPECT_EQ(badge->params().color, Color(0xFF3F51B5));
    }
    container_->invalidate(emailTemplatesProvider.def());
    settle();
    templates.fail();
    settle();
    EXPECT_EQ(tile->trailing(), nullptr) << "a failed source shows no badge";
}

TEST_F(AdminDashboardTest, TheSpaceStatisticsCountTheWholeDirectory) {
    start();
    auto* tab = Gtk::make_managed<AdminSpacesTab>();
    show(tab);
    EXPECT_EQ(tab->statisticsState(), "loading");
    std::vector<AdminSpaceModel> all;
    for (int i = 0; i < 25; ++i) all.push_back(space(i, i % 4 == 0));
    spaces.answer(all);
    settle();
    ASSERT_EQ(tab->statisticsState(), "data");
    EXPECT_EQ((Lines{tab->statistic("Total"), tab->statistic("Public"), tab->statistic("Private")}),
              (Lines{"25", "18", "7"}));
    container_->invalidate(adminSpacesListProvider.def());
    settle();
    spaces.fail();
    settle();
    ASSERT_EQ(tab->statisticsState(), "error");
    auto* retry = find<Gtk::Button>("admin-space-statistics-retry");
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->get_tooltip_text(), "Retry loading space statistics");
    const int before = spaces.fetches;
    retry->clicked();
    settle();
    EXPECT_EQ(spaces.fetches, before + 1);
    spaces.answer({});
    settle();
    EXPECT_EQ((Lines{tab->statistic("Total"), tab->statistic("Public"), tab->statistic("Private")}),
              (Lines{"0", "0", "0"}));
    tab->createButton()->clicked();
    settle();
    EXPECT_EQ(router_->top()->state.uri.toString(), "/create-space");
    EXPECT_TRUE(router_->canPop()) << "creation opens over the dashboard";
}

TEST_F(AdminDashboardTest, AMemberWhoIsNoAdministratorIsDeniedTheDashboard) {
    start({isQuorvaneAdminProvider.overrideWithValue(false)});
    show(Gtk::make_managed<AdminDashboardPage>());
    EXPECT_EQ(find<Gtk::Widget>("admin-dashboard-content"), nullptr);
    auto texts = uitest::labelTexts(*window_);
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "Access denied. Only Quorvane Administrators can access this section."),
              texts.end());
}

TEST_F(AdminDashboardTest, AnAdministratorSeesTheFourTabsAndOpensTheReferralQueueOverTheDashboard) {
    start({isQuorvaneAdminProvider.overrideWithValue(true)});
    show(Gtk::make_managed<AdminDashboardPage>());
    auto* content = find<AdminDashboardContent>("admin-dashboard-content");
    ASSERT_NE(content, nullptr);
    Lines tabs;
    for (int i = 0; i < content->tabs().get_n_pages(); ++i)
        tabs.push_back(content->tabs().get_tab_label_text(*content->tabs().get_nth_page(i)));
    EXPECT_EQ(tabs, (Lines{"Overview", "People", "Spaces", "Requests"}));
    EXPECT_EQ(content->tabs().get_current_page(), 0);
    EXPECT_NE(find<AdminOverviewTab>("admin-overview-tab"), nullptr);
    content->selectTab("Spaces");
    settle();
    EXPECT_NE(find<AdminSpacesTab>("admin-spaces-tab"), nullptr);
    auto* referrals = find<Gtk::Button>("admin-referral-queue");
    ASSERT_NE(referrals, nullptr);
    EXPECT_EQ(referrals->get_tooltip_text(), "Referral queue");
    referrals->clicked();
    settle();
    EXPECT_EQ(router_->top()->state.uri.toString(), "/admin/referrals");
    EXPECT_TRUE(router_->canPop());
}

}  // namespace
