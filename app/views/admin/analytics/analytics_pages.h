#pragma once
// The administrators' user and space analytics: every figure computed on
// the device from one list (all members; the whole space directory), in
// four sections: the metric grid whose columns follow the window's width,
// a growth line, a donut, and insight rows or the top five spaces.
#include <gtkmm/box.h>
#include <gtkmm/grid.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "app/views/admin/analytics/analytics_figures.h"
#include "app/views/admin/dashboard/admin_overview_tab.h"
#include "platform/async/lifetime.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

class DonutChart;
class GrowthChart;

// The metric cards in a grid of as many columns as the toplevel window's
// width allows; each cell is half again as wide as it is high.
class AnalyticsMetricGrid : public Gtk::Grid {
public:
    explicit AnalyticsMetricGrid(std::vector<AnalyticsMetricCard::Params> cards);
    ~AnalyticsMetricGrid() override;
    int columns() const { return columns_; }
    const std::vector<AnalyticsMetricCard*>& cards() const { return cards_; }
    // The columns for the toplevel window `context` is in (one outside a window).
    static int _getGridCrossAxisCount(const Gtk::Widget& context);

private:
    void follow();
    void layOut(int columns);

    std::vector<AnalyticsMetricCard*> cards_;
    std::vector<Gtk::Widget*> cells_;
    int columns_ = 0;
    Gtk::Widget* followed_ = nullptr;
    sigc::connection followConnection_;
    platform::WidgetLifetime lifetime_;
};

// The frame both pages share: the bar with "Refresh Data" and the menu,
// and the body's loading, error and dashboard states.
class AnalyticsPage : public Gtk::Box {
public:
    ~AnalyticsPage() override;

    // "export" and "settings" tell that they are coming; other keys do nothing.
    void _handleMenuAction(const std::string& key);
    // "loading", "error" or "data".
    const std::string& shownState() const { return shownState_; }
    AnalyticsMetricGrid* grid() const { return grid_; }
    GrowthChart* growthChart() const { return growth_; }
    DonutChart* donutChart() const { return donut_; }
    Gtk::Widget* menuButton() const { return menu_; }

protected:
    AnalyticsPage(const std::string& title, std::string errorTitle);
    // What Refresh and Retry do.
    virtual void refresh() = 0;
    // The progress indicator until the first answer, then the error or
    // `show` with the list; a reload keeps what is shown until it answers.
    template <class T, class Show>
    void follow(platform::ProviderContainer& container, const platform::FutureProvider<T>& source, Show show) {
        platform::ProviderBinding::watch(*this, container, source, [this, show](const platform::AsyncValue<T>& v) {
            if (v.isLoading()) return;
            if (v.hasError()) showError(v.error());
            else if (const T* value = v.valueOrNull()) show(*value);
        });
    }
    void showError(const std::exception_ptr& error);
    // The four sections, once the list is there.
    void showDashboard(const std::vector<Gtk::Widget*>& sections);
    // A section: its heading, then (unless `content` is the grid) a card
    // with an icon and a bold title over the content.
    static Gtk::Widget* section(const std::string& heading, const std::string& icon, const std::string& cardTitle,
                                Gtk::Widget& content);
    static Gtk::Widget* gridSection(const std::string& heading, Gtk::Widget& grid);

    AnalyticsMetricGrid* grid_ = nullptr;
    GrowthChart* growth_ = nullptr;
    DonutChart* donut_ = nullptr;
    platform::WidgetLifetime lifetime_;

private:
    std::string errorTitle_;
    std::string shownState_ = "loading";
    Gtk::Stack body_;
    Gtk::Widget* menu_ = nullptr;
};

class UserAnalyticsPage : public AnalyticsPage {
public:
    explicit UserAnalyticsPage(platform::ProviderContainer& container);

    // One row of "Key Metrics": its title, value and description.
    struct Insight {
        std::string title;
        std::string value;
        std::string description;
        std::string icon;
        Color color;
    };
    static std::vector<Insight> insights(const UserFigures& figures);
    static std::vector<AnalyticsMetricCard::Params> cards(const UserFigures& figures, Color primary);

protected:
    void refresh() override;

private:
    void show(const std::vector<UserModel>& users);
    platform::ProviderContainer& container_;
};

class SpaceAnalyticsPage : public AnalyticsPage {
public:
    explicit SpaceAnalyticsPage(platform::ProviderContainer& container);

    static std::vector<AnalyticsMetricCard::Params> cards(const SpaceFigures& figures, Color primary);
    // The ranked rows shown, best first.
    const std::vector<Gtk::Widget*>& topRows() const { return topRows_; }

protected:
    void refresh() override;

private:
    void show(const std::vector<AdminSpaceModel>& spaces);
    Gtk::Widget* rankedRow(int rank, const AdminSpaceModel& space);
    platform::ProviderContainer& container_;
    std::vector<Gtk::Widget*> topRows_;
};

// The pages behind the administrator gate, built once it grants.
Gtk::Widget* userAnalyticsRoute();
Gtk::Widget* spaceAnalyticsRoute();

}  // namespace quorvane
