#pragma once
// The home feed ("Global" and "Following") with the links, the weekly card
// and the tab bar above the posts and, from 1016 pixels, a side column
// that follows the feed; and the member's own posts ("Cases", "Saved",
// "Featured").
#include <array>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>
#include <gtkmm/button.h>

#include <optional>
#include <string>
#include <vector>

#include "app/models/user/user_model.h"
#include "app/views/feed/providers/feed_postables.h"
#include "app/views/shared/widgets/collapsing_header.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class CeAddHomeAction;
class HomeCasesLink;
class PostableFeedView;
class ThisWeekCard;

// Follow records of kind user; 0 without a member.
int followedPeopleCount(const std::optional<UserModel>& member);

enum class FeedPageLayout { narrow, centred, withSideColumn };
FeedPageLayout feedPageLayoutFor(double width);
constexpr double kFeedColumnMaxWidth = 640;
constexpr double kFeedSideColumnWidth = 320;

class CTabBar;

// The shared tab bar, told apart: a press (or the arrow keys) is the
// member's choice; `select` from code says whether it counts as one.
class FeedTabBar : public Gtk::Box {
public:
    FeedTabBar(const std::string& keyPrefix, std::vector<std::string> labels);
    int current() const { return current_; }
    // `byTap`: a tap on a tab (not a swipe, not the page's own choice).
    void select(int index, bool byTap);
    sigc::signal<void, int, bool>& signalChanged() { return changed_; }
    Gtk::Button* tab(int index) const;
    std::string label(int index) const;
    CTabBar& bar() const { return *bar_; }

private:
    CTabBar* bar_ = nullptr;
    int current_ = 0;
    bool fromCode_ = false;
    bool byTap_ = false;
    sigc::signal<void, int, bool> changed_;
};

class FeedPage : public Gtk::Box {
public:
    explicit FeedPage(platform::ProviderContainer* container = nullptr);
    ~FeedPage() override;

    // 0 Global, 1 Following.
    int currentTab() const { return tabs_.current(); }
    // A tap on a tab, or the weekly card's action: counts as the member's choice.
    void tapTab(int index);
    // A swipe between the tabs: does not.
    void swipeTab(int index);
    bool decided() const { return decided_; }
    FeedPageLayout layout() const { return layout_; }
    PostableFeedView* feedOf(int tab) const;
    Gtk::ScrolledWindow* sideColumn() { return side_.get_visible() ? &side_ : nullptr; }
    ThisWeekCard* thisWeekCard() const { return thisWeek_; }
    Gtk::Label& title() { return title_; }
    FeedTabBar& tabBar() { return tabs_; }
    // The links, the title and the weekly card: they scroll away with the
    // posts above the pinned tab bar.
    CollapsingHeader& header() { return headerClip_; }

protected:
    void on_map() override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void onFeedScrolled(double offset);
    Gtk::ScrolledWindow* currentScroll() const;
    void start(platform::ProviderContainer& container);
    void onMember(const std::optional<UserModel>& member);
    void applyLayout(FeedPageLayout layout, double width);
    // Each tab's feed is built when the tab first shows, then kept; a new
    // layout builds again those already built.
    void buildFeeds();
    void buildFeed(int tab);
    void followFeed(double innerOffset);

    platform::ProviderContainer* container_ = nullptr;
    bool decided_ = false;
    bool animatedChange_ = false;
    FeedPageLayout layout_ = FeedPageLayout::centred;
    bool layoutKnown_ = false;
    double width_ = -1;
    bool feedsWithSide_ = false;
    bool feedsBuilt_ = false;
    std::array<bool, 2> tabShown_{};
    double outerOffset_ = 0;
    double innerOffset_ = 0;
    Gtk::Box column_;
    CollapsingHeader headerClip_;
    Gtk::Box& header_;
    Gtk::Label title_;
    FeedTabBar tabs_;
    Gtk::Stack stack_;
    Gtk::ScrolledWindow side_;
    Gtk::Box sideBox_;
    HomeCasesLink* casesLink_ = nullptr;
    CeAddHomeAction* ceAction_ = nullptr;
    ThisWeekCard* thisWeek_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

class PersonalFeedPage : public Gtk::Box {
public:
    explicit PersonalFeedPage(platform::ProviderContainer* container = nullptr);
    ~PersonalFeedPage() override;
    int currentTab() const { return tabs_.current(); }
    void showTab(int index);
    PostableFeedView* feedOf(int tab) const;
    FeedTabBar& tabBar() { return tabs_; }

protected:
    void on_map() override;

private:
    void start(platform::ProviderContainer& container);
    void fill(int index);

    platform::ProviderContainer* container_ = nullptr;
    FeedTabBar tabs_;
    Gtk::Stack stack_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
