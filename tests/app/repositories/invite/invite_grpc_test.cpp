// The invitations over the invite service against a loopback gRPC server,
// with a loopback API server counting the REST calls: which calls are
// replayed over REST after INTERNAL, what no channel does, how a space
// invitation's flags arrive, and that the member's list raises when it
// cannot be had.
#include <gtest/gtest.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>
#include <thread>

#include "app/api/vexo_instance.h"
#include "app/repositories/invite/invite_repository.h"
#include "app/services/grpc/contract/invite_service_client.h"
#include "app/services/grpc/contract/wire_time.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/services/grpc/contract/loopback_server.h"
#include "tests/platform/http/loopback_server.h"
#include "vorn/v1/invite_service.grpc.pb.h"

namespace quorvane {
namespace {

namespace v1 = ::vorn::v1;
using Json = nlohmann::ordered_json;

// Every call answers `failWith` when it is set, else a small success.
class ScriptedInvites final : public v1::InviteService::Service {
public:
    grpc::Status ListInvites(grpc::ServerContext*, const v1::ListInvitesRequest*,
                             v1::ListInvitesResponse* response) override {
        ++calls;
        if (failWith) return grpc::Status(*failWith, "scripted");
        response->add_invites()->set_id("g1");
        return grpc::Status::OK;
    }
    grpc::Status ListSpaceInvites(grpc::ServerContext*, const v1::ListSpaceInvitesRequest*,
                                  v1::ListSpaceInvitesResponse* response) override {
        ++calls;
        if (failWith) return grpc::Status(*failWith, "scripted");
        *response->add_invites() = spaceInvite;
        return grpc::Status::OK;
    }
    grpc::Status AnswerInvite(grpc::ServerContext*, const v1::AnswerInviteRequest*,
                              v1::AnswerInviteResponse* response) override {
        ++calls;
        if (failWith) return grpc::Status(*failWith, "scripted");
        response->set_success(true);
        return grpc::Status::OK;
    }
    grpc::Status DeleteInvite(grpc::ServerContext*, const v1::DeleteInviteRequest*,
                              v1::DeleteInviteResponse* response) override {
        ++calls;
        if (failWith) return grpc::Status(*failWith, "scripted");
        response->set_success(true);
        return grpc::Status::OK;
    }
    grpc::Status ResendInvite(grpc::ServerContext*, const v1::ResendInviteRequest*,
                              v1::ResendInviteResponse* response) override {
        ++calls;
        if (failWith) return grpc::Status(*failWith, "scripted");
        response->set_success(true);
        return grpc::Status::OK;
    }

    grpc::Status GetPublicInvite(grpc::ServerContext*, const v1::GetPublicInviteRequest* request,
                                 v1::GetPublicInviteResponse* response) override {
        ++calls;
        if (failWith) return grpc::Status(*failWith, "scripted");
        if (request->invite_id() != publicInvite.id()) {
            response->set_error("not_found");
            return grpc::Status::OK;
        }
        *response->mutable_invite() = publicInvite;
        return grpc::Status::OK;
    }

    std::atomic<int> calls{0};
    std::optional<grpc::StatusCode> failWith;
    v1::SpaceInvite spaceInvite;
    v1::PublicInvite publicInvite;
};

class InviteGrpcTest : public ::testing::Test {
protected:
    void SetUp() override {
        grpcServer = std::make_unique<testing::LoopbackServer>(std::vector<grpc::Service*>{&service});
        ASSERT_TRUE(grpcServer->running());
        channel = grpc::CreateChannel("127.0.0.1:" + std::to_string(grpcServer->port()),
                                      grpc::InsecureChannelCredentials());
        auto counted = [this](const char* route) {
            return [this, route](const httplib::Request&, httplib::Response& res) {
                {
                    std::lock_guard lock(mutex);
                    restCalls.push_back(route);
                }
                res.status = 200;
                res.set_content(R"({"declined": true, "data": [{"id": "r1"}]})", "application/json");
            };
        };
        rest.server().Patch(R"(/invites/[^/]+)", counted("PATCH"));
        rest.server().Delete(R"(/invites/[^/]+)", counted("DELETE"));
        rest.server().Post(R"(/invites/[^/]+/resend)", counted("RESEND"));
        rest.server().Get("/invites", counted("LIST"));
        rest.server().Get(R"(/public/invites/[^/]+)", [this](const httplib::Request&, httplib::Response& res) {
            {
                std::lock_guard lock(mutex);
                restCalls.push_back("PUBLIC");
            }
            res.status = 404;
            res.set_content(R"({"error": "not_found"})", "application/json");
        });
        rest.start();
        session.bearer = "member-token";
    }
    void TearDown() override { rest.stop(); }

    std::shared_ptr<VexoInstance> api(const std::string& base) {
        ApiConfig config;
        config.apiBaseUrl = base;
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        return VexoInstance::create(session.hooks(), std::nullopt, config);
    }
    std::shared_ptr<InviteRepositoryImpl> repository(bool withChannel = true) {
        auto dispatch = std::make_shared<RestFallback>([](GrpcArea) { return GrpcMode::on; }, nullptr, [] { return true; });
        ChannelInviteGrpc::ClientFactory factory;
        if (withChannel) {
            auto client = std::make_shared<InviteServiceClient>(channel, CallOptions{std::chrono::seconds(10), {}});
            factory = [client] { return client; };
        } else {
            factory = [] { return std::shared_ptr<InviteServiceClient>(); };
        }
        return std::make_shared<InviteRepositoryImpl>(api(rest.url()), dispatch, ChannelInviteGrpc(factory));
    }
    template <class T>
    bool settle(const platform::Future<T>& f) {
        for (int i = 0; i < 3000 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            if (loop.pendingTimers() > 0) loop.advance(std::chrono::milliseconds(100));
            if (!f.isReady()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        loop.runUntilIdle();
        return f.isReady();
    }
    std::vector<std::string> restSeen() {
        std::lock_guard lock(mutex);
        return restCalls;
    }

    platform::TestEventLoop loop;
    ScriptedInvites service;
    std::unique_ptr<testing::LoopbackServer> grpcServer;
    std::shared_ptr<grpc::Channel> channel;
    testing_http::LoopbackServer rest;
    testing_api::FakeSession session;
    std::mutex mutex;
    std::vector<std::string> restCalls;
};

TEST_F(InviteGrpcTest, AfterInternalReadsDeclineAndDeleteGoOverRestButAcceptAndResendDoNot) {
    struct Case {
        const char* name;
        std::function<platform::Future<bool>(InviteRepositoryImpl&)> run;
        bool replayed;
    };
    const std::vector<Case> cases = {
        {"accept", [](InviteRepositoryImpl& r) { return r.acceptRegisterInvite("i 1"); }, false},
        {"decline", [](InviteRepositoryImpl& r) { return r.declineRegisterInvite("i 1"); }, true},
        {"delete", [](InviteRepositoryImpl& r) { return r.deleteInvite("i 1"); }, true},
        {"resend",
         [](InviteRepositoryImpl& r) -> platform::Future<bool> {
             auto pending = r.resendInvite("i 1");
             const ResendOutcome outcome = co_await std::move(pending);
             co_return outcome.success;
         },
         false},
    };
    for (grpc::StatusCode code : {grpc::StatusCode::INTERNAL, grpc::StatusCode::DEADLINE_EXCEEDED}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " code " + std::to_string(code));
            service.failWith = code;
            restCalls.clear();
            auto repo = repository();
            auto f = c.run(*repo);
            ASSERT_TRUE(settle(f));
            ASSERT_FALSE(f.hasError()) << "never raises";
            EXPECT_EQ(f.get(), c.replayed) << "the REST answer when replayed, the failure result otherwise";
            EXPECT_EQ(restSeen().size(), c.replayed ? 1u : 0u);
        }
    }
}

TEST_F(InviteGrpcTest, ReplayableOnInternalRewordsOnlyInternalAndDeadline) {
    struct Case {
        GrpcStatusCode code;
        GrpcStatusCode expected;
        const char* message;
    };
    const std::vector<Case> cases = {
        {GrpcStatusCode::internal, GrpcStatusCode::unavailable, "gRPC 13: replay on REST"},
        {GrpcStatusCode::deadlineExceeded, GrpcStatusCode::unavailable, "gRPC 4: replay on REST"},
        {GrpcStatusCode::notFound, GrpcStatusCode::notFound, "as it was"},
        {GrpcStatusCode::unavailable, GrpcStatusCode::unavailable, "as it was"},
    };
    for (const Case& c : cases) {
        auto f = replayableOnInternal<int>([code = c.code]() -> platform::Future<int> {
            throw GrpcStatusError(code, "as it was");
            co_return 0;
        });
        ASSERT_TRUE(settle(f));
        try {
            f.get();
            ADD_FAILURE() << "a failure passes as a failure";
        } catch (const GrpcStatusError& e) {
            EXPECT_EQ(e.code(), c.expected);
            EXPECT_EQ(e.message(), c.message);
            EXPECT_TRUE(e.details().empty());
        }
    }
    auto ok = replayableOnInternal<int>([]() -> platform::Future<int> { co_return 7; });
    ASSERT_TRUE(settle(ok));
    EXPECT_EQ(ok.get(), 7);
}

TEST_F(InviteGrpcTest, WithoutAChannelEveryCallIsServedOverRest) {
    auto repo = repository(false);
    auto declined = repo->declineRegisterInvite("i1");
    ASSERT_TRUE(settle(declined));
    EXPECT_TRUE(declined.get());
    auto accepted = repo->acceptRegisterInvite("i1");
    ASSERT_TRUE(settle(accepted));
    EXPECT_TRUE(accepted.get());
    auto listed = repo->getAllInvites();
    ASSERT_TRUE(settle(listed));
    ASSERT_EQ(listed.get().size(), 1u);
    EXPECT_EQ(listed.get()[0].id, "r1");
    EXPECT_EQ(service.calls.load(), 0);
    EXPECT_EQ(restSeen(), (std::vector<std::string>{"PATCH", "PATCH", "LIST"}));

    // The wrapper itself: code 12 with the fixed text.
    ChannelInviteGrpc none([] { return std::shared_ptr<InviteServiceClient>(); });
    auto f = none.listInvites({});
    ASSERT_TRUE(settle(f));
    try {
        f.get();
        ADD_FAILURE() << "no channel is a failure";
    } catch (const GrpcStatusError& e) {
        EXPECT_EQ(e.codeNumber(), 12);
        EXPECT_EQ(e.message(), "no gRPC channel");
    }
}

TEST_F(InviteGrpcTest, ASpaceInvitationPastItsExpiryIsExpiredWhenTheFlagIsUnset) {
    const auto past = platform::DateTime::parse("2020-01-01T00:00:00Z");
    ASSERT_TRUE(past);
    struct Case {
        const char* name;
        bool flag;
        bool expired;
    };
    for (const Case& c : {Case{"flag unset, past expiry", false, true}, Case{"flag set", true, true}}) {
        SCOPED_TRACE(c.name);
        v1::SpaceInvite message;
        message.set_id("s1");
        message.set_email("someone@example.org");
        *message.mutable_expires_at() = toTimestamp(past->toWallTime());
        message.set_is_expired(c.flag);
        const Json map = spaceInviteMap(message);
        EXPECT_EQ(map.contains("isExpired"), c.flag);
        EXPECT_FALSE(map.contains("expiringSoon"));
        EXPECT_EQ(InviteModel::fromJson(map).isExpired(), c.expired);

        // The same through the repository over gRPC.
        service.spaceInvite = message;
        service.failWith.reset();
        auto f = repository()->listSpaceInvites("space 1");
        ASSERT_TRUE(settle(f));
        ASSERT_EQ(f.get().size(), 1u);
        EXPECT_EQ(f.get()[0].isExpired(), c.expired);
    }
}

TEST_F(InviteGrpcTest, APublicInvitationPastItsExpiryIsExpiredWhenTheFlagIsUnset) {
    const auto past = platform::DateTime::parse("2020-01-01T00:00:00Z");
    ASSERT_TRUE(past);
    struct Case {
        const char* name;
        bool flag;
        bool expired;
    };
    for (const Case& c : {Case{"flag unset, past expiry", false, true}, Case{"flag set", true, true}}) {
        SCOPED_TRACE(c.name);
        v1::PublicInvite message;
        message.set_id("p1");
        message.set_email("new@example.org");
        message.set_inviter_name("Grace Liu");
        message.set_existing_user(false);
        message.set_phone_masked("***-***-0177");
        message.set_metadata_json(R"({"memberType": "dentist"})");
        *message.mutable_expires_at() = toTimestamp(past->toWallTime());
        message.set_is_expired(c.flag);
        const Json map = publicInviteMap(message);
        EXPECT_EQ(map.contains("isExpired"), c.flag);
        EXPECT_FALSE(map.contains("expiringSoon"));
        EXPECT_FALSE(map.contains("status")) << "no status key: the plain reader gives pending";
        EXPECT_EQ(map["inviterName"], "Grace Liu");
        EXPECT_EQ(map["existingUser"], false);
        EXPECT_EQ(map["metadata"]["memberType"], "dentist");

        service.publicInvite = message;
        service.failWith.reset();
        auto f = repository()->getRegisterInvite("p1");
        ASSERT_TRUE(settle(f));
        ASSERT_FALSE(f.hasError());
        EXPECT_EQ(f.get().status, InviteStatus::pending);
        EXPECT_EQ(f.get().phoneMasked, "***-***-0177");
        EXPECT_EQ(f.get().isExpired(), c.expired);
        EXPECT_FALSE(f.get().isActionable());
    }
    // An in-band refusal is the plain failure, never a record.
    auto missing = repository()->getRegisterInvite("other");
    ASSERT_TRUE(settle(missing));
    ASSERT_TRUE(missing.hasError());
    try {
        std::rethrow_exception(missing.error());
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Failed to get invite by id");
    }
    // INTERNAL is replayed over REST, which knows no such invitation either.
    service.failWith = grpc::StatusCode::INTERNAL;
    auto replayed = repository()->getRegisterInvite("p1");
    ASSERT_TRUE(settle(replayed));
    ASSERT_TRUE(replayed.hasError());
    EXPECT_TRUE(replayed.error());
    EXPECT_EQ(restSeen(), (std::vector<std::string>{"PUBLIC"}));
}

TEST_F(InviteGrpcTest, TheMembersListRaisesWhenTheServerCannotBeReached) {
    // REST only, against a port nothing listens on.
    InviteRepositoryImpl repo(api("http://127.0.0.1:" + std::to_string(testing::closedLoopbackPort())));
    auto f = repo.getAllInvites();
    ASSERT_TRUE(settle(f));
    EXPECT_TRUE(f.hasError()) << "a failure is not an empty list";

    // And over gRPC: a refusal that is not replayed raises as well.
    service.failWith = grpc::StatusCode::PERMISSION_DENIED;
    auto g = repository()->getAllInvites();
    ASSERT_TRUE(settle(g));
    EXPECT_TRUE(g.hasError());
}

}  // namespace
}  // namespace quorvane
