#pragma once
// The Discover page: the member's network counters, the people search bar
// and three tabs, "Find" (everyone, or a search's results), "Requests" and
// "My network". The tab opens on "Requests" once, when the member has
// received requests.
#include <gtkmm/box.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/models/user/member_list.h"
#include "app/models/user/user_model.h"
#include "app/views/discover/users_list_view.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Label;
class ScrolledWindow;
class Stack;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
class SegmentedControl;
}  // namespace platform

namespace quorvane {

class CTabBar;
class CollapsingHeader;
class DiscoverFindTab;
class ErrorStateView;
class DiscoverMyNetworkTab;

struct NetworkLists {
    std::vector<UserModel> followers;
    std::vector<UserModel> following;
    std::vector<UserModel> colleagues;
};

// The members among the member's followers, people followed and both: those
// of `all` in its order, then those only `loaded` on request.
NetworkLists networkLists(const MemberList& all, const UserModel& me,
                          const std::map<std::string, UserModel>& loaded = {});

struct NetworkCounts {
    std::size_t colleagues = 0;
    std::size_t followers = 0;
    std::size_t following = 0;
};
// The member's relations from their id lists, each id once, loaded or not.
NetworkCounts networkCounts(const UserModel& me);
// The related ids neither `all` nor `loaded` holds, in the id lists' order.
std::vector<std::string> missingRelatedIds(const MemberList& all, const UserModel& me,
                                           const std::map<std::string, UserModel>& loaded);
// The distinct ids of the received connect requests.
std::size_t receivedRequestCount(const UserModel& me);
// "Requests", or "Requests (n)" once there is one.
std::string requestsTabLabel(std::size_t count);

class DiscoverPage : public Gtk::Box {
public:
    static constexpr platform::Duration kCurrentUserWait = std::chrono::seconds(15);

    DiscoverPage(platform::ProviderContainer& container, bool showHeader);
    ~DiscoverPage() override;

    bool showHeader() const { return showHeader_; }
    // Null while the error state is shown.
    CTabBar* tabs() const { return tabs_; }
    std::size_t selectedTab() const { return selected_; }
    // The counters' shown numbers: "Colleagues", "Followers", "Following".
    std::string counterText(const std::string& label) const;
    bool showsError() const { return error_ != nullptr; }
    // "find", "requests" or "network"; empty while the error state is shown.
    std::string shownTab() const;
    // What pulling the page does: the members, the member and, while a
    // search is shown, its first page loaded again; failures are dropped.
    platform::Future<void> pullRefresh();
    // The header above the tabs, while the tabs are shown.
    CollapsingHeader* header() const { return headerClip_; }
    // "My network": its tab, its segments, the list kind chosen and whether
    // the referrals are shown.
    Gtk::Widget* myNetworkTab() const;
    platform::SegmentedControl* myNetworkSegments() const;
    UsersViewType myNetworkViewType() const;
    bool showsReferrals() const;

private:
    void armCurrentUserTimeout();
    void retryCurrentUser();
    void memberChanged(const std::optional<UserModel>& me);
    void refresh();
    void showError(std::exception_ptr error, bool memberRetry);
    // A list's scrolled window with pull to refresh, moving the header.
    Gtk::Widget& wrapScroll(Gtk::ScrolledWindow& scrolled);
    void buildContent();
    void refillTabs();
    void selectTab(std::size_t index);
    void derive();
    void loadMissingMembers();

    platform::ProviderContainer& container_;
    bool showHeader_;
    std::optional<UserModel> me_;
    bool resolving_ = true;
    bool membersLoading_ = true;
    bool membersHaveValue_ = false;
    std::exception_ptr membersError_;
    MemberList members_;
    std::map<std::string, UserModel> loaded_;
    // The related ids already asked for; each at most once per page.
    std::set<std::string> requestedIds_;
    NetworkLists lists_;
    bool currentUserTimedOut_ = false;
    bool requestsTabChecked_ = false;
    platform::TimerHandle currentUserTimer_;
    std::size_t selected_ = 0;

    Gtk::Widget* content_ = nullptr;
    Gtk::Widget* error_ = nullptr;
    ErrorStateView* errorView_ = nullptr;
    CollapsingHeader* headerClip_ = nullptr;
    // The list on screen, whose scrolling moves the header.
    Gtk::ScrolledWindow* currentScroll_ = nullptr;
    Gtk::Box* counters_ = nullptr;
    Gtk::Box* tabHolder_ = nullptr;
    Gtk::Stack* pages_ = nullptr;
    CTabBar* tabs_ = nullptr;
    Gtk::Box* requestsHolder_ = nullptr;
    Gtk::Widget* requestsPart_ = nullptr;
    DiscoverFindTab* find_ = nullptr;
    DiscoverMyNetworkTab* network_ = nullptr;
    std::vector<std::pair<std::string, Gtk::Label*>> counterLabels_;
    platform::WidgetLifetime lifetime_;
};

// The colleagues' own page: Discover without its title block under the bar
// "Colleagues"; the member's colleagues the list lacks are asked for once.
class ColleaguesPage : public Gtk::Box {
public:
    static constexpr double kPageWidth = 840;
    explicit ColleaguesPage(platform::ProviderContainer& container);
    DiscoverPage& discover() { return *discover_; }
    const std::set<std::string>& requestedIds() const { return requestedIds_; }

private:
    void checkAndLoadMissingColleagues();

    platform::ProviderContainer& container_;
    DiscoverPage* discover_ = nullptr;
    std::optional<UserModel> me_;
    std::optional<MemberList> members_;
    std::set<std::string> requestedIds_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
