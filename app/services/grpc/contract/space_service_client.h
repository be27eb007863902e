#pragma once
// Client of vorn.v1.SpaceService: one method per RPC, bound to the RPC's path.
#include <array>

#include "app/services/grpc/contract/grpc_client.h"
#include "vorn/v1/space_service.pb.h"

namespace quorvane {

class SpaceServiceClient : public GrpcClient {
public:
    using GrpcClient::GrpcClient;

    static constexpr MethodDescriptor kListFollowing{"/vorn.v1.SpaceService/ListFollowing", RpcKind::unary};
    static constexpr MethodDescriptor kListConnectRequests{"/vorn.v1.SpaceService/ListConnectRequests", RpcKind::unary};
    static constexpr MethodDescriptor kListFollowers{"/vorn.v1.SpaceService/ListFollowers", RpcKind::unary};
    static constexpr MethodDescriptor kBatchListFollowers{"/vorn.v1.SpaceService/BatchListFollowers", RpcKind::unary};
    static constexpr MethodDescriptor kListNotifications{"/vorn.v1.SpaceService/ListNotifications", RpcKind::unary};
    static constexpr MethodDescriptor kGetNotificationUnreadCount{"/vorn.v1.SpaceService/GetNotificationUnreadCount",
                                                                  RpcKind::unary};
    static constexpr MethodDescriptor kDeleteFollow{"/vorn.v1.SpaceService/DeleteFollow", RpcKind::unary};
    static constexpr MethodDescriptor kAcceptConnect{"/vorn.v1.SpaceService/AcceptConnect", RpcKind::unary};
    static constexpr MethodDescriptor kMarkNotificationRead{"/vorn.v1.SpaceService/MarkNotificationRead",
                                                            RpcKind::unary};
    static constexpr MethodDescriptor kMarkNotificationsRead{"/vorn.v1.SpaceService/MarkNotificationsRead",
                                                             RpcKind::unary};
    static constexpr MethodDescriptor kDeleteNotification{"/vorn.v1.SpaceService/DeleteNotification", RpcKind::unary};
    static constexpr MethodDescriptor kDeleteNotificationsByReference{
        "/vorn.v1.SpaceService/DeleteNotificationsByReference", RpcKind::unary};
    static constexpr MethodDescriptor kDeleteNotificationsBetween{"/vorn.v1.SpaceService/DeleteNotificationsBetween",
                                                                  RpcKind::unary};

    // Every RPC of the service, in declaration order.
    static constexpr std::array<MethodDescriptor, 13> kMethods{
        {kListFollowing, kListConnectRequests, kListFollowers, kBatchListFollowers, kListNotifications,
         kGetNotificationUnreadCount, kDeleteFollow, kAcceptConnect, kMarkNotificationRead, kMarkNotificationsRead,
         kDeleteNotification, kDeleteNotificationsByReference, kDeleteNotificationsBetween}};
    static constexpr std::string_view kServiceName = "vorn.v1.SpaceService";

    platform::Future<::vorn::v1::ListFollowingResponse> listFollowing(const ::vorn::v1::ListFollowingRequest& request,
                                                                      const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::ListConnectRequestsResponse> listConnectRequests(
        const ::vorn::v1::ListConnectRequestsRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::ListFollowersResponse> listFollowers(const ::vorn::v1::ListFollowersRequest& request,
                                                                      const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::BatchListFollowersResponse> batchListFollowers(
        const ::vorn::v1::BatchListFollowersRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::ListNotificationsResponse> listNotifications(
        const ::vorn::v1::ListNotificationsRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::GetNotificationUnreadCountResponse> getNotificationUnreadCount(
        const ::vorn::v1::GetNotificationUnreadCountRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::DeleteFollowResponse> deleteFollow(const ::vorn::v1::DeleteFollowRequest& request,
                                                                    const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::AcceptConnectResponse> acceptConnect(const ::vorn::v1::AcceptConnectRequest& request,
                                                                      const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::MarkNotificationReadResponse> markNotificationRead(
        const ::vorn::v1::MarkNotificationReadRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::MarkNotificationsReadResponse> markNotificationsRead(
        const ::vorn::v1::MarkNotificationsReadRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::DeleteNotificationResponse> deleteNotification(
        const ::vorn::v1::DeleteNotificationRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::DeleteNotificationsByReferenceResponse> deleteNotificationsByReference(
        const ::vorn::v1::DeleteNotificationsByReferenceRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::DeleteNotificationsBetweenResponse> deleteNotificationsBetween(
        const ::vorn::v1::DeleteNotificationsBetweenRequest& request, const CallOptions& options = {}) const;
};

}  // namespace quorvane
