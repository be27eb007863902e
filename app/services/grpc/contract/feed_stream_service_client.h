#pragma once
// Client of vorn.v1.FeedStreamService: one method per RPC, bound to the RPC's path.
#include <array>

#include "app/services/grpc/contract/grpc_client.h"
#include "vorn/v1/realtime.pb.h"

namespace quorvane {

class FeedStreamServiceClient : public GrpcClient {
public:
    using GrpcClient::GrpcClient;

    static constexpr MethodDescriptor kStreamFeedEvents{"/vorn.v1.FeedStreamService/StreamFeedEvents",
                                                        RpcKind::serverStreaming};

    // Every RPC of the service, in declaration order.
    static constexpr std::array<MethodDescriptor, 1> kMethods{{kStreamFeedEvents}};
    static constexpr std::string_view kServiceName = "vorn.v1.FeedStreamService";

    platform::Stream<::vorn::v1::StreamFeedEventsResponse> streamFeedEvents(
        const ::vorn::v1::StreamFeedEventsRequest& request, const CallOptions& options = {}) const;
};

}  // namespace quorvane
