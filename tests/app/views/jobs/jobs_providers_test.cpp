// The board's state against a loopback REST server on the test loop's
// clock: the first page, paging on, what a load-more leaves after a failure
// or a filter change, listings that moved between pages, and the filters'
// reset.
#include "app/views/jobs/providers/jobs_providers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include <atomic>
#include <deque>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "app/api/api_config.h"
#include "app/api/vexo_instance.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/interceptor.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/platform/http/loopback_server.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

Json boardListing(const std::string& id) {
    return Json{{"id", id}, {"title", "Opening " + id}, {"role", "hygienist"}, {"status", "open"},
                {"employmentType", "full_time"}, {"createdAt", "2026-01-01T00:00:00Z"},
                {"expiresAt", "2027-01-01T00:00:00Z"}};
}

class JobsProvidersTest : public ::testing::Test {
protected:
    void SetUp() override {
        http.server().Get("/jobs", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string offsetText = req.get_param_value("offset");
            const int offset = offsetText.empty() ? 0 : std::stoi(offsetText);
                        if (offset > 0 && failPages) {
                res.status = 400;
                res.set_content(Json{{"error", "jobs_failed"}, {"message", "Something went wrong."}}.dump(),
                                "application/json");
                return;
            }
            const std::string prefix = req.get_param_value("role").empty() ? "j-" : req.get_param_value("role") + "-";
            Json data = Json::array();
            // The first page's last listing moved down onto the second page.
            const int from = offset > 0 && shifted ? offset - 1 : offset;
            for (int i = from; i < std::min(offset + 20, kListings); ++i) data.push_back(boardListing(prefix + std::to_string(i)));
            Json body{{"data", data}, {"total", kListings}};
            if (offset + 20 < kListings) body["nextOffset"] = offset + 20;
            if (offset > 0 && badTotal) body["total"] = "many";
            res.set_content(body.dump(), "application/json");
        });
        http.start();
        ApiConfig config;
        config.apiBaseUrl = http.url();
        session.bearer = "tok";
        api = VexoInstance::create(session.hooks(), std::nullopt, config);
        // A later page waits on the test's loop until the test lets it go.
        api->client()->interceptors().insert(
            api->client()->interceptors().begin(),
            std::make_shared<platform::InterceptorsWrapper>([this](platform::RequestOptions o) {
                bool later = false;
                for (const auto& [key, values] : o.queryParameters)
                    if (key == "offset" && !values.empty() && values.front() != "0") later = true;
                if (!later || !holdPages) return platform::makeReadyFuture(platform::RequestStep::next(std::move(o)));
                held.emplace_back(std::move(o), platform::Promise<platform::RequestStep>());
                return held.back().second.future();
            }));
        jobs = std::make_shared<JobsApi>(api, nullptr, ChannelJobBoardGrpc{});
        platform::ProviderContainer::Options o;
        o.overrides.push_back(jobsApiProvider.overrideWithValue(jobs));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void releaseHeld() {
        holdPages = false;
        for (auto& [options, promise] : held) promise.setValue(platform::RequestStep::next(options));
        held.clear();
    }
    void TearDown() override {
        releaseHeld();
        watching.close();
        container.reset();
        loop.runUntilIdle();
        http.stop();
    }

    template <class P>
    bool settle(P done) {
        for (int i = 0; i < 600 && !done(); ++i) {
            loop.runUntil(done, std::chrono::milliseconds(15));
            if (!done()) loop.advanceOpen(50ms);
        }
        loop.runUntilIdle();
        return done();
    }
    void watch(const std::optional<std::string>& space = std::nullopt) {
        watching = platform::listen(*container, jobsListProvider(space), [](const auto*, const auto&) {});
    }
    platform::AsyncValue<JobsPage> value(const std::optional<std::string>& space = std::nullopt) {
        return platform::read(*container, jobsListProvider(space));
    }
    bool settledPage(const std::optional<std::string>& space = std::nullopt) {
        auto v = value(space);
        return !v.isLoading() && v.hasValue() && !v.hasError();
    }
    std::vector<std::string> ids(const std::optional<std::string>& space = std::nullopt) {
        std::vector<std::string> out;
        const auto held = value(space);
        if (const JobsPage* p = held.valueOrNull())
            for (const JobListing& l : p->data) out.push_back(l.id);
        return out;
    }
    std::optional<std::int64_t> nextOffset() {
        const auto held = value();
        return held.valueOrNull() ? held.valueOrNull()->nextOffset : std::nullopt;
    }
    std::vector<std::string> offsetsAsked() {
        std::vector<std::string> out;
        for (const auto& r : http.requests())
            if (r.path == "/jobs") {
                auto it = r.params.find("offset");
                out.push_back(it == r.params.end() ? "" : it->second);
            }
        return out;
    }
    std::shared_ptr<JobsList> list(const std::optional<std::string>& space = std::nullopt) {
        return platform::notifier(*container, jobsListProvider(space));
    }

    static constexpr int kListings = 45;
    bool holdPages = false;
    std::deque<std::pair<platform::RequestOptions, platform::Promise<platform::RequestStep>>> held;
    std::atomic<bool> failPages{false};
    std::atomic<bool> shifted{false};
    std::atomic<bool> badTotal{false};
    platform::TestEventLoop loop;
    testing_http::LoopbackServer http;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    std::shared_ptr<JobsApi> jobs;
    std::unique_ptr<platform::ProviderContainer> container;
    platform::ProviderSubscription watching;
};

TEST_F(JobsProvidersTest, TheFirstWatchAsksForOffsetZeroWithTheDefaultFilters) {
    watch();
    ASSERT_TRUE(settle([&] { return settledPage(); }));
    const auto requests = http.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& sent = requests.front();
    EXPECT_EQ(sent.params.size(), 1u) << "no filter, not near me";
    EXPECT_EQ(offsetsAsked(), std::vector<std::string>{"0"});
    const JobFilters f = platform::read(*container, jobFiltersControllerProvider(std::nullopt));
    EXPECT_FALSE(f.role || f.specialty || f.state || f.workplace || f.nearMe || f.spaceId);
    EXPECT_EQ(f.radiusMiles, 50);
    EXPECT_EQ(ids().size(), 20u);
    EXPECT_EQ(nextOffset(), 20);
}

TEST_F(JobsProvidersTest, TwoLoadMoresAtOnceSendOneRequestAndTheLastPageSendsNone) {
    watch();
    ASSERT_TRUE(settle([&] { return settledPage(); }));
    auto first = list()->loadMore();
    auto second = list()->loadMore();
    EXPECT_TRUE(list()->loadingMore());
    ASSERT_TRUE(settle([&] { return first.isReady() && second.isReady(); }));
    EXPECT_EQ(offsetsAsked(), (std::vector<std::string>{"0", "20"}));
    EXPECT_EQ(ids().size(), 40u);
    EXPECT_FALSE(list()->loadingMore());
    auto third = list()->loadMore();
    ASSERT_TRUE(settle([&] { return third.isReady(); }));
    EXPECT_EQ(ids().size(), 45u);
    EXPECT_FALSE(nextOffset());
    auto none = list()->loadMore();
    ASSERT_TRUE(settle([&] { return none.isReady(); }));
    EXPECT_EQ(offsetsAsked(), (std::vector<std::string>{"0", "20", "40"})) << "no next offset: nothing sent";
}

TEST_F(JobsProvidersTest, AListingThatMovedBetweenPagesIsListedOnce) {
    shifted = true;
    watch();
    ASSERT_TRUE(settle([&] { return settledPage(); }));
    auto more = list()->loadMore();
    ASSERT_TRUE(settle([&] { return more.isReady(); }));
    const auto shown = ids();
    std::set<std::string> unique(shown.begin(), shown.end());
    EXPECT_EQ(unique.size(), shown.size()) << "j-19 came again at the top of the second page";
    ASSERT_EQ(shown.size(), 40u);
    EXPECT_EQ(shown[19], "j-19");
    EXPECT_EQ(shown[20], "j-20");
    EXPECT_EQ(nextOffset(), 40);
}

TEST_F(JobsProvidersTest, AFailedLoadMoreLeavesTheListAndAsksForTheSameOffsetAgain) {
    watch();
    ASSERT_TRUE(settle([&] { return settledPage(); }));
    failPages = true;
    auto failed = list()->loadMore();
    ASSERT_TRUE(settle([&] { return failed.isReady(); }));
    EXPECT_FALSE(failed.hasError()) << "the board's failure is not passed on";
    EXPECT_EQ(ids().size(), 20u);
    EXPECT_EQ(nextOffset(), 20);
    EXPECT_FALSE(value().hasError());
    failPages = false;
    auto again = list()->loadMore();
    ASSERT_TRUE(settle([&] { return again.isReady(); }));
    EXPECT_EQ(offsetsAsked(), (std::vector<std::string>{"0", "20", "20"}));
    EXPECT_EQ(ids().size(), 40u);
}

TEST_F(JobsProvidersTest, AnyOtherLoadMoreFailureReachesTheCallerAndTheListStays) {
    watch();
    ASSERT_TRUE(settle([&] { return settledPage(); }));
    badTotal = true;
    auto failed = list()->loadMore();
    ASSERT_TRUE(settle([&] { return failed.isReady(); }));
    EXPECT_TRUE(failed.hasError());
    failed.ignore();
    EXPECT_FALSE(list()->loadingMore());
    EXPECT_EQ(ids().size(), 20u);
    badTotal = false;
    auto again = list()->loadMore();
    ASSERT_TRUE(settle([&] { return again.isReady(); }));
    EXPECT_EQ(ids().size(), 40u);
}

TEST_F(JobsProvidersTest, AFilterChangeDuringALoadMoreDropsTheLatePage) {
    watch();
    ASSERT_TRUE(settle([&] { return settledPage(); }));
    holdPages = true;
    auto more = list()->loadMore();
    ASSERT_TRUE(settle([&] { return held.size() == 1; }));
    auto filters = platform::notifier(*container, jobFiltersControllerProvider(std::nullopt));
    filters->setState(filters->state().copyWith([] { return std::optional<JobRole>(JobRole::hygienist); }));
    // The old page answers after the change, before the new first page.
    releaseHeld();
    ASSERT_TRUE(settle([&] { return more.isReady(); }));
    ASSERT_TRUE(settle([&] { return settledPage() && !ids().empty() && ids().front() == "hygienist-0"; }));
    loop.runUntilIdle();
    const auto shown = ids();
    ASSERT_EQ(shown.size(), 20u) << "the old filters' second page never shows";
    for (const auto& id : shown) EXPECT_EQ(id.rfind("hygienist-", 0), 0u) << id;
    // Paging on under the new filters appends as before.
    holdPages = false;
    auto next = list()->loadMore();
    ASSERT_TRUE(settle([&] { return next.isReady(); }));
    EXPECT_EQ(ids().size(), 40u);
    EXPECT_EQ(ids()[20], "hygienist-20");
}

TEST_F(JobsProvidersTest, ARefreshWhileALoadMoreRunsDropsItsAnswerAndStartsAgainFromTheTop) {
    watch();
    ASSERT_TRUE(settle([&] { return settledPage(); }));
    holdPages = true;
    auto more = list()->loadMore();
    ASSERT_TRUE(settle([&] { return held.size() == 1; }));
    container->invalidate(jobsListProvider(std::nullopt).def());
    releaseHeld();
    ASSERT_TRUE(settle([&] { return more.isReady(); }));
    ASSERT_TRUE(settle([&] { return offsetsAsked().size() == 3 && settledPage(); }));
    EXPECT_EQ(ids().size(), 20u);
    // The refresh's first page may leave before or after the released one.
    auto asked = offsetsAsked();
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"0", "0", "20"}));
}

TEST_F(JobsProvidersTest, ClearKeepsTheSpaceAndPutsTheRadiusBackTo50) {
    const std::optional<std::string> space = "s-1";
    auto filters = platform::notifier(*container, jobFiltersControllerProvider(space));
    auto keep = platform::listen(*container, jobFiltersControllerProvider(space), [](const auto*, const auto&) {});
    filters->setState(filters->state().copyWith([] { return std::optional<JobRole>(JobRole::assistant); }, {},
                                                [] { return std::optional<std::string>("CO"); }, {}, true, 250));
    EXPECT_EQ(filters->state().radiusMiles, 250);
    const JobFilters cleared = filters->clear();
    EXPECT_EQ(cleared, platform::read(*container, jobFiltersControllerProvider(space)));
    EXPECT_EQ(cleared.spaceId, space);
    EXPECT_EQ(cleared.radiusMiles, 50);
    EXPECT_FALSE(cleared.role || cleared.state || cleared.nearMe);
    keep.close();
}

TEST_F(JobsProvidersTest, LeavingTheBoardDropsItsFiltersAndPages) {
    watch();
    ASSERT_TRUE(settle([&] { return settledPage(); }));
    auto filters = platform::notifier(*container, jobFiltersControllerProvider(std::nullopt));
    filters->setState(filters->state().copyWith({}, {}, {}, {}, true));
    ASSERT_TRUE(settle([&] { return settledPage(); }));
    watching.close();
    filters.reset();
    loop.runUntilIdle();
    EXPECT_FALSE(container->exists(jobsListProvider(std::nullopt).def()));
    EXPECT_FALSE(platform::read(*container, jobFiltersControllerProvider(std::nullopt)).nearMe);
}

TEST(JobsProviderNames, TheProvidersAreNamedAndKeyedBoardsPrintTheirKey) {
    EXPECT_EQ(jobsApiProvider.name(), "jobsApiProvider");
    EXPECT_EQ(jobsListProvider(std::nullopt).name(), "jobsListProvider(null)");
    EXPECT_EQ(jobsListProvider(std::string("s1")).name(), "jobsListProvider(\"s1\")");
    EXPECT_EQ(jobFiltersControllerProvider(std::string("s1")).name(), "jobFiltersControllerProvider(\"s1\")");
    EXPECT_EQ(myJobsProvider.name(), "myJobsProvider");
    EXPECT_EQ(jobDetailProvider(std::string("j1")).name(), "jobDetailProvider(\"j1\")");
    EXPECT_EQ(&jobsListProvider(std::string("s1")).def(), &jobsListProvider(std::string("s1")).def());
}

}  // namespace
}  // namespace quorvane
