#pragma once
// Where the shared gRPC channel connects: the build's gRPC origin, else the
// origin of the REST API base URL. Only an https origin gives an endpoint;
// without one the client makes no gRPC call for the life of the process.
#include <map>
#include <optional>
#include <string>

#include "app/services/grpc/contract/grpc_channel_factory.h"
#include "app/services/grpc/transport/grpc_transport_config.h"
#include "platform/state/provider_types.h"

namespace quorvane {

// The gRPC endpoints the client knows.
enum class GrpcService { api };

using GrpcEndpointMap = std::map<GrpcService, GrpcEndpoint>;

// Scheme, "://", host (an IPv6 address in brackets) and ":" with the port
// only when the URL names one; path, query and fragment dropped. "" when the
// URL does not parse or has no scheme or host.
std::string grpcOriginOfRestBase(const std::string& apiBaseUrl);
std::string grpcOriginOfRestBase();

// The endpoint of `api`: the trimmed gRPC origin, else the REST base's
// origin, read as a bare origin ("https://" when it names no scheme); none
// unless that origin is https.
std::optional<GrpcEndpoint> resolveGrpcEndpoint(const GrpcTransportConfig& config);
std::optional<GrpcEndpoint> resolveGrpcEndpoint();

// Holds `api` when an endpoint was resolved, nothing otherwise. Kept alive.
extern const platform::Provider<GrpcEndpointMap> grpcEndpointsProvider;

}  // namespace quorvane
