#pragma once
// Build-time values of the gRPC transport.
#include <string>

#include "platform/state/provider_types.h"

namespace quorvane {

struct GrpcTransportConfig {
    // The gRPC origin of the build; empty: the origin of the REST API base URL.
    std::string grpcOrigin;
    // The REST API base URL the origin is otherwise taken from.
    std::string apiBaseUrl;
    // A root certificate (PEM) trusted beside the system's; empty in every
    // shipped build. The dev flavour reads the local backend's authority
    // (QUORVANE_DEV_GRPC_CA_FILE); tests set their own.
    std::string extraRootCertificatesPem;

    bool operator==(const GrpcTransportConfig&) const = default;
};

// The values this build was made with.
GrpcTransportConfig grpcTransportConfig();

// The build's values, with the API base URL of `apiConfigProvider`.
extern const platform::Provider<GrpcTransportConfig> grpcTransportConfigProvider;

}  // namespace quorvane
