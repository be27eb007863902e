#pragma once
// One invitation to a space as the invitations list reads it: address, role
// on acceptance, status and the server's flags, the times it was sent and
// runs out, and the inviter's note.
#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <string>

#include "platform/time/date_time.h"

namespace quorvane {

enum class InviteStatus {
    pending,
    sent,
    accepted,
    declined,
    cancelled,
    expired,
    failed,
    invalid,
    alreadyInvited,
    alreadyMember,
    domainRejected,
};

// The wire text's status; an unknown one reads as pending.
InviteStatus inviteStatusFromWire(const std::string& text);

struct InviteModel {
    std::string id;
    std::optional<std::string> email;
    std::optional<std::string> roleOnAccept;
    InviteStatus status = InviteStatus::pending;
    bool accepted = false;
    std::map<std::string, std::string> metadata;
    std::optional<platform::DateTime> sentAt;
    std::optional<platform::DateTime> expiresAt;
    std::optional<std::string> inviterMessage;
    bool expiringSoon = false;
    // The server's own flag, when it sent one.
    std::optional<bool> expiredFlag;

    static InviteModel fromJson(const nlohmann::ordered_json& json);
    // The server's flag when given, else status expired, else `now` past the
    // expiry (never without one).
    bool isExpired(const platform::DateTime& now) const;
    // Accepted, declined or cancelled; every other invitation is open.
    bool isResolved() const;

    bool operator==(const InviteModel&) const = default;
};

struct ResendOutcome {
    bool success = false;
    bool emailSent = false;
    bool operator==(const ResendOutcome&) const = default;
};

}  // namespace quorvane
