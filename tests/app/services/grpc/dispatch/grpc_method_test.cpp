// Method functions against a real gRPC server on loopback over TLS.
#include "app/services/grpc/dispatch/grpc_method.h"

#include "app/services/grpc/contract/chat_service_client.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "platform/state/providers.h"
#include "tests/app/services/grpc/transport/transport_fixture.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using ListRooms = GrpcMethodFunction<vorn::v1::ListChatRoomsRequest, vorn::v1::ListChatRoomsResponse>;

// A repository-like provider holding one method function and one getter.
struct Functions {
    ListRooms listChatRooms;
    GrpcClientGetter<ChatServiceClient> client;
};
const platform::Provider<std::shared_ptr<Functions>> functionsProvider("functionsProvider", [](platform::Ref ref) {
    return std::make_shared<Functions>(
        Functions{grpcMethod(ref, &ChatServiceClient::listChatRooms), grpcClientGetter<ChatServiceClient>(ref)});
});

class GrpcMethodTest : public testing::TransportTest {
protected:
    std::shared_ptr<Functions> functions() {
        if (!container) makeContainer();
        return platform::read(*container, functionsProvider);
    }
    // The call's error as a gRPC status code, or none when it succeeded.
    std::optional<GrpcStatusCode> failure(const platform::Future<vorn::v1::ListChatRoomsResponse>& f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        if (!f.hasError()) return std::nullopt;
        try {
            std::rethrow_exception(f.error());
        } catch (const GrpcStatusError& e) {
            return e.code();
        }
        return GrpcStatusCode::unknown;
    }
};

TEST_F(GrpcMethodTest, ACallGoesThroughTheSharedChannelsClient) {
    auto f = functions()->listChatRooms({});
    ASSERT_EQ(failure(f), std::nullopt);
    EXPECT_EQ(f.get().rooms(0).room().id(), "c1");
    auto calls = log.calls("ListChatRooms");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].header("authorization"), "Bearer stale");
    EXPECT_EQ(calls[0].header("x-quorvane-errors"), "status");
    ASSERT_TRUE(calls[0].deadline.has_value());
    testing::expectAbout(calls[0].remaining(), 20s);
}

TEST_F(GrpcMethodTest, WithoutAnEndpointTheCallFailsAndNothingIsSent) {
    makeContainer(GrpcTransportConfig{server->plainOrigin(), "", ""});
    auto fns = functions();
    EXPECT_FALSE(fns->client().has_value());
    // The same code as a service client without a channel, so the REST
    // fallback treats reads and writes alike.
    EXPECT_EQ(failure(fns->listChatRooms({})), GrpcStatusCode::unimplemented);
    EXPECT_EQ(noGrpcChannelError().code(), GrpcStatusCode::unimplemented);
    EXPECT_TRUE(rest_fallback_detail::decideAfterGrpcFailure(std::make_exception_ptr(noGrpcChannelError()),
                                                             /*idempotent=*/false, {}) ==
                rest_fallback_detail::AfterGrpcFailure::restWithCause);
    EXPECT_TRUE(log.calls().empty());
}

TEST_F(GrpcMethodTest, TheHolderIsAskedAtEachCall) {
    auto fns = functions();
    ASSERT_EQ(failure(fns->listChatRooms({})), std::nullopt);
    auto closing = channels()->close();
    loop.runUntilIdle();
    EXPECT_FALSE(fns->client().has_value());
    EXPECT_EQ(failure(fns->listChatRooms({})), GrpcStatusCode::unimplemented);
    EXPECT_EQ(log.calls("ListChatRooms").size(), 1u);
}

TEST_F(GrpcMethodTest, FunctionsOutliveTheirProviderWhileTheContainerLives) {
    auto fns = functions();
    loop.runUntilIdle();
    ASSERT_FALSE(platform::exists(*container, functionsProvider));  // released, kept by us
    ASSERT_EQ(failure(fns->listChatRooms({})), std::nullopt);
    container.reset();
    loop.runUntilIdle();
    EXPECT_FALSE(fns->client().has_value());
    EXPECT_EQ(failure(fns->listChatRooms({})), GrpcStatusCode::unimplemented);
    EXPECT_EQ(log.calls("ListChatRooms").size(), 1u);
}

}  // namespace
}  // namespace quorvane
