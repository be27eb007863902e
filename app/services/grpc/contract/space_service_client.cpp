#include "app/services/grpc/contract/space_service_client.h"

namespace quorvane {

platform::Future<::vorn::v1::ListFollowingResponse> SpaceServiceClient::listFollowing(
    const ::vorn::v1::ListFollowingRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ListFollowingResponse>(kListFollowing, request, options);
}

platform::Future<::vorn::v1::ListConnectRequestsResponse> SpaceServiceClient::listConnectRequests(
    const ::vorn::v1::ListConnectRequestsRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ListConnectRequestsResponse>(kListConnectRequests, request, options);
}

platform::Future<::vorn::v1::ListFollowersResponse> SpaceServiceClient::listFollowers(
    const ::vorn::v1::ListFollowersRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ListFollowersResponse>(kListFollowers, request, options);
}

platform::Future<::vorn::v1::BatchListFollowersResponse> SpaceServiceClient::batchListFollowers(
    const ::vorn::v1::BatchListFollowersRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::BatchListFollowersResponse>(kBatchListFollowers, request, options);
}

platform::Future<::vorn::v1::ListNotificationsResponse> SpaceServiceClient::listNotifications(
    const ::vorn::v1::ListNotificationsRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ListNotificationsResponse>(kListNotifications, request, options);
}

platform::Future<::vorn::v1::GetNotificationUnreadCountResponse> SpaceServiceClient::getNotificationUnreadCount(
    const ::vorn::v1::GetNotificationUnreadCountRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::GetNotificationUnreadCountResponse>(kGetNotificationUnreadCount, request, options);
}

platform::Future<::vorn::v1::DeleteFollowResponse> SpaceServiceClient::deleteFollow(
    const ::vorn::v1::DeleteFollowRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::DeleteFollowResponse>(kDeleteFollow, request, options);
}

platform::Future<::vorn::v1::AcceptConnectResponse> SpaceServiceClient::acceptConnect(
    const ::vorn::v1::AcceptConnectRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::AcceptConnectResponse>(kAcceptConnect, request, options);
}

platform::Future<::vorn::v1::MarkNotificationReadResponse> SpaceServiceClient::markNotificationRead(
    const ::vorn::v1::MarkNotificationReadRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::MarkNotificationReadResponse>(kMarkNotificationRead, request, options);
}

platform::Future<::vorn::v1::MarkNotificationsReadResponse> SpaceServiceClient::markNotificationsRead(
    const ::vorn::v1::MarkNotificationsReadRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::MarkNotificationsReadResponse>(kMarkNotificationsRead, request, options);
}

platform::Future<::vorn::v1::DeleteNotificationResponse> SpaceServiceClient::deleteNotification(
    const ::vorn::v1::DeleteNotificationRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::DeleteNotificationResponse>(kDeleteNotification, request, options);
}

platform::Future<::vorn::v1::DeleteNotificationsByReferenceResponse> SpaceServiceClient::deleteNotificationsByReference(
    const ::vorn::v1::DeleteNotificationsByReferenceRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::DeleteNotificationsByReferenceResponse>(kDeleteNotificationsByReference, request, options);
}

platform::Future<::vorn::v1::DeleteNotificationsBetweenResponse> SpaceServiceClient::deleteNotificationsBetween(
    const ::vorn::v1::DeleteNotificationsBetweenRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::DeleteNotificationsBetweenResponse>(kDeleteNotificationsBetween, request, options);
}

}  // namespace quorvane
