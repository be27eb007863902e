#pragma once
// How the invitations list reads an invitation: its status pill, its place
// in the list, the relative times and the texts of its cells.
#include <optional>
#include <string>
#include <vector>

#include "app/repositories/invite/invite_model.h"
#include "platform/time/date_time.h"

namespace quorvane {

struct InviteChipLook {
    std::string label;
    std::string icon;
    // The colour role: "success", "danger", "neutral", "warning" or "info".
    std::string tone;
    bool operator==(const InviteChipLook&) const = default;
};

InviteChipLook inviteChipLook(const InviteModel& invite, const platform::DateTime& now);

// Accepted, declined or cancelled; every other invitation is open.
bool inviteResolved(const InviteModel& invite);
// 1 expiring soon, 2 other open ones, 3 expired, 4 resolved.
int inviteGroup(const InviteModel& invite, const platform::DateTime& now);
// True when `a` comes before `b`: lower group first, then the newest sending,
// invitations never sent last.
bool compareInvites(const InviteModel& a, const InviteModel& b, const platform::DateTime& now);

// "3 days ago", "in 2 days", "1 h ago", "in 5 min", "just now", "in a moment".
std::string inviteRelativeTime(const platform::DateTime& time, const platform::DateTime& now);

// Unless `showResolved`, the open ones only; in list order.
std::vector<InviteModel> shownInvites(const std::vector<InviteModel>& all, bool showResolved,
                                      const platform::DateTime& now);

std::string inviteAddress(const InviteModel& invite);  // "<no email>" without one
std::string inviteSentText(const InviteModel& invite, const platform::DateTime& now);
std::string inviteExpiresText(const InviteModel& invite, const platform::DateTime& now);

// The table at 720 px and wider, cards below.
inline constexpr int kInviteTableMinWidth = 720;
inline bool invitesAsTable(int width) { return width >= kInviteTableMinWidth; }

}  // namespace quorvane
