#include "app/services/grpc/contract/feed_stream_service_client.h"

namespace quorvane {

platform::Stream<::vorn::v1::StreamFeedEventsResponse> FeedStreamServiceClient::streamFeedEvents(
    const ::vorn::v1::StreamFeedEventsRequest& request, const CallOptions& options) const {
    return serverStreaming<::vorn::v1::StreamFeedEventsResponse>(kStreamFeedEvents, request, options);
}

}  // namespace quorvane
