#pragma once
// The first tab of the administration console: the platform's headline
// figures, an alert while applications wait for review, and two quick
// actions. The metric card is shared with the analytics pages.
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/config/theme/color.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

enum class TrendDirection { up, down, stable };

// A figure with its icon, title and subtitle; the value comes written.
class AnalyticsMetricCard : public Gtk::Box {
public:
    struct Params {
        std::string title;
        std::string value;
        std::string subtitle;
        std::string icon;
        Color color;
        std::optional<std::string> trend{};
        TrendDirection trendDirection = TrendDirection::stable;
    };
    explicit AnalyticsMetricCard(Params params);
    const Params& params() const { return params_; }
    // The trend pill, or null when the card has no trend text.
    Gtk::Widget* trendPill() const { return trendPill_; }

    // The icon and colour of a trend direction's pill (null colour: muted).
    static std::string trendIcon(TrendDirection direction);
    static std::optional<Color> trendColor(TrendDirection direction);

private:
    Params params_;
    Gtk::Widget* trendPill_ = nullptr;
};

class AdminOverviewTab : public Gtk::ScrolledWindow {
public:
    explicit AdminOverviewTab(platform::ProviderContainer* container = nullptr);
    ~AdminOverviewTab() override;

    static std::string _formatNumber(std::int64_t n);
    // Invalidates the platform, content and activity statistics, in that order.
    static void _refreshAllData(platform::ProviderContainer& container);
    // "1 Pending Application", "3 Pending Applications".
    static std::string alertTitle(int pending);

    // What the grid shows: "loading", "error" or "data".
    const std::string& gridState() const { return gridState_; }
    // The four cards in reading order (none while the banner is shown).
    const AnalyticsMetricCard* card(int slot) const;
    // The alert card, or null when none is shown.
    Gtk::Widget* alert() const { return alert_; }

private:
    void build(platform::ProviderContainer& container);
    void renderGrid();
    void renderAlert(const std::optional<int>& pending);

    platform::ProviderContainer* container_ = nullptr;
    Gtk::Box column_;
    Gtk::Box grid_;
    Gtk::Box alertSlot_;
    Gtk::Widget* alert_ = nullptr;
    AnalyticsMetricCard* cards_[4] = {nullptr, nullptr, nullptr, nullptr};
    std::string gridState_ = "loading";
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
