#include "app/views/admin/dashboard/admin_overview_tab.h"

#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>

#include "app/config/router/records/admin.h"
#include "app/providers/analytics/analytics_providers.h"
#include "app/repositories/waitlist/waitlist_providers.h"
#include "app/views/admin/admin_scope.h"
#include "app/views/admin/dashboard/admin_console_figures.h"
#include "app/views/admin/dashboard/admin_dashboard_widgets.h"
#include "app/views/shared/widgets/shared_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

constexpr Color kOverviewBlue = 0xFF2196F3;
constexpr Color kOverviewPurple = 0xFF9C27B0;
constexpr Color kOverviewOrange = 0xFFFF9800;
constexpr Color kOverviewIndigo = 0xFF3F51B5;
constexpr Color kOverviewGrey = 0xFF9E9E9E;

struct MetricSlot {
    const char* title;
    const char* subtitle;
    const char* icon;
    Color color;
};

const MetricSlot kMetricSlots[4] = {
    {"Total Users", "Registered accounts", "people", kOverviewBlue},
    {"Total Spaces", "Active communities", "groups", kOverviewPurple},
    {"Total Cases", "Medical cases shared", "medical_services", kOverviewOrange},
    {"Messages", "Total messages sent", "message", kOverviewIndigo},
};

AnalyticsMetricCard::Params loadingCard(const MetricSlot& slot) {
    return {.title = slot.title, .value = "...", .subtitle = "Loading...", .icon = slot.icon, .color = slot.color};
}

AnalyticsMetricCard::Params failedCard(const MetricSlot& slot) {
    return {.title = slot.title, .value = "-", .subtitle = "Failed to load", .icon = slot.icon, .color = kOverviewGrey};
}

AnalyticsMetricCard::Params figureCard(const MetricSlot& slot, std::int64_t n) {
    return {.title = slot.title,
            .value = AdminOverviewTab::_formatNumber(n),
            .subtitle = slot.subtitle,
            .icon = slot.icon,
            .color = slot.color};
}

Gtk::Box* sectionHeader(const std::string& icon, const std::string& title) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 22);
    glyph->get_style_context()->add_class("admin-console-accent");
    row->pack_start(*glyph, Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>(title);
    label->get_style_context()->add_class("admin-console-heading");
    row->pack_start(*label, Gtk::PACK_SHRINK);
    return row;
}

void overviewGo(Gtk::Widget& near, const std::string& location) {
    if (platform::Router* router = platform::routerOf(near)) router->go(location);
}

Gtk::Button* quickActionCard(const std::string& name, const std::string& icon, const std::string& label, Color color,
                             std::function<void()> onTap) {
    auto* card = Gtk::make_managed<Gtk::Button>();
    card->set_name(name);
    card->get_style_context()->add_class("admin-quick-action");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    row->pack_start(*adminIconTile(icon, color), Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>(label);
    text->get_style_context()->add_class("admin-console-strong");
    row->pack_start(*text, Gtk::PACK_SHRINK);
    card->add(*row);
    card->signal_clicked().connect(std::move(onTap));
    a11y::setName(*card, label);
    return card;
}

}  // namespace

// ---------------------------------------------------------------------------

std::string AnalyticsMetricCard::trendIcon(TrendDirection direction) {
    switch (direction) {
        case TrendDirection::up: return "trending_up";
        case TrendDirection::down: return "trending_down";
        case TrendDirection::stable: break;
    }
    return "trending_flat";
}

std::optional<Color> AnalyticsMetricCard::trendColor(TrendDirection direction) {
    switch (direction) {
        case TrendDirection::up: return Color(0xFF4CAF50);
        case TrendDirection::down: return Color(0xFFF44336);
        case TrendDirection::stable: break;
    }
    return std::nullopt;
}

AnalyticsMetricCard::AnalyticsMetricCard(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), params_(std::move(params)) {
    get_style_context()->add_class("admin-metric-card");
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    top->pack_start(*adminIconTile(params_.icon, params_.color), Gtk::PACK_SHRINK);
    if (params_.trend) {
        auto* pill = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        pill->get_style_context()->add_class("admin-metric-trend");
        auto* glyph = Gtk::make_managed<MIcon>(trendIcon(params_.trendDirection), 14);
        auto* text = Gtk::make_managed<Gtk::Label>(*params_.trend);
        pill->pack_start(*glyph, Gtk::PACK_SHRINK);
        pill->pack_start(*text, Gtk::PACK_SHRINK);
        if (auto color = trendColor(params_.trendDirection)) {
            addWidgetCss(*pill, "* { background-color: " + color->withOpacity(0.1).css() + "; }");
            addWidgetCss(*glyph, "* { color: " + color->css() + "; }");
            addWidgetCss(*text, "* { color: " + color->css() + "; }");
        } else {
            pill->get_style_context()->add_class("admin-metric-trend-stable");
        }
        pill->set_valign(Gtk::ALIGN_START);
        top->pack_end(*pill, Gtk::PACK_SHRINK);
        trendPill_ = pill;
    }
    pack_start(*top, Gtk::PACK_SHRINK);
    auto* value = Gtk::make_managed<Gtk::Label>(params_.value);
    value->set_name("admin-metric-value");
    value->set_xalign(0);
    value->get_style_context()->add_class("admin-metric-value");
    addWidgetCss(*value, "* { color: " + params_.color.css() + "; }");
    pack_start(*value, Gtk::PACK_SHRINK);
    auto* title = Gtk::make_managed<Gtk::Label>(params_.title);
    title->set_xalign(0);
    title->get_style_context()->add_class("admin-metric-title");
    pack_start(*title, Gtk::PACK_SHRINK);
    auto* subtitle = Gtk::make_managed<Gtk::Label>(params_.subtitle);
    subtitle->set_xalign(0);
    subtitle->set_line_wrap(true);
    subtitle->set_lines(2);
    subtitle->set_ellipsize(Pango::ELLIPSIZE_END);
    subtitle->get_style_context()->add_class("admin-console-muted");
    pack_start(*subtitle, Gtk::PACK_SHRINK);
    a11y::setName(*this, params_.title + ": " + params_.value);
    show_all_children();
}

// ---------------------------------------------------------------------------

std::string AdminOverviewTab::_formatNumber(std::int64_t n) { return consoleCompactNumber(n); }

void AdminOverviewTab::_refreshAllData(platform::ProviderContainer& container) {
    container.invalidate(platformStatsProvider.def());
    container.invalidate(contentStatsProvider.def());
    container.invalidate(activityStatsProvider.def());
}

std::string AdminOverviewTab::alertTitle(int pending) {
    return std::to_string(pending) + " Pending Application" + (pending == 1 ? "" : "s");
}

AdminOverviewTab::AdminOverviewTab(platform::ProviderContainer* container)
    : container_(container),
      column_(Gtk::ORIENTATION_VERTICAL, 16),
      grid_(Gtk::ORIENTATION_VERTICAL, 0),
      alertSlot_(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("admin-overview-tab");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    column_.set_margin_start(16);
    column_.set_margin_end(16);
    column_.set_margin_top(16);
    column_.set_margin_bottom(16);

    auto* header = sectionHeader("analytics", "Platform Metrics");
    auto* refresh = Gtk::make_managed<Gtk::Button>();
    refresh->set_name("admin-overview-refresh");
    refresh->add(*Gtk::make_managed<MIcon>("refresh", 20));
    refresh->set_relief(Gtk::RELIEF_NONE);
    refresh->set_tooltip_text("Refresh Statistics");
    a11y::setName(*refresh, "Refresh Statistics");
    refresh->signal_clicked().connect([this] {
        if (container_) _refreshAllData(*container_);
    });
    header->pack_end(*refresh, Gtk::PACK_SHRINK);
    column_.pack_start(*header, Gtk::PACK_SHRINK);
    column_.pack_start(grid_, Gtk::PACK_SHRINK);
    column_.pack_start(alertSlot_, Gtk::PACK_SHRINK);

    column_.pack_start(*sectionHeader("flash_on", "Quick Actions"), Gtk::PACK_SHRINK);
    auto* actions = Gtk::make_managed<Gtk::FlowBox>();
    actions->set_selection_mode(Gtk::SELECTION_NONE);
    actions->set_homogeneous(false);
    actions->set_column_spacing(12);
    actions->set_row_spacing(12);
    // Packed at the start: both cards on one line while it has room for them.
    actions->set_min_children_per_line(2);
    actions->set_max_children_per_line(8);
    actions->set_halign(Gtk::ALIGN_START);
    actions->add(*quickActionCard("admin-quick-review-applications", "pending_actions", "Review Applications",
                                  kOverviewOrange, [this] { overviewGo(*this, WaitlistManagementPageRoute{}.location()); }));
    actions->add(*quickActionCard("admin-quick-invite-user", "person_add", "Invite User", kOverviewBlue,
                                  [this] { overviewGo(*this, UserInvitationPageRoute{}.location()); }));
    for (Gtk::Widget* child : actions->get_children()) child->set_halign(Gtk::ALIGN_START);
    column_.pack_start(*actions, Gtk::PACK_SHRINK);

    add(column_);
    renderGrid();
    show_all();
    adminBuildWhenScoped(*this, container_, lifetime_, [this](platform::ProviderContainer& c) { build(c); });
}

AdminOverviewTab::~AdminOverviewTab() { lifetime_.end(); }

const AnalyticsMetricCard* AdminOverviewTab::card(int slot) const {
    return slot >= 0 && slot < 4 ? cards_[slot] : nullptr;
}

void AdminOverviewTab::build(platform::ProviderContainer& container) {
    container_ = &container;
    auto rerender = [this](const auto&) { renderGrid(); };
    // The three sources are watched at once, so they load in parallel.
    platform::ProviderBinding::watch(*this, container, platformStatsProvider, rerender);
    platform::ProviderBinding::watch(*this, container, contentStatsProvider, rerender);
    platform::ProviderBinding::watch(*this, container, activityStatsProvider, rerender);
    platform::ProviderBinding::watch(*this, container, pendingApplicationsCountProvider, [this](const auto& v) {
        const bool shown = std::string(adminStateOf(v)) == "data";
        renderAlert(shown ? std::optional<int>(*v.valueOrNull()) : std::nullopt);
    });
}

void AdminOverviewTab::renderGrid() {
    for (Gtk::Widget* child : grid_.get_children()) platform::discardChild(grid_, *child);
    for (auto*& c : cards_) c = nullptr;
    AnalyticsMetricCard::Params params[4] = {loadingCard(kMetricSlots[0]), loadingCard(kMetricSlots[1]),
                                             loadingCard(kMetricSlots[2]), loadingCard(kMetricSlots[3])};
    gridState_ = "loading";
    if (container_) {
        const auto platformStats = platform::read(*container_, platformStatsProvider);
        gridState_ = adminStateOf(platformStats);
        if (gridState_ == "data") {
            const PlatformStatsModel* stats = platformStats.valueOrNull();
            params[0] = figureCard(kMetricSlots[0], stats->totalUsers);
            params[1] = figureCard(kMetricSlots[1], stats->totalSpaces);
            const auto content = platform::read(*container_, contentStatsProvider);
            const std::string contentState = adminStateOf(content);
            if (contentState == "data")
                params[2] = figureCard(kMetricSlots[2], content.valueOrNull()->totalCases);
            else if (contentState == "error")
                params[2] = failedCard(kMetricSlots[2]);
            const auto activity = platform::read(*container_, activityStatsProvider);
            const std::string activityState = adminStateOf(activity);
            if (activityState == "data")
                params[3] = figureCard(kMetricSlots[3], activity.valueOrNull()->totalMessages);
            else if (activityState == "error")
                params[3] = failedCard(kMetricSlots[3]);
        }
    }
    if (gridState_ == "error") {
        auto* banner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        banner->set_name("admin-overview-error");
        banner->get_style_context()->add_class("admin-error-banner");
        banner->pack_start(*Gtk::make_managed<MIcon>("error_outline", 22), Gtk::PACK_SHRINK);
        auto* text = Gtk::make_managed<Gtk::Label>("Failed to load statistics. Tap refresh to try again.");
        text->set_xalign(0);
        text->set_line_wrap(true);
        banner->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        auto* retry = Gtk::make_managed<Gtk::Button>();
        retry->set_name("admin-overview-retry");
        retry->set_relief(Gtk::RELIEF_NONE);
        retry->add(*Gtk::make_managed<MIcon>("refresh", 20));
        retry->set_tooltip_text("Retry loading statistics");
        a11y::setName(*retry, "Retry loading statistics");
        retry->signal_clicked().connect([this] {
            if (container_) _refreshAllData(*container_);
        });
        banner->pack_start(*retry, Gtk::PACK_SHRINK);
        grid_.pack_start(*banner, Gtk::PACK_SHRINK);
    } else {
        auto* table = Gtk::make_managed<Gtk::Grid>();
        table->set_name("admin-overview-metrics");
        table->set_column_homogeneous(true);
        table->set_column_spacing(12);
        table->set_row_spacing(12);
        for (int i = 0; i < 4; ++i) {
            cards_[i] = Gtk::make_managed<AnalyticsMetricCard>(params[i]);
            cards_[i]->set_hexpand(true);
            table->attach(*cards_[i], i % 2, i / 2);
        }
        grid_.pack_start(*table, Gtk::PACK_SHRINK);
    }
    grid_.show_all();
}

void AdminOverviewTab::renderAlert(const std::optional<int>& pending) {
    for (Gtk::Widget* child : alertSlot_.get_children()) platform::discardChild(alertSlot_, *child);
    alert_ = nullptr;
    if (!pending || *pending == 0) return;
    const int n = *pending;
    auto* card = Gtk::make_managed<Gtk::Button>();
    card->set_name("admin-overview-alert");
    card->get_style_context()->add_class("admin-alert-card");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->pack_start(*Gtk::make_managed<MIcon>("pending_actions", 24), Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>(alertTitle(n));
    title->set_xalign(0);
    title->get_style_context()->add_class("admin-console-strong");
    auto* line = Gtk::make_managed<Gtk::Label>("Review and approve registration requests");
    line->set_xalign(0);
    text->pack_start(*title, Gtk::PACK_SHRINK);
    text->pack_start(*line, Gtk::PACK_SHRINK);
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    row->pack_start(*Gtk::make_managed<MIcon>("arrow_forward", 20), Gtk::PACK_SHRINK);
    card->add(*row);
    a11y::setName(*card, std::to_string(n) + " pending applications. Tap to review.");
    card->signal_clicked().connect([this] { overviewGo(*this, WaitlistManagementPageRoute{}.location()); });
    alertSlot_.pack_start(*card, Gtk::PACK_SHRINK);
    alert_ = card;
    alertSlot_.show_all();
}

}  // namespace quorvane
