// The member's handle write over gRPC against a scripted user service on a
// loopback port: the in-band reasons and the gRPC statuses it turns into
// handle failures, the invalid argument that is asked again over REST, and
// a reason that is not matched exactly surfacing as the mapped gRPC error.
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <mutex>

#include "app/services/grpc/contract/in_band_error.h"
#include "app/services/grpc/contract/user_service_client.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "tests/app/repositories/postable/postable_fixture.h"
#include "tests/app/services/grpc/contract/loopback_server.h"
#include "vorn/v1/user_service.grpc.pb.h"

#include "app/repositories/handle/handle_repository.h"

namespace handle_grpc_test {
namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;
namespace v1 = ::vorn::v1;

class ScriptedUsers final : public v1::UserService::Service {
public:
    grpc::Status SetUserHandle(grpc::ServerContext*, const v1::SetUserHandleRequest* request,
                               v1::SetUserHandleResponse* response) override {
        std::lock_guard lock(mutex);
        ++calls;
        lastHandle = request->handle();
        lastUser = request->user_id();
        if (status.error_code() != grpc::StatusCode::OK) return status;
        response->set_error(error);
        if (!stored.empty()) response->set_handle(stored);
        return grpc::Status::OK;
    }
    std::mutex mutex;
    grpc::Status status = grpc::Status::OK;
    std::string error;
    std::string stored;
    int calls = 0;
    std::string lastHandle;
    std::string lastUser;
};

class HandleGrpcTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<quorvane::testing::LoopbackServer>(std::vector<grpc::Service*>{&users});
        ASSERT_TRUE(server->running());
        rest.server().Patch(".*", [](const httplib::Request&, httplib::Response& res) {
            res.status = 200;
            res.set_content(Json{{"handle", "from_rest"}}.dump(), "application/json");
        });
        rest.start();
        auto channel = grpc::CreateChannel("127.0.0.1:" + std::to_string(server->port()), grpc::InsecureChannelCredentials());
        auto dispatch = std::make_shared<RestFallback>([](GrpcArea) { return GrpcMode::on; }, nullptr, [] { return true; });
        auto client = std::make_shared<UserServiceClient>(channel, CallOptions{std::chrono::seconds(10), {}});
        repo = std::make_shared<HandleRepositoryImpl>(postable_test::clientOf(session, rest.url()), dispatch,
                                                      [client] { return client; });
    }
    void TearDown() override { rest.stop(); }

    // The stored handle, "refused <status> <code>" or "grpc <code>".
    std::string save() {
        auto f = repo->updateHandle("@Ann_Lee", "u/1");
        if (!postable_test::settle(loop, f)) return "unsettled";
        try {
            return f.get();
        } catch (const HandleException& e) {
            return "refused " + std::to_string(e.status.value_or(0)) + " " + e.code.value_or("");
        } catch (const GrpcStatusError& e) {
            return "grpc " + std::to_string(static_cast<int>(e.code()));
        } catch (const GrpcResponseStateError& e) {
            return std::string("state ") + e.what();
        } catch (const std::exception& e) {
            return std::string("other ") + e.what();
        }
    }

    platform::TestEventLoop loop;
    ScriptedUsers users;
    std::unique_ptr<quorvane::testing::LoopbackServer> server;
    testing_http::LoopbackServer rest;
    testing_api::FakeSession session;
    std::shared_ptr<HandleRepositoryImpl> repo;
};

TEST_F(HandleGrpcTest, InBandReasonsDecideTheOutcome) {
    struct Case {
        std::string error;
        std::string stored;
        std::string expected;
        std::size_t restWrites;
    };
    const std::vector<Case> cases{
        {"", "ann_lee", "ann_lee", 0},
        {"", "", "ann_lee", 0},
        {"already_exists", "", "refused 409 handle_taken", 0},
        {"already_exists:held by u2", "", "refused 409 handle_taken", 0},
        {"permission_denied:not yours", "", "refused 403 forbidden", 0},
        {"invalid_argument:handle", "", "from_rest", 1},
        // Matched exactly: a leading blank is the mapped gRPC error instead.
        {" already_exists", "", "grpc 6", 0},
        {"not_found", "", "grpc 5", 0},
        {"something odd", "", "state gRPC response returned an error", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        {
            std::lock_guard lock(users.mutex);
            users.error = c.error;
            users.stored = c.stored;
        }
        const std::size_t before = rest.requests().size();
        EXPECT_EQ(save(), c.expected);
        EXPECT_EQ(rest.requests().size() - before, c.restWrites);
    }
    std::lock_guard lock(users.mutex);
    EXPECT_EQ(users.lastHandle, "ann_lee");
    EXPECT_EQ(users.lastUser, "u/1");
}

TEST_F(HandleGrpcTest, GrpcStatusesBecomeTheSameFailures) {
    struct Case {
        grpc::StatusCode code;
        std::string expected;
        std::size_t restWrites;
    };
    const std::vector<Case> cases{
        {grpc::StatusCode::ALREADY_EXISTS, "refused 409 handle_taken", 0},
        {grpc::StatusCode::PERMISSION_DENIED, "refused 403 forbidden", 0},
        {grpc::StatusCode::INVALID_ARGUMENT, "from_rest", 1},
        // Unavailable: a repeatable write goes on over REST.
        {grpc::StatusCode::UNAVAILABLE, "from_rest", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        {
            std::lock_guard lock(users.mutex);
            users.status = grpc::Status(c.code, "scripted");
        }
        const std::size_t before = rest.requests().size();
        EXPECT_EQ(save(), c.expected);
        EXPECT_EQ(rest.requests().size() - before, c.restWrites);
    }
}

}  // namespace
}  // namespace handle_grpc_test
