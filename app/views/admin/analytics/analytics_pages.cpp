#include "app/views/admin/analytics/analytics_pages.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include <chrono>

#include "app/config/router/records/admin.h"
#include "app/config/theme/theme_style.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/views/admin/admin_scope.h"
#include "app/views/admin/analytics/analytics_charts.h"
#include "app/views/admin/providers/admin_spaces_list_provider.h"
#include "app/views/admin/users/user_list_provider.h"
#include "app/views/shared/widgets/shared_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/state_views.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/popover_menu.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

constexpr Color kAnalyticsPrimaryFallback = 0xFF3727BF;
constexpr Color kAnalyticsGreen = 0xFF4CAF50;
constexpr Color kAnalyticsBlue = 0xFF2196F3;
constexpr Color kAnalyticsOrange = 0xFFFF9800;
constexpr Color kAnalyticsPurple = 0xFF9C27B0;
constexpr Color kAnalyticsRed = 0xFFF44336;
constexpr Color kAnalyticsAmber = 0xFFFFC107;
constexpr Color kAnalyticsGrey = 0xFF9E9E9E;
constexpr Color kAnalyticsBrown = 0xFF795548;
constexpr int kAnalyticsSpacing = 16;

// The cell's height follows its width, 1.5 to 1, never below what the card needs.
class AnalyticsCell : public Gtk::Box {
public:
    AnalyticsCell() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {}

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        Gtk::Box::get_preferred_height_for_width_vfunc(width, minimum, natural);
        const int wanted = static_cast<int>(width / 1.5);
        minimum = std::max(minimum, wanted);
        natural = std::max(natural, wanted);
    }
};

Gtk::Label* analyticsLabel(const std::string& text, const char* styleClass) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

std::string wholeText(std::int64_t n) { return std::to_string(n); }

Gtk::Widget* insightRow(const UserAnalyticsPage::Insight& insight) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->get_style_context()->add_class("admin-analytics-insight");
    auto* tile = Gtk::make_managed<Gtk::Box>();
    tile->get_style_context()->add_class("admin-analytics-insight-tile");
    addWidgetCss(*tile, "* { background-color: " + insight.color.withOpacity(0.1).css() + "; }");
    auto* glyph = Gtk::make_managed<MIcon>(insight.icon, 20);
    addWidgetCss(*glyph, "* { color: " + insight.color.css() + "; }");
    a11y::exclude(*glyph);
    tile->pack_start(*glyph, Gtk::PACK_SHRINK);
    tile->set_valign(Gtk::ALIGN_START);
    row->pack_start(*tile, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    line->pack_start(*analyticsLabel(insight.title, "admin-console-strong"), Gtk::PACK_EXPAND_WIDGET);
    auto* value = analyticsLabel(insight.value, "admin-console-strong");
    value->set_xalign(1);
    addWidgetCss(*value, "* { color: " + insight.color.css() + "; }");
    line->pack_end(*value, Gtk::PACK_SHRINK);
    texts->pack_start(*line, Gtk::PACK_SHRINK);
    auto* description = analyticsLabel(insight.description, "admin-console-muted");
    description->set_line_wrap(true);
    texts->pack_start(*description, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    a11y::setName(*row, insight.title + ": " + insight.value);
    return row;
}

Color rankColor(int rank) {
    switch (rank) {
        case 1: return kAnalyticsAmber;
        case 2: return kAnalyticsGrey;
        case 3: return kAnalyticsBrown;
        default: return kAnalyticsBlue;
    }
}

}  // namespace

// ---------------------------------------------------------------------------

AnalyticsMetricGrid::AnalyticsMetricGrid(std::vector<AnalyticsMetricCard::Params> cards) {
    set_name("admin-analytics-grid");
    set_column_homogeneous(true);
    set_row_spacing(kAnalyticsSpacing);
    set_column_spacing(kAnalyticsSpacing);
    for (auto& params : cards) {
        auto* cell = Gtk::make_managed<AnalyticsCell>();
        auto* card = Gtk::make_managed<AnalyticsMetricCard>(std::move(params));
        cell->pack_start(*card, Gtk::PACK_EXPAND_WIDGET);
        cell->set_hexpand(true);
        cards_.push_back(card);
        cells_.push_back(cell);
    }
    layOut(_getGridCrossAxisCount(*this));
    signal_hierarchy_changed().connect([this](Gtk::Widget*) { follow(); });
}

AnalyticsMetricGrid::~AnalyticsMetricGrid() {
    lifetime_.end();
    followConnection_.disconnect();
}

int AnalyticsMetricGrid::_getGridCrossAxisCount(const Gtk::Widget& context) {
    const Gtk::Widget* top = context.get_toplevel();
    const auto* window = dynamic_cast<const Gtk::Window*>(top);
    if (window == nullptr) return analyticsGridColumns(0);
    return analyticsGridColumns(window->get_allocated_width());
}

// The toplevel's width decides; the cards move once that allocation is
// over, never inside it.
void AnalyticsMetricGrid::follow() {
    Gtk::Widget* top = get_toplevel();
    if (!dynamic_cast<Gtk::Window*>(top)) top = nullptr;
    if (top == followed_) return;
    followConnection_.disconnect();
    followed_ = top;
    if (top == nullptr) return;
    auto alive = lifetime_.token();
    followConnection_ = top->signal_size_allocate().connect([this, alive](Gtk::Allocation&) {
        if (!alive || _getGridCrossAxisCount(*this) == columns_) return;
        Glib::signal_idle().connect_once([this, alive] {
            if (alive) layOut(_getGridCrossAxisCount(*this));
        });
    });
    layOut(_getGridCrossAxisCount(*this));
}

void AnalyticsMetricGrid::layOut(int columns) {
    if (columns == columns_) return;
    columns_ = columns;
    // Each cell is held while it moves, so taking it out does not free it.
    for (Gtk::Widget* cell : cells_) {
        cell->reference();
        if (cell->get_parent() == this) remove(*cell);
    }
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        attach(*cells_[i], static_cast<int>(i) % columns, static_cast<int>(i) / columns);
        cells_[i]->unreference();
    }
    show_all();
}

// ---------------------------------------------------------------------------

AnalyticsPage::AnalyticsPage(const std::string& title, std::string errorTitle)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), errorTitle_(std::move(errorTitle)) {
    auto* bar = PageBar::withBack(title, *this);
    auto* refreshButton = Gtk::make_managed<MIconButton>(
        MIconButton::Params{.icon = "refresh", .tooltip = "Refresh Data", .onPressed = [this] { refresh(); }});
    refreshButton->set_name("admin-analytics-refresh");
    auto* menu = Gtk::make_managed<MIconButton>(MIconButton::Params{.icon = "more_vert", .tooltip = "More options"});
    menu->set_name("admin-analytics-menu");
    menu->set_sensitive(true);
    auto alive = lifetime_.token();
    menu->signal_clicked().connect([this, menu, alive] {
        std::vector<platform::MenuItem> items{
            {.id = "export",
             .label = "Export Data",
             .icon = "document-save-symbolic",
             .name = "admin-analytics-export"},
            {.id = "settings",
             .label = "Analytics Settings",
             .icon = "preferences-system-symbolic",
             .name = "admin-analytics-settings"},
        };
        auto picked = platform::showPopoverMenu(*menu, std::move(items));
        picked.then([this, alive](const std::optional<std::string>& key) {
            if (alive && key) _handleMenuAction(*key);
        }).ignore();
    });
    menu_ = menu;
    bar->pack_end(*menu, Gtk::PACK_SHRINK);
    bar->pack_end(*refreshButton, Gtk::PACK_SHRINK);
    pack_start(*bar, Gtk::PACK_SHRINK);

    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_name("admin-analytics-loading");
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    a11y::setName(*spinner, "Loading analytics");
    body_.add(*spinner, "loading");
    body_.set_vexpand(true);
    pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

AnalyticsPage::~AnalyticsPage() { lifetime_.end(); }

void AnalyticsPage::_handleMenuAction(const std::string& key) {
    const char* text = nullptr;
    if (key == "export") text = "Export functionality coming soon";
    else if (key == "settings") text = "Analytics settings coming soon";
    if (text == nullptr) return;
    WidgetSnackBarContext context(*this);
    SnackBarMessenger::showInfo(context, text, std::chrono::milliseconds(4000));
}

void AnalyticsPage::showError(const std::exception_ptr& error) {
    shownState_ = "error";
    if (Gtk::Widget* old = body_.get_child_by_name("error")) platform::discardChild(body_, *old);
    auto* view = Gtk::make_managed<ErrorStateView>(ErrorStateView::Params{
        .title = errorTitle_, .error = error, .onRetry = [this] { refresh(); }, .icon = "error_outline"});
    view->set_name("admin-analytics-error");
    body_.add(*view, "error");
    view->show_all();
    body_.set_visible_child("error");
}

void AnalyticsPage::showDashboard(const std::vector<Gtk::Widget*>& sections) {
    shownState_ = "data";
    if (Gtk::Widget* old = body_.get_child_by_name("data")) platform::discardChild(body_, *old);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 24);
    column->set_margin_start(kAnalyticsSpacing);
    column->set_margin_end(kAnalyticsSpacing);
    column->set_margin_top(kAnalyticsSpacing);
    column->set_margin_bottom(kAnalyticsSpacing);
    for (Gtk::Widget* s : sections) column->pack_start(*s, Gtk::PACK_SHRINK);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_name("admin-analytics-dashboard");
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->add(*column);
    body_.add(*scroll, "data");
    scroll->show_all();
    body_.set_visible_child("data");
}

Gtk::Widget* AnalyticsPage::gridSection(const std::string& heading, Gtk::Widget& grid) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    box->pack_start(*analyticsLabel(heading, "admin-analytics-section-title"), Gtk::PACK_SHRINK);
    box->pack_start(grid, Gtk::PACK_SHRINK);
    return box;
}

Gtk::Widget* AnalyticsPage::section(const std::string& heading, const std::string& icon, const std::string& cardTitle,
                                    Gtk::Widget& content) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    box->pack_start(*analyticsLabel(heading, "admin-analytics-section-title"), Gtk::PACK_SHRINK);
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    card->get_style_context()->add_class("admin-analytics-card");
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 20);
    glyph->get_style_context()->add_class("admin-console-accent");
    a11y::exclude(*glyph);
    header->pack_start(*glyph, Gtk::PACK_SHRINK);
    header->pack_start(*analyticsLabel(cardTitle, "admin-console-strong"), Gtk::PACK_SHRINK);
    card->pack_start(*header, Gtk::PACK_SHRINK);
    card->pack_start(content, Gtk::PACK_SHRINK);
    box->pack_start(*card, Gtk::PACK_SHRINK);
    return box;
}

// ---------------------------------------------------------------------------

std::vector<AnalyticsMetricCard::Params> UserAnalyticsPage::cards(const UserFigures& f, Color primary) {
    return {
        {.title = "Total Users", .value = wholeText(f.total), .subtitle = "All registered users", .icon = "people",
         .color = primary},
        {.title = "Active Users",
         .value = wholeText(f.active),
         .subtitle = analyticsPercentText(f.active, f.total) + " of total",
         .icon = "check_circle",
         .color = kAnalyticsGreen},
        {.title = "Dentists", .value = wholeText(f.dentists), .subtitle = "Licensed professionals",
         .icon = "medical_services", .color = kAnalyticsBlue},
        {.title = "Students", .value = wholeText(f.students), .subtitle = "Dental students", .icon = "school",
         .color = kAnalyticsOrange},
        {.title = "Verified Users", .value = wholeText(f.verified), .subtitle = "With NPI numbers", .icon = "verified",
         .color = kAnalyticsPurple},
        {.title = "Admins",
         .value = wholeText(f.admins),
         .subtitle = "Platform administrators",
         .icon = "admin_panel_settings",
         .color = kAnalyticsRed,
         .trend = std::string("Stable"),
         .trendDirection = TrendDirection::stable},
    };
}

std::vector<UserAnalyticsPage::Insight> UserAnalyticsPage::insights(const UserFigures& f) {
    return {
        {"User Activation Rate", analyticsPercentText(f.active, f.total), "Percentage of users with active accounts",
         "check_circle", kAnalyticsGreen},
        {"Verification Rate", analyticsPercentText(f.verified, f.total),
         "Percentage of users with verified credentials", "verified", kAnalyticsBlue},
        {"Professional Users", wholeText(f.dentists), "Licensed dental professionals on platform", "medical_services",
         kAnalyticsPurple},
    };
}

UserAnalyticsPage::UserAnalyticsPage(platform::ProviderContainer& container)
    : AnalyticsPage("User Analytics", "Error loading user analytics"), container_(container) {
    set_name("user-analytics-page");
    follow(container_, userListProvider, [this](const UserList& users) {
        show(users ? *users : std::vector<UserModel>{});
    });
}

void UserAnalyticsPage::refresh() { platform::invalidate(container_, userListProvider); }

void UserAnalyticsPage::show(const std::vector<UserModel>& users) {
    const UserFigures figures = userAnalyticsFigures(users);
    const Color primary = AppColorsContext::namedColor(*this, "primary", kAnalyticsPrimaryFallback);
    grid_ = Gtk::make_managed<AnalyticsMetricGrid>(cards(figures, primary));
    growth_ = Gtk::make_managed<UserGrowthChart>(users, platform::Clock::system().now());
    donut_ = Gtk::make_managed<UserRoleDistributionChart>(users);
    auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    rows->set_name("admin-analytics-insights");
    for (const Insight& insight : insights(figures)) rows->pack_start(*insightRow(insight), Gtk::PACK_SHRINK);
    showDashboard({gridSection("User Overview", *grid_),
                   section("User Growth", "trending_up", "User Registration Over Time", *growth_),
                   section("Role Distribution", "pie_chart", "User Roles Breakdown", *donut_),
                   section("Activity Insights", "insights", "Key Metrics", *rows)});
}

// ---------------------------------------------------------------------------

std::vector<AnalyticsMetricCard::Params> SpaceAnalyticsPage::cards(const SpaceFigures& f, Color primary) {
    const auto share = [&f](std::int64_t n) {
        return f.total == 0 ? std::string("No spaces yet") : analyticsPercentText(n, f.total) + " of total";
    };
    return {
        {.title = "Total Spaces", .value = wholeText(f.total), .subtitle = "All spaces on platform", .icon = "groups",
         .color = primary},
        {.title = "Public Spaces", .value = wholeText(f.publicSpaces), .subtitle = share(f.publicSpaces),
         .icon = "public", .color = kAnalyticsGreen},
        {.title = "Private Spaces", .value = wholeText(f.privateSpaces), .subtitle = share(f.privateSpaces),
         .icon = "lock", .color = kAnalyticsOrange},
        {.title = "Total Members", .value = wholeText(f.members), .subtitle = "Across all spaces", .icon = "people",
         .color = kAnalyticsBlue},
        {.title = "Avg Members/Space", .value = wholeText(f.averageMembers), .subtitle = "Average engagement",
         .icon = "trending_up", .color = kAnalyticsPurple},
        {.title = "Active Spaces", .value = wholeText(f.notArchived), .subtitle = "Not archived", .icon = "flash_on",
         .color = kAnalyticsAmber},
    };
}

SpaceAnalyticsPage::SpaceAnalyticsPage(platform::ProviderContainer& container)
    : AnalyticsPage("Space Analytics", "Error loading analytics"), container_(container) {
    set_name("space-analytics-page");
    follow(container_, adminSpacesListProvider, [this](const std::vector<AdminSpaceModel>& spaces) { show(spaces); });
}

void SpaceAnalyticsPage::refresh() { platform::invalidate(container_, adminSpacesListProvider); }

Gtk::Widget* SpaceAnalyticsPage::rankedRow(int rank, const AdminSpaceModel& space) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->set_name("admin-analytics-top-" + std::to_string(rank));
    row->get_style_context()->add_class("admin-analytics-top-row");
    const Color color = rankColor(rank);
    auto* badge = Gtk::make_managed<Gtk::Label>(std::to_string(rank));
    badge->set_name("admin-analytics-rank");
    badge->get_style_context()->add_class("admin-analytics-rank");
    badge->set_size_request(32, 32);
    badge->set_valign(Gtk::ALIGN_CENTER);
    addWidgetCss(*badge, "* { background-color: " + color.withOpacity(0.1).css() + "; border: 1px solid " +
                             color.css() + "; color: " + color.css() + "; }");
    row->pack_start(*badge, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* name = analyticsLabel(space.name, "admin-console-strong");
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    texts->pack_start(*name, Gtk::PACK_SHRINK);
    const std::string line =
        std::to_string(space.memberCount) + " members \u2022 " + (space.isPrivate ? "Private" : "Public");
    texts->pack_start(*analyticsLabel(line, "admin-console-muted"), Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    const std::string id = space.id;
    auto* open = Gtk::make_managed<MIconButton>(MIconButton::Params{
        .icon = "arrow_forward", .tooltip = "View space details", .onPressed = [this, id] {
            AdminSpaceDetailPageRoute route;
            route.spaceId = id;
            if (platform::Router* router = platform::routerOf(*this)) (void)router->push(route.location());
        }});
    open->set_name("admin-analytics-open-" + space.id);
    open->set_valign(Gtk::ALIGN_CENTER);
    a11y::setName(*open, "View space details: " + space.name);
    row->pack_end(*open, Gtk::PACK_SHRINK);
    return row;
}

void SpaceAnalyticsPage::show(const std::vector<AdminSpaceModel>& spaces) {
    const SpaceFigures figures = spaceAnalyticsFigures(spaces);
    const Color primary = AppColorsContext::namedColor(*this, "primary", kAnalyticsPrimaryFallback);
    grid_ = Gtk::make_managed<AnalyticsMetricGrid>(cards(figures, primary));
    growth_ = Gtk::make_managed<SpaceGrowthChart>(spaces, platform::Clock::system().now());
    donut_ = Gtk::make_managed<SpaceActivityChart>(spaces);
    auto* ranked = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    ranked->set_name("admin-analytics-top-spaces");
    topRows_.clear();
    int rank = 0;
    for (const AdminSpaceModel* s : topSpacesByMembers(spaces)) {
        Gtk::Widget* row = rankedRow(++rank, *s);
        topRows_.push_back(row);
        ranked->pack_start(*row, Gtk::PACK_SHRINK);
    }
    showDashboard({gridSection("Overview", *grid_),
                   section("Growth Trends", "trending_up", "Space Creation Over Time", *growth_),
                   section("Activity Analysis", "analytics", "Member Distribution", *donut_),
                   section("Top Performing Spaces", "star", "By Member Count", *ranked)});
}

Gtk::Widget* userAnalyticsRoute() {
    return adminGatedPage("access user analytics",
                          [](platform::ProviderContainer& c) { return Gtk::make_managed<UserAnalyticsPage>(c); });
}

Gtk::Widget* spaceAnalyticsRoute() {
    return adminGatedPage("access space analytics",
                          [](platform::ProviderContainer& c) { return Gtk::make_managed<SpaceAnalyticsPage>(c); });
}

}  // namespace quorvane
