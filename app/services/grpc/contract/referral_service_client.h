#pragma once
// Client of vorn.v1.ReferralService: one method per RPC, bound to the RPC's path.
#include <array>

#include "app/services/grpc/contract/grpc_client.h"
#include "vorn/v1/referral_service.pb.h"

namespace quorvane {

class ReferralServiceClient : public GrpcClient {
public:
    using GrpcClient::GrpcClient;

    static constexpr MethodDescriptor kResolveJoinLink{"/vorn.v1.ReferralService/ResolveJoinLink", RpcKind::unary};
    static constexpr MethodDescriptor kStartJoin{"/vorn.v1.ReferralService/StartJoin", RpcKind::unary};
    static constexpr MethodDescriptor kConfirmSchoolEmail{"/vorn.v1.ReferralService/ConfirmSchoolEmail",
                                                          RpcKind::unary};
    static constexpr MethodDescriptor kGetJoinStatus{"/vorn.v1.ReferralService/GetJoinStatus", RpcKind::unary};
    static constexpr MethodDescriptor kRenewVouchLink{"/vorn.v1.ReferralService/RenewVouchLink", RpcKind::unary};
    static constexpr MethodDescriptor kGetMyReferral{"/vorn.v1.ReferralService/GetMyReferral", RpcKind::unary};
    static constexpr MethodDescriptor kListVouchRequests{"/vorn.v1.ReferralService/ListVouchRequests", RpcKind::unary};
    static constexpr MethodDescriptor kOpenVouchRequest{"/vorn.v1.ReferralService/OpenVouchRequest", RpcKind::unary};
    static constexpr MethodDescriptor kConfirmVouch{"/vorn.v1.ReferralService/ConfirmVouch", RpcKind::unary};
    static constexpr MethodDescriptor kReportProfile{"/vorn.v1.ReferralService/ReportProfile", RpcKind::unary};
    static constexpr MethodDescriptor kSetLeaderboardName{"/vorn.v1.ReferralService/SetLeaderboardName",
                                                          RpcKind::unary};
    static constexpr MethodDescriptor kGetLeaderboard{"/vorn.v1.ReferralService/GetLeaderboard", RpcKind::unary};
    static constexpr MethodDescriptor kListStaffItems{"/vorn.v1.ReferralService/ListStaffItems", RpcKind::unary};
    static constexpr MethodDescriptor kResolveStaffItem{"/vorn.v1.ReferralService/ResolveStaffItem", RpcKind::unary};

    // Every RPC of the service, in declaration order.
    static constexpr std::array<MethodDescriptor, 14> kMethods{
        {kResolveJoinLink, kStartJoin, kConfirmSchoolEmail, kGetJoinStatus, kRenewVouchLink, kGetMyReferral,
         kListVouchRequests, kOpenVouchRequest, kConfirmVouch, kReportProfile, kSetLeaderboardName, kGetLeaderboard,
         kListStaffItems, kResolveStaffItem}};
    static constexpr std::string_view kServiceName = "vorn.v1.ReferralService";

    platform::Future<::vorn::v1::ResolveJoinLinkResponse> resolveJoinLink(
        const ::vorn::v1::ResolveJoinLinkRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::StartJoinResponse> startJoin(const ::vorn::v1::StartJoinRequest& request,
                                                              const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::ConfirmSchoolEmailResponse> confirmSchoolEmail(
        const ::vorn::v1::ConfirmSchoolEmailRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::GetJoinStatusResponse> getJoinStatus(const ::vorn::v1::GetJoinStatusRequest& request,
                                                                      const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::RenewVouchLinkResponse> renewVouchLink(
        const ::vorn::v1::RenewVouchLinkRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::GetMyReferralResponse> getMyReferral(const ::vorn::v1::GetMyReferralRequest& request,
                                                                      const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::ListVouchRequestsResponse> listVouchRequests(
        const ::vorn::v1::ListVouchRequestsRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::OpenVouchRequestResponse> openVouchRequest(
        const ::vorn::v1::OpenVouchRequestRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::ConfirmVouchResponse> confirmVouch(const ::vorn::v1::ConfirmVouchRequest& request,
                                                                    const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::ReportProfileResponse> reportProfile(const ::vorn::v1::ReportProfileRequest& request,
                                                                      const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::SetLeaderboardNameResponse> setLeaderboardName(
        const ::vorn::v1::SetLeaderboardNameRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::GetLeaderboardResponse> getLeaderboard(
        const ::vorn::v1::GetLeaderboardRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::ListStaffItemsResponse> listStaffItems(
        const ::vorn::v1::ListStaffItemsRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::ResolveStaffItemResponse> resolveStaffItem(
        const ::vorn::v1::ResolveStaffItemRequest& request, const CallOptions& options = {}) const;
};

}  // namespace quorvane
