#pragma once
// The one scrolling view of a list of posts: a list, or at 550 pixels and
// wider a staggered grid; the home modules between the list's posts; the
// next page asked for 200 ms after the reader comes within 300 pixels of
// the end; pull to refresh (and F5, Ctrl+R) with each feed's own refresh;
// the placeholder, the error and the empty views.
#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/views/feed/providers/feed_postables.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class ScrolledWindow;
}
namespace platform {
class ProviderContainer;
class PullToRefresh;
class VirtualList;
}  // namespace platform
namespace quorvane::staggered_grid {
class StaggeredGrid;
}

namespace quorvane {

class PostableFeedView : public Gtk::Box {
public:
    struct Params {
        FeedType feedType = FeedType::global;
        std::optional<std::string> spaceId;
        std::optional<std::string> uid;
        // A page's own empty view; none falls back to the standard one.
        std::function<Gtk::Widget*()> emptyBuilder;
        bool inNestedScroll = false;
        // Replaces the view's refresh; answers whether it succeeded.
        std::function<platform::Future<bool>()> onRefresh;
        bool listOnly = false;
        // Managed widgets placed between posts in the list.
        std::vector<Gtk::Widget*> inlineModules;
        // Told the list's scroll offset as it changes (a side column follows it).
        std::function<void(double)> onScrollOffset;
    };
    enum class Shown { none, shimmer, error, empty, list, grid };
    static constexpr platform::Duration kNextPageDelay = std::chrono::milliseconds(200);
    static constexpr const char* kRefreshFailed = "Could not refresh. Pull again.";

    // Without a container the view takes the one above it once shown.
    explicit PostableFeedView(Params params, platform::ProviderContainer* container = nullptr);
    ~PostableFeedView() override;

    Shown shown() const { return shown_; }
    const Params& params() const { return params_; }
    // The list's keys or the grid's item count, for tests and tools.
    platform::VirtualList* list() const { return list_; }
    staggered_grid::StaggeredGrid* grid() const { return grid_; }
    Gtk::ScrolledWindow* scrolled() const { return scrolled_; }
    platform::PullToRefresh* pullToRefresh() const { return pull_; }
    int columns() const { return columns_; }
    bool paging() const { return paging_; }
    const std::string& currentUserId() const { return currentUserId_; }
    // The view's refresh as pull to refresh runs it.
    platform::Future<void> refresh();

protected:
    void on_map() override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void start(platform::ProviderContainer& container);
    void showList(const FeedList& list);
    void setPaging(bool paging);
    void render();
    void buildPosts();
    void updatePosts();
    Gtk::Widget* buildPostRow(int index);
    int indexOfPost(const PostablePtr& post) const;
    void precacheThumbsAfter(int index);
    std::vector<std::string> listKeys() const;
    void setContent(Gtk::Widget* content, Shown shown);
    Gtk::Widget* pullable(Gtk::ScrolledWindow& scrolled);
    void onScrolled();
    void fetchNextPage();
    platform::Future<bool> runRefresh();
    void reportVisibleUsers();
    void reportScrollOffset(double offset);

    Params params_;
    platform::ProviderContainer* container_ = nullptr;
    std::string currentUserId_;
    FeedList list_state_ = FeedList::loading();
    std::vector<PostablePtr> posts_;
    std::map<std::string, PostablePtr> byKey_;
    bool paging_ = false;
    bool filteredRefreshUnsupported_ = false;
    std::vector<std::string> precached_;
    std::optional<platform::TimerHandle> nextPageTimer_;
    double width_ = 0;
    double bottomPadding_ = 0;
    int columns_ = 1;
    Shown shown_ = Shown::none;
    Gtk::Widget* content_ = nullptr;
    Gtk::ScrolledWindow* scrolled_ = nullptr;
    platform::PullToRefresh* pull_ = nullptr;
    // The pull of the content on screen, and of the content being built.
    platform::PullToRefresh* shownPull_ = nullptr;
    platform::PullToRefresh* nextPull_ = nullptr;
    platform::VirtualList* list_ = nullptr;
    staggered_grid::StaggeredGrid* grid_ = nullptr;
    bool listOwned_ = false;
    double reportedOffset_ = 0;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
