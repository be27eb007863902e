#pragma once
// How the system's service clients are made: their default options and the
// options their calls carry.
#include <chrono>
#include <memory>
#include <string_view>

#include "app/services/grpc/contract/call_options.h"
#include "app/services/grpc/contract/grpc_client_interceptor.h"

namespace grpc {
class Channel;
}

namespace quorvane {

// Tells the backend that the client reads failures sent as a gRPC status
// with an ErrorInfo detail.
inline constexpr std::string_view kErrorFormMetadataKey = "x-quorvane-errors";
inline constexpr std::string_view kErrorFormMetadataValue = "status";

inline constexpr std::chrono::milliseconds kFeatureCallTimeout = std::chrono::seconds(20);
inline constexpr std::chrono::milliseconds kAssistantCallTimeout = std::chrono::seconds(615);
inline constexpr std::chrono::milliseconds kHealthCheckTimeout = std::chrono::seconds(5);

// The shared channel's default metadata: "x-quorvane-errors": "status".
CallMetadata sharedChannelDefaultMetadata();

// Defaults of the feature repositories' clients (and the assistant's):
// time-out 20 s and the shared channel's default metadata.
CallOptions featureClientDefaults(const CallMetadata& channelMetadata = sharedChannelDefaultMetadata());

// Per-call options of the assistant's streams: time-out 615 s, replacing the
// client's 20 s.
CallOptions assistantCallOptions();

// Per-call options of the realtime streams: only "authorization" with
// "Bearer " and the access token, and no deadline. Without a token there is
// no header.
CallOptions realtimeCallOptions(std::string_view accessToken);

// Per-call options of the health check: time-out 5 s and the shared
// channel's default metadata.
CallOptions healthCheckCallOptions(const CallMetadata& channelMetadata = sharedChannelDefaultMetadata());

// A feature repository's client over the shared channel: the defaults above
// and the given interceptors (the authentication interceptor).
template <class Client>
Client makeFeatureClient(std::shared_ptr<grpc::Channel> channel, GrpcInterceptors interceptors,
                         const CallMetadata& channelMetadata = sharedChannelDefaultMetadata()) {
    return Client(std::move(channel), featureClientDefaults(channelMetadata), std::move(interceptors));
}

}  // namespace quorvane
