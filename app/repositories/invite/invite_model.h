#pragma once
// The one record of an invitation: the member's own, the ones waiting for the
// member, a space's, the public one a newcomer opens, and a created one. Two
// readers: the plain one for answers that already carry the record's keys,
// and the normalising one that first reconciles key names and state words.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/time/clock.h"
#include "platform/time/date_time.h"

namespace quorvane {

enum class InviteStatus { pending, accepted, declined, expired, cancelled };

enum class InviteContextType { organization, space, practice, waitlist, event, application };

std::string_view inviteStatusWire(InviteStatus status);
std::string_view inviteStatusLabel(InviteStatus status);
std::string inviteStatusText(InviteStatus status);  // "InviteStatus.pending"
// Exactly one of the five wire values, else nothing.
std::optional<InviteStatus> inviteStatusFromWire(std::string_view text);

std::string_view inviteContextTypeWire(InviteContextType type);
std::string_view inviteContextTypeLabel(InviteContextType type);
std::string inviteContextTypeText(InviteContextType type);  // "InviteContextType.space"
// The first type whose wire value or member name is the text; never fails.
std::optional<InviteContextType> inviteContextTypeFromJson(const std::optional<std::string>& text);

struct InviteModel {
    std::optional<std::string> id;
    std::optional<std::string> email;
    std::optional<std::string> invitingUserId;
    std::optional<std::string> invitingUser;
    std::optional<std::string> inviteType;
    std::optional<InviteContextType> contextType;
    std::optional<std::string> contextId;
    std::optional<std::string> roleOnAccept;
    InviteStatus status = InviteStatus::pending;
    bool accepted = false;
    // The note sent with a platform invitation.
    std::optional<std::string> message;
    // An object when present.
    std::optional<nlohmann::ordered_json> metadata;
    std::optional<platform::DateTime> sentAt;
    std::optional<platform::DateTime> expiresAt;
    std::optional<platform::DateTime> acceptedAt;
    std::optional<platform::DateTime> declinedAt;
    std::optional<std::string> inviterMessage;
    std::optional<std::string> npiPrefill;
    std::optional<std::string> correspondenceId;
    // The backend's own state word, verbatim.
    std::optional<std::string> inviteStatus;
    std::optional<bool> expiringSoon;
    std::optional<bool> expiredFlag;
    std::optional<std::string> contextName;
    std::optional<std::string> inviterName;
    std::optional<bool> existingUser;
    std::optional<std::string> phoneMasked;

    // The strict reader: the record's own keys with their own types; throws
    // std::invalid_argument on anything else.
    static InviteModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    InviteModel copyWith(std::optional<std::string> contextName, std::optional<std::string> inviterName) const;

    bool isPending() const;
    // The backend's flag when given, else status expired, else `now` past the
    // expiry (never without one).
    bool isExpired(const platform::DateTime& now) const;
    bool isExpired(const platform::Clock& clock = platform::Clock::system()) const { return isExpired(clock.now()); }
    bool isActionable(const platform::Clock& clock = platform::Clock::system()) const {
        return isPending() && !isExpired(clock);
    }
    std::optional<int> daysUntilExpiration(const platform::Clock& clock = platform::Clock::system()) const;

    std::string toString() const;

    bool operator==(const InviteModel&) const = default;
};

// The normalising reader: aliases, name keys and state words reconciled on a
// copy, then the strict reader. Throws as that does.
InviteModel _inviteFromJson(const nlohmann::ordered_json& json);

struct ResendOutcome {
    bool success = false;
    bool emailSent = false;
    bool operator==(const ResendOutcome&) const = default;
};

}  // namespace quorvane

template <>
struct std::hash<quorvane::InviteModel> {
    std::size_t operator()(const quorvane::InviteModel& invite) const;
};
