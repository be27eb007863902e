#include "app/services/grpc/contract/referral_service_client.h"

namespace quorvane {

platform::Future<::vorn::v1::ResolveJoinLinkResponse> ReferralServiceClient::resolveJoinLink(
    const ::vorn::v1::ResolveJoinLinkRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ResolveJoinLinkResponse>(kResolveJoinLink, request, options);
}

platform::Future<::vorn::v1::StartJoinResponse> ReferralServiceClient::startJoin(
    const ::vorn::v1::StartJoinRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::StartJoinResponse>(kStartJoin, request, options);
}

platform::Future<::vorn::v1::ConfirmSchoolEmailResponse> ReferralServiceClient::confirmSchoolEmail(
    const ::vorn::v1::ConfirmSchoolEmailRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ConfirmSchoolEmailResponse>(kConfirmSchoolEmail, request, options);
}

platform::Future<::vorn::v1::GetJoinStatusResponse> ReferralServiceClient::getJoinStatus(
    const ::vorn::v1::GetJoinStatusRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::GetJoinStatusResponse>(kGetJoinStatus, request, options);
}

platform::Future<::vorn::v1::RenewVouchLinkResponse> ReferralServiceClient::renewVouchLink(
    const ::vorn::v1::RenewVouchLinkRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::RenewVouchLinkResponse>(kRenewVouchLink, request, options);
}

platform::Future<::vorn::v1::GetMyReferralResponse> ReferralServiceClient::getMyReferral(
    const ::vorn::v1::GetMyReferralRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::GetMyReferralResponse>(kGetMyReferral, request, options);
}

platform::Future<::vorn::v1::ListVouchRequestsResponse> ReferralServiceClient::listVouchRequests(
    const ::vorn::v1::ListVouchRequestsRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ListVouchRequestsResponse>(kListVouchRequests, request, options);
}

platform::Future<::vorn::v1::OpenVouchRequestResponse> ReferralServiceClient::openVouchRequest(
    const ::vorn::v1::OpenVouchRequestRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::OpenVouchRequestResponse>(kOpenVouchRequest, request, options);
}

platform::Future<::vorn::v1::ConfirmVouchResponse> ReferralServiceClient::confirmVouch(
    const ::vorn::v1::ConfirmVouchRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ConfirmVouchResponse>(kConfirmVouch, request, options);
}

platform::Future<::vorn::v1::ReportProfileResponse> ReferralServiceClient::reportProfile(
    const ::vorn::v1::ReportProfileRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ReportProfileResponse>(kReportProfile, request, options);
}

platform::Future<::vorn::v1::SetLeaderboardNameResponse> ReferralServiceClient::setLeaderboardName(
    const ::vorn::v1::SetLeaderboardNameRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::SetLeaderboardNameResponse>(kSetLeaderboardName, request, options);
}

platform::Future<::vorn::v1::GetLeaderboardResponse> ReferralServiceClient::getLeaderboard(
    const ::vorn::v1::GetLeaderboardRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::GetLeaderboardResponse>(kGetLeaderboard, request, options);
}

platform::Future<::vorn::v1::ListStaffItemsResponse> ReferralServiceClient::listStaffItems(
    const ::vorn::v1::ListStaffItemsRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ListStaffItemsResponse>(kListStaffItems, request, options);
}

platform::Future<::vorn::v1::ResolveStaffItemResponse> ReferralServiceClient::resolveStaffItem(
    const ::vorn::v1::ResolveStaffItemRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ResolveStaffItemResponse>(kResolveStaffItem, request, options);
}

}  // namespace quorvane
