// The procedure-code repository against the local backend: what it sends
// over REST and gRPC in each transport mode, and what a failure gives.
#include <gtest/gtest.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <nlohmann/json.hpp>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/repositories/cdt/cdt_repository.h"
#include "app/services/grpc/contract/reference_service_client.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "devserver/server/dev_server.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/app/services/error_reporting/service_fixture.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

struct Recorder : GrpcCallObserver {
    std::vector<GrpcCallEvent> events;
    void record(const GrpcCallEvent& e) override { events.push_back(e); }
};

std::vector<std::string> codesOf(const CdtCodeList& list) {
    std::vector<std::string> out;
    for (const auto& c : *list) out.push_back(c.code);
    return out;
}

class CdtRepositoryDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        devserver::DevServerOptions options = testing_repositories::devserverOptions();
        options.grpcPort = 0;
        options.requestLog = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            log.push_back(line);
        };
        backend.start(fx.loop, std::move(options));
        grpc::SslCredentialsOptions ssl;
        ssl.pem_root_certs = backend.server->grpcRootCertificatePem();
        channel = grpc::CreateChannel("127.0.0.1:" + std::to_string(backend.server->grpcPort()),
                                      grpc::SslCredentials(ssl));
    }

    template <class T>
    void settle(const platform::Future<T>& f) {
        ASSERT_TRUE(testing_repositories::settleOn(fx.loop, f));
    }
    template <class T>
    T value(platform::Future<T> f) {
        settle(f);
        return f.get();
    }

    std::shared_ptr<CdtRepositoryImpl> repository(std::optional<GrpcMode> mode) {
        std::shared_ptr<RestFallback> fallback;
        if (mode) {
            fallback = std::make_shared<RestFallback>([m = *mode](GrpcArea) { return m; }, recorder,
                                                      [] { return true; });
        }
        ReferenceServiceClient client(channel, CallOptions{std::chrono::seconds(10),
                                                           {{"authorization", "Bearer " + session.bearer.value_or("")}}});
        return std::make_shared<CdtRepositoryImpl>(
            backend.api, fallback, [client](auto request) { return client.listCdtCodes(request); },
            [client](auto request) { return client.listCdtCodeStages(request); });
    }

    std::vector<std::string> requests(const std::string& contains) {
        std::lock_guard lock(logMutex);
        std::vector<std::string> out;
        for (const auto& line : log) {
            if (line.find(contains) != std::string::npos) out.push_back(line);
        }
        return out;
    }
    std::size_t reports() {
        fx.deliver();
        return fx.ingest.received().size();
    }

    error_reporting_test::ServiceFixture fx;
    testing_repositories::SignedInDevserver backend;
    testing_api::FakeSession& session = backend.session;
    std::shared_ptr<grpc::Channel> channel;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::mutex logMutex;
    std::vector<std::string> log;
};

TEST_F(CdtRepositoryDevserverTest, RestSendsExactlyOneOfTheParameters) {
    auto repo = repository(GrpcMode::off);
    const CdtCodeList all = value(repo->listCodes(std::nullopt));
    const CdtCodeList blank = value(repo->listCodes(std::string()));
    const CdtCodeList perio = value(repo->listCodes(std::string("periodontics")));
    EXPECT_GE(all->size(), 20u);
    EXPECT_EQ(codesOf(blank), codesOf(all));
    EXPECT_EQ(codesOf(perio), (std::vector<std::string>{"D4212", "D4249", "D4341", "D4910"}));
    // Retired codes come with the whole set only.
    auto retired = std::find_if(all->begin(), all->end(), [](const CdtCode& c) { return !c.isActive; });
    EXPECT_NE(retired, all->end());
    // The server refuses a request with both parameters or neither.
    EXPECT_EQ(requests("GET /cdt-codes 200").size(), 3u);
    ASSERT_EQ(recorder->events.size(), 3u);
    EXPECT_EQ(recorder->events[0].outcome, GrpcCallOutcome::rest);
    EXPECT_EQ(reports(), 0u);
}

TEST_F(CdtRepositoryDevserverTest, StagesAreReadForOneEscapedCode) {
    auto repo = repository(std::nullopt);
    const CdtStageList stages = value(repo->stagesForCode("D2740"));
    ASSERT_EQ(stages->size(), 5u);
    EXPECT_EQ(stages->front().stageKey, "pre_op");
    EXPECT_TRUE(value(repo->stagesForCode("D0140"))->empty());
    // A code from someone else's draft cannot steer the request.
    EXPECT_TRUE(value(repo->stagesForCode("../x?y"))->empty());
    // One request to the stages route, none anywhere else.
    // The server decodes the path before it routes, so it cannot find the
    // code; what matters is that the whole code stayed in its segment.
    EXPECT_EQ(requests("GET /cdt-codes/../x?y/stages ").size(), 1u);
    EXPECT_EQ(requests("GET /x").size(), 0u);
    const std::size_t before = requests("/cdt-codes").size();
    EXPECT_TRUE(value(repo->stagesForCode(""))->empty());
    EXPECT_EQ(requests("/cdt-codes").size(), before);
    EXPECT_EQ(reports(), 0u);
}

TEST_F(CdtRepositoryDevserverTest, OnReadsOverGrpc) {
    auto repo = repository(GrpcMode::on);
    const CdtCodeList all = value(repo->listCodes(std::nullopt));
    EXPECT_GE(all->size(), 20u);
    const CdtStageList stages = value(repo->stagesForCode("D3330"));
    EXPECT_EQ(stages->size(), 6u);
    ASSERT_EQ(recorder->events.size(), 2u);
    EXPECT_EQ(recorder->events[0].outcome, GrpcCallOutcome::grpc);
    EXPECT_EQ(recorder->events[0].operation, "listCdtCodes");
    EXPECT_EQ(recorder->events[1].operation, "listCdtCodeStages");
    EXPECT_TRUE(requests("GET /cdt-codes").empty());
    // An unknown code is an in-band miss: an empty list and one report.
    EXPECT_TRUE(value(repo->stagesForCode("D0000"))->empty());
    EXPECT_EQ(reports(), 1u);
}

TEST_F(CdtRepositoryDevserverTest, ShadowAnswersRestAndRecordsTheComparison) {
    auto repo = repository(GrpcMode::shadow);
    const CdtCodeList all = value(repo->listCodes(std::nullopt));
    const CdtStageList stages = value(repo->stagesForCode("D2740"));
    for (int i = 0; i < 200 && recorder->events.size() < 2; ++i) {
        fx.loop.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(all->size(), 20u);
    EXPECT_EQ(stages->size(), 5u);
    ASSERT_EQ(recorder->events.size(), 2u);
    // A code without a year reads as none over REST and 0 over gRPC.
    EXPECT_EQ(recorder->events[0].outcome, GrpcCallOutcome::shadowMismatch);
    EXPECT_EQ(recorder->events[1].outcome, GrpcCallOutcome::shadowMatch);
    EXPECT_EQ(requests("GET /cdt-codes").size(), 2u);
}

TEST_F(CdtRepositoryDevserverTest, AFailureGivesAnEmptyList) {
    // Refused over gRPC, and over REST after it: the caller sees no error.
    session.bearer = "not-a-token";
    auto repo = repository(GrpcMode::on);
    EXPECT_TRUE(value(repo->listCodes(std::nullopt))->empty());
    ASSERT_EQ(recorder->events.size(), 1u);
    EXPECT_EQ(recorder->events[0].outcome, GrpcCallOutcome::fallback);
}

}  // namespace
}  // namespace quorvane
