#include "app/services/grpc/contract/assistant_service_client.h"

namespace quorvane {

platform::Stream<::vorn::v1::StreamChatResponse> AssistantServiceClient::streamChat(
    const ::vorn::v1::StreamChatRequest& request, const CallOptions& options) const {
    return serverStreaming<::vorn::v1::StreamChatResponse>(kStreamChat, request, options);
}

platform::Stream<::vorn::v1::StreamCaseChatResponse> AssistantServiceClient::streamCaseChat(
    const ::vorn::v1::StreamCaseChatRequest& request, const CallOptions& options) const {
    return serverStreaming<::vorn::v1::StreamCaseChatResponse>(kStreamCaseChat, request, options);
}

}  // namespace quorvane
