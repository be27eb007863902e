#pragma once
// A space's page: the skeleton while it loads, the error and unavailable
// pages, and once loaded the member view (header, school block, tabs over
// the posts, assignments, students and members, the composer bar and, from
// 1100 pixels, the side panel) or the non-member view with its join panel.
// Every 20 seconds while the application is resumed the space is fetched
// again; a reload, or a failure after an answer, keeps what shows. And the
// space's feed on a page of its own.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/space/space_model.h"
#include "app/views/spaces/detail/space_composer.h"
#include "app/views/spaces/detail/space_detail_rules.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/stream.h"
#include "platform/ui/app_lifecycle.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class CTabBar;
class PostableFeedView;

// The page's periodic refresh: each tick runs only while the last
// lifecycle state told is resumed; the timer keeps running otherwise.
class SpaceRefreshTimer {
public:
    static constexpr platform::Duration kInterval = std::chrono::seconds(20);
    explicit SpaceRefreshTimer(std::function<void()> tick);
    ~SpaceRefreshTimer();
    SpaceRefreshTimer(const SpaceRefreshTimer&) = delete;
    SpaceRefreshTimer& operator=(const SpaceRefreshTimer&) = delete;

    // Cancels a running timer first.
    void start();
    void stop();
    bool running() const { return timer_.isActive(); }
    void setLifecycle(platform::AppLifecycleState state) { state_ = state; }
    platform::AppLifecycleState lifecycle() const { return state_; }

private:
    std::function<void()> tick_;
    platform::TimerHandle timer_;
    platform::AppLifecycleState state_ = platform::AppLifecycleState::resumed;
    platform::WidgetLifetime lifetime_;
};

// The strip along the bottom that holds the composer; it shows only while
// the first tab (Posts) is selected.
class SpaceBottomInputBar : public Gtk::Box {
public:
    SpaceBottomInputBar(platform::ProviderContainer& container, const std::string& spaceId, SpaceComposerFocus& focus);
    // The tab now selected: any but the first drops the composer's focus and hides the bar.
    void followTab(std::size_t index);
    std::size_t selectedTab() const { return selected_; }

private:
    SpaceComposerFocus& focus_;
    std::size_t selected_ = 0;
};

// A column at most `maxWidth` wide: centred, or at the start, in what it is given.
class SpaceWidthCap : public Gtk::Box {
public:
    SpaceWidthCap(Gtk::Orientation orientation, int maxWidth, bool centred)
        : Gtk::Box(orientation, 0), maxWidth_(maxWidth), centred_(centred) {}

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    int maxWidth_;
    bool centred_;
};

// The side panel's column. It shows only on wide pages, so it asks for no
// width of its own: a page laid out wide, then left under another page,
// would otherwise hold the window at least that wide.
class SpaceAsideColumn : public Gtk::Box {
public:
    SpaceAsideColumn() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {}

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
};

class SpaceDetailView : public Gtk::Box {
public:
    enum class Shown { loading, error, unavailable, member, nonMember };
    static constexpr int kWideWidth = 1100;
    static constexpr int kFrameWidth = 1200;
    static constexpr double kCompactTitleOffset = 100;

    SpaceDetailView(platform::ProviderContainer& container, std::string spaceId);
    ~SpaceDetailView() override;

    const std::string& spaceId() const { return spaceId_; }
    Shown shown() const { return shown_; }
    // How many times the body was built from an answer.
    int bodyBuilds() const { return bodyBuilds_; }
    const std::optional<SpaceModel>& space() const { return space_; }
    bool compactTitle() const { return compact_; }
    bool wide() const { return wide_; }
    bool requestSent() const { return requestSent_; }
    bool requestInFlight() const { return requestInFlight_; }
    SpaceRefreshTimer& refreshTimer() { return refresh_; }
    // A lifecycle change as the application's window reports it.
    void lifecycleChanged(platform::AppLifecycleState state);
    CTabBar* tabBar() const { return tabBar_; }
    std::vector<SpaceDetailTab> tabs() const { return tabSet_; }
    SpaceBottomInputBar* inputBar() const { return inputBar_; }
    SpaceComposerFocus& composerFocus() { return focus_; }
    PostableFeedView* feed() const { return feed_; }
    // The scroll offset of the selected tab's content.
    double scrollOffset() const { return offset_; }
    void scrollTo(double offset);

    // The three membership actions; each completes when its dialog, call and feedback are done.
    platform::Future<void> joinSpace();
    platform::Future<void> requestToJoin();
    platform::Future<void> leaveSpace();
    platform::Future<void> openAbout();
    bool canLeave() const;

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void onSpace(const platform::AsyncValue<SpaceModel>& value);
    void apply(const SpaceModel& space);
    void rebuild();
    void setContent(Gtk::Widget* content, Shown shown);
    void showLoading();
    void showFailure(std::exception_ptr error);
    void buildBar(bool memberView);
    void updateTitle();
    void buildMemberView();
    void fillMemberParts();
    Gtk::Widget* buildMembersTab();
    Gtk::Widget* buildNonMemberView();
    Gtk::Widget* buildJoinPanel();
    void selectTab(std::size_t index);
    void onTabScrolled(SpaceDetailTab tab, double offset);
    void collapseHeader();
    bool privateDetails() const;
    std::string viewerId() const;
    bool memberSignedIn() const;

    platform::ProviderContainer& container_;
    std::string spaceId_;
    Shown shown_ = Shown::loading;
    int bodyBuilds_ = 0;
    std::optional<SpaceModel> space_;
    std::string builtForViewer_;
    // Whether the member's record had loaded when the body was built.
    bool builtSignedIn_ = false;
    bool builtWide_ = false;
    bool wide_ = false;
    bool widthKnown_ = false;
    bool compact_ = false;
    bool requestSent_ = false;
    bool requestInFlight_ = false;
    std::exception_ptr shownError_;
    SpaceRefreshTimer refresh_;
    std::unique_ptr<platform::AppLifecycle> lifecycle_;
    platform::StreamSubscription lifecycleChanges_;
    SpaceComposerFocus focus_;

    Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Box title_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 4};
    SpaceWidthCap frame_{Gtk::ORIENTATION_HORIZONTAL, kFrameWidth, true};
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 0};
    SpaceAsideColumn aside_;
    SpaceBottomInputBar* inputBar_ = nullptr;

    // The member view, kept while its tabs stay the same.
    Gtk::Widget* memberView_ = nullptr;
    Gtk::ScrolledWindow* headerClip_ = nullptr;
    Gtk::Box* headerBox_ = nullptr;
    CTabBar* tabBar_ = nullptr;
    Gtk::Stack* tabStack_ = nullptr;
    Gtk::Box* membersSlot_ = nullptr;
    Gtk::ScrolledWindow* membersScroll_ = nullptr;
    PostableFeedView* feed_ = nullptr;
    std::vector<SpaceDetailTab> tabSet_;
    std::vector<double> tabOffsets_;
    std::size_t selected_ = 0;
    double offset_ = 0;
    int headerHeight_ = 0;
    platform::WidgetLifetime lifetime_;
};

// The space's feed as a page of its own ("Space Post Feed"); a space that
// cannot be opened shows the unavailable screen. The space is fetched by
// its id, so one past the viewer's first 20 spaces is found too.
class SpacePostFeed : public Gtk::Box {
public:
    SpacePostFeed(platform::ProviderContainer& container, std::string spaceId);
    ~SpacePostFeed() override;
    PostableFeedView* feed() const { return feed_; }
    bool unavailable() const { return unavailable_; }

private:
    PostableFeedView* feed_ = nullptr;
    bool unavailable_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
