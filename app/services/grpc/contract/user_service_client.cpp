#include "app/services/grpc/contract/user_service_client.h"

namespace quorvane {

platform::Future<::vorn::v1::SetUserHandleResponse> UserServiceClient::setUserHandle(
    const ::vorn::v1::SetUserHandleRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::SetUserHandleResponse>(kSetUserHandle, request, options);
}

platform::Future<::vorn::v1::AcceptPiiPledgeResponse> UserServiceClient::acceptPiiPledge(
    const ::vorn::v1::AcceptPiiPledgeRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::AcceptPiiPledgeResponse>(kAcceptPiiPledge, request, options);
}

platform::Future<::vorn::v1::ListConnectedAppsResponse> UserServiceClient::listConnectedApps(
    const ::vorn::v1::ListConnectedAppsRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ListConnectedAppsResponse>(kListConnectedApps, request, options);
}

platform::Future<::vorn::v1::RevokeConnectedAppResponse> UserServiceClient::revokeConnectedApp(
    const ::vorn::v1::RevokeConnectedAppRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::RevokeConnectedAppResponse>(kRevokeConnectedApp, request, options);
}

}  // namespace quorvane
