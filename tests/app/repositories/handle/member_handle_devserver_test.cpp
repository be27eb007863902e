// The member's handle write against the local backend over both roads: with
// the users area on gRPC, SetUserHandle stores it, a handle held by another
// member is a conflict, another member's id is refused, and a handle the
// service calls an invalid argument goes over REST, whose refusal is the
// answer; with the area off, PATCH "/users/:id" does the same.
#include <gtest/gtest.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <algorithm>
#include <mutex>

#include "app/repositories/handle/handle_repository.h"
#include "app/services/grpc/contract/user_service_client.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "devserver/server/demo_seed.h"
#include "tests/app/repositories/signed_in_devserver.h"

namespace quorvane {
namespace {

class MemberHandleDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        devserver::DevServerOptions options = testing_repositories::devserverOptions();
        options.grpcPort = 0;
        options.requestLog = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            log.push_back(line);
        };
        backend.start(loop, std::move(options));
        grpc::SslCredentialsOptions ssl;
        ssl.pem_root_certs = backend.server->grpcRootCertificatePem();
        channel = grpc::CreateChannel("127.0.0.1:" + std::to_string(backend.server->grpcPort()),
                                      grpc::SslCredentials(ssl));
    }
    std::shared_ptr<HandleRepositoryImpl> repository(GrpcMode mode) {
        auto dispatch = std::make_shared<RestFallback>([mode](GrpcArea) { return mode; }, nullptr, [] { return true; });
        auto client = std::make_shared<UserServiceClient>(
            channel, CallOptions{std::chrono::seconds(10), {{"authorization", "Bearer " + backend.session.bearer.value_or("")}}});
        return std::make_shared<HandleRepositoryImpl>(backend.api, dispatch, [client] { return client; });
    }
    // The stored handle, or the refusal's status and code.
    std::string save(HandleRepositoryImpl& repo, const std::string& handle, const std::string& userId) {
        auto f = repo.updateHandle(handle, userId);
        EXPECT_TRUE(testing_repositories::settleOn(loop, f));
        try {
            return f.get();
        } catch (const HandleException& e) {
            return "refused " + std::to_string(e.status.value_or(0)) + " " + e.code.value_or("") + (e.isConflict() ? " conflict" : "");
        } catch (const std::exception& e) {
            return std::string("failed ") + e.what();
        }
    }
    std::string dana() const { return devserver::demoMemberId("dana-reyes"); }
    std::size_t logged(const std::string& part) {
        std::lock_guard lock(logMutex);
        return static_cast<std::size_t>(
            std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
    std::mutex logMutex;
    std::vector<std::string> log;

    platform::TestEventLoop loop;
    testing_repositories::SignedInDevserver backend;
    std::shared_ptr<grpc::Channel> channel;
};

TEST_F(MemberHandleDevserverTest, BothRoadsStoreTheHandleAndMapTheirRefusals) {
    for (GrpcMode mode : {GrpcMode::on, GrpcMode::off}) {
        SCOPED_TRACE(mode == GrpcMode::on ? "gRPC" : "REST");
        auto repo = repository(mode);
        const std::string mine = mode == GrpcMode::on ? "dana_on_grpc" : "dana_on_rest";
        EXPECT_EQ(save(*repo, "@" + mine, dana()), mine);
        EXPECT_EQ(save(*repo, "marcus_chen", dana()), "refused 409 handle_taken conflict");
        // The service refuses "." as an invalid argument; REST answers.
        EXPECT_EQ(save(*repo, "dana.reyes", dana()).rfind("refused 400", 0), 0u);
        EXPECT_EQ(save(*repo, "support", dana()), "refused 400 handle_reserved");
        const std::string other = save(*repo, "not_yours", devserver::demoMemberId("grace-liu"));
        EXPECT_EQ(other.rfind("refused 403", 0), 0u) << other;
        auto check = repo->checkAvailability(mine, "", dana());
        ASSERT_TRUE(testing_repositories::settleOn(loop, check));
        EXPECT_EQ(check.get(), HandleAvailability::mine);
        if (mode == GrpcMode::on) {
            EXPECT_EQ(logged("gRPC /vorn.v1.UserService/SetUserHandle"), 5u);
            // Only the two invalid arguments ("." and the kept word) went on over REST.
            EXPECT_EQ(logged("PATCH /users/"), 2u);
        }
    }
}

}  // namespace
}  // namespace quorvane
