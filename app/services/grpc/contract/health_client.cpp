#include "app/services/grpc/contract/health_client.h"

namespace quorvane {

platform::Future<::grpc::health::v1::HealthCheckResponse> HealthClient::check(
    const ::grpc::health::v1::HealthCheckRequest& request, const CallOptions& options) const {
    return unary<::grpc::health::v1::HealthCheckResponse>(kCheck, request, options);
}

}  // namespace quorvane
