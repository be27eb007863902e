#include "app/services/grpc/contract/invite_reading.h"

namespace quorvane {

std::string resolveInviteStatus(bool accepted, bool declined, std::string_view inviteStatus) {
    if (accepted) return "accepted";
    if (declined) return "declined";
    for (std::string_view known : {"pending", "accepted", "declined", "expired", "cancelled"})
        if (inviteStatus == known) return std::string(known);
    return "cancelled";
}

vorn::v1::AnswerInviteRequest makeAnswerInviteRequest(std::string_view inviteId, bool accept) {
    vorn::v1::AnswerInviteRequest request;
    request.set_invite_id(std::string(inviteId));
    request.set_accepted(accept);
    if (!accept) request.set_declined(true);
    return request;
}

bool answerInviteSucceeded(const vorn::v1::AnswerInviteResponse& response, bool accept) {
    if (!response.error().empty()) return false;
    return accept ? response.success() : response.declined();
}

ResendInviteResult readResendInvite(const vorn::v1::ResendInviteResponse& response) {
    if (!response.error().empty() || !response.success()) return {};
    return ResendInviteResult{true, response.email_sent()};
}

std::vector<vorn::v1::SpaceInvite> readSpaceInvites(const vorn::v1::ListSpaceInvitesResponse& response) {
    if (!response.error().empty()) return {};
    return {response.invites().begin(), response.invites().end()};
}

}  // namespace quorvane
