#pragma once
// Readings of the invite service: the state an invitation is in, and what
// the answer and resend actions report.
#include <string>
#include <string_view>
#include <vector>

#include "vorn/v1/invite_service.pb.h"

namespace quorvane {

// "accepted" when accepted, else "declined" when declined, else the status
// when it is one of "pending", "accepted", "declined", "expired" and
// "cancelled"; any other text counts as "cancelled".
std::string resolveInviteStatus(bool accepted, bool declined, std::string_view inviteStatus);

// Accepting sends `accepted` true; declining sends `accepted` false and
// `declined` true.
vorn::v1::AnswerInviteRequest makeAnswerInviteRequest(std::string_view inviteId, bool accept);

// An acceptance succeeds with an empty error and `success`; a decline with an
// empty error and `declined`. A non-empty error is a negative result.
bool answerInviteSucceeded(const vorn::v1::AnswerInviteResponse& response, bool accept);

struct ResendInviteResult {
    bool sent = false;
    bool emailSent = false;

    bool operator==(const ResendInviteResult&) const = default;
};
// Sent (with `emailSent`) on an empty error and `success`; otherwise not
// sent and no e-mail.
ResendInviteResult readResendInvite(const vorn::v1::ResendInviteResponse& response);

// The space's invitations; a non-empty error reads as an empty list.
std::vector<vorn::v1::SpaceInvite> readSpaceInvites(const vorn::v1::ListSpaceInvitesResponse& response);

}  // namespace quorvane
