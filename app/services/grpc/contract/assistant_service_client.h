#pragma once
// Client of vorn.v1.AssistantService: one method per RPC, bound to the RPC's path.
#include <array>

#include "app/services/grpc/contract/grpc_client.h"
#include "vorn/v1/assistant_service.pb.h"

namespace quorvane {

class AssistantServiceClient : public GrpcClient {
public:
    using GrpcClient::GrpcClient;

    static constexpr MethodDescriptor kStreamChat{"/vorn.v1.AssistantService/StreamChat", RpcKind::serverStreaming};
    static constexpr MethodDescriptor kStreamCaseChat{"/vorn.v1.AssistantService/StreamCaseChat",
                                                      RpcKind::serverStreaming};

    // Every RPC of the service, in declaration order.
    static constexpr std::array<MethodDescriptor, 2> kMethods{{kStreamChat, kStreamCaseChat}};
    static constexpr std::string_view kServiceName = "vorn.v1.AssistantService";

    platform::Stream<::vorn::v1::StreamChatResponse> streamChat(const ::vorn::v1::StreamChatRequest& request,
                                                                const CallOptions& options = {}) const;
    platform::Stream<::vorn::v1::StreamCaseChatResponse> streamCaseChat(
        const ::vorn::v1::StreamCaseChatRequest& request, const CallOptions& options = {}) const;
};

}  // namespace quorvane
