#pragma once
// Client of vorn.v1.InviteService: one method per RPC, bound to the RPC's path.
#include <array>

#include "app/services/grpc/contract/grpc_client.h"
#include "vorn/v1/invite_service.pb.h"

namespace quorvane {

class InviteServiceClient : public GrpcClient {
public:
    using GrpcClient::GrpcClient;

    static constexpr MethodDescriptor kListPendingInvites{"/vorn.v1.InviteService/ListPendingInvites", RpcKind::unary};
    static constexpr MethodDescriptor kListInvites{"/vorn.v1.InviteService/ListInvites", RpcKind::unary};
    static constexpr MethodDescriptor kDeleteInvite{"/vorn.v1.InviteService/DeleteInvite", RpcKind::unary};
    static constexpr MethodDescriptor kAnswerInvite{"/vorn.v1.InviteService/AnswerInvite", RpcKind::unary};
    static constexpr MethodDescriptor kResendInvite{"/vorn.v1.InviteService/ResendInvite", RpcKind::unary};
    static constexpr MethodDescriptor kListSpaceInvites{"/vorn.v1.InviteService/ListSpaceInvites", RpcKind::unary};
    static constexpr MethodDescriptor kGetPublicInvite{"/vorn.v1.InviteService/GetPublicInvite", RpcKind::unary};

    // Every RPC of the service, in declaration order.
    static constexpr std::array<MethodDescriptor, 7> kMethods{{kListPendingInvites, kListInvites, kDeleteInvite,
                                                               kAnswerInvite, kResendInvite, kListSpaceInvites,
                                                               kGetPublicInvite}};
    static constexpr std::string_view kServiceName = "vorn.v1.InviteService";

    platform::Future<::vorn::v1::ListPendingInvitesResponse> listPendingInvites(
        const ::vorn::v1::ListPendingInvitesRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::ListInvitesResponse> listInvites(const ::vorn::v1::ListInvitesRequest& request,
                                                                  const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::DeleteInviteResponse> deleteInvite(const ::vorn::v1::DeleteInviteRequest& request,
                                                                    const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::AnswerInviteResponse> answerInvite(const ::vorn::v1::AnswerInviteRequest& request,
                                                                    const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::ResendInviteResponse> resendInvite(const ::vorn::v1::ResendInviteRequest& request,
                                                                    const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::ListSpaceInvitesResponse> listSpaceInvites(
        const ::vorn::v1::ListSpaceInvitesRequest& request, const CallOptions& options = {}) const;
    platform::Future<::vorn::v1::GetPublicInviteResponse> getPublicInvite(
        const ::vorn::v1::GetPublicInviteRequest& request, const CallOptions& options = {}) const;
};

}  // namespace quorvane
