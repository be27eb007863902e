#include "app/services/grpc/contract/notification_stream_service_client.h"

namespace quorvane {

platform::Stream<::vorn::v1::StreamNotificationsResponse> NotificationStreamServiceClient::streamNotifications(
    const ::vorn::v1::StreamNotificationsRequest& request, const CallOptions& options) const {
    return serverStreaming<::vorn::v1::StreamNotificationsResponse>(kStreamNotifications, request, options);
}

}  // namespace quorvane
