#include "app/services/grpc/contract/chat_stream_service_client.h"

namespace quorvane {

platform::Stream<::vorn::v1::StreamChatEventsResponse> ChatStreamServiceClient::streamChatEvents(
    const ::vorn::v1::StreamChatEventsRequest& request, const CallOptions& options) const {
    return serverStreaming<::vorn::v1::StreamChatEventsResponse>(kStreamChatEvents, request, options);
}

platform::Stream<::vorn::v1::StreamUnreadCountsResponse> ChatStreamServiceClient::streamUnreadCounts(
    const ::vorn::v1::StreamUnreadCountsRequest& request, const CallOptions& options) const {
    return serverStreaming<::vorn::v1::StreamUnreadCountsResponse>(kStreamUnreadCounts, request, options);
}

}  // namespace quorvane
