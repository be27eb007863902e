// The administrators' analytics: the figures, percentages, grid columns,
// growth series by month, slices, line points and donut angles as tables;
// the painters on an image surface; and both pages in a real window over
// overridden sources: their states, cards, insight rows, ranked spaces,
// menu, refresh, the columns following the window, and the gate.
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <cairomm/surface.h>

#include <cmath>
#include <numbers>

#include "app/providers/spaces/quorvane_admin_provider.h"
#include "app/views/admin/analytics/analytics_charts.h"
#include "app/views/admin/analytics/analytics_figures.h"
#include "app/views/admin/analytics/analytics_pages.h"
#include "app/views/admin/dashboard/admin_console_figures.h"
#include "app/views/admin/providers/admin_spaces_list_provider.h"
#include "app/views/admin/users/user_list_provider.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/test_event_loop.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/admin/answered_source.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/app/widgets/quorvane/widget_tree.h"

using namespace quorvane;
using platform::DateTime;
using platform::ProviderOverride;

namespace {

UserModel member(UserRole role, std::optional<std::string> npi = std::nullopt,
                 std::optional<DateTime> createdAt = std::nullopt) {
    UserModel u;
    u.role = role;
    u.npi = std::move(npi);
    u.createdAt = createdAt;
    return u;
}

AdminSpaceModel spaceOf(std::string name, std::int64_t members, bool isPrivate = false,
                        std::optional<DateTime> createdAt = std::nullopt, bool archived = false) {
    AdminSpaceModel s;
    s.id = "id-" + name;
    s.name = std::move(name);
    s.memberCount = members;
    s.isPrivate = isPrivate;
    s.createdAt = createdAt;
    if (archived) s.archivedAt = DateTime::utc(2026, 5, 1);
    return s;
}

TEST(AnalyticsFigures, OneRoundingServesEveryFigureHalvesAwayFromZero) {
    const struct {
        std::int64_t n, d, scale, rounded;
    } rows[] = {
        {7, 2, 1, 4},    {-7, 2, 1, -4}, {5, 2, 1, 3},     {9, 4, 1, 2},   {1, 8, 100, 13},
        {2, 3, 100, 67}, {1, 3, 100, 33}, {0, 5, 100, 0},  {3, 0, 1, 0},   {7, -2, 1, -4},
    };
    for (const auto& r : rows) EXPECT_EQ(consoleRoundedQuotient(r.n, r.d, r.scale), r.rounded) << r.n << "/" << r.d;
}

TEST(AnalyticsFigures, PercentagesAndGridColumns) {
    EXPECT_EQ(analyticsPercentText(2, 3), "67%");
    EXPECT_EQ(analyticsPercentText(1, 8), "13%") << "12.5 rounds up";
    EXPECT_EQ(analyticsPercentText(3, 3), "100%");
    EXPECT_EQ(analyticsPercentText(0, 0), "0%");
    const std::pair<int, int> widths[] = {{1440, 3}, {1201, 3}, {1200, 2}, {801, 2}, {800, 1}, {0, 1}};
    for (const auto& [width, columns] : widths) EXPECT_EQ(analyticsGridColumns(width), columns) << width;
}

TEST(AnalyticsFigures, EachRoleCountsWhereItBelongs) {
    struct Row {
        std::vector<UserModel> users;
        UserFigures want;
    };
    const Row rows[] = {
        {{}, {}},
        {{member(UserRole::user)}, {.total = 1, .active = 1}},
        {{member(UserRole::disabled)}, {.total = 1}},
        {{member(UserRole::disabled, "1234567890")}, {.total = 1, .verified = 1}},
        {{member(UserRole::admin), member(UserRole::dentist, "1"), member(UserRole::student, ""),
          member(UserRole::disabled)},
         {.total = 4, .active = 3, .admins = 1, .dentists = 1, .students = 1, .verified = 1}},
    };
    for (const Row& r : rows) {
        const UserFigures f = userAnalyticsFigures(r.users);
        EXPECT_EQ(f.total, r.want.total);
        EXPECT_EQ(f.active, r.want.active);
        EXPECT_EQ(f.admins, r.want.admins);
        EXPECT_EQ(f.dentists, r.want.dentists);
        EXPECT_EQ(f.students, r.want.students);
        EXPECT_EQ(f.verified, r.want.verified);
    }
}

TEST(AnalyticsFigures, SpaceFiguresCountTheWholeListAndTheArchivedOnesApart) {
    const SpaceFigures none = spaceAnalyticsFigures({});
    EXPECT_EQ(none.total, 0);
    EXPECT_EQ(none.averageMembers, 0);
    EXPECT_EQ(none.notArchived, 0);
    const SpaceFigures two = spaceAnalyticsFigures({spaceOf("a", 3), spaceOf("b", 4, true, std::nullopt, true)});
    EXPECT_EQ(two.total, 2);
    EXPECT_EQ(two.publicSpaces, 1);
    EXPECT_EQ(two.privateSpaces, 1);
    EXPECT_EQ(two.members, 7);
    EXPECT_EQ(two.averageMembers, 4) << "3.5 rounds up";
    EXPECT_EQ(two.notArchived, 1);
    // Ten spaces, three archived: seven active, never an estimate.
    std::vector<AdminSpaceModel> ten;
    for (int i = 0; i < 10; ++i) ten.push_back(spaceOf("s" + std::to_string(i), 1, false, std::nullopt, i < 3));
    EXPECT_EQ(spaceAnalyticsFigures(ten).notArchived, 7);
}

TEST(AnalyticsFigures, TheTopFiveByMemberCountKeepTheListsOrderForEqualCounts) {
    std::vector<AdminSpaceModel> seven = {spaceOf("a", 4), spaceOf("b", 9), spaceOf("c", 4), spaceOf("d", 1),
                                          spaceOf("e", 12), spaceOf("f", 4), spaceOf("g", 0)};
    std::vector<std::string> names;
    for (const AdminSpaceModel* s : topSpacesByMembers(seven)) names.push_back(s->name);
    EXPECT_EQ(names, (std::vector<std::string>{"e", "b", "a", "c", "f"}));
    EXPECT_EQ(topSpacesByMembers({spaceOf("x", 2)}).size(), 1u);
    EXPECT_TRUE(topSpacesByMembers({}).empty());
}

TEST(AnalyticsFigures, TheGrowthSeriesCountsCreationsByTheEndOfEachOfTheLastTwelveMonths) {
    const DateTime now = DateTime::utc(2026, 12, 15, 10);
    const std::vector<std::optional<DateTime>> times = {
        DateTime::utc(2024, 3, 4),             // before the twelve months
        DateTime::utc(2026, 1, 1),             // the first month
        DateTime::utc(2026, 1, 31, 23, 59),    // still the first month
        DateTime::utc(2026, 6, 10),            // the sixth
        DateTime::utc(2026, 12, 1),            // this month
        std::nullopt,                          // unknown: in the last point only
        DateTime::utc(2027, 2, 1),             // ahead of the clock: in the last point only
    };
    const std::vector<double> series = analyticsGrowthSeries(times, now);
    EXPECT_EQ(series, (std::vector<double>{3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 7}));
    EXPECT_EQ(analyticsGrowthSeries({}, now), std::vector<double>(12, 0.0));
    // January's month ends the year before's December.
    const std::vector<double> january = analyticsGrowthSeries({DateTime::utc(2026, 1, 5)}, DateTime::utc(2026, 1, 20));
    EXPECT_EQ(january, (std::vector<double>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    const std::vector<double> lastYear =
        analyticsGrowthSeries({DateTime::utc(2025, 2, 5)}, DateTime::utc(2026, 1, 20));
    EXPECT_EQ(lastYear, (std::vector<double>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})) << "February is the first month";
}

TEST(AnalyticsFigures, RoleSlicesInTheirOrderAndNoDataWhenNone) {
    const std::vector<UserModel> mixed = {member(UserRole::dentist), member(UserRole::admin), member(UserRole::admin),
                                          member(UserRole::admin), member(UserRole::user)};
    EXPECT_EQ(analyticsRoleSlices(mixed),
              (std::vector<ChartSlice>{{"Admins", 3, 0xFF9C27B0}, {"Dentists", 1, 0xFF2196F3}}));
    const std::vector<ChartSlice> noData{{"No Data", 1, 0xFF9E9E9E}};
    EXPECT_EQ(analyticsRoleSlices({}), noData);
    EXPECT_EQ(analyticsRoleSlices({member(UserRole::user), member(UserRole::user)}), noData);
    EXPECT_EQ(analyticsRoleSlices({member(UserRole::student), member(UserRole::disabled)}),
              (std::vector<ChartSlice>{{"Students", 1, 0xFF4CAF50}, {"Disabled", 1, 0xFFF44336}}));
}

TEST(AnalyticsFigures, MemberCountBandsMeetAtTheirEdges) {
    const struct {
        std::int64_t members;
        const char* band;
    } edges[] = {{0, "Small (\u22645)"},  {5, "Small (\u22645)"},  {6, "Medium (6-20)"},
                 {20, "Medium (6-20)"},   {21, "Large (21-50)"},   {50, "Large (21-50)"},
                 {51, "Extra Large (50+)"}};
    for (const auto& e : edges) {
        const auto slices = analyticsActivitySlices({spaceOf("x", e.members)});
        ASSERT_EQ(slices.size(), 1u) << e.members;
        EXPECT_EQ(slices[0].label, e.band) << e.members;
        EXPECT_EQ(DonutChart::legendLine(slices[0], sliceTotal(slices)), "1 (100%)");
    }
    EXPECT_EQ(analyticsActivitySlices({}), (std::vector<ChartSlice>{{"No Data", 1, 0xFF9E9E9E}}));
    const auto all = analyticsActivitySlices({spaceOf("a", 60), spaceOf("b", 2), spaceOf("c", 30), spaceOf("d", 7)});
    std::vector<std::string> labels;
    for (const auto& s : all) labels.push_back(s.label);
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Small (\u22645)", "Medium (6-20)", "Large (21-50)", "Extra Large (50+)"}));
}

TEST(AnalyticsFigures, LinePointsSpanTheCanvasAndTheLargestTouchesTheTop) {
    const auto points = lineChartPoints({0, 50, 100}, 300, 200);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_DOUBLE_EQ(points[0].x, 0);
    EXPECT_DOUBLE_EQ(points[0].y, 200) << "0 on the bottom edge";
    EXPECT_DOUBLE_EQ(points[1].x, 150);
    EXPECT_DOUBLE_EQ(points[1].y, 100);
    EXPECT_DOUBLE_EQ(points[2].x, 300);
    EXPECT_DOUBLE_EQ(points[2].y, 0) << "the largest on the top edge";
    const auto one = lineChartPoints({5}, 300, 200);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_DOUBLE_EQ(one[0].x, 150);
    EXPECT_DOUBLE_EQ(one[0].y, 0);
    for (const auto& p : lineChartPoints({0, 0}, 300, 200)) EXPECT_DOUBLE_EQ(p.y, 100) << "all zero: the middle";
    EXPECT_TRUE(lineChartPoints({}, 300, 200).empty());
}

TEST(AnalyticsFigures, DonutWedgesStartAtTheTopAndSweepTheirShareClockwise) {
    const std::vector<ChartSlice> slices{{"Admins", 3, 0xFF9C27B0}, {"Dentists", 1, 0xFF2196F3}};
    const auto wedges = donutWedges(slices);
    ASSERT_EQ(wedges.size(), 2u);
    EXPECT_DOUBLE_EQ(wedges[0].start, -std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(wedges[0].sweep, 1.5 * std::numbers::pi);
    EXPECT_DOUBLE_EQ(wedges[1].start, std::numbers::pi);
    EXPECT_DOUBLE_EQ(wedges[1].sweep, 0.5 * std::numbers::pi);
    EXPECT_EQ(DonutChart::legendLine(slices[0], 4), "3 (75%)");
    EXPECT_EQ(DonutChart::legendLine(slices[1], 4), "1 (25%)");
    EXPECT_EQ(DonutChart::legendLine(slices[1], 0), "1 (0%)");
    EXPECT_TRUE(donutWedges({{"None", 0, 0xFF000000}}).empty());
    EXPECT_TRUE(donutWedges({}).empty());
}

// The painters on an image: what is drawn where.
struct Canvas {
    Cairo::RefPtr<Cairo::ImageSurface> surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 300, 200);
    Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create(surface);
    // 0xAARRGGBB of the pixel at (x, y).
    std::uint32_t at(int x, int y) {
        surface->flush();
        const unsigned char* row = surface->get_data() + y * surface->get_stride();
        return reinterpret_cast<const std::uint32_t*>(row)[x];
    }
};

TEST(AnalyticsPainters, TheDonutFillsItsShareFromTheTopAroundAWhiteCentre) {
    uitest::ensureGtk();
    Canvas c;
    paintDonutChart(c.cr, 300, 200, {{"Admins", 3, 0xFF9C27B0}, {"Dentists", 1, 0xFF2196F3}}, "Users");
    // r = 100 - 20 = 80 around (150, 100); the ring runs from 32 to 80.
    // Clockwise from the top, the first three quarters are the first slice.
    EXPECT_EQ(c.at(150 + 60, 100 - 30) & 0xFFFFFF, 0x9C27B0u) << "upper right";
    EXPECT_EQ(c.at(150 + 50, 100 + 40) & 0xFFFFFF, 0x9C27B0u) << "lower right";
    EXPECT_EQ(c.at(150 - 60, 100 + 30) & 0xFFFFFF, 0x9C27B0u) << "lower left";
    EXPECT_EQ(c.at(150 - 50, 100 - 40) & 0xFFFFFF, 0x2196F3u) << "the upper left quarter is the second slice";
    EXPECT_EQ(c.at(150 + 20, 100 + 20) & 0xFFFFFF, 0xFFFFFFu) << "the white centre";
    EXPECT_EQ(c.at(5, 5), 0u) << "nothing outside the ring";
    Canvas empty;
    paintDonutChart(empty.cr, 300, 200, {{"None", 0, 0xFF000000}}, "Total");
    EXPECT_EQ(empty.at(150 - 60, 100 + 30), 0u) << "no counts: nothing drawn";
}

TEST(AnalyticsPainters, TheGrowthLineRisesToTheTopAtItsLargestPoint) {
    uitest::ensureGtk();
    Canvas c;
    paintGrowthChart(c.cr, 300, 200, {0, 100}, 0xFFFF0000, 0xFFFFFFFF);
    // The last point sits at the top right; its dot is ringed white on red.
    EXPECT_EQ(c.at(298, 1) >> 24, 0xFFu) << "the dot at the largest point";
    EXPECT_EQ(c.at(150, 100) & 0xFF0000, 0xFF0000u) << "the line through the middle";
    const std::uint32_t under = c.at(250, 180);
    EXPECT_GT(under >> 24, 0u) << "the area under the line is tinted";
    EXPECT_LT(under >> 24, 0x40u);
    Canvas empty;
    paintGrowthChart(empty.cr, 300, 200, {}, 0xFFFF0000, 0xFFFFFFFF);
    EXPECT_EQ(empty.at(150, 100), 0u);
}

// ---------------------------------------------------------------------------

template <class T>
using AnalyticsSource = testing_admin::AnsweredSource<T>;

class AnalyticsPageTest : public ::testing::Test {
protected:
    struct GtkUp {
        GtkUp() { uitest::ensureGtk(); }
    } gtkUp_;
    platform::TestEventLoop loop_;
    AnalyticsSource<UserList> users;
    AnalyticsSource<std::vector<AdminSpaceModel>> spaces;
    std::unique_ptr<platform::ProviderContainer> container_;
    std::unique_ptr<Gtk::Window> window_;
    std::shared_ptr<platform::Router> router_;
    platform::SnackbarHost* snackbars_ = nullptr;

    void settle() {
        for (int i = 0; i < 4; ++i) {
            loop_.runUntilIdle();
            uitest::pumpGtk();
        }
    }
    void start(std::vector<ProviderOverride> extra = {}) {
        std::vector<ProviderOverride> overrides{users.over(userListProvider), spaces.over(adminSpacesListProvider)};
        for (auto& o : extra) overrides.push_back(std::move(o));
        container_ = std::make_unique<platform::ProviderContainer>(
            platform::ProviderContainer::Options{.overrides = std::move(overrides)});
        window_ = std::make_unique<Gtk::Window>();
        window_->set_default_size(1440, 900);
        platform::ProviderScope::attach(*window_, *container_);
    }
    void show(std::function<Gtk::Widget*()> page, const std::string& location = "/admin/users/analytics") {
        platform::RouterConfig config;
        config.initialLocation = location;
        auto build = [page](platform::RouteContext&, const platform::RouterState&) { return page(); };
        config.routes = {
            {.path = "/admin/users/analytics", .name = "users", .builder = build},
            {.path = "/admin/spaces/analytics", .name = "spaces", .builder = build},
            {.path = "/admin/spaces/:spaceId", .name = "space",
             .builder = [](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                 return Gtk::make_managed<Gtk::Label>("space " + s.pathParameters.at("spaceId"));
             }},
        };
        router_ = platform::Router::create(std::move(config));
        router_->attachContainer(container_.get());
        snackbars_ = Gtk::make_managed<platform::SnackbarHost>();
        snackbars_->add(*platform::createNavigator(router_));
        window_->add(*snackbars_);
        window_->show_all();
        settle();
    }
    template <class T>
    T* find(const std::string& name) {
        for (auto* w : uitest::descendantsOf<Gtk::Widget>(*window_))
            if (w->get_name() == name && w->get_mapped()) return dynamic_cast<T*>(w);
        return nullptr;
    }
    std::vector<std::string> cardTexts(const AnalyticsPage& page) {
        std::vector<std::string> out;
        for (const AnalyticsMetricCard* c : page.grid()->cards())
            out.push_back(c->params().title + " " + c->params().value + " " + c->params().subtitle);
        return out;
    }
    // The display server answers the resize in its own time.
    void resizeTo(int width) {
        window_->resize(width, 900);
        const gint64 until = g_get_monotonic_time() + 3 * G_USEC_PER_SEC;
        while (window_->get_allocated_width() != width && g_get_monotonic_time() < until) {
            gdk_display_sync(gdk_display_get_default());
            settle();
        }
        settle();
    }
};

using Lines = std::vector<std::string>;

UserList listOf(std::vector<UserModel> users) {
    return std::make_shared<const std::vector<UserModel>>(std::move(users));
}

TEST_F(AnalyticsPageTest, TheUserPageLoadsThenShowsItsSixCardsAndInsightsAndRefreshKeepsThemUntilTheAnswer) {
    start();
    UserAnalyticsPage* page = nullptr;
    show([&] { return page = Gtk::make_managed<UserAnalyticsPage>(*container_); });
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->shownState(), "loading");
    EXPECT_EQ(users.fetches, 1);
    std::vector<UserModel> eight = {member(UserRole::admin, "1"), member(UserRole::dentist),
                                    member(UserRole::dentist), member(UserRole::student),
                                    member(UserRole::user),   member(UserRole::user),
                                    member(UserRole::disabled), member(UserRole::disabled)};
    users.answer(listOf(eight));
    settle();
    ASSERT_EQ(page->shownState(), "data");
    EXPECT_EQ(cardTexts(*page), (Lines{"Total Users 8 All registered users", "Active Users 6 75% of total",
                                       "Dentists 2 Licensed professionals", "Students 1 Dental students",
                                       "Verified Users 1 With NPI numbers", "Admins 1 Platform administrators"}));
    EXPECT_EQ(page->grid()->cards()[5]->params().trend, std::optional<std::string>("Stable"));
    EXPECT_NE(page->grid()->cards()[5]->trendPill(), nullptr);
    const auto insights = UserAnalyticsPage::insights(userAnalyticsFigures(eight));
    ASSERT_EQ(insights.size(), 3u);
    EXPECT_EQ(insights[0].title + " " + insights[0].value, "User Activation Rate 75%");
    EXPECT_EQ(insights[1].title + " " + insights[1].value, "Verification Rate 13%");
    EXPECT_EQ(insights[2].title + " " + insights[2].value, "Professional Users 2");
    ASSERT_NE(page->donutChart(), nullptr);
    EXPECT_EQ(page->donutChart()->slices().size(), 4u);
    EXPECT_EQ(page->growthChart()->series().back(), 8);

    // Refresh fetches again; the figures stay until the new list comes.
    dynamic_cast<Gtk::Button*>(find<Gtk::Widget>("admin-analytics-refresh"))->clicked();
    settle();
    EXPECT_EQ(users.fetches, 2);
    EXPECT_EQ(page->shownState(), "data");
    EXPECT_EQ(page->grid()->cards()[0]->params().value, "8");
    users.answer(listOf({}));
    settle();
    EXPECT_EQ(cardTexts(*page)[1], "Active Users 0 0% of total");
    EXPECT_EQ(page->donutChart()->slices(), (std::vector<ChartSlice>{{"No Data", 1, 0xFF9E9E9E}}));
}

TEST_F(AnalyticsPageTest, AFailedListShowsTheErrorAndRetryFetchesAgain) {
    start();
    UserAnalyticsPage* page = nullptr;
    show([&] { return page = Gtk::make_managed<UserAnalyticsPage>(*container_); });
    users.fail("The directory is down today.");
    settle();
    ASSERT_EQ(page->shownState(), "error");
    auto* error = find<Gtk::Widget>("admin-analytics-error");
    ASSERT_NE(error, nullptr);
    bool titled = false;
    for (auto* l : uitest::descendantsOf<Gtk::Label>(*error))
        titled = titled || l->get_text() == "Error loading user analytics";
    EXPECT_TRUE(titled);
    Gtk::Button* retry = nullptr;
    for (auto* b : uitest::descendantsOf<Gtk::Button>(*error))
        if (b->get_mapped()) retry = b;
    ASSERT_NE(retry, nullptr);
    retry->clicked();
    settle();
    EXPECT_EQ(users.fetches, 2);
    users.answer(listOf({member(UserRole::dentist)}));
    settle();
    EXPECT_EQ(page->shownState(), "data");
}

TEST_F(AnalyticsPageTest, TheMenuTellsWhatIsComingForFourSecondsAndNothingElse) {
    start();
    UserAnalyticsPage* page = nullptr;
    show([&] { return page = Gtk::make_managed<UserAnalyticsPage>(*container_); });
    users.answer(listOf({}));
    settle();
    page->_handleMenuAction("export");
    settle();
    EXPECT_EQ(snackbars_->currentMessage(), "Export functionality coming soon");
    loop_.advance(std::chrono::milliseconds(3900));
    settle();
    EXPECT_EQ(snackbars_->currentMessage(), "Export functionality coming soon");
    loop_.advance(std::chrono::milliseconds(200));
    settle();
    EXPECT_EQ(snackbars_->currentMessage(), "");
    page->_handleMenuAction("settings");
    settle();
    EXPECT_EQ(snackbars_->currentMessage(), "Analytics settings coming soon");
    snackbars_->clearSnackbars();
    page->_handleMenuAction("other");
    settle();
    EXPECT_EQ(snackbars_->currentMessage(), "");
    EXPECT_EQ(users.fetches, 1) << "the menu fetches nothing";
}

TEST_F(AnalyticsPageTest, TheGridsColumnsFollowTheWindowsWidth) {
    start();
    UserAnalyticsPage* page = nullptr;
    show([&] { return page = Gtk::make_managed<UserAnalyticsPage>(*container_); });
    users.answer(listOf({member(UserRole::admin)}));
    settle();
    const std::pair<int, int> widths[] = {{1440, 3}, {1000, 2}, {700, 1}, {1300, 3}};
    for (const auto& [width, columns] : widths) {
        resizeTo(width);
        ASSERT_EQ(window_->get_allocated_width(), width);
        EXPECT_EQ(page->grid()->columns(), columns) << width;
        // Cells half again as wide as they are high.
        const Gtk::Widget* cell = page->grid()->cards()[0]->get_parent();
        // The cards move after the window's allocation; then they are laid out.
        const gint64 until = g_get_monotonic_time() + 3 * G_USEC_PER_SEC;
        while (cell->get_allocated_width() <= 1 && g_get_monotonic_time() < until) {
            settle();
            g_usleep(5000);
        }
        const double ratio = static_cast<double>(cell->get_allocated_width()) / cell->get_allocated_height();
        EXPECT_NEAR(ratio, 1.5, 0.05) << width;
    }
}

TEST_F(AnalyticsPageTest, TheSpacePageCountsTheWholeDirectoryAndRanksTheFiveLargest) {
    start();
    SpaceAnalyticsPage* page = nullptr;
    show([&] { return page = Gtk::make_managed<SpaceAnalyticsPage>(*container_); }, "/admin/spaces/analytics");
    ASSERT_EQ(page->shownState(), "loading");
    std::vector<AdminSpaceModel> list;
    for (int i = 0; i < 25; ++i)
        list.push_back(spaceOf("Space " + std::to_string(i), i, i % 4 == 0, std::nullopt, i >= 22));
    spaces.answer(list);
    settle();
    ASSERT_EQ(page->shownState(), "data");
    EXPECT_EQ(cardTexts(*page), (Lines{"Total Spaces 25 All spaces on platform", "Public Spaces 18 72% of total",
                                       "Private Spaces 7 28% of total", "Total Members 300 Across all spaces",
                                       "Avg Members/Space 12 Average engagement", "Active Spaces 22 Not archived"}));
    ASSERT_EQ(page->topRows().size(), 5u);
    // Each row: its rank, the name and the member line (the arrow is an icon).
    Lines shown;
    for (Gtk::Widget* row : page->topRows()) {
        std::string line;
        for (auto* l : uitest::descendantsOf<Gtk::Label>(*row))
            if (!dynamic_cast<MIcon*>(l)) line += (line.empty() ? "" : " | ") + l->get_text();
        shown.push_back(line);
    }
    EXPECT_EQ(shown, (Lines{"1 | Space 24 | 24 members \u2022 Private", "2 | Space 23 | 23 members \u2022 Public",
                            "3 | Space 22 | 22 members \u2022 Public", "4 | Space 21 | 21 members \u2022 Public",
                            "5 | Space 20 | 20 members \u2022 Private"}));
    // 0 to 5, 6 to 20 and 21 to 24 members.
    EXPECT_EQ(page->donutChart()->slices(),
              (std::vector<ChartSlice>{{"Small (\u22645)", 6, 0xFF2196F3}, {"Medium (6-20)", 15, 0xFF4CAF50},
                                       {"Large (21-50)", 4, 0xFFFF9800}}));
    auto* open = find<Gtk::Button>("admin-analytics-open-id-Space 24");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->get_tooltip_text(), "View space details");
    EXPECT_NE(platform::routerOf(*page), nullptr);
    open->clicked();
    settle();
    ASSERT_NE(router_->top(), nullptr);
    EXPECT_EQ(router_->top()->state.name, "space") << "pushed on top of the analytics";
    EXPECT_EQ(router_->top()->state.pathParameters.at("spaceId"), "id-Space 24");
    EXPECT_EQ(router_->pages().size(), 2u);
}

TEST_F(AnalyticsPageTest, NoSpacesYetReadsSoAndRanksNothing) {
    start();
    SpaceAnalyticsPage* page = nullptr;
    show([&] { return page = Gtk::make_managed<SpaceAnalyticsPage>(*container_); }, "/admin/spaces/analytics");
    spaces.answer({});
    settle();
    ASSERT_EQ(page->shownState(), "data");
    EXPECT_EQ(cardTexts(*page)[1], "Public Spaces 0 No spaces yet");
    EXPECT_EQ(cardTexts(*page)[2], "Private Spaces 0 No spaces yet");
    EXPECT_EQ(cardTexts(*page)[4], "Avg Members/Space 0 Average engagement");
    EXPECT_TRUE(page->topRows().empty());
}

TEST_F(AnalyticsPageTest, AMemberWhoIsNoAdministratorIsDeniedBothPagesAndNothingIsFetched) {
    const struct {
        std::function<Gtk::Widget*()> route;
        const char* denial;
    } rows[] = {
        {userAnalyticsRoute, "Access denied. Only Quorvane Administrators can access user analytics."},
        {spaceAnalyticsRoute, "Access denied. Only Quorvane Administrators can access space analytics."},
    };
    for (const auto& row : rows) {
        window_.reset();
        start({isQuorvaneAdminProvider.overrideWithValue(false)});
        show(row.route);
        bool said = false;
        for (auto* l : uitest::descendantsOf<Gtk::Label>(*window_)) said = said || l->get_text() == row.denial;
        EXPECT_TRUE(said) << row.denial;
        EXPECT_EQ(users.fetches + spaces.fetches, 0);
    }
    window_.reset();
    start({isQuorvaneAdminProvider.overrideWithValue(true)});
    show(spaceAnalyticsRoute, "/admin/spaces/analytics");
    EXPECT_NE(find<SpaceAnalyticsPage>("space-analytics-page"), nullptr);
    EXPECT_EQ(spaces.fetches, 1);
}

}  // namespace
