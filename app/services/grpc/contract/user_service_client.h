#pragma once
// Client of vorn.v1.UserService: one method per RPC, bound to the RPC's path.
#include <array>

#include "app/services/grpc/contract/grpc_client.h"
#include "vorn/v1/user_service.pb.h"

namespace quorvane {

class UserServiceClient : public GrpcClient {
public:
    using GrpcClient::GrpcClient;

    static constexpr MethodDescriptor kSetUserHandle{"/vorn.v1.UserService/SetUserHandle", RpcKind::unary};
    static constexpr MethodDescriptor kAcceptPiiPledge{"/vorn.v1.UserService/AcceptPiiPledge", RpcKind::unary};
    static constexpr MethodDescriptor kListConnectedApps{"/vorn.v1.UserService/ListConnectedApps", RpcKind::unary};
    static constexpr MethodDescriptor kRevokeConnectedApp{"/vorn.v1.UserService/RevokeConnectedApp", RpcKind::unary};

    // Every RPC of the service, in declaration order.
    static constexpr std::array<MethodDescriptor, 4> kMethods{
        {kSetUserHandle, kAcceptPiiPledge, kListConnectedApps, kRevokeConnectedApp}};
    static constexpr std::string_view kServiceName = "vorn.v1.UserService";

    platform::Future<::vorn::v1::SetUserHandleResponse> setUserHandle(const ::vorn::v1::SetUserHandleRequest& request,
                                                                      const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::AcceptPiiPledgeResponse> acceptPiiPledge(
        const ::vorn::v1::AcceptPiiPledgeRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::ListConnectedAppsResponse> listConnectedApps(
        const ::vorn::v1::ListConnectedAppsRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::RevokeConnectedAppResponse> revokeConnectedApp(
        const ::vorn::v1::RevokeConnectedAppRequest& request, const CallOptions& options = {}) const;
};

}  // namespace quorvane
