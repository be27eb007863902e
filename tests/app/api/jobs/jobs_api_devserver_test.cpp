// The job board's client against the local backend over both roads and in
// every transport mode: pages and their tokens, the fallback, the denials
// and the switched-off board.
#include <gtest/gtest.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/api/jobs/jobs_api.h"
#include "app/services/grpc/contract/job_board_service_client.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "devserver/areas/jobs/job_board.h"
#include "tests/app/api/jobs/jobs_api_settle.h"
#include "tests/app/repositories/signed_in_devserver.h"

namespace quorvane {
namespace {

struct JobsDevserverRecorder : GrpcCallObserver {
    std::mutex mutex;
    std::vector<GrpcCallEvent> events;
    void record(const GrpcCallEvent& e) override {
        std::lock_guard lock(mutex);
        events.push_back(e);
    }
    std::size_t count(GrpcCallOutcome outcome) {
        std::lock_guard lock(mutex);
        return static_cast<std::size_t>(
            std::count_if(events.begin(), events.end(), [&](const GrpcCallEvent& e) { return e.outcome == outcome; }));
    }
};

class JobsApiDevserverTest : public ::testing::Test {
protected:
    void SetUp() override { start({}); }

    void start(const std::map<std::string, std::string>& settings) {
        devserver::DevServerOptions options = testing_repositories::devserverOptions();
        options.grpcPort = 0;
        for (const auto& [k, v] : settings) options.settings[k] = v;
        options.requestLog = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            log.push_back(line);
        };
        backend.start(loop, std::move(options));
        ASSERT_TRUE(backend.session.bearer);
        channel = testing_repositories::devserverGrpcChannel(*backend.server);
    }

    ChannelJobBoardGrpc grpcAs(const std::string& bearer) {
        auto client = std::make_shared<JobBoardServiceClient>(
            channel, CallOptions{std::chrono::seconds(10), {{"authorization", "Bearer " + bearer}}});
        return ChannelJobBoardGrpc([client] { return client; });
    }
    std::shared_ptr<JobsApi> jobsApi(GrpcMode mode, std::optional<ChannelJobBoardGrpc> grpc = {}) {
        auto fallback = std::make_shared<RestFallback>([mode](GrpcArea) { return mode; }, recorder, [] { return true; });
        return std::make_shared<JobsApi>(backend.api, fallback, grpc ? *grpc : grpcAs(*backend.session.bearer));
    }

    template <class T>
    bool settle(const platform::Future<T>& f) {
        return testing_jobs::settle(loop, f);
    }
    template <class T>
    T value(platform::Future<T> f) {
        return testing_jobs::value(loop, std::move(f));
    }
    template <class T>
    std::optional<JobsApiException> failure(platform::Future<T> f) {
        return testing_jobs::failure(loop, std::move(f));
    }
    std::size_t logged(const std::string& start) {
        std::lock_guard lock(logMutex);
        return static_cast<std::size_t>(
            std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
    }
    void clearLog() {
        std::lock_guard lock(logMutex);
        log.clear();
    }

    std::mutex logMutex;
    std::vector<std::string> log;
    std::shared_ptr<JobsDevserverRecorder> recorder = std::make_shared<JobsDevserverRecorder>();
    platform::TestEventLoop loop;
    testing_repositories::SignedInDevserver backend;
    std::shared_ptr<grpc::Channel> channel;
};

std::vector<std::string> jobsPageIds(const JobsPage& page) {
    std::vector<std::string> ids;
    for (const JobListing& l : page.data) ids.push_back(l.id);
    return ids;
}

TEST_F(JobsApiDevserverTest, EveryModePagesTheSameBoardAndACachedTokenPagesOverGrpc) {
    std::vector<std::string> firstIds;
    for (GrpcMode mode : {GrpcMode::off, GrpcMode::shadow, GrpcMode::on}) {
        SCOPED_TRACE(static_cast<int>(mode));
        clearLog();
        auto jobs = jobsApi(mode);
        const JobsPage first = value(jobs->listJobs(JobFilters{}));
        ASSERT_EQ(first.data.size(), 20u);
        EXPECT_EQ(first.total, 42);
        EXPECT_EQ(first.nextOffset, 20);
        if (firstIds.empty()) firstIds = jobsPageIds(first);
        EXPECT_EQ(jobsPageIds(first), firstIds);
        const JobsPage second = value(jobs->listJobs(JobFilters{}, 20));
        EXPECT_EQ(second.nextOffset, 40);
        EXPECT_NE(jobsPageIds(second).front(), firstIds.front());
        if (mode == GrpcMode::on) {
            // The token of offset 20 went with the second page: both over gRPC.
            EXPECT_EQ(jobs->pageTokens().size(), 2u);
            EXPECT_EQ(logged("gRPC /vorn.v1.JobBoardService/ListJobListings OK"), 2u);
            EXPECT_EQ(logged("GET /jobs"), 0u);
            // A changed filter has no token for offset 20: REST by offset.
            JobFilters hygienists;
            hygienists.role = JobRole::hygienist;
            const JobsPage other = value(jobs->listJobs(hygienists, 20));
            for (const JobListing& l : other.data) EXPECT_EQ(l.role, JobRole::hygienist);
            EXPECT_EQ(logged("GET /jobs"), 1u);
        }
        if (mode == GrpcMode::off) EXPECT_EQ(logged("gRPC "), 0u);
    }
    // Shadow compared the first page of both roads: the same.
    for (int i = 0; i < 400 && recorder->count(GrpcCallOutcome::shadowMatch) == 0; ++i) {
        loop.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(recorder->count(GrpcCallOutcome::shadowMatch), 1u);
    EXPECT_EQ(recorder->count(GrpcCallOutcome::shadowMismatch), 0u);
}

TEST_F(JobsApiDevserverTest, BothDenialsAndAMissingListingOverEitherRoad) {
    const std::string harbor = devserver::demoJobId("harbor-hygienist");
    for (GrpcMode mode : {GrpcMode::off, GrpcMode::on}) {
        SCOPED_TRACE(mode == GrpcMode::on ? "gRPC" : "REST");
        auto jobs = jobsApi(mode);
        auto notOwner = failure(jobs->closeJob(harbor));
        ASSERT_TRUE(notOwner);
        EXPECT_EQ(notOwner->status, 403);
        EXPECT_EQ(notOwner->error, "not_owner");
        EXPECT_EQ(notOwner->message, JobsDenial::notOwner().message);
        auto staff = failure(jobs->removeJob(devserver::demoJobId("reyes-associate")));
        ASSERT_TRUE(staff);
        EXPECT_EQ(staff->status, 403);
        EXPECT_EQ(staff->error, "admin_required");
        EXPECT_EQ(staff->message, JobsDenial::staffOnly().message);
        auto missing = failure(jobs->getJob("no-such-listing"));
        ASSERT_TRUE(missing);
        EXPECT_EQ(missing->status, 404);
        EXPECT_EQ(missing->error, "job_not_found");
        auto slashed = failure(jobs->getJob("../users/me"));
        ASSERT_TRUE(slashed);
        EXPECT_EQ(slashed->status, 404);
        // The poster's own listing reads and closes.
        const JobListing own = value(jobs->closeJob(devserver::demoJobId("reyes-associate")));
        EXPECT_TRUE(own.isClosed());
        EXPECT_TRUE(own.viewerIsOwner);
        value(jobs->renewJob(own.id));
    }
}

TEST_F(JobsApiDevserverTest, TheFallbackServesRestOnAClosedChannelAndABadGrpcToken) {
    // No channel: UNIMPLEMENTED (12) from the adapter.
    auto closed = jobsApi(GrpcMode::on, ChannelJobBoardGrpc([] { return std::shared_ptr<JobBoardServiceClient>(); }));
    EXPECT_EQ(value(closed->listJobs(JobFilters{})).total, 42);
    EXPECT_EQ(value(closed->getJob(devserver::demoJobId("harbor-hygienist"))).id, devserver::demoJobId("harbor-hygienist"));
    EXPECT_EQ(logged("gRPC "), 0u);
    // A token the service refuses: UNAUTHENTICATED (16), and REST answers
    // with the session's own.
    clearLog();
    auto refused = jobsApi(GrpcMode::on, grpcAs("not-a-token"));
    EXPECT_EQ(value(refused->listJobs(JobFilters{})).total, 42);
    EXPECT_EQ(logged("gRPC /vorn.v1.JobBoardService/ListJobListings UNAUTHENTICATED"), 1u);
    EXPECT_EQ(logged("GET /jobs"), 1u);
    EXPECT_GE(recorder->count(GrpcCallOutcome::fallback), 2u);
}

TEST_F(JobsApiDevserverTest, TheSwitchedOffBoardAnswers503OverEitherRoad) {
    start({{"jobs", "unavailable"}});
    for (GrpcMode mode : {GrpcMode::off, GrpcMode::on}) {
        SCOPED_TRACE(mode == GrpcMode::on ? "gRPC" : "REST");
        clearLog();
        auto jobs = jobsApi(mode);
        auto off = failure(jobs->listJobs(JobFilters{}));
        ASSERT_TRUE(off);
        EXPECT_EQ(off->status, 503);
        // Over gRPC the service is UNAVAILABLE (14) and REST says why.
        if (mode == GrpcMode::on) EXPECT_EQ(logged("gRPC /vorn.v1.JobBoardService/ListJobListings UNAVAILABLE"), 1u);
        auto single = failure(jobs->getJob(devserver::demoJobId("harbor-hygienist")));
        ASSERT_TRUE(single);
        EXPECT_EQ(single->status, 503);
    }
}

}  // namespace
}  // namespace quorvane
