#pragma once
// Client of vorn.v1.NotificationStreamService: one method per RPC, bound to the RPC's path.
#include <array>

#include "app/services/grpc/contract/grpc_client.h"
#include "vorn/v1/realtime.pb.h"

namespace quorvane {

class NotificationStreamServiceClient : public GrpcClient {
public:
    using GrpcClient::GrpcClient;

    static constexpr MethodDescriptor kStreamNotifications{"/vorn.v1.NotificationStreamService/StreamNotifications",
                                                           RpcKind::serverStreaming};

    // Every RPC of the service, in declaration order.
    static constexpr std::array<MethodDescriptor, 1> kMethods{{kStreamNotifications}};
    static constexpr std::string_view kServiceName = "vorn.v1.NotificationStreamService";

    platform::Stream<::vorn::v1::StreamNotificationsResponse> streamNotifications(
        const ::vorn::v1::StreamNotificationsRequest& request, const CallOptions& options = {}) const;
};

}  // namespace quorvane
