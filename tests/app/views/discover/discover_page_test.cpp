// The Discover page in a window: the counters from the member's relations
// among the loaded members, the Requests label with each request counted
// once, the one-time opening on "Requests", the tabs, the waits for the
// member and the keyboard path through the controls.
#include <gtest/gtest.h>

#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <map>
#include <set>

#include "app/providers/jobs/jobs_enabled.h"
#include "app/providers/user/current_user_controller.h"
#include "app/providers/referral/referral_network_providers.h"
#include "app/providers/user/user_lookups.h"
#include "app/utils/system_accounts.h"
#include "app/views/discover/discover_page.h"
#include "app/views/discover/users_list_view.h"
#include "app/views/referral/referral_network_view.h"
#include "app/views/shared/widgets/collapsing_header.h"
#include "app/views/onboarding/suggestions/about_you_suggestions.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/shared/state_views.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/providers.h"
#include "platform/ui/selection_controls.h"
#include "tests/app/views/discover/discover_test_support.h"
#include "tests/app/views/view_test_support.h"

namespace discover_page_test {
namespace {

using namespace quorvane;

const platform::StateProvider<std::optional<UserModel>> discoverTestMember(
    "discoverTestMember", [](platform::Ref) { return std::optional<UserModel>(); }, platform::Lifetime::kept);
const platform::StateProvider<bool> discoverTestResolving(
    "discoverTestResolving", [](platform::Ref) { return true; }, platform::Lifetime::kept);

// What the referral network answers: never, a network, the backend's 404, a failure.
enum class ReferralAnswer { pending, network, unavailable, failure };
const platform::StateProvider<ReferralAnswer> discoverTestReferrals(
    "discoverTestReferrals", [](platform::Ref) { return ReferralAnswer::pending; }, platform::Lifetime::kept);
const platform::StateProvider<bool> discoverTestJobs(
    "discoverTestJobs", [](platform::Ref) { return true; }, platform::Lifetime::kept);
int referralLoads = 0;

ReferralPerson referralPerson(const char* id, const char* first, const char* last) {
    ReferralPerson person;
    person.id = id;
    person.firstName = first;
    person.lastName = last;
    return person;
}

// The network's reads answer as the test's state says; the writes are
// not used here.
class AnsweringReferrals : public ReferralApi {
public:
    explicit AnsweringReferrals(ReferralAnswer answer) : answer_(answer) {}
    platform::Future<ReferralNetwork> load() override {
        ++referralLoads;
        switch (answer_) {
            case ReferralAnswer::pending: return platform::Promise<ReferralNetwork>().future();
            case ReferralAnswer::unavailable: return platform::makeReadyFuture(ReferralNetwork::notOffered());
            case ReferralAnswer::failure:
                return platform::Future<ReferralNetwork>::failed(std::make_exception_ptr(std::runtime_error("down")));
            case ReferralAnswer::network: break;
        }
        ReferralNetwork network;
        network.referTo = {referralPerson("m1", "Referred", "One")};
        network.referredBy = {referralPerson("m7", "Referring", "Seven")};
        return platform::makeReadyFuture(network);
    }
    platform::Future<bool> add(std::string, std::string) override { return platform::makeReadyFuture(false); }
    platform::Future<void> remove(std::string, std::string) override { return platform::makeReadyFuture(); }
    platform::Future<void> setHidden(std::string, bool) override { return platform::makeReadyFuture(); }

private:
    ReferralAnswer answer_;
};

UserModel pageMember(const std::string& id) {
    UserModel m;
    m.id = id;
    m.firstName = "Member";
    m.lastName = id;
    return m;
}

// m1 to m8 are listed; f9, f10 and gone are not.
class EightMembers final : public AllUsersController {
public:
    inline static int builds = 0;
    platform::Future<MemberList> build() override {
        ++builds;
        std::vector<UserModel> all;
        for (int i = 1; i <= 8; ++i) all.push_back(pageMember("m" + std::to_string(i)));
        return platform::makeReadyFuture(MemberList(std::move(all)));
    }
};

// The members loaded on request: the related ones the list lacks.
class LoadedOnRequest final : public LazyUsersController {
public:
    UserMap build() override {
        return {{"f9", pageMember("f9")}, {"f10", pageMember("f10")}, {"gone", pageMember("gone")}};
    }
};

// Ten followers (two of them not listed); follows m1, m2 and someone not
// listed; requests as given.
UserModel pageMe(std::vector<FollowModel> requests) {
    UserModel me = pageMember("me");
    for (int i = 1; i <= 8; ++i) me.followerModels.push_back(discovertest::edge("m" + std::to_string(i), "me"));
    me.followerModels.push_back(discovertest::edge("f9", "me"));
    me.followerModels.push_back(discovertest::edge("f10", "me"));
    me.followingModels = {discovertest::edge("me", "m1"), discovertest::edge("me", "m2"),
                          discovertest::edge("me", "gone")};
    me.connectRequests = std::move(requests);
    return me;
}

std::vector<std::string> idsOf(const std::vector<UserModel>& members) {
    std::vector<std::string> out;
    for (const auto& m : members) out.push_back(m.id.value_or(""));
    return out;
}

TEST(DiscoverPageLists, TheListsHoldTheHeldMembersInTheListsOrderThenThoseLoadedOnRequest) {
    const MemberList all({pageMember("m3"), pageMember("m1"), pageMember("x"), pageMember("m2"),
                          pageMember(std::string(kSystemUserId))});
    UserModel me = pageMe({});
    me.followerModels.push_back(discovertest::edge(std::string(kSystemUserId), "me"));
    const NetworkLists lists = networkLists(all, me);
    EXPECT_EQ(idsOf(lists.followers), (std::vector<std::string>{"m3", "m1", "m2"}));
    EXPECT_EQ(idsOf(lists.following), (std::vector<std::string>{"m1", "m2"}));
    EXPECT_EQ(idsOf(lists.colleagues), (std::vector<std::string>{"m1", "m2"}));
    const std::map<std::string, UserModel> loaded = {{"f9", pageMember("f9")}, {"m1", pageMember("m1")},
                                                     {"stranger", pageMember("stranger")}};
    const NetworkLists more = networkLists(all, me, loaded);
    EXPECT_EQ(idsOf(more.followers), (std::vector<std::string>{"m3", "m1", "m2", "f9"}));
    EXPECT_EQ(idsOf(more.following), (std::vector<std::string>{"m1", "m2"}));
}

// Ten followers of whom eight are held count ten; the ids not held are the
// ones to load.
TEST(DiscoverPageLists, TheCountersComeFromTheIdListsAndTheMissingOnesAreNamed) {
    UserModel me = pageMe({});
    me.followerModels.push_back(discovertest::edge("m1", "me"));
    me.followerModels.push_back(discovertest::edge(std::string(kSystemUserId), "me"));
    const NetworkCounts counts = networkCounts(me);
    EXPECT_EQ(counts.followers, 10u);
    EXPECT_EQ(counts.following, 3u);
    EXPECT_EQ(counts.colleagues, 2u);
    std::vector<UserModel> held;
    for (int i = 1; i <= 8; ++i) held.push_back(pageMember("m" + std::to_string(i)));
    EXPECT_EQ(missingRelatedIds(MemberList(held), me, {}), (std::vector<std::string>{"f9", "f10", "gone"}));
    EXPECT_EQ(missingRelatedIds(MemberList(held), me, {{"f10", pageMember("f10")}}),
              (std::vector<std::string>{"f9", "gone"}));
}

TEST(DiscoverPageLists, TheRequestsLabelCountsEachRequesterOnce) {
    struct Case {
        std::vector<FollowModel> requests;
        std::size_t count;
        std::string label;
    };
    const std::vector<Case> cases = {
        {{}, 0, "Requests"},
        {{discovertest::edge("a", "me")}, 1, "Requests (1)"},
        {{discovertest::edge("a", "me"), discovertest::edge("a", "me")}, 1, "Requests (1)"},
        {{discovertest::edge("a", "me"), discovertest::edge("b", "me"), discovertest::edge("me", "c")}, 2,
         "Requests (2)"},
        {{discovertest::edge("me", "c")}, 0, "Requests"},
    };
    for (const auto& c : cases) {
        const UserModel me = pageMe(c.requests);
        EXPECT_EQ(receivedRequestCount(me), c.count) << c.label;
        EXPECT_EQ(requestsTabLabel(receivedRequestCount(me)), c.label);
    }
}

class DiscoverPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewtest::startGtk(); }
    void open(std::optional<UserModel> me, bool pendingMembers = false) {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(
            currentUserProvider.overrideWith([](platform::Ref ref) { return ref.watch(discoverTestMember); }));
        o.overrides.push_back(
            currentUserResolvingProvider.overrideWith([](platform::Ref ref) { return ref.watch(discoverTestResolving); }));
        o.overrides.push_back(currentUserIdProvider.overrideWithValue(std::string("me")));
        if (pendingMembers)
            o.overrides.push_back(
                allUsersControllerProvider.overrideWith([] { return std::make_shared<discovertest::PendingMembers>(); }));
        else
            o.overrides.push_back(allUsersControllerProvider.overrideWith([] { return std::make_shared<EightMembers>(); }));
        o.overrides.push_back(lazyUsersProvider.overrideWith([] { return std::make_shared<LoadedOnRequest>(); }));
        o.overrides.push_back(aboutYouSuggestionsProvider.overrideWithValue(std::vector<AboutYouSuggestion>{}));
        o.overrides.push_back(referralApiProvider.overrideWith([](platform::Ref ref) -> std::shared_ptr<ReferralApi> {
            return std::make_shared<AnsweringReferrals>(ref.watch(discoverTestReferrals));
        }));
        o.overrides.push_back(jobsEnabledProvider.overrideWith([](platform::Ref ref) { return ref.watch(discoverTestJobs); }));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        platform::notifier(*container, discoverTestMember)->setState(std::move(me));
        page = Gtk::make_managed<DiscoverPage>(*container, true);
        window = discovertest::windowWith(*container, *page, 1440, 900);
        viewtest::settle(loop);
    }
    void setMember(std::optional<UserModel> me) {
        platform::notifier(*container, discoverTestMember)->setState(std::move(me));
        viewtest::settle(loop);
    }
    std::string shownPage() { return page->shownTab(); }
    void TearDown() override {
        window.reset();
        container.reset();
        loop.runUntilIdle();
    }

    platform::TestEventLoop loop;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    DiscoverPage* page = nullptr;
};

TEST_F(DiscoverPageTest, TheCountersCountTheMembersRelationsLoadedOrNot) {
    open(pageMe({}));
    EXPECT_TRUE(discovertest::showsText(page, "Discover"));
    EXPECT_TRUE(discovertest::showsText(page, "Connect with dental professionals"));
    EXPECT_EQ(page->counterText("Followers"), "10");
    EXPECT_EQ(page->counterText("Following"), "3");
    EXPECT_EQ(page->counterText("Colleagues"), "2");
}

TEST_F(DiscoverPageTest, ItOpensOnRequestsWhenTheMemberHasReceivedOne) {
    open(pageMe({discovertest::edge("m5", "me"), discovertest::edge("m5", "me")}));
    ASSERT_NE(page->tabs(), nullptr);
    EXPECT_EQ(page->tabs()->shownText(0), "Find");
    EXPECT_EQ(page->tabs()->shownText(1), "Requests (1)");
    EXPECT_EQ(page->tabs()->shownText(2), "My network");
    EXPECT_EQ(page->selectedTab(), 1u);
    EXPECT_EQ(shownPage(), "requests");
}

TEST_F(DiscoverPageTest, WithoutRequestsItOpensOnFindAndTheTabsSwitch) {
    open(pageMe({}));
    EXPECT_EQ(page->tabs()->shownText(1), "Requests");
    EXPECT_EQ(shownPage(), "find");
    page->tabs()->tab(2).clicked();
    viewtest::settle(loop);
    EXPECT_EQ(shownPage(), "network");
    EXPECT_EQ(viewtest::findAll(page, "my_network_segments").size(), 1u);
    page->tabs()->tab(1).clicked();
    viewtest::settle(loop);
    EXPECT_EQ(shownPage(), "requests");
    EXPECT_EQ(viewtest::findAll(page, "connect-requests").size(), 1u);
}

TEST_F(DiscoverPageTest, AMemberArrivingLaterIsSwitchedToRequestsOnce) {
    open(std::nullopt);
    EXPECT_EQ(page->counterText("Followers"), "\u2013");
    EXPECT_EQ(page->selectedTab(), 0u);
    setMember(pageMe({discovertest::edge("m5", "me")}));
    EXPECT_EQ(page->selectedTab(), 1u);
    EXPECT_EQ(shownPage(), "requests");
    page->tabs()->tab(0).clicked();
    viewtest::settle(loop);
    // A later request changes only the label.
    setMember(pageMe({discovertest::edge("m5", "me"), discovertest::edge("m6", "me")}));
    EXPECT_EQ(page->tabs()->shownText(1), "Requests (2)");
    EXPECT_EQ(page->selectedTab(), 0u);
    EXPECT_EQ(shownPage(), "find");
}

TEST_F(DiscoverPageTest, UntilTheMembersArriveTheCountersReadADashAndRequestsShimmer) {
    open(pageMe({}), true);
    for (const char* label : {"Colleagues", "Followers", "Following"}) EXPECT_EQ(page->counterText(label), "\u2013");
    page->tabs()->tab(1).clicked();
    viewtest::settle(loop);
    EXPECT_EQ(viewtest::findAll(page, "connect-requests").size(), 0u);
}

TEST_F(DiscoverPageTest, AMemberStillMissingAfterFifteenSecondsGetsTheErrorAndRetryWaitsAgain) {
    open(std::nullopt);
    loop.advance(DiscoverPage::kCurrentUserWait - std::chrono::milliseconds(1));
    viewtest::settle(loop);
    EXPECT_FALSE(page->showsError());
    loop.advance(std::chrono::milliseconds(2));
    viewtest::settle(loop);
    ASSERT_TRUE(page->showsError());
    EXPECT_TRUE(discovertest::showsText(page, "Couldn't load colleagues"));
    auto errors = viewtest::findAll(page, "discover-error");
    ASSERT_EQ(errors.size(), 1u);
    auto* error = dynamic_cast<ErrorStateView*>(errors.front());
    ASSERT_TRUE(error && error->state() && error->state()->retryButton());
    EXPECT_TRUE(discovertest::showsText(page, "Retry"));
    error->state()->retryButton()->clicked();
    viewtest::settle(loop);
    EXPECT_FALSE(page->showsError());
    loop.advance(DiscoverPage::kCurrentUserWait + std::chrono::milliseconds(1));
    viewtest::settle(loop);
    EXPECT_TRUE(page->showsError());
    // The member arrives: the tabs come back.
    setMember(pageMe({}));
    EXPECT_FALSE(page->showsError());
    EXPECT_NE(page->tabs(), nullptr);
}

TEST_F(DiscoverPageTest, AMemberNobodyIsLoadingGetsTheErrorAtOnce) {
    open(std::nullopt);
    platform::notifier(*container, discoverTestResolving)->setState(false);
    viewtest::settle(loop);
    EXPECT_TRUE(page->showsError());
    EXPECT_EQ(page->tabs(), nullptr);
}

// Tab walks from the search field through the chips and the page's tabs.
TEST_F(DiscoverPageTest, TabReachesTheSearchFieldTheChipsAndTheTabs) {
    open(pageMe({}));
    auto fields = viewtest::findAll(page, "discover_search_text_field");
    ASSERT_EQ(fields.size(), 1u);
    fields.front()->grab_focus();
    std::vector<std::string> reached;
    for (int i = 0; i < 12; ++i) {
        if (Gtk::Widget* focus = window->get_focus()) reached.push_back(focus->get_name());
        viewtest::sendKey(*window, loop, GDK_KEY_Tab);
    }
    auto has = [&](const std::string& name) { return std::find(reached.begin(), reached.end(), name) != reached.end(); };
    EXPECT_TRUE(has("discover_search_text_field"));
    EXPECT_TRUE(has("discover-find-tab-button")) << ::testing::PrintToString(reached);
}

// The colleagues page: Discover without its title block under "Colleagues";
// a colleague the list lacks is asked for once, however often it rebuilds.
TEST_F(DiscoverPageTest, TheColleaguesPageAsksForAMissingColleagueOnce) {
    open(std::nullopt);
    UserModel me = pageMe({});
    me.followerModels.push_back(discovertest::edge("gone", "me"));
    auto* colleagues = Gtk::make_managed<ColleaguesPage>(*container);
    auto other = discovertest::windowWith(*container, *colleagues, 1440, 900);
    viewtest::settle(loop);
    EXPECT_TRUE(colleagues->requestedIds().empty());
    setMember(me);
    EXPECT_TRUE(discovertest::showsText(colleagues, "Colleagues"));
    EXPECT_FALSE(colleagues->discover().showHeader());
    EXPECT_FALSE(discovertest::showsText(colleagues, "Connect with dental professionals"));
    EXPECT_EQ(colleagues->requestedIds(), (std::set<std::string>{"gone"}));
    me.connectRequests = {discovertest::edge("m3", "me")};
    setMember(me);
    EXPECT_EQ(colleagues->requestedIds(), (std::set<std::string>{"gone"}));
    other.reset();
    viewtest::settle(loop);
}

// The page's pull to refresh: F5 over the page (no field holding the focus)
// and a pull both load the members again; the lists stay meanwhile.
TEST_F(DiscoverPageTest, F5AndAPullLoadTheMembersAgain) {
    open(pageMe({}));
    auto pulls = viewtest::findAll(page, "discover-pull-to-refresh");
    ASSERT_FALSE(pulls.empty());
    window->unset_focus();
    int before = EightMembers::builds;
    viewtest::sendKey(*window, loop, GDK_KEY_F5);
    viewtest::settle(loop);
    EXPECT_EQ(EightMembers::builds, before + 1);
    EXPECT_EQ(page->counterText("Followers"), "10");
    before = EightMembers::builds;
    auto pulled = page->pullRefresh();
    viewtest::settle(loop);
    EXPECT_EQ(EightMembers::builds, before + 1);
    EXPECT_FALSE(page->showsError());
}

// Scrolling the list moves the header and the search bar away above the
// tabs, which stay; scrolling back brings them back whole.
TEST_F(DiscoverPageTest, TheHeaderScrollsAwayAboveTheTabsWhichStay) {
    open(pageMe({}));
    window->resize(600, 560);
    viewtest::settle(loop);
    ASSERT_NE(page->header(), nullptr);
    const int whole = page->header()->naturalHeight();
    ASSERT_GT(whole, 100);
    EXPECT_EQ(page->header()->visibleHeight(), whole);
    Gtk::ScrolledWindow* list = nullptr;
    for (auto* w : viewtest::findAll(page, "users-list"))
        if (auto* l = dynamic_cast<UsersListView*>(w); l && l->get_mapped() && l->scroller()) list = l->scroller();
    ASSERT_NE(list, nullptr);
    list->get_vadjustment()->set_value(60);
    viewtest::settle(loop);
    EXPECT_EQ(page->header()->visibleHeight(), whole - static_cast<int>(list->get_vadjustment()->get_value()));
    ASSERT_NE(page->tabs(), nullptr);
    EXPECT_TRUE(page->tabs()->get_mapped());
    list->get_vadjustment()->set_value(0);
    viewtest::settle(loop);
    EXPECT_EQ(page->header()->visibleHeight(), whole);
}

// The tabs take the page's height below the header, not their natural
// height centred in it.
TEST_F(DiscoverPageTest, TheTabsFillThePageBelowTheHeader) {
    open(pageMe({}));
    viewtest::paintFrames(*window, loop, 2);
    auto pages = viewtest::findAll(page, "discover-tab-pages");
    ASSERT_EQ(pages.size(), 1u);
    int x = 0, y = 0;
    pages.front()->translate_coordinates(*page, 0, 0, x, y);
    EXPECT_EQ(y + pages.front()->get_allocated_height(), page->get_allocated_height());
    ASSERT_NE(page->header(), nullptr);
    int hx = 0, hy = 0;
    page->header()->translate_coordinates(*page, 0, 0, hx, hy);
    EXPECT_EQ(hy, 0);
}

TEST_F(DiscoverPageTest, TheJobsButtonShowsOnlyWhileTheBoardIsOn) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        TearDown();
        open(pageMe({}));
        platform::notifier(*container, discoverTestJobs)->setState(on);
        // The page reads the switch when it lays out its header.
        page = Gtk::make_managed<DiscoverPage>(*container, true);
        window = discovertest::windowWith(*container, *page, 1440, 900);
        viewtest::settle(loop);
        auto buttons = viewtest::findAll(page, "discover-jobs-button");
        if (!on) {
            EXPECT_TRUE(buttons.empty());
            EXPECT_FALSE(discovertest::showsText(page, "Browse jobs"));
            continue;
        }
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_TRUE(buttons.front()->is_visible());
        EXPECT_TRUE(discovertest::showsText(buttons.front(), "Browse jobs"));
        const char* name = atk_object_get_name(gtk_widget_get_accessible(buttons.front()->gobj()));
        EXPECT_STREQ(name, "Browse jobs");
    }
}

// "Referrals" is offered while no network is loaded and for a loaded one,
// not when the backend has none.
TEST_F(DiscoverPageTest, ReferralsIsOfferedUnlessTheMemberHasNoNetwork) {
    const std::pair<ReferralAnswer, bool> cases[] = {{ReferralAnswer::pending, true},
                                                     {ReferralAnswer::network, true},
                                                     {ReferralAnswer::failure, true},
                                                     {ReferralAnswer::unavailable, false}};
    open(pageMe({}));
    for (const auto& [answer, offered] : cases) {
        SCOPED_TRACE(static_cast<int>(answer));
        platform::notifier(*container, discoverTestReferrals)->setState(answer);
        viewtest::settle(loop);
        ASSERT_NE(page->myNetworkSegments(), nullptr);
        EXPECT_EQ(page->myNetworkSegments()->segment("referrals") != nullptr, offered);
    }
}

TEST_F(DiscoverPageTest, ANetworkThatGoesAwayHidesReferralsAndTheLastListShowsAgain) {
    open(pageMe({}));
    platform::notifier(*container, discoverTestReferrals)->setState(ReferralAnswer::network);
    page->tabs()->tab(2).clicked();
    viewtest::settle(loop);
    page->myNetworkSegments()->segment("following")->clicked();
    viewtest::settle(loop);
    page->myNetworkSegments()->segment("referrals")->clicked();
    viewtest::settle(loop);
    EXPECT_TRUE(page->showsReferrals());
    auto lists = viewtest::findAll(page->myNetworkTab(), "referral-network-view");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(static_cast<ReferralNetworkView*>(lists.front())->shownPart(), "lists");
    EXPECT_EQ(viewtest::findAll(page->myNetworkTab(), "referral_row_m1").size() + viewtest::findAll(page->myNetworkTab(), "referral_row_m7").size(), 2u);
    EXPECT_TRUE(discovertest::showsText(page->myNetworkTab(), "Referred One"));
    platform::notifier(*container, discoverTestReferrals)->setState(ReferralAnswer::unavailable);
    viewtest::settle(loop);
    EXPECT_EQ(page->myNetworkSegments()->segment("referrals"), nullptr);
    EXPECT_FALSE(page->showsReferrals());
    EXPECT_EQ(page->myNetworkSegments()->selected(), "following");
    EXPECT_EQ(page->myNetworkViewType(), UsersViewType::following);
    EXPECT_TRUE(viewtest::findAll(page->myNetworkTab(), "referral-network-view").empty());
}

// Loading shows a spinner; a failure its sentence with "Try again", which
// loads the network again.
TEST_F(DiscoverPageTest, TheReferralListWaitsFailsAndTriesAgain) {
    open(pageMe({}));
    auto* view = Gtk::make_managed<ReferralNetworkView>(*container);
    auto other = discovertest::windowWith(*container, *view, 800, 600);
    viewtest::settle(loop);
    EXPECT_EQ(view->shownPart(), "loading");
    EXPECT_EQ(viewtest::findAll(view, "referral-network-loading").size(), 1u);
    platform::notifier(*container, discoverTestReferrals)->setState(ReferralAnswer::failure);
    viewtest::settle(loop);
    EXPECT_EQ(view->shownPart(), "error");
    EXPECT_TRUE(discovertest::showsText(view, "Couldn't load your referral network."));
    Gtk::Button* retry = discovertest::buttonLabelled(view, "Try again");
    ASSERT_NE(retry, nullptr);
    const int loads = referralLoads;
    retry->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(referralLoads, loads + 1);
    EXPECT_EQ(view->shownPart(), "error");
    platform::notifier(*container, discoverTestReferrals)->setState(ReferralAnswer::network);
    viewtest::settle(loop);
    EXPECT_EQ(view->shownPart(), "lists");
    other.reset();
    viewtest::settle(loop);
}

}  // namespace
}  // namespace discover_page_test
