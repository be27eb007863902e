#include "app/views/spaces/widgets/invite_list_rules.h"

#include <algorithm>

namespace quorvane {
namespace {

constexpr std::int64_t kMinute = 60LL * 1000 * 1000;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

std::string plural(std::int64_t n, const char* unit) {
    return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
}

}  // namespace

bool inviteResolved(const InviteModel& invite) {
    return invite.status == InviteStatus::accepted || invite.accepted || invite.status == InviteStatus::declined ||
           invite.status == InviteStatus::cancelled;
}

InviteChipLook inviteChipLook(const InviteModel& invite, const platform::DateTime& now) {
    if (invite.status == InviteStatus::accepted || invite.accepted) return {"Accepted", "check_circle", "success"};
    if (invite.status == InviteStatus::declined) return {"Declined", "cancel", "danger"};
    if (invite.isExpired(now)) return {"Expired", "schedule", "neutral"};
    if (invite.status == InviteStatus::cancelled) return {"Cancelled", "block", "neutral"};
    if (invite.expiringSoon.value_or(false)) return {"Expiring soon", "warning", "warning"};
    return {"Pending", "mail_outline", "info"};
}

int inviteGroup(const InviteModel& invite, const platform::DateTime& now) {
    if (inviteResolved(invite)) return 4;
    if (invite.isExpired(now)) return 3;
    if (invite.expiringSoon.value_or(false)) return 1;
    return 2;
}

bool compareInvites(const InviteModel& a, const InviteModel& b, const platform::DateTime& now) {
    const int ga = inviteGroup(a, now), gb = inviteGroup(b, now);
    if (ga != gb) return ga < gb;
    if (a.sentAt && b.sentAt) return a.sentAt->isAfter(*b.sentAt);
    return a.sentAt.has_value() && !b.sentAt.has_value();
}

std::string inviteRelativeTime(const platform::DateTime& time, const platform::DateTime& now) {
    const std::int64_t diff = time.microsecondsSinceEpoch() - now.microsecondsSinceEpoch();
    const bool future = diff > 0;
    const std::int64_t span = future ? diff : -diff;
    if (span >= kDay) {
        if (future) return "in " + plural((span + kDay - 1) / kDay, "day");
        return plural(span / kDay, "day") + " ago";
    }
    if (span >= kHour) {
        const std::string n = std::to_string(span / kHour);
        return future ? "in " + n + " h" : n + " h ago";
    }
    if (span >= kMinute) {
        const std::string n = std::to_string(span / kMinute);
        return future ? "in " + n + " min" : n + " min ago";
    }
    return future ? "in a moment" : "just now";
}

std::vector<InviteModel> shownInvites(const std::vector<InviteModel>& all, bool showResolved,
                                      const platform::DateTime& now) {
    std::vector<InviteModel> out;
    for (const InviteModel& i : all)
        if (showResolved || !inviteResolved(i)) out.push_back(i);
    std::stable_sort(out.begin(), out.end(),
                     [&now](const InviteModel& a, const InviteModel& b) { return compareInvites(a, b, now); });
    return out;
}

std::string inviteAddress(const InviteModel& invite) {
    return invite.email && !invite.email->empty() ? *invite.email : std::string("<no email>");
}

std::string inviteSentText(const InviteModel& invite, const platform::DateTime& now) {
    return invite.sentAt ? inviteRelativeTime(*invite.sentAt, now) : std::string("Not sent");
}

std::string inviteExpiresText(const InviteModel& invite, const platform::DateTime& now) {
    if (!invite.expiresAt) return "Not set";
    const std::string when = inviteRelativeTime(*invite.expiresAt, now);
    return invite.isExpired(now) ? "expired " + when : when;
}

}  // namespace quorvane
