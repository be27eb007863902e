// The review state on the test loop's clock, over a repository whose
// answers the test completes: keyed pages, counts kept 30 seconds, and the
// decision notifier.
#include <gtest/gtest.h>

#include <deque>

#include "app/repositories/waitlist/waitlist_providers.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

class CountingRepository : public WaitlistRepository {
public:
    platform::Future<std::vector<WaitlistApplication>> getWaitlistApplications(std::optional<std::string>, int, int,
                                                                               std::string, std::string) override {
        ++lists;
        return platform::makeReadyFuture(std::vector<WaitlistApplication>{});
    }
    platform::Future<std::optional<WaitlistApplication>> getWaitlistApplicationById(std::string) override {
        ++reads;
        return platform::makeReadyFuture(std::optional<WaitlistApplication>());
    }
    platform::Future<std::vector<WaitlistAuditEntry>> getAuditLog(std::string, int) override {
        return platform::makeReadyFuture(std::vector<WaitlistAuditEntry>{});
    }
    platform::Future<int> getWaitlistCount(std::optional<std::string> status) override {
        ++counts[status.value_or("all")];
        return platform::makeReadyFuture(7);
    }
    platform::Future<ApplicationActionResponse> approveApplication(std::string id, std::string) override {
        decided.push_back(id);
        held.emplace_back();
        return held.back().future();
    }
    platform::Future<ApplicationActionResponse> rejectApplication(std::string id, std::string, bool) override {
        decided.push_back(id);
        held.emplace_back();
        return held.back().future();
    }

    int lists = 0;
    int reads = 0;
    std::map<std::string, int> counts;
    std::vector<std::string> decided;
    std::deque<platform::Promise<ApplicationActionResponse>> held;
};

class WaitlistProvidersTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(
            waitlistRepositoryProvider.overrideWithValue(std::static_pointer_cast<WaitlistRepository>(repo)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void TearDown() override {
        for (auto& p : repo->held) p.setValue(ApplicationActionResponse::failure("closed"));
        loop.runUntilIdle();
        container.reset();
    }
    int pendingOnce() {
        auto hold = platform::listen(*container, pendingApplicationsCountProvider, [](auto*, auto&) {});
        auto f = platform::readFuture(*container, pendingApplicationsCountProvider);
        loop.runUntilIdle();
        hold.close();
        loop.runUntilIdle();
        return f.get();
    }

    platform::TestEventLoop loop;
    std::shared_ptr<CountingRepository> repo = std::make_shared<CountingRepository>();
    std::unique_ptr<platform::ProviderContainer> container;
};

TEST_F(WaitlistProvidersTest, ACountIsKeptThirtySecondsAfterItsLastWatcher) {
    EXPECT_EQ(pendingOnce(), 7);
    loop.advance(std::chrono::seconds(29));
    loop.runUntilIdle();
    EXPECT_EQ(pendingOnce(), 7);
    EXPECT_EQ(repo->counts["pending"], 1);
    loop.advance(std::chrono::seconds(31));
    loop.runUntilIdle();
    pendingOnce();
    EXPECT_EQ(repo->counts["pending"], 2);
}

TEST_F(WaitlistProvidersTest, InvalidatingTheCountsFetchesTheFourAndNothingElse) {
    std::vector<platform::ProviderSubscription> holds;
    holds.push_back(platform::listen(*container, pendingApplicationsCountProvider, [](auto*, auto&) {}));
    holds.push_back(platform::listen(*container, totalApplicationsCountProvider, [](auto*, auto&) {}));
    holds.push_back(platform::listen(*container, approvedApplicationsCountProvider, [](auto*, auto&) {}));
    holds.push_back(platform::listen(*container, rejectedApplicationsCountProvider, [](auto*, auto&) {}));
    const WaitlistQueryParams key{std::nullopt, 20, 0, "applied_at", "desc"};
    holds.push_back(platform::listen(*container, waitlistApplicationsProvider(key), [](auto*, auto&) {}));
    loop.runUntilIdle();
    invalidateWaitlistCounts(*container);
    loop.runUntilIdle();
    EXPECT_EQ(repo->counts, (std::map<std::string, int>{{"all", 2}, {"approved", 2}, {"pending", 2}, {"rejected", 2}}));
    EXPECT_EQ(repo->lists, 1);
    for (auto& h : holds) h.close();
}

TEST_F(WaitlistProvidersTest, EqualKeysShareOnePageAndAnotherOffsetIsAnotherPage) {
    const WaitlistQueryParams first{std::string("pending"), 20, 0, "applied_at", "desc"};
    const WaitlistQueryParams same{std::string("pending"), 20, 0, "applied_at", "desc"};
    const WaitlistQueryParams next{std::string("pending"), 20, 20, "applied_at", "desc"};
    EXPECT_EQ(&waitlistApplicationsProvider(first).def(), &waitlistApplicationsProvider(same).def());
    EXPECT_NE(&waitlistApplicationsProvider(first).def(), &waitlistApplicationsProvider(next).def());
    auto a = platform::listen(*container, waitlistApplicationsProvider(first), [](auto*, auto&) {});
    auto b = platform::listen(*container, waitlistApplicationsProvider(same), [](auto*, auto&) {});
    loop.runUntilIdle();
    EXPECT_EQ(repo->lists, 1);
    auto c = platform::listen(*container, waitlistApplicationsProvider(next), [](auto*, auto&) {});
    loop.runUntilIdle();
    EXPECT_EQ(repo->lists, 2);
    EXPECT_EQ(waitlistApplicationsProvider(next).name(),
              R"(waitlistApplicationsProvider(("pending", 20, 20, "applied_at", "desc")))");
    a.close();
    b.close();
    c.close();
}

TEST_F(WaitlistProvidersTest, OneDecisionPerApplicationAtATimeAndTheAnswerOutlivesTheNotifier) {
    auto watching = platform::listen(*container, waitlistActionProvider, [](auto*, auto&) {});
    auto action = platform::notifier(*container, waitlistActionProvider);
    auto first = action->approveApplication("app-1", "");
    auto twice = action->approveApplication("app-1", "");
    auto other = action->rejectApplication("app-2", "No", false);
    EXPECT_EQ(repo->decided, (std::vector<std::string>{"app-1", "app-2"}));
    EXPECT_TRUE(platform::read(*container, waitlistActionProvider).isLoading());
    // The dialog closed: nothing watches the notifier any more.
    watching.close();
    action.reset();
    loop.runUntilIdle();
    repo->held[0].setValue({true, "Approved.", std::nullopt});
    loop.runUntilIdle();
    ASSERT_TRUE(first.isReady());
    EXPECT_TRUE(first.get().success);
    ASSERT_TRUE(twice.isReady());
    EXPECT_EQ(twice.get().message, "Approved.");
    // Once answered, the application may be decided on again.
    auto again = platform::notifier(*container, waitlistActionProvider)->approveApplication("app-1", "");
    EXPECT_EQ(repo->decided.size(), 3u);
}

}  // namespace
}  // namespace quorvane
