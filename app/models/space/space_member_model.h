#pragma once
// A member entry as a space carries it inline: who, in which role, since
// when, invited by whom, and whether the membership is in force.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

#include "app/models/space/space_enums.h"
#include "platform/time/date_time.h"

namespace quorvane {

struct SpaceMemberModel {
    std::string userId;
    SpaceRole role = SpaceRole::member;
    platform::DateTime joinedAt;
    std::optional<std::string> invitedBy;
    std::optional<platform::DateTime> invitedAt;
    bool isActive = true;

    // "userId", "role" and "joinedAt" are required; a role that names no
    // SpaceRole, a bad time or a value of the wrong type throws.
    static SpaceMemberModel fromJson(const nlohmann::ordered_json& json);
    // "userId", "role", "joinedAt", "invitedBy", "invitedAt", "isActive".
    nlohmann::ordered_json toJson() const;
    // For logs: "SpaceMemberModel(userId: ..., role: ..., joinedAt: ..., isActive: ...)".
    std::string toString() const;

    bool operator==(const SpaceMemberModel&) const = default;
};

}  // namespace quorvane
