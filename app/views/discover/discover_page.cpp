#include "app/views/discover/discover_page.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "app/core/errors/developer_log.h"
#include "app/providers/referral/referral_network_providers.h"
#include "app/providers/user/current_user_controller.h"
#include "app/providers/user/search/user_search_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/utils/system_accounts.h"
#include "app/views/discover/connect_requests_view.h"
#include "app/views/discover/people_you_may_know_row.h"
#include "app/views/discover/user_search_bar.h"
#include "app/views/discover/users_list_view.h"
#include "app/views/jobs/jobs_discover_button.h"
#include "app/views/referral/referral_network_view.h"
#include "app/views/shared/widgets/collapsing_header.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/shared/state_views.h"
#include "platform/async/best_effort.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/selection_controls.h"

namespace quorvane {

namespace {

std::unordered_set<std::string> relatedIdSet(const std::vector<std::string>& ids) {
    std::unordered_set<std::string> out;
    out.reserve(ids.size());
    for (const auto& id : ids)
        if (!isSystemAccountId(id)) out.insert(id);
    return out;
}

}  // namespace

NetworkLists networkLists(const MemberList& all, const UserModel& me, const std::map<std::string, UserModel>& loaded) {
    const auto followers = relatedIdSet(me.followerUIDs());
    const auto following = relatedIdSet(me.followingUIDs());
    NetworkLists out;
    out.followers.reserve(followers.size());
    out.following.reserve(following.size());
    out.colleagues.reserve(std::min(followers.size(), following.size()));
    // Only related members are kept, so only they need to be seen once.
    std::unordered_set<std::string_view> listed;
    listed.reserve(followers.size() + following.size());
    auto place = [&](const UserModel& m) {
        if (!m.id) return;
        const bool follower = followers.count(*m.id) > 0;
        const bool followed = following.count(*m.id) > 0;
        if ((!follower && !followed) || !listed.insert(*m.id).second) return;
        if (follower) out.followers.push_back(m);
        if (followed) out.following.push_back(m);
        if (follower && followed) out.colleagues.push_back(m);
    };
    for (const UserModel& m : all) place(m);
    for (const auto& [id, m] : loaded)
        if (followers.count(id) || following.count(id)) place(m);
    return out;
}

NetworkCounts networkCounts(const UserModel& me) {
    const auto followers = relatedIdSet(me.followerUIDs());
    const auto following = relatedIdSet(me.followingUIDs());
    NetworkCounts out;
    out.followers = followers.size();
    out.following = following.size();
    for (const auto& id : followers) out.colleagues += following.count(id);
    return out;
}

std::vector<std::string> missingRelatedIds(const MemberList& all, const UserModel& me,
                                           const std::map<std::string, UserModel>& loaded) {
    std::unordered_set<std::string> held;
    for (const UserModel& m : all)
        if (m.id) held.insert(*m.id);
    std::vector<std::string> out;
    for (const auto& ids : {me.followerUIDs(), me.followingUIDs()})
        for (const auto& id : ids) {
            if (isSystemAccountId(id) || held.count(id) || loaded.count(id)) continue;
            held.insert(id);
            out.push_back(id);
        }
    return out;
}

std::size_t receivedRequestCount(const UserModel& me) {
    const auto ids = me.connectRequestReceivedUIDs();
    return std::unordered_set<std::string>(ids.begin(), ids.end()).size();
}

std::string requestsTabLabel(std::size_t count) {
    if (count < 1) return "Requests";
    return "Requests (" + std::to_string(count) + ")";
}

// "Find": the suggestions over everyone while nothing is searched, else the
// search's results.
class DiscoverFindTab : public Gtk::Box {
public:
    using ScrollWrap = std::function<Gtk::Widget&(Gtk::ScrolledWindow&)>;
    DiscoverFindTab(platform::ProviderContainer& container, ScrollWrap wrap)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), wrap_(std::move(wrap)) {
        set_name("discover-find-tab");
        platform::ProviderBinding::watch(*this, container_, discoverSearchFiltersControllerProvider,
                                         [this](const DiscoverSearchFilters& filters) {
                                             const bool searching = filters.hasAnyFilter();
                                             if (shown_ && searching == searching_) return;
                                             searching_ = searching;
                                             shown_ = true;
                                             rebuild();
                                         });
    }

    void setMembers(std::vector<UserModel> users, bool isLoading) {
        users_ = std::move(users);
        isLoading_ = isLoading;
        if (all_) all_->setParams(allParams());
    }

private:
    UsersListView::Params allParams() const {
        UsersListView::Params p;
        p.users = users_;
        p.viewType = UsersViewType::all;
        p.isLoading = isLoading_;
        p.wrapScroll = wrap_;
        return p;
    }

    void rebuild() {
        for (auto* child : get_children()) platform::discardChild(*this, *child);
        all_ = nullptr;
        results_ = nullptr;
        if (!searching_) {
            pack_start(*Gtk::make_managed<PeopleYouMayKnowRow>(container_), Gtk::PACK_SHRINK);
            all_ = Gtk::make_managed<UsersListView>(container_, allParams());
            pack_start(*all_, Gtk::PACK_EXPAND_WIDGET);
        } else {
            results_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            pack_start(*results_, Gtk::PACK_EXPAND_WIDGET);
            platform::ProviderBinding::watch(*results_, container_, userSearchControllerProvider,
                                             [this](const platform::AsyncValue<UserSearchResult>& value) {
                                                 search_ = value;
                                                 showResults();
                                             });
        }
        show_all();
    }

    void showResults() {
        if (!results_) return;
        if (search_.hasValue()) {
            UsersListView::Params p;
            p.users = search_.valueOrNull()->users;
            p.viewType = UsersViewType::searchResults;
            p.hasMore = search_.valueOrNull()->nextCursor.has_value();
            p.isLoadingMore = loadingMore_;
            p.loadMoreFailed = loadMoreFailed_;
            p.onLoadMore = [this] { loadMore(); };
            p.onClearFilters = [this] { platform::notifier(container_, discoverSearchFiltersControllerProvider)->clearAll(); };
            p.wrapScroll = wrap_;
            if (list_) {
                list_->setParams(std::move(p));
                return;
            }
            clearResults();
            list_ = Gtk::make_managed<UsersListView>(container_, std::move(p));
            results_->pack_start(*list_, Gtk::PACK_EXPAND_WIDGET);
        } else if (search_.hasError() && !search_.isLoading()) {
            clearResults();
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
            box->set_name("discover-search-error");
            box->set_valign(Gtk::ALIGN_CENTER);
            box->set_halign(Gtk::ALIGN_CENTER);
            box->pack_start(*Gtk::make_managed<Gtk::Label>("We could not load these results. Please try again."),
                            Gtk::PACK_SHRINK);
            auto* retry = Gtk::make_managed<Gtk::Button>("Retry");
            retry->set_name("discover-search-retry");
            retry->signal_clicked().connect(
                [this] { container_.invalidate(userSearchControllerProvider.def()); });
            box->pack_start(*retry, Gtk::PACK_SHRINK);
            results_->pack_start(*box, Gtk::PACK_EXPAND_WIDGET);
        } else {
            clearResults();
            results_->pack_start(*Gtk::make_managed<UsersListShimmerView>(), Gtk::PACK_EXPAND_WIDGET);
        }
        results_->show_all();
    }

    void clearResults() {
        for (auto* child : results_->get_children()) platform::discardChild(*results_, *child);
        list_ = nullptr;
    }

    void loadMore() {
        if (loadingMore_) return;
        loadingMore_ = true;
        loadMoreFailed_ = false;
        showResults();
        auto alive = lifetime_.token();
        auto done = [this, alive](bool failed) {
            if (!alive) return;
            loadingMore_ = false;
            loadMoreFailed_ = failed;
            showResults();
        };
        platform::notifier(container_, userSearchControllerProvider)
            ->loadMore()
            .then([done] { done(false); })
            .catchError([done](std::exception_ptr) { done(true); })
            .ignore();
    }

    platform::ProviderContainer& container_;
    ScrollWrap wrap_;
    std::vector<UserModel> users_;
    bool isLoading_ = true;
    bool searching_ = false;
    bool shown_ = false;
    bool loadingMore_ = false;
    bool loadMoreFailed_ = false;
    platform::AsyncValue<UserSearchResult> search_ = platform::AsyncValue<UserSearchResult>::loading();
    UsersListView* all_ = nullptr;
    Gtk::Box* results_ = nullptr;
    UsersListView* list_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

// "My network": colleagues, people followed, followers or, where the member
// has a referral network, the referrals; one at a time.
class DiscoverMyNetworkTab : public Gtk::Box {
public:
    using ScrollWrap = std::function<Gtk::Widget&(Gtk::ScrolledWindow&)>;
    DiscoverMyNetworkTab(platform::ProviderContainer& container, ScrollWrap wrap)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), container_(container), wrap_(std::move(wrap)) {
        set_name("discover-my-network-tab");
        segmentsHolder_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        pack_start(*segmentsHolder_, Gtk::PACK_SHRINK);
        body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);
        // No network loaded yet (or none could be) still offers the segment.
        platform::ProviderBinding::watch(*this, container_, referralNetworkProvider,
                                         [this](const platform::AsyncValue<ReferralNetwork>& value) {
                                             const bool available =
                                                 !value.hasValue() || value.valueOrNull()->enabled;
                                             if (segments_ && available == referralsAvailable_) return;
                                             referralsAvailable_ = available;
                                             rebuild();
                                         });
        if (!segments_) rebuild();
    }

    void setLists(NetworkLists lists, bool isLoading) {
        lists_ = std::move(lists);
        isLoading_ = isLoading;
        if (list_) list_->setParams(params());
    }
    UsersViewType viewType() const { return viewType_; }
    bool showsReferrals() const { return referralsSelected_ && referralsAvailable_; }
    platform::SegmentedControl* segments() const { return segments_; }

private:
    void rebuild() {
        if (segments_) platform::discardChild(*segmentsHolder_, *segments_);
        platform::SegmentedControl::Params p;
        p.segments = {{"colleagues", "Colleagues"}, {"following", "Following"}, {"followers", "Followers"}};
        if (referralsAvailable_) p.segments.push_back({"referrals", "Referrals"});
        p.selected = showsReferrals()                          ? "referrals"
                     : viewType_ == UsersViewType::following   ? "following"
                     : viewType_ == UsersViewType::followers   ? "followers"
                                                               : "colleagues";
        p.accessibleName = "My network";
        p.showCheckmark = false;
        p.onChanged = [this](const std::string& id) {
            referralsSelected_ = id == "referrals";
            if (!referralsSelected_)
                viewType_ = id == "following"   ? UsersViewType::following
                            : id == "followers" ? UsersViewType::followers
                                                : UsersViewType::colleagues;
            showBody();
        };
        segments_ = Gtk::make_managed<platform::SegmentedControl>(std::move(p));
        segments_->set_name("my_network_segments");
        segments_->set_halign(Gtk::ALIGN_START);
        segmentsHolder_->pack_start(*segments_, Gtk::PACK_SHRINK);
        segments_->show_all();
        showBody();
    }

    void showBody() {
        const bool referrals = showsReferrals();
        if (shown_ && referrals == (referrals_ != nullptr)) {
            if (list_) list_->setParams(params());
            return;
        }
        shown_ = true;
        for (auto* child : body_->get_children()) platform::discardChild(*body_, *child);
        list_ = nullptr;
        referrals_ = nullptr;
        if (referrals) {
            referrals_ = Gtk::make_managed<ReferralNetworkView>(container_, wrap_);
            body_->pack_start(*referrals_, Gtk::PACK_EXPAND_WIDGET);
        } else {
            list_ = Gtk::make_managed<UsersListView>(container_, params());
            body_->pack_start(*list_, Gtk::PACK_EXPAND_WIDGET);
        }
        body_->show_all();
    }

    UsersListView::Params params() const {
        UsersListView::Params p;
        p.viewType = viewType_;
        p.users = viewType_ == UsersViewType::following   ? lists_.following
                  : viewType_ == UsersViewType::followers ? lists_.followers
                                                          : lists_.colleagues;
        p.isLoading = isLoading_;
        p.wrapScroll = wrap_;
        return p;
    }

    platform::ProviderContainer& container_;
    ScrollWrap wrap_;
    NetworkLists lists_;
    bool isLoading_ = true;
    bool referralsAvailable_ = true;
    bool referralsSelected_ = false;
    bool shown_ = false;
    UsersViewType viewType_ = UsersViewType::colleagues;
    Gtk::Box* segmentsHolder_ = nullptr;
    Gtk::Box* body_ = nullptr;
    platform::SegmentedControl* segments_ = nullptr;
    UsersListView* list_ = nullptr;
    ReferralNetworkView* referrals_ = nullptr;
};

DiscoverPage::DiscoverPage(platform::ProviderContainer& container, bool showHeader)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), showHeader_(showHeader) {
    set_name("discover-page");
    a11y::setKey(*this, "discover-page");
    platform::ProviderBinding::watch(*this, container_, currentUserResolvingProvider, [this](bool resolving) {
        resolving_ = resolving;
        refresh();
    });
    platform::ProviderBinding::watch(*this, container_, allUsersControllerProvider,
                                     [this](const platform::AsyncValue<MemberList>& value) {
                                         membersLoading_ = value.isLoading();
                                         membersHaveValue_ = value.hasValue();
                                         membersError_ = value.error();
                                         MemberList next = value.valueOrNull() ? *value.valueOrNull() : MemberList();
                                         if (!next.sameListAs(members_) || next.empty()) {
                                             members_ = MemberList(withoutSystemAccounts(next.members()));
                                             derive();
                                         }
                                         refresh();
                                     });
    platform::ProviderBinding::watch(*this, container_, lazyUsersProvider, [this](const UserMap& loaded) {
        loaded_ = loaded;
        derive();
        refresh();
    });
    platform::ProviderBinding::watch(*this, container_, currentUserProvider,
                                     [this](const std::optional<UserModel>& me) { memberChanged(me); });
    if (!me_) armCurrentUserTimeout();
    refresh();
}

DiscoverPage::~DiscoverPage() { currentUserTimer_.cancel(); }

void DiscoverPage::armCurrentUserTimeout() {
    currentUserTimer_.cancel();
    auto alive = lifetime_.token();
    currentUserTimer_ = platform::EventLoop::current().postDelayed(kCurrentUserWait, [this, alive] {
        if (!alive) return;
        currentUserTimedOut_ = true;
        refresh();
    });
}

void DiscoverPage::retryCurrentUser() {
    currentUserTimedOut_ = false;
    armCurrentUserTimeout();
    container_.invalidate(currentUserControllerProvider.def());
    refresh();
}

void DiscoverPage::memberChanged(const std::optional<UserModel>& me) {
    const bool had = me_.has_value();
    me_ = me;
    derive();
    if (!me_) {
        if (had) armCurrentUserTimeout();
        refresh();
        return;
    }
    currentUserTimer_.cancel();
    currentUserTimedOut_ = false;
    const bool firstCheck = !requestsTabChecked_;
    requestsTabChecked_ = true;
    const bool toRequests = firstCheck && receivedRequestCount(*me_) > 0;
    const bool builtBefore = content_ != nullptr;
    refresh();
    if (!toRequests) return;
    if (!builtBefore) {
        // The tabs open on "Requests" when they are first laid out.
        selectTab(1);
        return;
    }
    auto alive = lifetime_.token();
    platform::addPostFrameCallback([this, alive] {
        if (alive && tabs_) selectTab(1);
    });
}

void DiscoverPage::derive() {
    lists_ = me_ ? networkLists(members_, *me_, loaded_) : NetworkLists{};
}

void DiscoverPage::loadMissingMembers() {
    if (!me_ || !membersHaveValue_ || membersError_) return;
    std::vector<std::string> ids;
    for (auto& id : missingRelatedIds(members_, *me_, loaded_))
        if (requestedIds_.insert(id).second) ids.push_back(std::move(id));
    if (ids.empty()) return;
    auto alive = lifetime_.token();
    platform::addPostFrameCallback([this, alive, ids = std::move(ids)] {
        if (!alive) return;
        // A failure leaves the lists as they are; those ids are not asked for again.
        platform::notifier(container_, allUsersControllerProvider)->loadMultipleUsers(ids).ignore();
    });
}

void DiscoverPage::showError(std::exception_ptr error, bool memberRetry) {
    if (content_) {
        platform::discardChild(*this, *content_);
        content_ = nullptr;
        headerClip_ = nullptr;
        currentScroll_ = nullptr;
        tabs_ = nullptr;
        find_ = nullptr;
        network_ = nullptr;
        requestsPart_ = nullptr;
        counterLabels_.clear();
    }
    ErrorStateView::Params p;
    p.title = "Couldn't load colleagues";
    p.error = error;
    p.onRetry = memberRetry ? std::function<void()>([this] { retryCurrentUser(); })
                            : std::function<void()>([this] { container_.invalidate(allUsersControllerProvider.def()); });
    if (errorView_) {
        errorView_->update(std::move(p));
        return;
    }
    errorView_ = Gtk::make_managed<ErrorStateView>(std::move(p));
    errorView_->set_name("discover-error");
    // In a view that always scrolls, so that pulling it reloads too.
    auto alive = lifetime_.token();
    auto* pull = Gtk::make_managed<platform::PullToRefresh>(platform::makeCenteredScrollable(*errorView_), [this, alive] {
        return alive ? pullRefresh() : platform::makeReadyFuture();
    });
    pull->set_name("discover-pull-to-refresh");
    error_ = pull;
    pack_start(*pull, Gtk::PACK_EXPAND_WIDGET);
    pull->show_all();
}

Gtk::Widget& DiscoverPage::wrapScroll(Gtk::ScrolledWindow& scrolled) {
    auto alive = lifetime_.token();
    Gtk::ScrolledWindow* shown = &scrolled;
    // The list on screen moves the header: it scrolls away above the tabs.
    auto follow = [this, alive, shown] {
        if (!alive || !shown->get_mapped()) return;
        currentScroll_ = shown;
        if (headerClip_) headerClip_->setOffset(shown->get_vadjustment()->get_value());
    };
    scrolled.get_vadjustment()->signal_value_changed().connect(sigc::track_obj(follow, scrolled));
    scrolled.signal_map().connect(follow);
    scrolled.signal_unmap().connect([this, alive, shown] {
        if (alive && currentScroll_ == shown) currentScroll_ = nullptr;
    });
    auto* pull = Gtk::make_managed<platform::PullToRefresh>(scrolled, [this, alive] {
        return alive ? pullRefresh() : platform::makeReadyFuture();
    });
    pull->set_name("discover-pull-to-refresh");
    return *pull;
}

platform::Future<void> DiscoverPage::pullRefresh() {
    // After the key or the pull that asked: the reload replaces the lists,
    // and with them the control that is refreshing.
    auto alive = lifetime_.token();
    platform::Promise<void> next;
    platform::EventLoop::current().post([next]() mutable { next.setValue(); });
    auto turn = next.future();
    co_await std::move(turn);
    if (!alive) co_return;
    platform::ProviderContainer& container = container_;
    const bool searching = platform::read(container, discoverSearchFiltersControllerProvider).hasAnyFilter();
    container.invalidate(allUsersControllerProvider.def());
    container.invalidate(currentUserControllerProvider.def());
    if (searching) container.invalidate(userSearchControllerProvider.def());
    try {
        auto members = platform::readFuture(container, allUsersControllerProvider);
        auto member = platform::readFuture(container, currentUserControllerProvider);
        std::optional<platform::Future<UserSearchResult>> search;
        if (searching) search = platform::readFuture(container, userSearchControllerProvider);
        co_await std::move(members);
        co_await std::move(member);
        if (search) {
            auto firstPage = std::move(*search);
            co_await std::move(firstPage);
        }
    } catch (...) {
        platform::noteIgnoredFailure("discover refresh", std::current_exception());
    }
}

void DiscoverPage::refresh() {
    if (!me_ && (!resolving_ || currentUserTimedOut_)) return showError(nullptr, true);
    if (membersError_ && !membersHaveValue_) return showError(membersError_, false);
    if (error_) {
        platform::discardChild(*this, *error_);
        error_ = nullptr;
        errorView_ = nullptr;
    }
    if (!content_) buildContent();
    const bool ready = me_ && membersHaveValue_;
    const bool loading = ready ? membersLoading_ : true;
    const NetworkCounts counts = me_ ? networkCounts(*me_) : NetworkCounts{};
    for (auto& [label, number] : counterLabels_) {
        const std::size_t n = label == "Colleagues"  ? counts.colleagues
                              : label == "Followers" ? counts.followers
                                                     : counts.following;
        number->set_text(ready ? std::to_string(n) : "\u2013");
    }
    loadMissingMembers();
    refillTabs();
    find_->setMembers(members_.members(), loading);
    network_->setLists(lists_, loading);
    const bool requestsReady = ready;
    if (!requestsPart_ || (dynamic_cast<ConnectRequestsView*>(requestsPart_) != nullptr) != requestsReady) {
        if (requestsPart_) platform::discardChild(*requestsHolder_, *requestsPart_);
        if (requestsReady) {
            auto* view = Gtk::make_managed<ConnectRequestsView>(
                container_, [this](Gtk::ScrolledWindow& s) -> Gtk::Widget& { return wrapScroll(s); });
            view->set_margin_top(12);
            requestsPart_ = view;
        } else {
            requestsPart_ = Gtk::make_managed<UsersListShimmerView>();
        }
        requestsHolder_->pack_start(*requestsPart_, Gtk::PACK_EXPAND_WIDGET);
        requestsPart_->show_all();
    }
}

void DiscoverPage::buildContent() {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    // The tabs fill the page's height: the page width gives a child that
    // does not expand only its natural height, centred.
    column->set_vexpand(true);
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    header->set_name("discover-header");
    header->set_margin_start(20);
    header->set_margin_end(20);
    header->set_margin_top(20);
    header->set_margin_bottom(16);
    if (showHeader_) {
        auto* title = Gtk::make_managed<Gtk::Label>("Discover");
        title->set_halign(Gtk::ALIGN_START);
        title->get_style_context()->add_class("text-headline-small");
        title->get_style_context()->add_class("discover-title");
        auto* subtitle = Gtk::make_managed<Gtk::Label>("Connect with dental professionals");
        subtitle->set_halign(Gtk::ALIGN_START);
        subtitle->set_margin_top(8);
        subtitle->set_margin_bottom(16);
        subtitle->get_style_context()->add_class("dim-label");
        header->pack_start(*title, Gtk::PACK_SHRINK);
        header->pack_start(*subtitle, Gtk::PACK_SHRINK);
    }
    counters_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 24);
    counters_->set_name("discover-counters");
    for (const char* label : {"Colleagues", "Followers", "Following"}) {
        auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        auto* number = Gtk::make_managed<Gtk::Label>("\u2013");
        number->set_name(std::string("discover-count-") + label);
        number->get_style_context()->add_class("discover-count");
        auto* caption = Gtk::make_managed<Gtk::Label>(label);
        caption->get_style_context()->add_class("dim-label");
        chip->pack_start(*number, Gtk::PACK_SHRINK);
        chip->pack_start(*caption, Gtk::PACK_SHRINK);
        counters_->pack_start(*chip, Gtk::PACK_SHRINK);
        counterLabels_.emplace_back(label, number);
    }
    header->pack_start(*counters_, Gtk::PACK_SHRINK);
    header->pack_start(*Gtk::make_managed<JobsDiscoverButton>(container_), Gtk::PACK_SHRINK);
    // The header and the search bar scroll away with the list on screen;
    // the tabs stay.
    headerClip_ = Gtk::make_managed<CollapsingHeader>();
    headerClip_->set_name("discover-header-clip");
    headerClip_->content().pack_start(*header, Gtk::PACK_SHRINK);
    headerClip_->content().pack_start(*Gtk::make_managed<UserSearchBar>(container_), Gtk::PACK_SHRINK);
    headerClip_->setScrollTarget([this] { return currentScroll_; });
    auto alive = lifetime_.token();
    headerClip_->onFocusWhileHidden([this, alive] {
        if (alive && currentScroll_) currentScroll_->get_vadjustment()->set_value(0);
    });
    column->pack_start(*headerClip_, Gtk::PACK_SHRINK);
    tabHolder_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    tabHolder_->set_name("discover-pinned-tabs");
    tabHolder_->get_style_context()->add_class("discover-pinned-tabs");
    column->pack_start(*tabHolder_, Gtk::PACK_SHRINK);
    pages_ = Gtk::make_managed<Gtk::Stack>();
    pages_->set_name("discover-tab-pages");
    auto wrap = [this](Gtk::ScrolledWindow& s) -> Gtk::Widget& { return wrapScroll(s); };
    find_ = Gtk::make_managed<DiscoverFindTab>(container_, wrap);
    requestsHolder_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    requestsPart_ = nullptr;
    network_ = Gtk::make_managed<DiscoverMyNetworkTab>(container_, wrap);
    pages_->add(*find_, "find");
    pages_->add(*requestsHolder_, "requests");
    pages_->add(*network_, "network");
    column->pack_start(*pages_, Gtk::PACK_EXPAND_WIDGET);
    auto* width = Gtk::make_managed<MPageWidth>(1200, column);
    content_ = width;
    pack_start(*width, Gtk::PACK_EXPAND_WIDGET);
    width->show_all();
    pages_->set_visible_child(selected_ == 0 ? "find" : selected_ == 1 ? "requests" : "network");
}

void DiscoverPage::refillTabs() {
    const std::string requests = requestsTabLabel(me_ ? receivedRequestCount(*me_) : 0);
    if (tabs_ && tabs_->shownText(1) == requests) return;
    if (tabs_) platform::discardChild(*tabHolder_, *tabs_);
    CTabBar::Params p;
    p.tabs = {CTab{"Find"}, CTab{requests}, CTab{"My network"}};
    p.tabs[0].key = "discover-find-tab-button";
    p.tabs[1].key = "discover-requests-tab-button";
    p.tabs[2].key = "discover-network-tab-button";
    p.isScrollable = true;
    p.selected = selected_;
    p.onSelected = [this](std::size_t i) { selectTab(i); };
    tabs_ = Gtk::make_managed<CTabBar>(std::move(p));
    tabHolder_->pack_start(*tabs_, Gtk::PACK_SHRINK);
    tabs_->show_all();
}

void DiscoverPage::selectTab(std::size_t index) {
    selected_ = index;
    if (tabs_ && tabs_->selected() != index) tabs_->select(index);
    if (pages_) pages_->set_visible_child(index == 0 ? "find" : index == 1 ? "requests" : "network");
}

std::string DiscoverPage::shownTab() const {
    if (!pages_ || !content_) return "";
    return pages_->get_visible_child_name();
}

Gtk::Widget* DiscoverPage::myNetworkTab() const { return network_; }
platform::SegmentedControl* DiscoverPage::myNetworkSegments() const { return network_ ? network_->segments() : nullptr; }
UsersViewType DiscoverPage::myNetworkViewType() const {
    return network_ ? network_->viewType() : UsersViewType::colleagues;
}
bool DiscoverPage::showsReferrals() const { return network_ && network_->showsReferrals(); }

std::string DiscoverPage::counterText(const std::string& label) const {
    for (const auto& [name, number] : counterLabels_)
        if (name == label) return number->get_text();
    return "";
}

ColleaguesPage::ColleaguesPage(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container) {
    set_name("colleagues-page");
    auto* bar = Gtk::make_managed<PageBar>("Colleagues", PageBar::Leading{
                                                             .icon = [] { return std::string("arrow_back"); },
                                                             .tooltip = [] { return std::string("Back"); },
                                                             .visible = [this] { return routerCanGoBack(*this); },
                                                             .onPressed = [this] { routerGoBack(*this); },
                                                         });
    pack_start(*bar, Gtk::PACK_SHRINK);
    discover_ = Gtk::make_managed<DiscoverPage>(container_, false);
    discover_->set_vexpand(true);
    pack_start(*Gtk::make_managed<MPageWidth>(kPageWidth, discover_), Gtk::PACK_EXPAND_WIDGET);
    platform::ProviderBinding::watch(*this, container_, allUsersControllerProvider,
                                     [this](const platform::AsyncValue<MemberList>& value) {
                                         if (value.hasValue() && !value.hasError())
                                             members_ = *value.valueOrNull();
                                         else
                                             members_.reset();
                                         checkAndLoadMissingColleagues();
                                     });
    platform::ProviderBinding::watch(*this, container_, currentUserProvider,
                                     [this](const std::optional<UserModel>& me) {
                                         me_ = me;
                                         checkAndLoadMissingColleagues();
                                     });
    show_all();
}

void ColleaguesPage::checkAndLoadMissingColleagues() {
    if (!me_ || !members_) return;
    std::unordered_set<std::string> listed;
    for (const UserModel& m : *members_)
        if (m.id) listed.insert(*m.id);
    std::vector<std::string> ids;
    for (const auto& id : me_->colleagueUIDs())
        if (!listed.count(id) && requestedIds_.insert(id).second) ids.push_back(id);
    if (ids.empty()) return;
    DeveloperLog::write(LogLevel::debug,
                        "[ColleaguesPage] Fetching " + std::to_string(ids.size()) + " missing colleagues");
    auto alive = lifetime_.token();
    platform::addPostFrameCallback([this, alive, ids = std::move(ids)] {
        if (!alive) return;
        platform::notifier(container_, allUsersControllerProvider)->loadMultipleUsers(ids).ignore();
    });
}

}  // namespace quorvane
