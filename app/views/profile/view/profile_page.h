#pragma once
// The profile page of one member, the signed-in member's own (no id, or
// the own id) or another's: the loading view while the record may still
// come, "This profile isn't available" or "Couldn't load profile" when it
// does not, and otherwise a bar with the page's actions over a scrolling
// header and the About, Cases, Career and Schedule tabs, with a column of
// facts beside them at 840 pixels and wider. The header collapses once the
// page is scrolled past 150 pixels; the owner previews the page as others
// see it. Pull to refresh, F5 and Ctrl+R reload everything the page shows.
#include <gtkmm/box.h>

#include <optional>
#include <string>
#include <vector>

#include "app/models/user/user_model.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Adjustment;
class ScrolledWindow;
class Stack;
}  // namespace Gtk
namespace platform {
class ProviderContainer;
class PullToRefresh;
}  // namespace platform

namespace quorvane {

class CTabBar;
class MButton;
class ProfileAboutTab;
class ProfileBlockMenu;
class ProfileCompletenessBanner;
class ProfileHeader;

inline constexpr int kProfileFactsColumnMinWidth = 840;
inline constexpr int kProfileFactsColumnWidth = 340;
inline constexpr double kProfileCollapseOffset = 150;
inline constexpr const char* kProfileRefreshFailedText = "Could not refresh. Pull again.";
inline constexpr const char* kProfileUnavailableTitle = "This profile isn't available";
inline constexpr const char* kProfileOwnFailedTitle = "Couldn't load profile";

class ProfilePage : public Gtk::Box {
public:
    enum class Shown { loading, error, profile };

    ProfilePage(platform::ProviderContainer& container, std::optional<std::string> uid);
    ~ProfilePage() override;

    static bool wideAt(int width) { return width >= kProfileFactsColumnMinWidth; }
    static bool collapsedAt(double offset) { return offset > kProfileCollapseOffset; }

    Shown shown() const { return shown_; }
    const std::optional<std::string>& uid() const { return uid_; }
    std::string targetId() const;
    bool ownProfile() const;
    bool isPreview() const { return preview_; }
    bool isCollapsed() const { return collapsed_; }
    bool wide() const { return wide_; }
    bool viewedUserMissing() const { return viewedUserMissing_; }
    const std::optional<UserModel>& viewed() const { return viewed_; }
    std::string errorTitle() const { return errorTitle_; }
    std::vector<std::string> tabLabels() const { return tabLabels_; }

    Gtk::ScrolledWindow* outer() const { return outer_; }
    ProfileHeader* header() const { return header_; }
    CTabBar* tabBar() const { return tabBar_; }
    Gtk::Widget* factsColumn() const { return facts_; }
    Gtk::Widget* tabBody() const { return body_; }
    ProfileBlockMenu* blockMenu() const { return blockMenu_; }
    Gtk::Widget* feedView() const { return feed_; }
    ProfileAboutTab* aboutTab() const { return about_; }
    ProfileCompletenessBanner* completenessBanner() const { return banner_; }
    bool bioExpanded() const { return bioExpanded_; }

    void setPreview(bool preview);
    void toggleCollapsedView();
    // Completes when every read it started has ended; never fails.
    platform::Future<void> refreshProfile();
    // The Retry of "This profile isn't available".
    void retryViewedUser();

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void watch();
    void refreshViewedUser();
    void scheduleRender();
    void render();
    void showLoading();
    void showError(bool ownResolved);
    void showProfile();
    Gtk::Widget* buildBar();
    Gtk::Widget* buildBody();
    void onScroll();
    void fitBodyHeight();
    void setContent(Gtk::Widget* content);
    platform::Future<void> runRefresh();

    platform::ProviderContainer& container_;
    std::optional<std::string> uid_;
    std::optional<std::string> signedInId_;
    std::optional<std::string> storedUid_;
    std::optional<UserModel> viewer_;
    std::optional<UserModel> viewed_;
    std::vector<UserModel> followers_;
    std::vector<UserModel> following_;
    std::string credentialsDisplay_;
    bool ownResolving_ = true;
    bool viewedUserMissing_ = false;
    bool preview_ = false;
    bool bioExpanded_ = false;
    bool collapsed_ = false;
    bool wide_ = true;
    bool renderQueued_ = false;
    bool refreshing_ = false;
    std::vector<platform::Promise<void>> refreshWaiters_;
    Shown shown_ = Shown::loading;
    std::string errorTitle_;
    std::vector<std::string> tabLabels_;
    std::size_t selectedTab_ = 0;
    // What the shown profile was built from; a rebuild happens only when it changes.
    std::string builtKey_;
    std::optional<UserModel> builtViewed_;

    Gtk::Widget* content_ = nullptr;
    Gtk::ScrolledWindow* outer_ = nullptr;
    ProfileHeader* header_ = nullptr;
    CTabBar* tabBar_ = nullptr;
    Gtk::Stack* stack_ = nullptr;
    Gtk::Box* body_ = nullptr;
    Gtk::Box* tabsAndFacts_ = nullptr;
    Gtk::Widget* facts_ = nullptr;
    Gtk::Box* barTitle_ = nullptr;
    Gtk::Box* barActions_ = nullptr;
    ProfileBlockMenu* blockMenu_ = nullptr;
    Gtk::Widget* feed_ = nullptr;
    ProfileAboutTab* about_ = nullptr;
    ProfileCompletenessBanner* banner_ = nullptr;
    int fittedHeight_ = -1;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
