#include "app/services/grpc/contract/invite_service_client.h"

namespace quorvane {

platform::Future<::vorn::v1::ListPendingInvitesResponse> InviteServiceClient::listPendingInvites(
    const ::vorn::v1::ListPendingInvitesRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ListPendingInvitesResponse>(kListPendingInvites, request, options);
}

platform::Future<::vorn::v1::ListInvitesResponse> InviteServiceClient::listInvites(
    const ::vorn::v1::ListInvitesRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ListInvitesResponse>(kListInvites, request, options);
}

platform::Future<::vorn::v1::DeleteInviteResponse> InviteServiceClient::deleteInvite(
    const ::vorn::v1::DeleteInviteRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::DeleteInviteResponse>(kDeleteInvite, request, options);
}

platform::Future<::vorn::v1::AnswerInviteResponse> InviteServiceClient::answerInvite(
    const ::vorn::v1::AnswerInviteRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::AnswerInviteResponse>(kAnswerInvite, request, options);
}

platform::Future<::vorn::v1::ResendInviteResponse> InviteServiceClient::resendInvite(
    const ::vorn::v1::ResendInviteRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ResendInviteResponse>(kResendInvite, request, options);
}

platform::Future<::vorn::v1::ListSpaceInvitesResponse> InviteServiceClient::listSpaceInvites(
    const ::vorn::v1::ListSpaceInvitesRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::ListSpaceInvitesResponse>(kListSpaceInvites, request, options);
}

platform::Future<::vorn::v1::GetPublicInviteResponse> InviteServiceClient::getPublicInvite(
    const ::vorn::v1::GetPublicInviteRequest& request, const CallOptions& options) const {
    return unary<::vorn::v1::GetPublicInviteResponse>(kGetPublicInvite, request, options);
}

}  // namespace quorvane
