#pragma once
// A member's request for a new space, as the platform's staff follow it up.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/time/date_time.h"

namespace quorvane {

struct SpaceRequestModel {
    std::string id;
    std::string requesterUserId;
    std::string orgName;
    std::optional<std::string> orgType;
    std::string contactEmail;
    std::optional<std::int64_t> expectedMembers;
    std::optional<std::string> message;
    std::string status = "pending";
    std::optional<std::string> notes;
    std::optional<platform::DateTime> contactedAt;
    std::optional<platform::DateTime> closedAt;
    platform::DateTime createdAt;
    platform::DateTime updatedAt;

    // Every key with its own kind: "id", "requester_user_id", "org_name",
    // "contact_email", "status", "created_at" and "updated_at" are required;
    // a value of another kind throws. A time that does not parse counts as
    // absent (so a required one throws).
    static SpaceRequestModel fromJson(const nlohmann::ordered_json& json);

    bool operator==(const SpaceRequestModel&) const = default;
};

}  // namespace quorvane
