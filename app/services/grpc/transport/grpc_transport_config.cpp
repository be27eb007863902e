#include "app/services/grpc/transport/grpc_transport_config.h"

#include "app/api/api_config.h"
#include "app/api/vexo_instance.h"

#ifndef QUORVANE_GRPC_ORIGIN
#define QUORVANE_GRPC_ORIGIN ""
#endif

namespace quorvane {

GrpcTransportConfig grpcTransportConfig() {
    GrpcTransportConfig config;
    config.grpcOrigin = QUORVANE_GRPC_ORIGIN;
    config.apiBaseUrl = apiConfig().apiBaseUrl;
    return config;
}

const platform::Provider<GrpcTransportConfig> grpcTransportConfigProvider(
    "grpcTransportConfigProvider",
    [](platform::Ref ref) {
        GrpcTransportConfig config = grpcTransportConfig();
        config.apiBaseUrl = ref.read(apiConfigProvider).apiBaseUrl;
        return config;
    },
    platform::Lifetime::kept);

}  // namespace quorvane
