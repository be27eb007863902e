#pragma once
// Client of vorn.v1.ChatStreamService: one method per RPC, bound to the RPC's path.
#include <array>

#include "app/services/grpc/contract/grpc_client.h"
#include "vorn/v1/realtime.pb.h"

namespace quorvane {

class ChatStreamServiceClient : public GrpcClient {
public:
    using GrpcClient::GrpcClient;

    static constexpr MethodDescriptor kStreamChatEvents{"/vorn.v1.ChatStreamService/StreamChatEvents",
                                                        RpcKind::serverStreaming};
    static constexpr MethodDescriptor kStreamUnreadCounts{"/vorn.v1.ChatStreamService/StreamUnreadCounts",
                                                          RpcKind::serverStreaming};

    // Every RPC of the service, in declaration order.
    static constexpr std::array<MethodDescriptor, 2> kMethods{{kStreamChatEvents, kStreamUnreadCounts}};
    static constexpr std::string_view kServiceName = "vorn.v1.ChatStreamService";

    platform::Stream<::vorn::v1::StreamChatEventsResponse> streamChatEvents(
        const ::vorn::v1::StreamChatEventsRequest& request, const CallOptions& options = {}) const;
    platform::Stream<::vorn::v1::StreamUnreadCountsResponse> streamUnreadCounts(
        const ::vorn::v1::StreamUnreadCountsRequest& request, const CallOptions& options = {}) const;
};

}  // namespace quorvane
