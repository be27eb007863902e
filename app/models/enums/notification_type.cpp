#include "app/models/enums/notification_type.h"

#include <ostream>

#include "app/models/enums/enum_text.h"

namespace quorvane {

namespace {

struct NotificationTypeRow {
    std::string_view name;
    std::string_view actionText;
    std::string_view wireName;  // empty: the name
};

constexpr std::array<NotificationTypeRow, NotificationType::count> kNotificationTypeRows = {{
    {"casePost", "posted a new case", {}},
    {"caseComment", "commented on your case", {}},
    {"caseLike", "liked your case", {}},
    {"articlePost", "posted a new article", {}},
    {"articleComment", "commented on your article", {}},
    {"articleLike", "liked your article", {}},
    {"textPost", "posted a message", {}},
    {"follow", "followed you", {}},
    {"connectRequest", "sent you a connect request", {}},
    {"connectAccept", "accepted your connect request", {}},
    {"followBack", "followed you back", {}},
    {"addedToChatGroup", "added to chat group", {}},
    {"directMessage", "sent you a message", {}},
    {"groupChatMessage", "sent a message to the group", {}},
    {"like", "liked your comment", "like"},
    {"spaceJoinRequest", "asked to join your space", "space_join_request"},
    {"spaceJoinRequestApproved", "approved your request to join", "space_join_request_approved"},
    {"spaceJoinRequestDenied", "declined your request to join", "space_join_request_denied"},
    {"spaceMemberJoined", "joined your space", "space_member_joined"},
    {"orgSeatsFull", "used the last seat in your organization", "org_seats_full"},
    {"cbdeFeedback", "reviewed your case submission", "cbdeFeedback"},
    {"cbdeSubmission", "submitted a case for review", "cbdeSubmission"},
    {"cbdeCalibrationInvite", "invited you to a grading calibration round", "cbdeCalibrationInvite"},
    {"jobInterest", "is interested in your job listing", "jobInterest"},
    {"weeklyDigest", "has your week in Quorvane", "weeklyDigest"},
    {"veskaDigest", "has a reminder for you", "veskaDigest"},
    {"unknown", "sent you a notification", "unknown"},
}};
static_assert(static_cast<std::size_t>(NotificationType::unknown) + 1 == NotificationType::count);

}  // namespace

std::string_view NotificationType::name() const noexcept { return kNotificationTypeRows[index()].name; }
std::string_view NotificationType::actionText() const noexcept { return kNotificationTypeRows[index()].actionText; }

std::string_view NotificationType::wireName() const noexcept {
    const NotificationTypeRow& row = kNotificationTypeRows[index()];
    return row.wireName.empty() ? row.name : row.wireName;
}

std::string NotificationType::toJson() const { return std::string(wireName()); }
std::string NotificationType::toString() const { return enum_detail::qualifiedName("NotificationType", name()); }

const std::array<NotificationType, NotificationType::count>& NotificationType::values() {
    return enum_detail::kAllValues<NotificationType>;
}

NotificationType NotificationType::fromJson(std::optional<std::string_view> text) {
    if (!text) return unknown;
    for (NotificationType type : values()) {
        if (type.wireName() == *text || type.name() == *text) return type;
    }
    return unknown;
}

std::ostream& operator<<(std::ostream& os, NotificationType value) { return os << value.toString(); }

}  // namespace quorvane
