#include <cstdlib>
// The roadmap page in a window on the signed-out router: what a visitor and
// a member see, the jump to the changelog, the sign-in step and the vote
// failures on screen.
#include "../auth/auth_view_test_support.h"

#include <gtkmm/button.h>

#include "app/config/theme/theme_style.h"
#include "app/core/errors/user_message.h"
#include "app/repositories/roadmap/roadmap_repository_provider.h"
#include "app/services/auth/session/session_state.h"
#include "app/views/roadmap/roadmap_page.h"
#include "app/views/roadmap/providers/roadmap_providers.h"
#include "platform/router/gtk/navigator.h"
#include "platform/state/providers.h"
#include "platform/ui/chip_row.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/roadmap/fake_roadmap_repository.h"

using namespace quorvane;
using namespace quorvane::authviewtest;
using namespace quorvane::roadmaptest;

namespace {

using K = RoadmapKind;
using S = RoadmapStage;

class RoadmapPageTest : public AuthViewTest {
protected:
    void SetUp() override {
        inProcessBackend = false;
        AuthViewTest::SetUp();
        routerHooks->pages["roadmap"] = buildRoadmapPage;
        routerHooks->pages["public-roadmap"] = buildRoadmapPage;
        openStore();
        store->setBool("IS_FIRST_TIME", false).ignore();
        loop.runUntilIdle();
        repository = std::make_shared<FakeRoadmapRepository>();
        repository->publicItems = {item("now-1", K::feature, S::now, 3, false, 1),
                                   item("next-1", K::feature, S::next, 0, false, 2),
                                   item("ship-1", K::feature, S::shipped, 9, false, 3),
                                   item("bug-1", K::knownIssue, S::now, 0, false, 4),
                                   item("bug-2", K::knownIssue, S::shipped, 0, false, 5)};
        for (int i = 0; i < 12; ++i)
            repository->publicItems.push_back(item("exp-" + std::to_string(i), K::feature, S::exploring, i, false, 10 + i));
        repository->memberItems = repository->publicItems;
        repository->entries = {entry(2026, 5, 2, "Export cards", {"desktop", "ios"}), entry(2026, 5, 2, "Fixes"),
                               entry(2026, 4, 20)};
    }
    void open(const std::string& location, AuthStatus status = AuthStatus::unauthenticated, int width = 900) {
        makeContainer({roadmapRepositoryProvider.overrideWithValue(repository),
                       getAuthStatusProvider.overrideWithValue(status)});
        router = AppRouter::loginRouterConfig(*container);
        router->attachContainer(container.get());
        router->go(location);
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        snackbars->add(*platform::createNavigator(router));
        platform::ProviderScope::attach(*snackbars, *container);
        show(*snackbars, width, 700);
        viewtest::runUntil(loop, [&] { return find<Gtk::Widget>("roadmap-page") != nullptr; });
    }
    Gtk::Widget* named(const std::string& name) { return find<Gtk::Widget>(name); }
    Gtk::ScrolledWindow* list() { return find<Gtk::ScrolledWindow>("roadmap-list"); }
    double scrollValue() { return list()->get_vadjustment()->get_value(); }
    double scrollEnd() {
        auto a = list()->get_vadjustment();
        return a->get_upper() - a->get_page_size();
    }

    std::shared_ptr<FakeRoadmapRepository> repository;
    std::shared_ptr<platform::Router> router;
    platform::SnackbarHost* snackbars = nullptr;
};

TEST_F(RoadmapPageTest, AVisitorSeesSignInToVoteOnEveryFeatureAndStageChipsOnKnownIssues) {
    open("/roadmap");
    ASSERT_NE(list(), nullptr);
    EXPECT_NE(named("roadmap-sign-in"), nullptr);
    EXPECT_NE(named("product-wordmark"), nullptr);
    for (const auto& i : repository->publicItems) {
        SCOPED_TRACE(i.id);
        EXPECT_EQ(named("roadmap-vote-" + i.id), nullptr);
        if (i.stage == S::shipped && i.kind == K::feature) continue;  // closed section
        Gtk::Widget* card = named("roadmap-item-" + i.id);
        ASSERT_NE(card, nullptr);
        if (i.kind == K::feature)
            EXPECT_NE(named("roadmap-signin-vote-" + i.id), nullptr);
        else
            EXPECT_EQ(named("roadmap-signin-vote-" + i.id), nullptr);
    }
    auto chips = viewtest::findAll(named("roadmap-item-bug-2"), "roadmap-stage-chip-label");
    ASSERT_EQ(chips.size(), 1u);
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(chips[0])->get_text(), "Fixed");
    EXPECT_EQ(accessibleName(*named("roadmap-signin-vote-now-1")), "Sign in to vote for Title now-1. 3 votes.");
    // The Shipped section starts closed and opens on a tap; the others have no toggle.
    EXPECT_EQ(named("roadmap-item-ship-1"), nullptr);
    EXPECT_EQ(named("roadmap-section-toggle-now"), nullptr);
    dynamic_cast<Gtk::Button*>(named("roadmap-section-toggle-shipped"))->clicked();
    viewtest::settle(loop);
    EXPECT_NE(named("roadmap-signin-vote-ship-1"), nullptr);
    // The newest month is open, the older one closed; a day's two releases have keys of their own.
    EXPECT_NE(named("changelog-entry-2026-05-02T00:00:00.000Z-1"), nullptr);
    EXPECT_NE(named("changelog-entry-2026-05-02T00:00:00.000Z-2"), nullptr);
    EXPECT_EQ(named("changelog-entry-2026-04-20T00:00:00.000Z-1"), nullptr);
    EXPECT_EQ(accessibleName(*named("changelog-month-toggle-2026-05")), "May 2026, 2 releases");
    viewtest::screenshotIfAsked(*window, "roadmap-signed-out");
    if (std::getenv("QUORVANE_SCREENSHOT_DIR")) {
        ThemeStyle::instance().apply(Brightness::dark, false);
        viewtest::paintFrames(*window, loop, 2);
        viewtest::screenshotIfAsked(*window, "roadmap-signed-out_dark");
        ThemeStyle::instance().apply(Brightness::light, false);
    }
}

TEST_F(RoadmapPageTest, SignInStoresTheRoadmapAndOpensTheSignInPage) {
    open("/roadmap");
    dynamic_cast<Gtk::Button*>(named("roadmap-signin-vote-now-1"))->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(router->location(), "/login?intendedRoute=%2Froadmap");
    EXPECT_EQ(store->getString(AppRouter::kIntendedRouteKey), "/roadmap");
}

TEST_F(RoadmapPageTest, TheChangelogSectionJumpsOnceEvenWhenTheChangelogComesLater) {
    repository->holdReads = true;
    open("/roadmap?section=changelog");
    repository->heldRoadmapReads.front().setValue(repository->publicItems);
    viewtest::settle(loop);
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(scrollValue(), 0);
    repository->heldChangelogReads.front().setValue(repository->entries);
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return scrollValue() > 0 && scrollValue() == scrollEnd(); }));

    // Later arrivals do not scroll again.
    list()->get_vadjustment()->set_value(0);
    auto refreshing = platform::notifier(*container, changelogEntriesProvider)->refreshEntries();
    repository->heldChangelogReads.back().setValue({entry(2026, 6, 1)});
    viewtest::settle(loop);
    EXPECT_EQ(scrollValue(), 0);
}

TEST_F(RoadmapPageTest, AChangesPlatformChipsStandInOneRowSixApart) {
    open("/roadmap?section=changelog");
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return named("changelog-platform-chips") != nullptr; }));
    auto* row = dynamic_cast<platform::ChipRow*>(named("changelog-platform-chips"));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return row->get_allocated_width() > 1; }));
    const auto chips = row->items();
    ASSERT_EQ(chips.size(), 2u);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    chips[0]->translate_coordinates(*row, 0, 0, x0, y0);
    chips[1]->translate_coordinates(*row, 0, 0, x1, y1);
    EXPECT_EQ(y1, y0);
    EXPECT_EQ(x1, x0 + chips[0]->get_allocated_width() + 6);
    // Each chip is as wide as its label, not a share of the row.
    EXPECT_LT(chips[0]->get_allocated_width() + chips[1]->get_allocated_width() + 6, row->get_allocated_width() + 1);
    EXPECT_LT(chips[0]->get_allocated_width(), 120);
}

// The round launcher sits 28 above the window's bottom and is 48 high: the
// list's end scrolls clear of it.
TEST_F(RoadmapPageTest, TheListsEndScrollsClearOfTheFloatingLauncher) {
    open("/roadmap");
    ASSERT_NE(list(), nullptr);
    auto* viewport = dynamic_cast<Gtk::Bin*>(list()->get_child());
    ASSERT_NE(viewport, nullptr);
    Gtk::Widget* column = viewport->get_child();
    ASSERT_NE(column, nullptr);
    EXPECT_TRUE(viewtest::runUntil(loop, [&] { return column->get_margin_bottom() >= 28 + 48; }))
        << column->get_margin_bottom();
}

TEST_F(RoadmapPageTest, WithoutTheSectionTheListStaysAtItsTop) {
    open("/roadmap");
    viewtest::settle(loop);
    EXPECT_EQ(scrollValue(), 0);
    EXPECT_GT(scrollEnd(), 0);
}

TEST_F(RoadmapPageTest, AMemberVotesAndATechnicalFailureShowsTheGenericText) {
    open("/roadmap", AuthStatus::authenticated);
    EXPECT_EQ(named("roadmap-sign-in"), nullptr);
    auto* vote = dynamic_cast<Gtk::Button*>(named("roadmap-vote-now-1"));
    ASSERT_NE(vote, nullptr);
    EXPECT_EQ(accessibleName(*vote), "Vote for Title now-1. 3 votes.");
    vote->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(named("roadmap-vote-count-now-1"))->get_text(), "4");
    repository->answerVote(11, true);
    viewtest::settle(loop);
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(named("roadmap-vote-count-now-1"))->get_text(), "11");
    EXPECT_EQ(accessibleName(*named("roadmap-vote-now-1")), "Remove your vote for Title now-1. 11 votes.");

    dynamic_cast<Gtk::Button*>(named("roadmap-vote-next-1"))->clicked();
    viewtest::settle(loop);
    repository->failVote(std::make_exception_ptr(
        RoadmapRequestException(500, std::string(R"({"trace":"NullPointerException at VoteService.java:42"})"))));
    viewtest::settle(loop);
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(named("roadmap-vote-count-next-1"))->get_text(), "0");
    EXPECT_EQ(snackbars->currentMessage(), std::string(kGenericFallback));
}

TEST_F(RoadmapPageTest, AVoteFailureAfterThePageWentStillPassesTheCheck) {
    open("/roadmap", AuthStatus::authenticated);
    dynamic_cast<Gtk::Button*>(named("roadmap-vote-now-1"))->clicked();
    viewtest::settle(loop);
    router->go("/help");
    viewtest::settle(loop);
    ASSERT_EQ(named("roadmap-page"), nullptr);
    repository->failVote(std::make_exception_ptr(RoadmapRequestException(502, "<html><body>502 Bad Gateway</body></html>")));
    viewtest::settle(loop);
    EXPECT_EQ(snackbars->currentMessage(), std::string(kGenericFallback));
}

TEST_F(RoadmapPageTest, AFailedReadShowsTheErrorStateAndAnEmptyOneComingSoon) {
    repository->roadmapFailure = std::make_exception_ptr(RoadmapRequestException(503, "The roadmap is being updated."));
    repository->entries.clear();
    open("/roadmap");
    ASSERT_NE(named("roadmap-error-message"), nullptr);
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(named("roadmap-error-message"))->get_text(), "The roadmap is being updated.");
    repository->roadmapFailure = nullptr;
    repository->publicItems.clear();
    dynamic_cast<Gtk::Button*>(named("roadmap-retry"))->clicked();
    viewtest::settle(loop);
    EXPECT_NE(named("roadmap-empty"), nullptr);
    EXPECT_EQ(named("roadmap-error-message"), nullptr);
}

TEST_F(RoadmapPageTest, AnEmptyRoadmapWithAChangelogShowsOnlyTheChangelog) {
    repository->publicItems.clear();
    open("/changelog");
    EXPECT_EQ(named("roadmap-empty"), nullptr);
    EXPECT_NE(named("changelog-heading"), nullptr);
}

}  // namespace
