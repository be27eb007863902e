// The pledge and attestation records against a loopback server: which
// answers count as recorded, and the REST road the users area's fallback
// takes when gRPC cannot be reached.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/services/grpc/dispatch/rest_fallback.h"
#include "app/views/auth/pledge/pii_pledge.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/vexo.h"
#include "tests/platform/http/loopback_server.h"

using namespace quorvane;

namespace {

class PiiPledgeRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.server().Post("/users/me/pii-pledge", [this](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(status == 204 ? "" : R"({"error":"x","message":"y"})", "application/json");
        });
        server.server().Post("/attestations", [this](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(status == 204 ? "" : "{}", "application/json");
        });
        server.start();
        platform::BaseOptions options;
        options.baseUrl = server.url();
        api = platform::Vexo::create(options);
    }
    // The outcome of one pledge: true when it completed.
    bool pledge(PiiPledgeRepository& repository) {
        auto sent = repository.acceptPledge(kCurrentPiiPledgeVersion);
        loop.runUntilIdle();
        EXPECT_TRUE(sent.isReady());
        return sent.isReady() && !sent.hasError();
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    std::shared_ptr<platform::Vexo> api;
    int status = 200;
};

TEST_F(PiiPledgeRepositoryTest, AnyTwoHundredRecordsThePledgeAndTheBodyIsThePledge) {
    PiiPledgeRepositoryImpl repository(api, nullptr, nullptr);
    struct Case {
        int status;
        bool recorded;
    };
    for (const Case& c : std::vector<Case>{{200, true}, {204, true}, {400, false}, {401, false}, {500, false}}) {
        status = c.status;
        EXPECT_EQ(pledge(repository), c.recorded) << c.status;
    }
    auto body = nlohmann::json::parse(server.requests().back().body);
    EXPECT_EQ(body, nlohmann::json({{"piiPledgeAccepted", true}, {"pledgeVersion", kCurrentPiiPledgeVersion}}));
}

TEST_F(PiiPledgeRepositoryTest, WithGrpcOnButNoChannelThePledgeGoesOverRest) {
    auto fallback = std::make_shared<RestFallback>([](GrpcArea) { return GrpcMode::on; }, nullptr, [] { return true; });
    PiiPledgeRepositoryImpl repository(api, fallback, [] { return std::shared_ptr<UserServiceClient>(); });
    status = 204;
    EXPECT_TRUE(pledge(repository));
    EXPECT_EQ(server.requests().size(), 1u);
    status = 400;
    EXPECT_FALSE(pledge(repository));
}

TEST_F(PiiPledgeRepositoryTest, AnAttestationCountsWhenAnyTwoHundredAnswers) {
    AttestationRepositoryImpl repository(api);
    struct Case {
        int status;
        bool recorded;
    };
    for (const Case& c : std::vector<Case>{{200, true}, {201, true}, {204, true}, {400, false}, {403, false}, {503, false}}) {
        status = c.status;
        auto recorded = repository.recordAttestation(PhiAttestation::values().front(), 3, "post-1");
        loop.runUntilIdle();
        ASSERT_TRUE(recorded.isReady());
        EXPECT_EQ(recorded.get(), c.recorded) << c.status;
    }
    auto body = nlohmann::json::parse(server.requests().back().body);
    EXPECT_EQ(body["postableId"], "post-1");
    EXPECT_EQ(body["photoCount"], 3);
    EXPECT_EQ(body["attestation"], std::string(PhiAttestation::values().front().wireValue()));
    // No answer at all: false, never a failure.
    server.stop();
    auto unreachable = repository.recordAttestation(PhiAttestation::values().front(), 1, "post-2");
    loop.runUntilIdle();
    ASSERT_TRUE(unreachable.isReady());
    EXPECT_FALSE(unreachable.get());
}

}  // namespace
