// The roadmap's state: sections, months, which roadmap is read and the vote
// toggle with its optimistic count, settlement, rollback and queueing.
#include <gtest/gtest.h>

#include "app/repositories/roadmap/roadmap_repository_provider.h"
#include "app/services/auth/session/session_state.h"
#include "app/views/roadmap/providers/roadmap_providers.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"
#include "tests/app/views/roadmap/fake_roadmap_repository.h"

namespace {

using namespace quorvane;
using namespace quorvane::roadmaptest;
using K = RoadmapKind;
using S = RoadmapStage;

std::vector<std::string> sectionIds(const std::vector<RoadmapSection>& sections) {
    std::vector<std::string> ids;
    for (const auto& s : sections) ids.push_back(s.id());
    return ids;
}

TEST(RoadmapGrouping, SectionsFollowTheStagesAndKnownIssuesComeLast) {
    EXPECT_TRUE(roadmapSections({}).empty());
    auto onlyIssues = roadmapSections({item("k", K::knownIssue, S::shipped)});
    ASSERT_EQ(sectionIds(onlyIssues), (std::vector<std::string>{"known-issues"}));
    EXPECT_EQ(onlyIssues[0].title(), "Known issues");

    auto all = roadmapSections({item("k1", K::knownIssue, S::now), item("s", K::feature, S::shipped),
                                item("e", K::feature, S::exploring), item("n1", K::feature, S::now),
                                item("x", K::feature, S::next), item("n2", K::feature, S::now)});
    EXPECT_EQ(sectionIds(all), (std::vector<std::string>{"now", "next", "exploring", "shipped", "known-issues"}));
    ASSERT_EQ(all[0].items.size(), 2u);
    EXPECT_EQ(all[0].items[0].id, "n1");
    EXPECT_EQ(all[0].items[1].id, "n2");
    EXPECT_EQ(all[4].items.size(), 1u);
    EXPECT_EQ(all[2].blurb(), "Ideas we're weighing. Your votes help decide.");
}

TEST(RoadmapGrouping, MonthsInTheOrderMetNewestFirst) {
    auto months = changelogMonths({entry(2026, 5, 31), entry(2026, 5, 2), entry(2026, 4, 20), entry(812, 1, 3)});
    ASSERT_EQ(months.size(), 3u);
    EXPECT_EQ(months[0].key, "2026-05");
    EXPECT_EQ(months[0].label, "May 2026");
    EXPECT_EQ(months[0].entries.size(), 2u);
    EXPECT_EQ(months[1].key, "2026-04");
    EXPECT_EQ(months[1].entries.size(), 1u);
    EXPECT_EQ(months[2].key, "0812-01");
    EXPECT_EQ(months[2].label, "January 812");
}

class RoadmapState : public ::testing::Test {
protected:
    void SetUp() override {
        repository = std::make_shared<FakeRoadmapRepository>();
        repository->publicItems = {item("a", K::feature, S::now, 0), item("b", K::feature, S::next, 10, true),
                                   item("c", K::feature, S::exploring, 0, true)};
        repository->memberItems = repository->publicItems;
        repository->memberItems[0].viewerVoted = false;
        repository->entries = {entry(2026, 5, 2)};
        platform::ProviderContainer::Options o;
        o.overrides.push_back(roadmapRepositoryProvider.overrideWithValue(repository));
        o.overrides.push_back(getAuthStatusProvider.overrideWith(
            [this](platform::Ref ref) { return ref.watch(statusProvider); }));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        watching = platform::listen(*container, roadmapSectionsProvider, [](auto*, auto&) {}, true);
        watchingMonths = platform::listen(*container, changelogMonthsProvider, [](auto*, auto&) {}, true);
        loop.runUntilIdle();
    }
    void signIn(AuthStatus status) {
        platform::notifier(*container, statusProvider)->setState(status);
        loop.runUntilIdle();
    }
    std::shared_ptr<RoadmapItems> items() { return platform::notifier(*container, roadmapItemsProvider); }
    RoadmapItem shown(const std::string& id) {
        auto value = platform::read(*container, roadmapItemsProvider);
        for (const auto& i : value.requireValue())
            if (i.id == id) return i;
        ADD_FAILURE() << "no item " << id;
        return {};
    }
    std::optional<std::string> toggle(const std::string& id, std::function<void()> answer) {
        auto f = items()->toggleVote(id);
        loop.runUntilIdle();
        if (answer) answer();
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        return f.isReady() ? f.get() : std::optional<std::string>("(pending)");
    }

    platform::TestEventLoop loop;
    const platform::StateProvider<AuthStatus> statusProvider{
        "testAuthStatus", [](platform::Ref) { return AuthStatus::unauthenticated; }, platform::Lifetime::kept};
    std::shared_ptr<FakeRoadmapRepository> repository;
    std::unique_ptr<platform::ProviderContainer> container;
    platform::ProviderSubscription watching;
    platform::ProviderSubscription watchingMonths;
};

TEST_F(RoadmapState, TheViewerReadsThePublicRoadmapUntilSignedIn) {
    EXPECT_EQ(repository->reads, (std::vector<std::string>{"public", "changelog"}));
    EXPECT_FALSE(platform::read(*container, roadmapViewerSignedInProvider));
    signIn(AuthStatus::expired);
    EXPECT_FALSE(platform::read(*container, roadmapViewerSignedInProvider));
    signIn(AuthStatus::authenticated);
    EXPECT_TRUE(platform::read(*container, roadmapViewerSignedInProvider));
    EXPECT_EQ(repository->reads.back(), "member");
    EXPECT_EQ(platform::read(*container, changelogMonthsProvider).size(), 1u);
}

TEST_F(RoadmapState, RefreshesReplaceTheListWithoutPassingThroughLoading) {
    std::vector<bool> loadingSeen;
    auto sub = platform::listen(*container, roadmapItemsProvider,
                                [&](auto*, const auto& v) { loadingSeen.push_back(v.isLoading()); });
    repository->holdReads = true;
    auto refreshing = items()->refreshItems();
    loop.runUntilIdle();
    EXPECT_TRUE(platform::read(*container, roadmapItemsProvider).hasValue());
    EXPECT_FALSE(platform::read(*container, roadmapItemsProvider).isLoading());
    repository->heldRoadmapReads.front().setError(std::make_exception_ptr(RoadmapRequestException(500, "Down")));
    loop.runUntilIdle();
    EXPECT_TRUE(refreshing.isReady());
    EXPECT_TRUE(platform::read(*container, roadmapItemsProvider).hasError());
    EXPECT_EQ(loadingSeen, (std::vector<bool>{false}));

    auto changelog = platform::notifier(*container, changelogEntriesProvider)->refreshEntries();
    loop.runUntilIdle();
    repository->heldChangelogReads.front().setValue({entry(2026, 6, 1), entry(2026, 5, 2)});
    loop.runUntilIdle();
    EXPECT_TRUE(changelog.isReady());
    EXPECT_EQ(platform::read(*container, changelogMonthsProvider).size(), 2u);
}

TEST_F(RoadmapState, AVoteMovesAtOnceAndTheAnswerSettlesIt) {
    auto f = items()->toggleVote("a");
    EXPECT_EQ(shown("a").votes, 1);
    EXPECT_TRUE(shown("a").viewerVoted);
    ASSERT_EQ(repository->votes.size(), 1u);
    EXPECT_TRUE(repository->votes.front().voting);
    repository->answerVote(15, true);
    loop.runUntilIdle();
    ASSERT_TRUE(f.isReady());
    EXPECT_FALSE(f.get());
    EXPECT_EQ(shown("a").votes, 15);

    // Withdrawing from a count of 0 shows 0, never less.
    auto g = items()->toggleVote("c");
    EXPECT_EQ(shown("c").votes, 0);
    EXPECT_FALSE(shown("c").viewerVoted);
    EXPECT_FALSE(repository->votes.front().voting);
    repository->answerVote(0, false);
    loop.runUntilIdle();
    EXPECT_FALSE(g.get());
}

TEST_F(RoadmapState, AFailedVoteRollsBackAndGivesItsText) {
    auto backendSays = std::make_exception_ptr(RoadmapRequestException(409, "Voting has closed"));
    auto connection = std::make_exception_ptr(RoadmapRequestException(std::nullopt, std::nullopt));
    auto odd = std::make_exception_ptr(std::runtime_error("socket 7 reset"));
    struct Case {
        std::string id;
        std::exception_ptr error;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"a", backendSays, "Voting has closed"},
        {"a", connection, "Couldn't record your vote. Please try again."},
        {"a", odd, "Couldn't record your vote. Please try again."},
        {"b", std::make_exception_ptr(RoadmapRequestException(500, "")),
         "Couldn't remove your vote. Please try again."},
    };
    for (const auto& c : cases) {
        const RoadmapItem before = shown(c.id);
        auto text = toggle(c.id, [&] { repository->failVote(c.error); });
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(shown(c.id), before) << c.text;
    }
}

TEST_F(RoadmapState, NothingHappensForAnUnknownItemOrBeforeTheFirstList) {
    EXPECT_FALSE(toggle("nope", nullptr));
    EXPECT_TRUE(repository->votes.empty());

    // A page opened afresh whose roadmap has not arrived yet.
    auto slow = std::make_shared<FakeRoadmapRepository>();
    slow->holdReads = true;
    platform::ProviderContainer::Options o;
    o.overrides.push_back(roadmapRepositoryProvider.overrideWithValue(slow));
    o.overrides.push_back(getAuthStatusProvider.overrideWithValue(AuthStatus::authenticated));
    platform::ProviderContainer fresh(std::move(o));
    auto sub = platform::listen(fresh, roadmapItemsProvider, [](auto*, auto&) {}, true);
    loop.runUntilIdle();
    ASSERT_TRUE(platform::read(fresh, roadmapItemsProvider).isLoading());
    auto f = platform::notifier(fresh, roadmapItemsProvider)->toggleVote("a");
    EXPECT_TRUE(f.isReady());
    EXPECT_FALSE(f.get());
    EXPECT_TRUE(slow->votes.empty());
    slow->heldRoadmapReads.front().setValue({});
    loop.runUntilIdle();
}

TEST_F(RoadmapState, TapsOnOneItemAreSentInTurnAndEndAsTheLastAnswer) {
    auto first = items()->toggleVote("a");
    auto second = items()->toggleVote("a");
    auto third = items()->toggleVote("a");
    // Shown at once: voted, withdrawn, voted again.
    EXPECT_TRUE(shown("a").viewerVoted);
    EXPECT_EQ(shown("a").votes, 1);
    ASSERT_EQ(repository->votes.size(), 1u);  // the others wait for it

    repository->answerVote(7, true);
    loop.runUntilIdle();
    EXPECT_TRUE(first.isReady());
    EXPECT_EQ(shown("a").votes, 1);  // later taps still pending: no flicker back
    ASSERT_EQ(repository->votes.size(), 1u);
    EXPECT_FALSE(repository->votes.front().voting);
    repository->answerVote(6, false);
    loop.runUntilIdle();
    ASSERT_EQ(repository->votes.size(), 1u);
    EXPECT_TRUE(repository->votes.front().voting);
    repository->answerVote(9, true);
    loop.runUntilIdle();
    EXPECT_TRUE(second.isReady() && third.isReady());
    EXPECT_EQ(shown("a").votes, 9);
    EXPECT_TRUE(shown("a").viewerVoted);

    // Another item is not held up by this one.
    auto other = items()->toggleVote("a");
    auto unrelated = items()->toggleVote("b");
    EXPECT_EQ(repository->votes.size(), 2u);
    repository->answerVote(8, false);
    repository->answerVote(9, false);
    loop.runUntilIdle();
    EXPECT_EQ(shown("a").votes, 8);
    EXPECT_EQ(shown("b").votes, 9);
}

TEST_F(RoadmapState, AFailureInTheMiddleOfQueuedTapsEndsOnWhatTheBackendHolds) {
    auto first = items()->toggleVote("a");   // vote: fails
    auto second = items()->toggleVote("a");  // withdraw: the backend already has no vote
    repository->failVote(std::make_exception_ptr(RoadmapRequestException(503, std::nullopt)));
    loop.runUntilIdle();
    EXPECT_EQ(first.get(), "Couldn't record your vote. Please try again.");
    ASSERT_TRUE(second.isReady());
    EXPECT_FALSE(second.get());
    EXPECT_TRUE(repository->votes.empty());
    EXPECT_EQ(shown("a").votes, 0);
    EXPECT_FALSE(shown("a").viewerVoted);
}

TEST_F(RoadmapState, AnAnswerAfterARefreshLandsOnTheRefreshedList) {
    auto f = items()->toggleVote("a");
    repository->publicItems[0].title = "Renamed";
    auto refreshing = items()->refreshItems();
    loop.runUntilIdle();
    EXPECT_EQ(shown("a").title, "Renamed");
    repository->answerVote(4, true);
    loop.runUntilIdle();
    EXPECT_EQ(shown("a").votes, 4);
    EXPECT_EQ(shown("a").title, "Renamed");
}

}  // namespace
