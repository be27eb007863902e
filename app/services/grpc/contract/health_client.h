#pragma once
// Client of grpc.health.v1.Health: one method per RPC, bound to the RPC's path.
#include <array>

#include "app/services/grpc/contract/grpc_client.h"
#include "health/v1/health.pb.h"

namespace quorvane {

class HealthClient : public GrpcClient {
public:
    using GrpcClient::GrpcClient;

    static constexpr MethodDescriptor kCheck{"/grpc.health.v1.Health/Check", RpcKind::unary};

    // Every RPC of the service, in declaration order.
    static constexpr std::array<MethodDescriptor, 1> kMethods{{kCheck}};
    static constexpr std::string_view kServiceName = "grpc.health.v1.Health";

    platform::Future<::grpc::health::v1::HealthCheckResponse> check(
        const ::grpc::health::v1::HealthCheckRequest& request, const CallOptions& options = {}) const;
};

}  // namespace quorvane
