#pragma once
// The member lists of the Discover page: a grid of member tiles that builds
// only the rows near its viewport, with an optional paging footer, a
// loading placeholder and an empty state for each kind of list.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/user/user_model.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
class Grid;
class ScrolledWindow;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
class VirtualList;
}  // namespace platform

namespace quorvane {

enum class UsersViewType {
    colleagues,
    following,
    followers,
    all,
    searchResults,
    connectRequestsRecieved,
    connectRequestsSent,
};

// Columns of a member grid for a window `windowWidth` wide: the rail's or
// the sidebar's width taken off, then 1 below 700, 2 below 1000, 3 below
// 1300, else 4.
int memberGridColumns(double windowWidth);
// The width of the window `widget` is in (its own before it is placed).
int memberGridWindowWidth(Gtk::Widget& widget);

struct EmptyFriendsText {
    std::string title;
    std::string message;
    std::optional<std::string> primary;
    std::optional<std::string> secondary;
};
// The texts of each kind's empty state; "Clear filters" only when offered.
EmptyFriendsText emptyFriendsText(UsersViewType type, bool canClearFilters);

class EmptyFriendsActionView : public Gtk::Box {
public:
    // `onDiscover` goes to the Find tab; none hides nothing, the button then does nothing.
    EmptyFriendsActionView(UsersViewType type, std::function<void()> onClearFilters,
                           std::function<void()> onDiscover = {});
    UsersViewType viewType() const { return type_; }

private:
    UsersViewType type_;
};

class UsersListShimmerView : public Gtk::Box {
public:
    static constexpr int kPlaceholders = 10;
    UsersListShimmerView();
    int columns() const { return columns_; }

private:
    void layOut(int columns);
    Gtk::Grid* grid_ = nullptr;
    int columns_ = 0;
};

class UsersListView : public Gtk::Box {
public:
    struct Params {
        std::vector<UserModel> users;
        UsersViewType viewType = UsersViewType::all;
        bool isLoading = false;
        std::function<void()> onLoadMore;  // none: the list is complete
        bool hasMore = false;
        bool isLoadingMore = false;
        bool loadMoreFailed = false;
        std::function<void()> onClearFilters;
        std::function<void()> onDiscover;
        // What the owner puts around the grid's scrolled window and the
        // empty state's (pull to refresh); none packs them as they are.
        std::function<Gtk::Widget&(Gtk::ScrolledWindow&)> wrapScroll;
    };
    UsersListView(platform::ProviderContainer& container, Params params);

    // The owner's new build: the members and the paging flags.
    void setParams(Params params);
    const Params& params() const { return params_; }
    int columns() const { return columns_; }
    // The grid, while one is shown.
    platform::VirtualList* grid() const { return list_; }
    Gtk::ScrolledWindow* scroller() const { return scroll_; }
    // What the body shows now: "shimmer", "empty" or "grid".
    std::string shownPart() const { return shown_; }
    // Asks for a further page when the rules allow it; what scrolling near the end does.
    void maybeLoadMore();
    // The footer's Retry.
    void retryLoadMore();

private:
    void rebuild();
    void regroup();
    void bindRow(Gtk::Widget& row, const std::string& key);
    void widthChanged(int windowWidth);

    platform::ProviderContainer& container_;
    Params params_;
    platform::VirtualList* list_ = nullptr;
    Gtk::ScrolledWindow* scroll_ = nullptr;
    Gtk::Widget* body_ = nullptr;
    std::string shown_;
    int columns_ = 1;
    bool loadMoreRequested_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
