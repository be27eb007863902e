#pragma once
// Where administrators work through the waiting list: the four counts, the
// status and sort filters, the applications twenty at a time with "Load
// More", decisions in place and the way to one application in full. The
// query lives as long as the page.
#include <gtkmm/box.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/models/waitlist/waitlist_models.h"
#include "app/repositories/waitlist/waitlist_providers.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider.h"

namespace Gtk {
class Button;
class Stack;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
class PullToRefresh;
class VirtualList;
}  // namespace platform

namespace quorvane {

class WaitlistFilters;
class WaitlistStatsSection;

inline constexpr int kWaitlistPageSize = 20;

// "No waitlist applications with status "REJECTED"." or without the status part.
std::string waitlistEmptyLine(const std::optional<std::string>& status);

class WaitlistManagementPage : public Gtk::Box {
public:
    explicit WaitlistManagementPage(platform::ProviderContainer& container);
    ~WaitlistManagementPage() override;

    const WaitlistQueryParams& query() const { return query_; }
    const std::vector<WaitlistApplication>& earlierApplications() const { return earlier_; }
    // The applications listed now, in order.
    std::vector<WaitlistApplication> shownApplications() const;
    // "loading", "list", "empty" or "error".
    const std::string& shownState() const { return state_; }
    bool loadMoreShown() const { return loadMoreShown_; }

    void setStatus(std::optional<std::string> status);
    void setSort(std::string sortBy, std::string sortOrder);
    void loadMore();
    platform::Future<void> refreshData();
    void showHelp();

    WaitlistFilters* filters() const { return filters_; }
    WaitlistStatsSection* stats() const { return stats_; }
    platform::VirtualList* list() const { return list_; }
    Gtk::Button* refreshButton() const { return refresh_; }
    Gtk::Button* helpButton() const { return help_; }

private:
    void resetPagination();
    void watchQuery();
    void scheduleRender();
    void render();
    void rebuildFilters();
    void bindRow(Gtk::Widget& row, const std::string& key);
    void open(const WaitlistApplication& application);
    void decide(bool approve, const WaitlistApplication& application);
    void replaceDecided(const WaitlistApplication& decided);

    platform::ProviderContainer& container_;
    WaitlistQueryParams query_{std::string("pending"), kWaitlistPageSize, 0, "applied_at", "desc"};
    std::vector<WaitlistApplication> earlier_;
    // What the list rows show now, by key.
    std::vector<std::string> keys_;
    std::map<std::string, WaitlistApplication> rows_;
    std::string footer_;  // "", "more" or "loading"
    std::string state_;
    bool loadMoreShown_ = false;
    bool renderQueued_ = false;
    // A new query's first page opens at its top.
    bool toTop_ = false;

    Gtk::Box filterSlot_{Gtk::ORIENTATION_VERTICAL, 0};
    WaitlistFilters* filters_ = nullptr;
    WaitlistStatsSection* stats_ = nullptr;
    Gtk::Stack* stack_ = nullptr;
    Gtk::Box* emptyBox_ = nullptr;
    Gtk::Box* errorBox_ = nullptr;
    platform::PullToRefresh* pull_ = nullptr;
    platform::VirtualList* list_ = nullptr;
    Gtk::Button* refresh_ = nullptr;
    Gtk::Button* help_ = nullptr;
    platform::ProviderSubscription watch_;
    platform::WidgetLifetime lifetime_;
};

// The page behind the administrator gate ("isQuorvaneAdmin").
Gtk::Widget* waitlistManagementRoute(platform::ProviderContainer& container);

}  // namespace quorvane
