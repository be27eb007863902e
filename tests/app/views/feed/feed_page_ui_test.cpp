// The home feed page and the member's own posts in a real window: the
// initial tab settled once at the follow threshold, a late member after a
// tap and after a swipe, the layouts on each side of 550 and 1016 pixels
// with the modules in their places, the weekly card's tiles in order and its
// view event at most once a day per member.
#include <atk/atk.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <fstream>

#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/views/feed/feed_page.h"
#include "app/views/feed/home/home_card_views.h"
#include "app/views/feed/home/this_week_views.h"
#include "app/views/feed/postable_feed_view.h"
#include "app/providers/credentials/vault_providers.h"
#include "app/providers/map/map_network_gate.h"
#include "app/views/settings/credentials/bulk/ce_bulk_pickers.h"
#include "app/views/settings/credentials/bulk/ce_capture_flow.h"
#include "app/views/settings/credentials/bulk/ce_drop_zone.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/file_drop_support.h"
#include "platform/state/notifier_provider.h"
#include "platform/ui/provider_binding.h"
#include "app/services/product_events/product_events_client.h"
#include "app/services/product_events/product_events_providers.h"
#include "platform/http/vexo.h"
#include "tests/platform/prefs/memory_preferences.h"
#include "tests/app/views/postable/harness.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace postable_fakes {
namespace {

using quorvane::FeedPage;
using quorvane::FeedPageLayout;
using quorvane::PersonalFeedPage;
using quorvane::FeedType;

class PageAllUsers final : public quorvane::AllUsersController {
public:
    platform::Future<quorvane::MemberList> build() override { return platform::Promise<quorvane::MemberList>().future(); }
};
class PageRelationships final : public quorvane::UserRelationshipsController {
public:
    platform::Future<std::monostate> build() override { return platform::makeReadyFuture(std::monostate{}); }
};
class PageLazyUsers final : public quorvane::LazyUsersController {
public:
    quorvane::UserMap build() override { return {}; }
};

// The member as the test sets it: none until the test says.
const platform::StateProvider<std::optional<quorvane::UserModel>> pageMember(
    "pageMember", [](platform::Ref) { return std::optional<quorvane::UserModel>(); }, platform::Lifetime::kept);
const platform::StateProvider<std::vector<ThisWeekRow>> pageRows(
    "pageRows", [](platform::Ref) { return std::vector<ThisWeekRow>{}; }, platform::Lifetime::kept);

const platform::StateProvider<bool> pageMapOn(
    "pageMapOn", [](platform::Ref) { return false; }, platform::Lifetime::kept);

quorvane::UserModel memberFollowingPeople(int n) {
    quorvane::UserModel m;
    m.id = "me";
    for (int i = 0; i < n; ++i) {
        quorvane::FollowModel f;
        f.id = "f" + std::to_string(i);
        f.followerId = "me";
        f.followingId = "u" + std::to_string(i);
        f.followType = quorvane::FollowKind::user;
        m.followingModels.push_back(f);
    }
    // A post followed is no person.
    quorvane::FollowModel post;
    post.id = "fp";
    post.followingId = "p1";
    post.followType = quorvane::FollowKind::post;
    m.followingModels.push_back(post);
    return m;
}

std::vector<platform::ProviderOverride> pageOverrides() {
    std::vector<platform::ProviderOverride> o;
    o.push_back(currentUserProvider.overrideWith([](platform::Ref ref) { return ref.watch(pageMember); }));
    o.push_back(currentUserIdProvider.overrideWithValue(std::string("me")));
    o.push_back(currentUIDProvider.overrideWithValue(std::string("me")));
    o.push_back(currentUIDAsyncProvider.overrideWithValue(std::string("me")));
    o.push_back(allUsersControllerProvider.overrideWith([] { return std::make_shared<PageAllUsers>(); }));
    o.push_back(lazyUsersProvider.overrideWith([] { return std::make_shared<PageLazyUsers>(); }));
    o.push_back(userRelationshipsControllerProvider.overrideWith([] { return std::make_shared<PageRelationships>(); }));
    o.push_back(thisWeekProvider.overrideWith(
        [](platform::Ref) { return platform::makeReadyFuture(std::vector<ThisWeekRow>{}); }));
    o.push_back(quorvane::thisWeekRowsProvider.overrideWith([](platform::Ref ref) { return ref.watch(pageRows); }));
    o.push_back(quorvane::mapNetworkEnabledProvider.overrideWith([](platform::Ref ref) { return ref.watch(pageMapOn); }));
    return o;
}

class FeedPageUiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { quorvane::uitest::ensureGtk(); }
    void TearDown() override {
        window.reset();
        h.idle();
    }
    template <class Page>
    Page* present(int width) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 700);
        auto* page = Gtk::make_managed<Page>(h.container.get());
        window->add(*page);
        platform::ProviderScope::attach(*window, *h.container);
        window->show_all();
        settle();
        return page;
    }
    void settle() {
        for (int i = 0; i < 6; ++i) {
            quorvane::viewtest::settle(h.loop, 2);
            h.loop.advance(std::chrono::milliseconds(1));
        }
    }
    // Settled and laid out as on screen.
    void frames() {
        settle();
        quorvane::viewtest::paintFrames(*window, h.loop, 2);
        settle();
    }
    void setMember(std::optional<quorvane::UserModel> m) {
        platform::notifier(*h.container, pageMember)->setState(std::move(m));
        settle();
    }

    Harness h{pageOverrides()};
    std::unique_ptr<Gtk::Window> window;
};

TEST_F(FeedPageUiTest, FourFollowedPeopleStartOnGlobalAndFiveOnFollowing) {
    for (const auto& [people, tab] : {std::pair{4, 0}, std::pair{5, 1}}) {
        setMember(memberFollowingPeople(people));
        FeedPage* page = present<FeedPage>(800);
        EXPECT_TRUE(page->decided());
        EXPECT_EQ(page->currentTab(), tab) << people;
        // Later changes of the count never move the tab.
        setMember(memberFollowingPeople(people == 4 ? 9 : 0));
        EXPECT_EQ(page->currentTab(), tab) << people;
    }
}

TEST_F(FeedPageUiTest, ALateMemberMovesToFollowingUnlessTheMemberTappedATab) {
    setMember(std::nullopt);
    FeedPage* swiped = present<FeedPage>(800);
    EXPECT_FALSE(swiped->decided());
    swiped->swipeTab(1);
    swiped->swipeTab(0);
    setMember(memberFollowingPeople(5));
    EXPECT_TRUE(swiped->decided());
    EXPECT_EQ(swiped->currentTab(), 1);

    setMember(std::nullopt);
    FeedPage* tapped = present<FeedPage>(800);
    tapped->tabBar().tab(1)->clicked();
    tapped->tabBar().tab(0)->clicked();
    settle();
    EXPECT_EQ(tapped->currentTab(), 0);
    setMember(memberFollowingPeople(5));
    EXPECT_EQ(tapped->currentTab(), 0);
}

int peopleModules(quorvane::PostableFeedView* feed) {
    int n = 0;
    for (Gtk::Widget* m : feed->params().inlineModules)
        if (dynamic_cast<quorvane::PeopleSuggestionsCard*>(m)) ++n;
    return n;
}

TEST_F(FeedPageUiTest, LayoutsOnEachSideOf550And1016WithTheModulesInTheirPlaces) {
    setMember(memberFollowingPeople(0));
    struct Case {
        int width;
        FeedPageLayout layout;
        bool title;
        bool side;
        int inlinePeople;
    };
    const Case cases[] = {{549, FeedPageLayout::narrow, false, false, 1},
                          {550, FeedPageLayout::centred, true, false, 1},
                          {1015, FeedPageLayout::centred, true, false, 1},
                          {1016, FeedPageLayout::withSideColumn, true, true, 0}};
    for (const auto& c : cases) {
        FeedPage* page = present<FeedPage>(c.width);
        ASSERT_TRUE(quorvane::viewtest::runUntil(h.loop, [&] { return page->layout() == c.layout; })) << c.width;
        settle();
        EXPECT_EQ(page->title().get_visible(), c.title) << c.width;
        EXPECT_EQ(page->sideColumn() != nullptr, c.side) << c.width;
        for (int tab = 0; tab < 2; ++tab) {
            page->swipeTab(tab);
            settle();
            auto* feed = page->feedOf(tab);
            ASSERT_NE(feed, nullptr);
            EXPECT_EQ(peopleModules(feed), c.inlinePeople) << c.width;
            EXPECT_EQ(feed->params().inlineModules.size(), 2u + c.inlinePeople) << c.width;
            EXPECT_TRUE(feed->params().listOnly);
            EXPECT_EQ(feed->params().feedType, tab ? FeedType::following : FeedType::global);
            EXPECT_TRUE(dynamic_cast<quorvane::FirstWeekChecklistCard*>(feed->params().inlineModules.front()));
            EXPECT_TRUE(dynamic_cast<quorvane::ForYouStrip*>(feed->params().inlineModules.back()));
        }
        if (c.width >= 550 && !c.side) EXPECT_LE(page->get_children().front()->get_allocated_width(), 640) << c.width;
    }
}

// The tab not shown has no feed until it first shows; once built it is kept
// when the member goes back, and a new layout builds it again with its
// modules for that layout.
TEST_F(FeedPageUiTest, TheFollowingFeedIsBuiltWhenItsTabFirstShowsAndKeptAfter) {
    setMember(memberFollowingPeople(0));
    FeedPage* page = present<FeedPage>(800);
    ASSERT_TRUE(quorvane::viewtest::runUntil(h.loop, [&] { return page->layout() == FeedPageLayout::centred; }));
    settle();
    ASSERT_NE(page->feedOf(0), nullptr);
    EXPECT_EQ(page->feedOf(1), nullptr);
    page->tapTab(1);
    settle();
    quorvane::PostableFeedView* following = page->feedOf(1);
    ASSERT_NE(following, nullptr);
    EXPECT_EQ(following->params().feedType, FeedType::following);
    EXPECT_EQ(peopleModules(following), 1);
    page->tapTab(0);
    settle();
    EXPECT_EQ(page->feedOf(1), following);

    window->resize(1100, 700);
    ASSERT_TRUE(quorvane::viewtest::runUntil(h.loop, [&] { return page->layout() == FeedPageLayout::withSideColumn; }));
    settle();
    ASSERT_NE(page->feedOf(0), nullptr);
    ASSERT_NE(page->feedOf(1), nullptr);
    EXPECT_EQ(peopleModules(page->feedOf(0)), 0);
    EXPECT_EQ(peopleModules(page->feedOf(1)), 0);
    EXPECT_EQ(page->currentTab(), 0);
}

// "My cases" shows on narrow windows while the map is on; until it first
// shows it has nothing inside, and once made it is kept.
TEST_F(FeedPageUiTest, TheCasesLinkIsMadeWhenItFirstShows) {
    setMember(memberFollowingPeople(0));
    auto buttons = [&] { return quorvane::viewtest::findAll(window.get(), "home-cases-link-button", false); };
    FeedPage* page = present<FeedPage>(800);
    ASSERT_TRUE(quorvane::viewtest::runUntil(h.loop, [&] { return page->layout() == FeedPageLayout::centred; }));
    platform::notifier(*h.container, pageMapOn)->setState(true);
    settle();
    EXPECT_TRUE(buttons().empty()) << "wide: not shown, not made";

    page = present<FeedPage>(549);
    ASSERT_TRUE(quorvane::viewtest::runUntil(h.loop, [&] { return page->layout() == FeedPageLayout::narrow; }));
    frames();
    auto made = buttons();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0]->get_mapped());
    EXPECT_GT(made[0]->get_allocated_height(), 1);
    EXPECT_EQ(quorvane::viewtest::labelTextsUnder(made[0]), (std::vector<std::string>{"My cases", "Personal, favorite and featured"}));
    const char* name = atk_object_get_name(gtk_widget_get_accessible(made[0]->gobj()));
    EXPECT_STREQ(name, "My cases. Personal, favorite and featured");

    platform::notifier(*h.container, pageMapOn)->setState(false);
    settle();
    EXPECT_TRUE(quorvane::viewtest::findAll(window.get(), "home-cases-link-button").empty());
    platform::notifier(*h.container, pageMapOn)->setState(true);
    frames();
    ASSERT_EQ(buttons().size(), 1u);
    EXPECT_EQ(buttons()[0], made[0]);
    EXPECT_TRUE(made[0]->get_mapped());
}

TEST_F(FeedPageUiTest, TheWeeklyCardShowsItsTilesInOrderAndItsCasesTileMovesToFollowing) {
    setMember(memberFollowingPeople(0));
    platform::notifier(*h.container, pageRows)->setState({{"credentials", 2}, {"cases", 1}});
    FeedPage* page = present<FeedPage>(500);
    ASSERT_NE(page->thisWeekCard(), nullptr);
    EXPECT_TRUE(page->thisWeekCard()->get_visible());
    auto tiles = quorvane::viewtest::findAll(page->thisWeekCard(), "home.thisWeek.cases");
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(std::string(atk_object_get_name(tiles[0]->get_accessible()->gobj())),
              "1 new case from people you follow and your spaces");
    // Narrow: the card carries its own heading.
    EXPECT_EQ(quorvane::viewtest::findAll(page->thisWeekCard(), "home.thisWeek.header").size(), 1u);
    dynamic_cast<Gtk::Button*>(tiles[0])->clicked();
    settle();
    EXPECT_EQ(page->currentTab(), 1);
    // Tapping the card's tile is the member's choice: a late count stays put.
    platform::notifier(*h.container, pageRows)->setState({});
    settle();
    EXPECT_FALSE(page->thisWeekCard()->get_visible());
}

TEST_F(FeedPageUiTest, TheOwnPostsPageHasCasesSavedAndFeaturedTabs) {
    setMember(memberFollowingPeople(0));
    PersonalFeedPage* page = present<PersonalFeedPage>(800);
    ASSERT_NE(page->feedOf(0), nullptr);
    EXPECT_EQ(page->feedOf(0)->params().feedType, FeedType::personal);
    EXPECT_TRUE(page->feedOf(0)->params().inlineModules.empty());
    page->tabBar().tab(1)->clicked();
    settle();
    ASSERT_NE(page->feedOf(1), nullptr);
    EXPECT_EQ(page->feedOf(1)->params().feedType, FeedType::favorite);
    page->showTab(2);
    settle();
    EXPECT_EQ(page->feedOf(2)->params().feedType, FeedType::personalFeatured);
    EXPECT_EQ(page->tabBar().label(2), "Featured");
}

PostablePtr pageCase(const std::string& id) {
    quorvane::CaseFields f;
    f.id = id;
    f.ownerId = "owner-" + id;
    f.title = "Case " + id;
    f.published = true;
    f.createdAt = platform::DateTime::utc(2026, 1, 5, 10);
    return std::make_shared<quorvane::CaseModel>(std::move(f));
}
std::vector<PostablePtr> pageCases(int n, const std::string& prefix) {
    std::vector<PostablePtr> out;
    for (int i = 0; i < n; ++i) out.push_back(pageCase(prefix + std::to_string(i)));
    return out;
}

// Where a widget sits below the page's top edge.
int topOf(Gtk::Widget& w, Gtk::Widget& page) {
    int x = 0, y = 0;
    w.translate_coordinates(page, 0, 0, x, y);
    return y;
}

TEST_F(FeedPageUiTest, TheHeaderScrollsAwayWithThePostsAboveThePinnedTabsAndComesBackAtTheTop) {
    h.posts->pages[1] = Harness::page(1, pageCases(20, "c"), true);
    h.posts->pages[2] = Harness::page(2, pageCases(20, "n"), false);
    setMember(memberFollowingPeople(0));
    platform::notifier(*h.container, pageRows)->setState({{"cases", 1}});
    FeedPage* page = present<FeedPage>(800);
    frames();
    quorvane::PostableFeedView* feed = page->feedOf(0);
    ASSERT_NE(feed, nullptr);
    ASSERT_EQ(feed->shown(), quorvane::PostableFeedView::Shown::list);
    auto adj = feed->scrolled()->get_vadjustment();
    auto& header = page->header();
    const int full = header.naturalHeight();
    ASSERT_GT(full, 40);
    ASSERT_GT(adj->get_upper() - adj->get_page_size(), full + 400);
    Gtk::Widget& tabs = page->tabBar();
    EXPECT_EQ(header.get_allocated_height(), full);
    EXPECT_EQ(topOf(tabs, *page), full);
    const int feedHeightAtTop = feed->get_allocated_height();
    // Neither the placeholder nor the header holds the window taller.
    EXPECT_EQ(window->get_allocated_height(), 700);

    // Half way: half the header shows and the tabs rise with it.
    adj->set_value(full / 2);
    frames();
    EXPECT_EQ(header.visibleHeight(), full - full / 2);
    EXPECT_EQ(header.get_allocated_height(), full - full / 2);
    // What is left is the header's lower part, just above the tabs.
    EXPECT_EQ(header.get_vadjustment()->get_value(), full / 2);
    EXPECT_EQ(topOf(tabs, *page), full - full / 2);

    // Past the header: it is gone, the tabs stay at the top, the posts take the room.
    for (double offset : {full + 10.0, full + 300.0}) {
        adj->set_value(offset);
        frames();
        EXPECT_EQ(header.visibleHeight(), 0) << offset;
        EXPECT_LE(header.get_allocated_height(), 1) << offset;
        EXPECT_EQ(topOf(tabs, *page), header.get_allocated_height()) << offset;
        EXPECT_TRUE(tabs.get_mapped());
        EXPECT_GE(feed->get_allocated_height(), feedHeightAtTop + full - 1) << offset;
        // The window keeps its size: the posts take the header's room.
        EXPECT_EQ(window->get_allocated_height(), 700) << offset;
    }

    // Tab into the hidden header: the posts go back to the top and it shows again.
    auto tiles = quorvane::viewtest::findAll(page->thisWeekCard(), "home.thisWeek.cases");
    ASSERT_EQ(tiles.size(), 1u);
    ASSERT_TRUE(tiles[0]->get_can_focus());
    page->tabBar().tab(0)->grab_focus();
    frames();
    ASSERT_EQ(header.visibleHeight(), 0);
    tiles[0]->grab_focus();
    ASSERT_EQ(window->get_focus(), tiles[0]);
    frames();
    EXPECT_EQ(adj->get_value(), 0);
    EXPECT_EQ(header.get_allocated_height(), full);

    // Back at the top by scrolling: the header shows in full again.
    adj->set_value(full + 200);
    frames();
    ASSERT_EQ(header.visibleHeight(), 0);
    adj->set_value(0);
    frames();
    EXPECT_EQ(header.visibleHeight(), full);
    EXPECT_EQ(header.get_vadjustment()->get_value(), 0);
    EXPECT_EQ(header.get_allocated_height(), full);
    EXPECT_EQ(topOf(tabs, *page), full);

    // The feed's own scroll still pages: near the end, page 2 is asked for.
    const std::size_t before = h.calls.of("getPostables").size();
    adj->set_value(adj->get_upper() - adj->get_page_size() - 100);
    settle();
    h.loop.advance(quorvane::PostableFeedView::kNextPageDelay);
    h.loop.runUntilIdle();
    ASSERT_EQ(h.calls.of("getPostables").size(), before + 1);
    EXPECT_EQ(h.calls.of("getPostables").back().ids, std::vector<std::string>{"2"});
}

TEST_F(FeedPageUiTest, EachTabKeepsItsPlaceAndTheHeaderFollowsTheOneShown) {
    h.posts->pages[1] = Harness::page(1, pageCases(20, "c"), false);
    h.posts->filtered[1] = Harness::page(1, pageCases(20, "f"), false);
    setMember(memberFollowingPeople(0));
    FeedPage* page = present<FeedPage>(800);
    quorvane::viewtest::paintFrames(*window, h.loop, 2);
    settle();
    auto& header = page->header();
    const int full = header.naturalHeight();
    ASSERT_GT(full, 0);
    auto* global = page->feedOf(0);
    ASSERT_EQ(global->shown(), quorvane::PostableFeedView::Shown::list);
    global->scrolled()->get_vadjustment()->set_value(full + 100);
    settle();
    EXPECT_EQ(header.visibleHeight(), 0);
    page->tapTab(1);
    settle();
    quorvane::viewtest::paintFrames(*window, h.loop, 2);
    settle();
    auto* following = page->feedOf(1);
    ASSERT_EQ(following->shown(), quorvane::PostableFeedView::Shown::list);
    EXPECT_EQ(following->scrolled()->get_vadjustment()->get_value(), 0);
    EXPECT_EQ(header.visibleHeight(), full);
    page->tapTab(0);
    settle();
    EXPECT_EQ(header.visibleHeight(), 0);
}

// ---------------------------------------------------------------------------
// The weekly card's view event

const platform::StateProvider<platform::DateTime> viewedNow(
    "viewedNow", [](platform::Ref) { return platform::DateTime::utc(2026, 12, 19, 9); }, platform::Lifetime::kept);

class ThisWeekViewedUiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { quorvane::uitest::ensureGtk(); }
    static std::vector<platform::ProviderOverride> overrides(std::shared_ptr<quorvane::testing::MemoryPreferences> prefs) {
        std::vector<platform::ProviderOverride> o = pageOverrides();
        o.push_back(quorvane::sharedPreferencesProvider.overrideWithValue(
            std::static_pointer_cast<platform::Preferences>(prefs)));
        // The switch never known: every tracked event stays queued, to be counted.
        o.push_back(productEventsClientProvider.overrideWith([](platform::Ref) {
            return std::make_shared<quorvane::ProductEventsClient>(
                platform::Vexo::create(platform::BaseOptions{.baseUrl = "http://127.0.0.1:9"}),
                [] { return quorvane::ProductEventsSwitch::unknown; });
        }));
        o.push_back(quorvane::thisWeekNowProvider.overrideWith([](platform::Ref ref) { return ref.watch(viewedNow); }));
        return o;
    }
    void TearDown() override {
        window.reset();
        platform::read(*h.container, productEventsClientProvider)->dispose();
        h.idle();
    }
    // A fresh home page with the weekly card on it, as at each visit.
    void visit() {
        window.reset();
        settle();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(500, 700);
        auto* page = Gtk::make_managed<FeedPage>(h.container.get());
        window->add(*page);
        platform::ProviderScope::attach(*window, *h.container);
        window->show_all();
        quorvane::viewtest::paintFrames(*window, h.loop, 2);
        settle();
        ASSERT_NE(page->thisWeekCard(), nullptr);
        ASSERT_TRUE(page->thisWeekCard()->get_visible());
    }
    void settle() {
        for (int i = 0; i < 6; ++i) {
            quorvane::viewtest::settle(h.loop, 2);
            h.loop.advance(std::chrono::milliseconds(1));
        }
    }

    std::size_t tracked() { return platform::read(*h.container, productEventsClientProvider)->queuedCount(); }

    std::shared_ptr<quorvane::testing::MemoryPreferences> prefs = std::make_shared<quorvane::testing::MemoryPreferences>();
    Harness h{overrides(prefs)};
    std::unique_ptr<Gtk::Window> window;
};

TEST_F(ThisWeekViewedUiTest, TheCardIsReportedSeenAtMostOnceADayPerMember) {
    platform::notifier(*h.container, pageMember)->setState(memberFollowingPeople(0));
    platform::notifier(*h.container, pageRows)->setState({{"credentials", 2}, {"cases", 1}});
    // Another member's mark of today stops nothing for this one.
    prefs->set("this_week_viewed_someone-else", platform::PreferenceValue(std::string("2026-12-19"))).ignore();

    ASSERT_NO_FATAL_FAILURE(visit());
    EXPECT_EQ(tracked(), 1u);
    EXPECT_EQ(prefs->getString("this_week_viewed_me"), std::optional<std::string>("2026-12-19"));
    // The same day, however often the card is built again: nothing more.
    ASSERT_NO_FATAL_FAILURE(visit());
    platform::notifier(*h.container, viewedNow)->setState(platform::DateTime::utc(2026, 12, 19, 23, 30));
    ASSERT_NO_FATAL_FAILURE(visit());
    EXPECT_EQ(tracked(), 1u);
    // The next day: once more.
    platform::notifier(*h.container, viewedNow)->setState(platform::DateTime::utc(2026, 12, 20, 0, 30));
    ASSERT_NO_FATAL_FAILURE(visit());
    EXPECT_EQ(tracked(), 2u);
    EXPECT_EQ(prefs->getString("this_week_viewed_me"), std::optional<std::string>("2026-12-20"));
    ASSERT_NO_FATAL_FAILURE(visit());
    EXPECT_EQ(tracked(), 2u);
}

// ---------------------------------------------------------------------------
// The CE drop zones of the home page

class CeHomeZonesUiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { quorvane::uitest::ensureGtk(); }
    std::vector<platform::ProviderOverride> overrides() {
        std::vector<platform::ProviderOverride> o = pageOverrides();
        o.push_back(productEventsClientProvider.overrideWith([](platform::Ref) {
            return std::make_shared<quorvane::ProductEventsClient>(
                platform::Vexo::create(platform::BaseOptions{.baseUrl = "http://127.0.0.1:9"}),
                [] { return quorvane::ProductEventsSwitch::unknown; });
        }));
        o.push_back(quorvane::ceFrontDoorEnabledProvider.overrideWithValue(true));
        o.push_back(quorvane::vaultReadinessProvider.overrideWith(
            [](platform::Ref) { return platform::Promise<quorvane::CredentialReadiness>().future(); }));
        o.push_back(quorvane::ceBulkPickerProvider.overrideWithValue(
            quorvane::CeBulkPicker([this](Gtk::Widget&, quorvane::VaultUploadSource) {
                ++picked;
                return platform::makeReadyFuture(std::vector<quorvane::CeCaptureFile>{});
            })));
        return o;
    }
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("ce-home-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        platform::RouterConfig cfg;
        cfg.routes = {platform::GoRoute{
            .path = "/", .builder = [this](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
                page = Gtk::make_managed<FeedPage>(h.container.get());
                return page;
            }}};
        router = platform::Router::create(cfg);
        router->attachContainer(h.container.get());
    }
    void TearDown() override {
        window.reset();
        router.reset();
        platform::read(*h.container, productEventsClientProvider)->dispose();
        h.idle();
        std::filesystem::remove_all(dir);
    }
    void present(int width) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 800);
        auto* snackbars = Gtk::make_managed<platform::SnackbarHost>();
        auto* overlays = Gtk::make_managed<platform::OverlayHost>();
        overlays->add(*platform::createNavigator(router));
        snackbars->add(*overlays);
        window->add(*snackbars);
        platform::ProviderScope::attach(*window, *h.container);
        window->show_all();
        quorvane::viewtest::paintFrames(*window, h.loop, 2);
        settle();
    }
    void settle() {
        for (int i = 0; i < 6; ++i) {
            quorvane::viewtest::settle(h.loop, 2);
            h.loop.advance(std::chrono::milliseconds(1));
        }
    }
    quorvane::CeDropZone* zoneNamed(const std::string& name) {
        auto found = quorvane::viewtest::findAll(page, name);
        return found.empty() ? nullptr : dynamic_cast<quorvane::CeDropZone*>(found[0]);
    }
    std::string pdf(const std::string& name) {
        const auto path = dir / name;
        std::ofstream(path) << "%PDF-1.4";
        return path.string();
    }
    static quorvane::CeAttestDialog* questionUnder(Gtk::Widget& w) {
        if (auto* d = dynamic_cast<quorvane::CeAttestDialog*>(&w); d && d->get_mapped()) return d;
        if (auto* c = dynamic_cast<Gtk::Container*>(&w))
            for (Gtk::Widget* child : c->get_children())
                if (auto* d = questionUnder(*child)) return d;
        return nullptr;
    }
    quorvane::CeAttestDialog* question() { return window ? questionUnder(*window) : nullptr; }

    int picked = 0;
    Harness h{overrides()};
    std::filesystem::path dir;
    std::shared_ptr<platform::Router> router;
    std::unique_ptr<Gtk::Window> window;
    FeedPage* page = nullptr;
};

TEST_F(CeHomeZonesUiTest, TheQuickActionIsTheBareZoneThatBrowsesAndTakesDroppedFiles) {
    quorvane::UserModel member = memberFollowingPeople(0);
    member.goals = {"ce_license"};
    platform::notifier(*h.container, pageMember)->setState(member);
    present(1440);
    ASSERT_NE(page, nullptr);
    quorvane::CeDropZone* zone = nullptr;
    for (Gtk::Widget* w : quorvane::viewtest::findAll(page, "ceDrop"))
        if (auto* z = dynamic_cast<quorvane::CeDropZone*>(w); z && z->source() == "home") zone = z;
    ASSERT_NE(zone, nullptr);
    ASSERT_TRUE(zone->zoneShown());
    ASSERT_NE(zone->area(), nullptr);
    EXPECT_TRUE(zone->area()->get_mapped());
    quorvane::viewtest::screenshotIfAsked(*window, "ce_home_drop_zone_1440");
    zone->browseButton()->clicked();
    settle();
    EXPECT_EQ(picked, 1) << "Browse opens the file dialog";

    quorvane::viewtest::dropFilesOn(*zone->area(), 20, 20, {pdf("a.pdf"), pdf("b.pdf")}, [&] { settle(); });
    ASSERT_TRUE(quorvane::viewtest::runUntil(h.loop, [&] { return question() != nullptr; }));
    EXPECT_EQ(question()->title().get_text(), "Read 2 certificates");
    EXPECT_EQ(picked, 1) << "a drop asks no dialog";
    question()->cancelButton().clicked();
    settle();
}

// The quick action's zone is made the first time the action shows, for the
// member whose goals ask for it, and kept while it hides and shows again.
TEST_F(CeHomeZonesUiTest, TheQuickActionsZoneIsMadeWhenTheActionFirstShows) {
    auto homeZones = [&] {
        std::vector<quorvane::CeDropZone*> out;
        for (Gtk::Widget* w : quorvane::viewtest::findAll(page, "ceDrop", false))
            if (auto* z = dynamic_cast<quorvane::CeDropZone*>(w); z && z->source() == "home") out.push_back(z);
        return out;
    };
    quorvane::UserModel member = memberFollowingPeople(0);
    member.goals = {"find_jobs"};
    platform::notifier(*h.container, pageMember)->setState(member);
    present(1440);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(homeZones().empty());

    member.goals = {"my_certificates"};
    platform::notifier(*h.container, pageMember)->setState(member);
    quorvane::viewtest::paintFrames(*window, h.loop, 2);
    settle();
    auto made = homeZones();
    ASSERT_EQ(made.size(), 1u);
    quorvane::CeDropZone* zone = made[0];
    ASSERT_TRUE(zone->zoneShown());
    ASSERT_NE(zone->area(), nullptr);
    EXPECT_TRUE(zone->area()->get_mapped());
    EXPECT_GT(zone->area()->get_allocated_height(), 1);

    member.goals = {};
    platform::notifier(*h.container, pageMember)->setState(member);
    settle();
    EXPECT_FALSE(zone->get_mapped());
    member.goals = {"ce_license"};
    platform::notifier(*h.container, pageMember)->setState(member);
    quorvane::viewtest::paintFrames(*window, h.loop, 2);
    settle();
    ASSERT_EQ(homeZones().size(), 1u);
    EXPECT_EQ(homeZones()[0], zone);
    EXPECT_TRUE(zone->area()->get_mapped());
    zone->browseButton()->clicked();
    settle();
    EXPECT_EQ(picked, 1);
}

TEST_F(CeHomeZonesUiTest, TheWeeklyCardWrapsItsAddTileInTheZone) {
    platform::notifier(*h.container, pageMember)->setState(memberFollowingPeople(0));
    platform::notifier(*h.container, pageRows)->setState({{"ce", 0}, {"cases", 1}});
    present(900);
    ASSERT_NE(page, nullptr);
    quorvane::CeDropZone* zone = zoneNamed("home.thisWeek.addCe");
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->source(), "this_week");
    EXPECT_EQ(zone->area(), nullptr) << "the tile is the zone's own content";
    auto tiles = quorvane::viewtest::findAll(zone, "home.thisWeek.addCe.tile");
    ASSERT_EQ(tiles.size(), 1u);
    quorvane::viewtest::paintFrames(*window, h.loop, 4);
    settle();
    quorvane::viewtest::screenshotIfAsked(*window, "ce_this_week_zone_900");
    dynamic_cast<Gtk::Button*>(tiles[0])->clicked();
    settle();
    EXPECT_EQ(picked, 1);
    quorvane::viewtest::dropFilesOn(*tiles[0], 10, 10, {pdf("c.pdf")}, [&] { settle(); });
    ASSERT_TRUE(quorvane::viewtest::runUntil(h.loop, [&] { return question() != nullptr; }));
    EXPECT_EQ(question()->title().get_text(), "Read 1 certificate");
    question()->cancelButton().clicked();
    settle();
}

}  // namespace
}  // namespace postable_fakes
