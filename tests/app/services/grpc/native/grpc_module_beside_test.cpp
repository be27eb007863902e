// The gRPC module found as the application library finds it: in the folder
// of the code that asks for it (this program's, where the build puts a link
// to the bundle's module), on the first channel, through the channel factory
// and a service client the application uses.
#include <gtest/gtest.h>

#include "app/services/grpc/contract/client_defaults.h"
#include "app/services/grpc/contract/grpc_channel_factory.h"
#include "app/services/grpc/contract/grpc_native.h"
#include "app/services/grpc/contract/health_client.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/services/grpc/native/local_backend_grpc.h"
#include "tests/process_maps.h"

namespace {

using namespace quorvane;
using testing_support::mapped;

TEST(GrpcModuleBesideTheCode, TheFirstChannelLoadsItAndAHealthCheckIsAnswered) {
    ASSERT_FALSE(mapped("libgrpc")) << "grpc++ mapped before any channel";
    grpc_module_test::LocalBackendGrpc backend;
    ASSERT_NO_FATAL_FAILURE(backend.start());

    GrpcChannelSettings settings;
    settings.origin = "https://" + backend.target;
    settings.extraRootCertificatesPem = backend.authority;
    const GrpcChannelOutcome outcome = createGrpcChannel(settings);
    ASSERT_TRUE(outcome) << outcome.refusal;
    EXPECT_TRUE(mapped(grpcnative::kGrpcModuleName));
    EXPECT_TRUE(mapped("libgrpc"));
    EXPECT_NE(grpcnative::grpcBackend(), nullptr);
    EXPECT_TRUE(grpcnative::grpcBackendError().empty());

    platform::TestEventLoop loop;
    HealthClient client(outcome.channel);
    auto answer = client.check(::grpc::health::v1::HealthCheckRequest(), healthCheckCallOptions({}));
    loop.runUntilIdle();
    ASSERT_TRUE(answer.hasValue());
    EXPECT_EQ(answer.get().status(), ::grpc::health::v1::HealthCheckResponse::SERVING);
    EXPECT_EQ(grpcCallsKeptAfterTheirLoop(), 0u);
}

}  // namespace
